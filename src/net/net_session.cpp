// The netplay session: handshake, request exchange, prediction, rollback, the record, hashes and the way out.
#include "net/net_session.h"

#include <algorithm>
#include <iterator>

#include "base/request.h"
#include "platform/kit_files.h"
#include "replay/replay.h"

namespace {

constexpr int32_t HELLO_EVERY_MS = 250;    // handshake datagrams are sent again this often
constexpr int32_t RECEIVE_PER_TICK = 256;  // datagrams taken in per frame at most, so a flood cannot hang it
constexpr int32_t BYE_COPIES = 3;          // a Bye is sent this many times, as it may be lost
constexpr uint32_t SEQ_BLOCK = 64;         // the loss figure counts the peer's datagram numbers in blocks of 64
constexpr int32_t FRAME_MS = 16;           // a frame's length, for sizing the window from the round trip
constexpr int32_t WINDOW_MARGIN = 4;       // frames of jitter the sized window allows beyond half the round trip

int32_t since(int32_t from, int32_t to) {
  return static_cast<int32_t>((static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) & 0x7FFFFFFFu);
}

void send(NetSession& s, const NetPacket& p) {
  uint8_t out[NET_PACKET_BYTES];
  const int32_t size = encode_packet(p, out);
  kit_link_send(s.link, out, size);
}

void send_bye(NetSession& s, NetByeReason reason, int32_t frame) {
  NetPacket p{};
  p.kind = NetBye;
  p.reason = reason;
  p.hash_frame = frame;
  p.token = s.token;
  for (int i = 0; i < BYE_COPIES; i++) send(s, p);
}

void send_versions(NetSession& s, NetKind kind) {
  NetPacket p{};
  p.kind = kind;
  p.protocol = NET_PROTOCOL;
  p.rules = s.game.rules;
  p.hp[1] = s.config.hp[1];
  p.hp[2] = s.config.hp[2];
  if (kind == NetWelcome) p.token = s.token;
  send(s, p);
}

void finish(NetSession& s, NetEnd why, int32_t frame) {
  if (s.phase == NetOver) return;
  s.phase = NetOver;
  if (s.end == EndNone) s.end = why;
  if (s.end_frame == -1) s.end_frame = frame;
  kit_close_file(s.record);
  s.record = NO_FILE;
}

void begin_match(NetSession& s, const int32_t hp[3], int32_t now_ms) {
  s.phase = NetPlaying;
  s.started_ms = now_ms;
  s.heard_ms = now_ms;
  s.progress_ms = now_ms;
  s.game.begin(s.game.context, hp);
  s.record = kit_open_file(s.config.record_path, FILE_WRITE);
  // Both sides write the host's hit points beside the record, so either file replays the match that was played.
  if (s.record.id != -1 && s.config.record_info_path != nullptr)
    write_replay_record(s.config.record_info_path, hp[1], hp[2]);
}

// The peer's request bits for a frame: the real ones when here, otherwise the prediction (no request: punches are
// single presses, so "nothing" is right far more often than a repeat).
uint8_t remote_for(const NetSession& s, int32_t f) { return f <= s.remote_known ? s.remote[f % NET_RING] : 0; }

void step_frame(NetSession& s, int32_t f) {
  s.game.save(s.game.context, f % NET_SAVE_SLOTS);
  const uint8_t mine = s.local[f % NET_RING];
  const uint8_t theirs = remote_for(s, f);
  s.used_remote[f % NET_RING] = theirs;
  const uint8_t red = s.config.side == 1 ? mine : theirs;
  const uint8_t blue = s.config.side == 1 ? theirs : mine;
  const uint8_t byte = pack_requests(red & 0x0F, blue & 0x0F);
  const int32_t leave = ((red | blue) & NET_LEAVE) != 0 ? 1 : 0;
  s.ended[f % NET_RING] = s.game.advance(s.game.context, byte, leave) != 0 ? 1 : 0;
  s.bytes[f % NET_RING] = byte;
  s.hashes[f % NET_RING] = s.game.hash(s.game.context);
}

void roll_back(NetSession& s, int32_t now_ms) {
  if (s.rollback_from == -1) return;
  const int32_t from = s.rollback_from;
  s.rollback_from = -1;
  s.game.load(s.game.context, from % NET_SAVE_SLOTS);
  const int32_t present = s.frame;
  for (int32_t f = from; f < present; f++) {
    step_frame(s, f);
    // Nothing is stepped past the battle's end: the present comes back to the frame after it.
    if (s.ended[f % NET_RING]) {
      s.frame = f + 1;
      break;
    }
  }
  const int32_t depth = present - from;
  s.stats.rollbacks++;
  s.stats.resteps += depth;
  s.stats.last_rollback = depth;
  if (since(s.recent_ms, now_ms) >= 1000) {
    s.recent_ms = now_ms;
    s.stats.recent_rollback = 0;
  }
  s.stats.recent_rollback = std::max(s.stats.recent_rollback, depth);
}

// Compares the peer's hash of frame f with ours, once both are here.
void compare_hash(NetSession& s, int32_t f) {
  if (f < 0 || f > s.confirmed || s.frame - f > NET_RING - 1) return;
  if (s.peer_hash_frames[f % NET_RING] != f) return;
  s.peer_hash_frames[f % NET_RING] = -1;
  s.stats.hashes_compared++;
  if (s.hashes[f % NET_RING] != s.peer_hashes[f % NET_RING]) {
    send_bye(s, ByeDesync, f);
    finish(s, EndDesync, f);
  }
}

void confirm(NetSession& s) {
  const int32_t limit = std::min({s.remote_known, s.local_known, s.frame - 1});
  while (s.phase == NetPlaying && s.confirmed < limit) {
    const int32_t c = s.confirmed + 1;
    const uint8_t byte = s.bytes[c % NET_RING];
    if (s.record.id != -1) {
      kit_append_file(s.record, &byte, 1);
      kit_flush_file(s.record);
    }
    s.confirmed = c;
    compare_hash(s, c);
    if (s.phase == NetPlaying && s.ended[c % NET_RING]) {
      const bool left = ((s.local[c % NET_RING] | s.remote[c % NET_RING]) & NET_LEAVE) != 0;
      s.end = left ? EndLeave : EndMatchOver;
      s.end_frame = c;
      s.phase = NetFinishing;
      kit_close_file(s.record);
      s.record = NO_FILE;
    }
  }
}

// The loss figure: the peer numbers its datagrams; each block of 64 numbers is counted once the block two after it
// has begun, so datagrams that come late or twice are neither lost nor counted twice.
void count_datagram(NetSession& s, uint32_t seq) {
  const uint32_t block = seq / SEQ_BLOCK + 1;  // blocks count from 1: 0 marks an empty slot
  if (block + 2 <= s.seq_top) return;         // older than the blocks kept
  if (block > s.seq_top) {
    // Each block begun closes the one two before it; after a jump only the last four blocks matter.
    for (uint32_t b = std::max(s.seq_top + 1, block > 4 ? block - 3 : 1u); b <= block; b++) {
      const uint32_t done = b - 2;
      if (s.seq_top > 0 && b >= 3) {
        const int32_t seen = s.seq_block[done % 4] == done ? __builtin_popcountll(s.seq_seen[done % 4]) : 0;
        // The first block lacks number 0, which is never sent.
        const int32_t sent = done == 1 ? static_cast<int32_t>(SEQ_BLOCK) - 1 : static_cast<int32_t>(SEQ_BLOCK);
        s.stats.loss_percent = 100 * std::max(0, sent - seen) / sent;
      }
      s.seq_block[b % 4] = b;
      s.seq_seen[b % 4] = 0;
    }
    s.seq_top = block;
  }
  if (s.seq_block[block % 4] == block) s.seq_seen[block % 4] |= 1ull << (seq % SEQ_BLOCK);
}

// The rollback window sized from the round trip: the frames the peer's requests take to come, and a margin.
void size_window(NetSession& s) {
  if (s.config.max_rollback != 0 || s.stats.ping_ms < 0) return;
  const int32_t frames = (s.stats.ping_ms / 2 + FRAME_MS - 1) / FRAME_MS - s.config.input_delay + WINDOW_MARGIN;
  s.stats.window = std::clamp(frames, NET_AUTO_ROLLBACK, NET_MAX_ROLLBACK);
}

void take_inputs(NetSession& s, const NetPacket& p, int32_t now_ms) {
  // Requests: only the next missing frame onwards, and never so far ahead that the ring would overwrite a frame still
  // needed.
  for (int32_t i = 0; i < p.count; i++) {
    const int32_t f = p.first_frame + i;
    if (f <= s.remote_known) continue;  // already here (a duplicate or an older datagram)
    if (f != s.remote_known + 1 || f - s.confirmed >= NET_RING - 1) break;
    s.remote[f % NET_RING] = p.inputs[i];
    s.remote_known = f;
    s.progress_ms = now_ms;
    if (f < s.frame && s.used_remote[f % NET_RING] != p.inputs[i] && s.rollback_from == -1) s.rollback_from = f;
  }
  // What the peer says of our frames can only be about frames we have sent.
  if (p.ack_frame <= s.local_known) s.peer_ack = std::max(s.peer_ack, p.ack_frame);
  s.peer_present = std::max(s.peer_present, std::min(p.present, s.local_known + NET_MAX_ROLLBACK + 1));
  // The peer's hash of a frame it confirmed: kept only for frames near ours (it cannot have confirmed a frame of
  // ours not yet sent), compared once we have confirmed the frame too.
  const int32_t h = p.hash_frame;
  if (h != -1 && h <= s.local_known && s.frame - h < NET_RING - 1) {
    s.peer_confirmed = std::max(s.peer_confirmed, h);
    if (s.peer_hash_frames[h % NET_RING] != h && h > s.confirmed - NET_RING / 2) {
      s.peer_hash_frames[h % NET_RING] = h;
      s.peer_hashes[h % NET_RING] = p.hash;
      compare_hash(s, h);
    }
  }
  // The round trip, from our own stamp coming back.
  if (p.echo != 0) {
    const int32_t rtt = since(static_cast<int32_t>(p.echo), now_ms);
    if (rtt < 60000) s.stats.ping_ms = rtt;
    size_window(s);
  }
  s.peer_stamp = p.stamp;
  count_datagram(s, p.seq);
}

// True when the datagram is the peer's: handshake datagrams before the match, the token on everything after.
bool from_peer(const NetSession& s, const NetPacket& p) {
  if (p.kind == NetInputs || p.kind == NetBye) return s.token != 0 && p.token == s.token;
  return s.phase == NetConnecting;
}

void handle(NetSession& s, const NetPacket& p, int32_t now_ms) {
  const bool versions_match = p.protocol == NET_PROTOCOL && p.rules == s.game.rules;
  switch (p.kind) {
    case NetHello:
      if (s.config.side != 1) break;
      if (!versions_match) {
        send_versions(s, NetRefuse);
        finish(s, EndRulesDiffer, -1);
        break;
      }
      send_versions(s, NetWelcome);
      begin_match(s, s.config.hp, now_ms);
      break;
    case NetWelcome:
      if (s.config.side != 2) break;
      if (!versions_match || p.token == 0) {
        send_versions(s, NetRefuse);
        finish(s, EndRulesDiffer, -1);
        break;
      }
      s.token = p.token;
      begin_match(s, p.hp, now_ms);
      break;
    case NetRefuse:
      finish(s, EndRulesDiffer, -1);
      break;
    case NetInputs:
      take_inputs(s, p, now_ms);
      break;
    case NetBye:
      if (p.reason == ByeDesync) finish(s, EndDesync, p.hash_frame);
      else if (s.phase != NetFinishing) finish(s, EndPeerLeft, -1);
      else finish(s, s.end, s.end_frame);
      break;
  }
}

void receive(NetSession& s, int32_t now_ms) {
  uint8_t in[LINK_MAX_DATAGRAM];
  for (int32_t n = 0; n < RECEIVE_PER_TICK && s.phase != NetOver; n++) {
    const int32_t size = kit_link_receive(s.link, in, static_cast<int32_t>(sizeof in));
    if (size <= 0) return;
    NetPacket p;
    // A match's Hello again (the Welcome was lost) is answered; anything else not the peer's is dropped.
    if (!decode_packet(in, size, p) || (!from_peer(s, p) && !(p.kind == NetHello && s.config.side == 1))) {
      s.stats.rejected++;
      continue;
    }
    if (p.kind == NetHello && s.phase != NetConnecting) {
      if (p.protocol == NET_PROTOCOL && p.rules == s.game.rules) send_versions(s, NetWelcome);
      s.stats.rejected++;
      continue;
    }
    s.stats.received++;
    s.heard_ms = now_ms;
    handle(s, p, now_ms);
  }
}

void send_inputs(NetSession& s, int32_t now_ms) {
  NetPacket p{};
  p.kind = NetInputs;
  p.first_frame = std::max(0, s.peer_ack + 1);
  p.count = std::clamp(s.local_known - p.first_frame + 1, 0, NET_MAX_INPUTS);
  for (int32_t i = 0; i < p.count; i++) p.inputs[i] = s.local[(p.first_frame + i) % NET_RING];
  p.ack_frame = s.remote_known;
  p.present = s.frame;
  p.hash_frame = s.confirmed;
  p.hash = s.confirmed >= 0 ? s.hashes[s.confirmed % NET_RING] : 0;
  p.stamp = static_cast<uint32_t>(now_ms == 0 ? 1 : now_ms);
  p.echo = s.peer_stamp;
  p.seq = ++s.sent_seq;
  p.token = s.token;
  send(s, p);
}

// Frames this side runs ahead of the peer, from the peer's present and half the round trip.
int32_t frames_ahead(const NetSession& s) {
  const int32_t half_trip = s.stats.ping_ms > 0 ? s.stats.ping_ms / 2 / FRAME_MS : 0;
  return s.frame - (s.peer_present + half_trip);
}

int32_t play(NetSession& s, uint8_t input, int32_t now_ms) {
  roll_back(s, now_ms);
  confirm(s);
  if (s.phase != NetPlaying) return 0;
  const bool end_predicted = s.frame > 0 && s.ended[(s.frame - 1) % NET_RING];
  const bool too_far = s.frame - s.remote_known > s.stats.window;
  if (end_predicted || too_far || s.local_known + 1 >= NET_MAX_FRAME) {
    s.pending |= input;
    s.stats.waits++;
    // R while waiting is kept for the next frame stepped; if none comes soon, this side leaves without the peer.
    if ((s.pending & NET_LEAVE) != 0) {
      if (s.leave_ms == -1) s.leave_ms = now_ms;
      if (since(s.leave_ms, now_ms) >= NET_LEAVE_WAIT_MS) {
        send_bye(s, ByeLeft, s.confirmed);
        finish(s, EndLeftWaiting, -1);
      }
    }
  } else {
    s.local_known++;
    s.local[s.local_known % NET_RING] = static_cast<uint8_t>((input | s.pending) & NET_INPUT_BITS);
    s.pending = 0;
    s.leave_ms = -1;
    step_frame(s, s.frame);
    s.frame++;
    confirm(s);
  }
  return frames_ahead(s) >= 2 ? 2 : 0;
}

// Before the match: the host drops a joiner that says nothing and waits again; the joiner says Hello until the host
// answers, gives up after NET_JOIN_MS, and stops at once when the host is busy or gone.
void connect(NetSession& s, int32_t link_state, int32_t now_ms) {
  if (s.config.side == 1) {
    if (link_state == LINK_CLOSED) {
      finish(s, EndPeerLeft, -1);
    } else if (link_state != LINK_CONNECTED) {
      s.connected_ms = -1;
    } else if (s.connected_ms == -1) {
      s.connected_ms = now_ms;
    } else if (since(s.connected_ms, now_ms) > NET_HELLO_MS) {
      kit_link_drop_peer(s.link);
      s.connected_ms = -1;
    }
    return;
  }
  if (link_state == LINK_BUSY) {
    finish(s, EndHostBusy, -1);
  } else if (link_state == LINK_CLOSED || since(s.started_ms, now_ms) > NET_JOIN_MS) {
    finish(s, EndNoConnection, -1);
  } else if (link_state == LINK_CONNECTED && since(s.hello_ms, now_ms) >= HELLO_EVERY_MS) {
    s.hello_ms = now_ms;
    send_versions(s, NetHello);
  }
}

}  // namespace

