// The netplay session: a match against a peer over a kit link. It exchanges each side's requests, steps the rules
// with the peer's requests predicted where they have not come yet, and when a late one differs it restores the state
// of its frame and steps again to the present. Confirmed frames go to the record and their hashes are compared with
// the peer's. It draws nothing.
#pragma once
#include <cstdint>

#include "match/snapshot.h"
#include "net/net_packet.h"
#include "platform/kit_handles.h"
#include "platform/kit_net.h"

inline constexpr int32_t NET_DEFAULT_PORT = 7655;   // the UDP port hosted and joined unless one is given
inline constexpr int32_t NET_MAX_ROLLBACK = 16;     // the largest maximum rollback option.ini may ask for
inline constexpr int32_t NET_MAX_DELAY = 10;        // the largest input delay option.ini may ask for
inline constexpr int32_t NET_RING = 128;            // frames of requests and hashes kept
inline constexpr int32_t NET_SILENCE_MS = 5000;     // a peer heard from for this long is gone
inline constexpr int32_t NET_JOIN_MS = 10000;       // a host that has not answered a join in this time is not there
inline constexpr int32_t NET_FINISH_MS = 3000;      // after the last frame, the longest wait for the peer to have it

// How a session plays.
struct NetConfig {
  int32_t side;          // 1: hosting, plays Red; 2: joined, plays Blue
  int32_t input_delay;   // frames between a request and the frame it is stepped in, 0 .. NET_MAX_DELAY
  int32_t max_rollback;  // frames the session may run on with predictions, 1 .. NET_MAX_ROLLBACK
  const char* record_path;  // where the confirmed frames are written (the replay file)
};

enum NetPhase : int32_t {
  NetConnecting = 0,  // waiting for the link and the handshake
  NetPlaying = 1,     // the match runs
  NetFinishing = 2,   // the match has ended here; the peer is still being sent the last requests
  NetOver = 3,        // nothing more to do: `end` says why
};

enum NetEnd : int32_t {
  EndNone = 0,          // still going
  EndMatchOver = 1,     // the match was played to its end
  EndLeave = 2,         // a player pressed R: both left at the same frame
  EndPeerLeft = 3,      // the peer pressed Esc, closed the window or its link went down
  EndPeerSilent = 4,    // nothing heard from the peer for NET_SILENCE_MS
  EndDesync = 5,        // the two sides' rules came apart at end_frame
  EndRulesDiffer = 6,   // the peer runs different rules or a different protocol
  EndNoConnection = 7,  // the host could not be reached
  EndLocalLeft = 8,     // this side left with Esc or by closing the window
};

// What the session has seen of the link and the rollbacks.
struct NetStats {
  int32_t ping_ms;            // the last measured round trip, -1 before one
  int32_t last_rollback;      // frames stepped again by the latest rollback
  int32_t recent_rollback;    // the deepest rollback in the last second
  int32_t loss_percent;       // datagrams from the peer that did not come, over the recent ones
  int64_t rollbacks;          // rollbacks made
  int64_t resteps;            // frames stepped again in all
  int64_t waits;              // frames the session did not step (at the maximum rollback, or the end predicted)
  int64_t received;           // datagrams taken in and accepted
  int64_t rejected;           // datagrams dropped as malformed, out of place or stale
  int64_t hashes_compared;    // confirmed hashes checked against the peer's
};

struct NetSession {
  NetConfig config;        // as started, limits applied
  KitLink link;            // the kit link, -1 once closed
  NetPhase phase;          // where the session stands
  NetEnd end;              // why it is over (EndNone until then)
  int32_t end_frame;       // the last frame of the match, or the frame named by a desync; -1 none
  int32_t started_ms;      // clock when the session (or its match) started
  int32_t heard_ms;        // clock when the peer was last heard from
  int32_t hello_ms;        // clock of the last Hello or Welcome sent
  int32_t frame;           // the present: the next frame to step
  int32_t local_known;     // newest frame of this side's requests
  int32_t remote_known;    // newest frame up to which all the peer's requests are here
  int32_t confirmed;       // newest frame stepped with both sides' real requests and written to the record
  int32_t peer_ack;        // newest frame of this side's requests the peer says it holds
  int32_t peer_present;    // the peer's present, as last heard
  int32_t peer_confirmed;  // the newest frame the peer says it has confirmed, -1 none
  int32_t rollback_from;   // earliest stepped frame whose real peer request differs from the one used, -1 none
  int32_t peer_hash_frame; // a confirmed frame of the peer's whose hash awaits our own, -1 none
  uint64_t peer_hash;      // that hash
  uint8_t pending;         // requests made while the session waited, joined into the next frame's
  uint8_t local[NET_RING];        // this side's request bits by frame % NET_RING
  uint8_t remote[NET_RING];       // the peer's
  uint8_t used_remote[NET_RING];  // the peer's request bits the frame was last stepped with (real or predicted)
  uint8_t bytes[NET_RING];        // the request byte the frame was last stepped with
  uint8_t ended[NET_RING];        // 1: the battle had ended after the frame
  uint64_t hashes[NET_RING];      // hash_rules() after the frame
  RuleSnapshot states[NET_MAX_ROLLBACK + 2];  // the rules before frame f, at f % (NET_MAX_ROLLBACK + 2)
  KitFile record;          // the replay file being written, -1 none
  uint64_t rules;          // this build's rules fingerprint
  uint32_t sent_seq;       // datagrams sent
  uint32_t peer_stamp;     // the peer's latest clock stamp, echoed back
  uint32_t seq_first;      // first of the peer's datagram numbers in the loss window, 0 none
  uint32_t seq_high;       // highest of them
  int32_t seq_count;       // new datagrams in the window
  int32_t recent_ms;       // start of the second recent_rollback covers
  NetStats stats;          // figures for the overlay and the tests
};

// A fingerprint of this build's rules: a fixed scripted match stepped through and hashed. Leaves every record as
// it found it.
uint64_t rules_fingerprint();
// Starts a session on an open link (hosting or joined). The match starts once the handshake is done.
void net_start(NetSession& s, const NetConfig& config, KitLink link, int32_t now_ms);
// One displayed frame: takes in the peer's datagrams, rolls back if needed, steps the present frame with this
// side's request bits (`input`: the nibble and NET_LEAVE) unless it must wait, writes confirmed frames and sends.
// Returns the milliseconds this frame should last beyond the usual (the side ahead slows slightly), 0 mostly.
int32_t net_tick(NetSession& s, uint8_t input, int32_t now_ms);
// This side stops (Esc, the window closed): the peer is told, the link and the record closed.
void net_leave(NetSession& s);
// Closes what the session still holds; the session is over.
void net_close(NetSession& s);
// True while the match runs and should be drawn.
bool net_in_match(const NetSession& s);

inline constexpr uint8_t NET_LEAVE = 0x10;  // the request bit for leaving the match (R)
