// The netplay session: handshake, request exchange, prediction, rollback, the record, hashes and the way out.
#include "net/net_session.h"

#include <algorithm>

#include "base/request.h"
#include "base/settings.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit_files.h"
#include "replay/replay.h"

namespace {

constexpr int32_t SNAPS = NET_MAX_ROLLBACK + 2;  // saved states kept
constexpr int32_t HELLO_EVERY_MS = 250;          // handshake datagrams are sent again this often
constexpr int32_t RECEIVE_PER_TICK = 256;        // datagrams taken in per frame at most, so a flood cannot hang it
constexpr int32_t LOSS_WINDOW = 120;             // peer datagrams per loss measurement
constexpr int32_t BYE_COPIES = 3;                // a Bye is sent this many times, as it may be lost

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
  for (int i = 0; i < BYE_COPIES; i++) send(s, p);
}

void send_versions(NetSession& s, NetKind kind) {
  NetPacket p{};
  p.kind = kind;
  p.protocol = NET_PROTOCOL;
  p.rules = s.rules;
  p.hp[1] = start_hp(1);
  p.hp[2] = start_hp(2);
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

void begin_match(NetSession& s, int32_t now_ms) {
  s.phase = NetPlaying;
  s.started_ms = now_ms;
  s.heard_ms = now_ms;
  scene = Battle;
  start_match(Versus);
  // The session writes the record itself, frame by frame as each is confirmed, so nothing predicted reaches it.
  release_replay_file();
  s.record = kit_open_file(s.config.record_path, FILE_WRITE);
}

// The peer's request bits for a frame: the real ones when here, otherwise the prediction (no request: punches are
// single presses, so "nothing" is right far more often than a repeat).
uint8_t remote_for(const NetSession& s, int32_t f) { return f <= s.remote_known ? s.remote[f % NET_RING] : 0; }

void step_frame(NetSession& s, int32_t f) {
  save_rules(s.states[f % SNAPS]);
  const uint8_t mine = s.local[f % NET_RING];
  const uint8_t theirs = remote_for(s, f);
  s.used_remote[f % NET_RING] = theirs;
  const uint8_t red = s.config.side == 1 ? mine : theirs;
  const uint8_t blue = s.config.side == 1 ? theirs : mine;
  BattleRequests requests{};
  requests.byte = pack_requests(red & 0x0F, blue & 0x0F);
  requests.leave = ((red | blue) & NET_LEAVE) != 0 ? 1 : 0;
  step_battle(requests);
  s.bytes[f % NET_RING] = requests.byte;
  s.ended[f % NET_RING] = scene != Battle ? 1 : 0;
  s.hashes[f % NET_RING] = hash_rules();
}

void roll_back(NetSession& s, int32_t now_ms) {
  if (s.rollback_from == -1) return;
  const int32_t from = s.rollback_from;
  s.rollback_from = -1;
  restore_rules(s.states[from % SNAPS]);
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

void compare_hash(NetSession& s) {
  const int32_t f = s.peer_hash_frame;
  if (f == -1 || f > s.confirmed) return;
  s.peer_hash_frame = -1;
  if (s.frame - f > NET_RING - 1) return;  // too old to hold: a newer one will come
  s.stats.hashes_compared++;
  if (s.hashes[f % NET_RING] != s.peer_hash) {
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
    compare_hash(s);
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

void take_inputs(NetSession& s, const NetPacket& p, int32_t now_ms) {
  // Requests: only the next missing frame onwards, and never so far ahead that the ring would overwrite a frame still
  // needed.
  for (int32_t i = 0; i < p.count; i++) {
    const int32_t f = p.first_frame + i;
    if (f <= s.remote_known) continue;  // already here (a duplicate or an older datagram)
    if (f != s.remote_known + 1 || f - s.confirmed >= NET_RING - 1) break;
    s.remote[f % NET_RING] = p.inputs[i];
    s.remote_known = f;
    if (f < s.frame && s.used_remote[f % NET_RING] != p.inputs[i] && s.rollback_from == -1) s.rollback_from = f;
  }
  if (p.ack_frame <= s.local_known) s.peer_ack = std::max(s.peer_ack, p.ack_frame);
  s.peer_present = std::max(s.peer_present, p.present);
  if (p.hash_frame <= s.local_known) s.peer_confirmed = std::max(s.peer_confirmed, p.hash_frame);
  if (p.hash_frame != -1 && p.hash_frame > s.peer_hash_frame && s.peer_hash_frame == -1) {
    s.peer_hash_frame = p.hash_frame;
    s.peer_hash = p.hash;
  }
  // The round trip, from our own stamp coming back.
  if (p.echo != 0) {
    const int32_t rtt = since(static_cast<int32_t>(p.echo), now_ms);
    if (rtt < 60000) s.stats.ping_ms = rtt;
  }
  s.peer_stamp = p.stamp;
  // Loss: new datagram numbers against the span they cover.
  if (s.seq_first == 0 || p.seq < s.seq_first) {
    s.seq_first = p.seq;
    s.seq_high = p.seq;
    s.seq_count = 1;
  } else if (p.seq > s.seq_high) {
    s.seq_high = p.seq;
    s.seq_count++;
  }
  const uint32_t span = s.seq_high - s.seq_first + 1;
  if (span >= LOSS_WINDOW) {
    s.stats.loss_percent = static_cast<int32_t>(100 - (100u * static_cast<uint32_t>(s.seq_count)) / span);
    s.seq_first = 0;
  }
}

void handle(NetSession& s, const NetPacket& p, int32_t now_ms) {
  const bool versions_match = p.protocol == NET_PROTOCOL && p.rules == s.rules;
  switch (p.kind) {
    case NetHello:
      if (s.config.side != 1) break;
      if (!versions_match) {
        send_versions(s, NetRefuse);
        finish(s, EndRulesDiffer, -1);
        break;
      }
      send_versions(s, NetWelcome);
      if (s.phase == NetConnecting) begin_match(s, now_ms);
      break;
    case NetWelcome:
      if (s.config.side != 2 || s.phase != NetConnecting) break;
      if (!versions_match) {
        send_versions(s, NetRefuse);
        finish(s, EndRulesDiffer, -1);
        break;
      }
      // The host's starting hit points govern the match.
      settings.PLAYER_HP[1] = p.hp[1];
      settings.PLAYER_HP[2] = p.hp[2];
      begin_match(s, now_ms);
      break;
    case NetRefuse:
      if (s.phase == NetConnecting) finish(s, EndRulesDiffer, -1);
      break;
    case NetInputs:
      if (s.phase == NetPlaying || s.phase == NetFinishing) take_inputs(s, p, now_ms);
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
    if (!decode_packet(in, size, p)) {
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
  send(s, p);
}

// Frames this side runs ahead of the peer, from the peer's present and half the round trip.
int32_t frames_ahead(const NetSession& s) {
  const int32_t half_trip = s.stats.ping_ms > 0 ? s.stats.ping_ms / 2 / 16 : 0;
  return s.frame - (s.peer_present + half_trip);
}

int32_t play(NetSession& s, uint8_t input, int32_t now_ms) {
  roll_back(s, now_ms);
  confirm(s);
  if (s.phase != NetPlaying) return 0;
  const bool end_predicted = s.frame > 0 && s.ended[(s.frame - 1) % NET_RING];
  const bool too_far = s.frame - s.remote_known > s.config.max_rollback;
  if (end_predicted || too_far || s.local_known + 1 >= NET_MAX_FRAME) {
    s.pending |= input;
    s.stats.waits++;
  } else {
    s.local_known++;
    s.local[s.local_known % NET_RING] = static_cast<uint8_t>((input | s.pending) & NET_INPUT_BITS);
    s.pending = 0;
    step_frame(s, s.frame);
    s.frame++;
    confirm(s);
  }
  return frames_ahead(s) >= 2 ? 2 : 0;
}

}  // namespace

uint64_t rules_fingerprint() {
  RuleSnapshot kept;
  save_rules(kept);
  const Settings kept_settings = settings;
  const KitFile kept_file = replay_file;
  replay_file = NO_FILE;
  settings.PLAYER_HP[1] = 90;
  settings.PLAYER_HP[2] = 110;
  scene = Battle;
  start_match(Versus);
  uint64_t h = 0;
  uint32_t dice = 12345u;
  for (int32_t f = 0; f < 4000 && scene == Battle; f++) {
    dice = dice * 1103515245u + 12345u;
    const uint8_t red = (dice >> 16) % 7u == 0 ? static_cast<uint8_t>(1u << ((dice >> 20) & 3u)) : 0;
    const uint8_t blue = (dice >> 24) % 5u == 0 ? static_cast<uint8_t>(1u << ((dice >> 28) & 3u)) : 0;
    step_battle(BattleRequests{pack_requests(red, blue), 0});
    if (f % 32 == 0) h = h * 31u + hash_rules();
  }
  replay_file = kept_file;
  settings = kept_settings;
  restore_rules(kept);
  return h;
}

void net_start(NetSession& s, const NetConfig& config, KitLink link, int32_t now_ms) {
  s = NetSession{};
  s.config = config;
  s.config.input_delay = std::clamp(config.input_delay, 0, NET_MAX_DELAY);
  s.config.max_rollback = std::clamp(config.max_rollback, 1, NET_MAX_ROLLBACK);
  s.link = link;
  s.phase = NetConnecting;
  s.end_frame = -1;
  s.started_ms = now_ms;
  s.heard_ms = now_ms;
  s.hello_ms = now_ms - HELLO_EVERY_MS;
  s.local_known = s.config.input_delay - 1;  // the first frames carry no request
  s.remote_known = -1;
  s.confirmed = -1;
  s.peer_ack = -1;
  s.peer_confirmed = -1;
  s.rollback_from = -1;
  s.peer_hash_frame = -1;
  s.record = NO_FILE;
  // The rules are the build's own, so their fingerprint is worked out once.
  static const uint64_t fingerprint = rules_fingerprint();
  s.rules = fingerprint;
  s.recent_ms = now_ms;
  s.stats.ping_ms = -1;
}

int32_t net_tick(NetSession& s, uint8_t input, int32_t now_ms) {
  if (s.phase == NetOver) return 0;
  receive(s, now_ms);
  if (s.phase == NetOver) return 0;
  const int32_t link_state = kit_link_state(s.link);
  int32_t extra_ms = 0;
  if (s.phase == NetConnecting) {
    if (link_state == LINK_CLOSED) {
      finish(s, s.config.side == 2 ? EndNoConnection : EndPeerLeft, -1);
    } else if (s.config.side == 2 && link_state != LINK_CONNECTED && since(s.started_ms, now_ms) > NET_JOIN_MS) {
      finish(s, EndNoConnection, -1);
    } else if (s.config.side == 2 && link_state == LINK_CONNECTED && since(s.hello_ms, now_ms) >= HELLO_EVERY_MS) {
      s.hello_ms = now_ms;
      send_versions(s, NetHello);
    } else if (link_state == LINK_CONNECTED && since(s.heard_ms, now_ms) > NET_SILENCE_MS) {
      if (s.config.side == 2) finish(s, EndNoConnection, -1);
    }
    return 0;
  }
  if (s.phase == NetPlaying) extra_ms = play(s, input, now_ms);
  if (s.phase == NetOver) return 0;
  send_inputs(s, now_ms);
  if (s.phase == NetFinishing) {
    // Done once the peer has confirmed the last frame too (it may be a few frames behind), or it has had long enough.
    if (s.peer_confirmed >= s.end_frame || link_state == LINK_CLOSED || since(s.heard_ms, now_ms) > NET_FINISH_MS)
      finish(s, s.end, s.end_frame);
    return 0;
  }
  if (link_state == LINK_CLOSED) finish(s, EndPeerLeft, -1);
  else if (since(s.heard_ms, now_ms) > NET_SILENCE_MS) finish(s, EndPeerSilent, -1);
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