void net_start(NetSession& s, const NetConfig& config, const NetGame& game, KitLink link, int32_t now_ms) {
  s = NetSession{};
  s.config = config;
  s.config.input_delay = std::clamp(config.input_delay, 0, NET_MAX_DELAY);
  s.config.max_rollback = config.max_rollback == 0 ? 0 : std::clamp(config.max_rollback, 1, NET_MAX_ROLLBACK);
  s.game = game;
  s.link = link;
  s.phase = NetConnecting;
  s.end_frame = -1;
  s.started_ms = now_ms;
  s.heard_ms = now_ms;
  s.progress_ms = now_ms;
  s.hello_ms = now_ms - HELLO_EVERY_MS;
  s.connected_ms = -1;
  s.leave_ms = -1;
  s.token = config.side == 1 ? kit_link_token() : 0;
  s.local_known = s.config.input_delay - 1;  // the first frames carry no request
  s.remote_known = -1;
  s.confirmed = -1;
  s.peer_ack = -1;
  s.peer_confirmed = -1;
  s.rollback_from = -1;
  std::fill(std::begin(s.peer_hash_frames), std::end(s.peer_hash_frames), -1);
  s.record = NO_FILE;
  s.recent_ms = now_ms;
  s.stats.ping_ms = -1;
  s.stats.window = s.config.max_rollback != 0 ? s.config.max_rollback : NET_AUTO_ROLLBACK;
}

int32_t net_tick(NetSession& s, uint8_t input, int32_t now_ms) {
  if (s.phase == NetOver) return 0;
  // The join's deadline counts from the first frame the link is served (loading may take a while before it).
  if (s.ticked == 0) {
    s.ticked = 1;
    s.started_ms = now_ms;
    s.heard_ms = now_ms;
    s.hello_ms = now_ms - HELLO_EVERY_MS;
  }
  receive(s, now_ms);
  if (s.phase == NetOver) return 0;
  const int32_t link_state = kit_link_state(s.link);
  if (s.phase == NetConnecting) {
    connect(s, link_state, now_ms);
    return 0;
  }
  int32_t extra_ms = 0;
  if (s.phase == NetPlaying) extra_ms = play(s, input, now_ms);
  if (s.phase == NetOver) return 0;
  send_inputs(s, now_ms);
  if (s.phase == NetFinishing) {
    // Done once the peer has confirmed the last frame too (it may be a few frames behind), or it has had long enough.
    if (s.peer_confirmed >= s.end_frame || link_state != LINK_CONNECTED || since(s.heard_ms, now_ms) > NET_FINISH_MS)
      finish(s, s.end, s.end_frame);
    return 0;
  }
  if (link_state != LINK_CONNECTED) {
    finish(s, EndPeerLeft, -1);
  } else if (since(s.heard_ms, now_ms) > NET_SILENCE_MS || since(s.progress_ms, now_ms) > NET_STALL_MS) {
    // The peer is told, should it still be there to hear.
    send_bye(s, ByeLeft, s.confirmed);
    finish(s, since(s.heard_ms, now_ms) > NET_SILENCE_MS ? EndPeerSilent : EndPeerStalled, -1);
  }
  return extra_ms;
}

void net_leave(NetSession& s) {
  if (s.phase != NetOver) {
    send_bye(s, ByeLeft, s.confirmed);
    finish(s, EndLocalLeft, -1);
  }
  net_close(s);
}

void net_close(NetSession& s) {
  kit_close_file(s.record);
  s.record = NO_FILE;
  kit_link_close(s.link);
  s.link = NO_LINK;
  if (s.phase != NetOver) finish(s, EndLocalLeft, -1);
}

bool net_in_match(const NetSession& s) { return s.phase == NetPlaying || s.phase == NetFinishing; }
