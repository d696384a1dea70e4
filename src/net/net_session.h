// The netplay session: a match against a peer over a kit link. It exchanges each side's requests, steps the rules
// with the peer's requests predicted where they have not come yet, and when a late one differs it loads the state
// of its frame and steps again to the present. Confirmed frames go to the record and their hashes are compared with
// the peer's. It reaches the game only through a NetGame table, and draws nothing.
#pragma once
#include <cstdint>

#include "net/net_packet.h"
#include "platform/kit_handles.h"
#include "platform/kit_net.h"

inline constexpr int32_t NET_DEFAULT_PORT = 7655;   // the UDP port hosted and joined unless one is given
inline constexpr int32_t NET_MAX_ROLLBACK = 16;     // the largest maximum rollback option.ini may ask for
inline constexpr int32_t NET_MAX_DELAY = 10;        // the largest input delay option.ini may ask for
inline constexpr int32_t NET_RING = 128;            // frames of requests and hashes kept
inline constexpr int32_t NET_SILENCE_MS = 5000;     // a peer not heard from for this long is gone
inline constexpr int32_t NET_STALL_MS = 5000;       // a peer whose requests do not move on for this long is gone
inline constexpr int32_t NET_JOIN_MS = 10000;       // a host that has not answered a join in this time is not there
inline constexpr int32_t NET_HELLO_MS = 3000;       // a connected joiner that has not said Hello by then is dropped
inline constexpr int32_t NET_LEAVE_WAIT_MS = 1000;  // R held back this long while waiting for the peer leaves at once
inline constexpr int32_t NET_FINISH_MS = 3000;      // after the last frame, the longest wait for the peer to have it
inline constexpr int32_t NET_SAVE_SLOTS = NET_MAX_ROLLBACK + 2;  // saved states a NetGame keeps

// The game as the session sees it: GGPO's callbacks. `context` is passed back to every call.
struct NetGame {
  void* context;
  // Starts a match with these starting hit points ([1] Red, [2] Blue, the host's).
  void (*begin)(void* context, const int32_t hp[3]);
  // Keeps the rules' state in a slot (0 .. NET_SAVE_SLOTS - 1), or puts it back from one.
  void (*save)(void* context, int32_t slot);
  void (*load)(void* context, int32_t slot);
  // Steps one frame with this request byte (Red low nibble, Blue high) and the leave flag (R on either side):
  // 1 when the battle has ended after it, else 0.
  int32_t (*advance)(void* context, uint8_t byte, int32_t leave);
  // A hash of the rules' state, equal on every machine for equal states.
  uint64_t (*hash)(void* context);
  uint64_t rules;  // a fingerprint of the rules: both sides must have the same
};

// How a session plays.
struct NetConfig {
  int32_t side;          // 1: hosting, plays Red; 2: joined, plays Blue
  int32_t input_delay;   // frames between a request and the frame it is stepped in, 0 .. NET_MAX_DELAY
  int32_t max_rollback;  // frames the session may run on with predictions, 1 .. NET_MAX_ROLLBACK; 0: sized from
                         // the measured round trip (NET_AUTO_ROLLBACK at least)
  const char* record_path;       // where the confirmed frames are written (the replay file)
  const char* record_info_path;  // where the match's rules version and starting hit points are written, or null
  int32_t hp[3];         // hosting: the starting hit points sent to the joiner ([1] Red, [2] Blue)
};
inline constexpr int32_t NET_AUTO_ROLLBACK = 8;  // the sized window's smallest value (the default before sizing)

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
  EndPeerStalled = 9,   // the peer kept sending but its requests did not move on for NET_STALL_MS
  EndHostBusy = 10,     // the host already has its player
  EndLeftWaiting = 11,  // this side pressed R while waiting for the peer, and left without it
};

// What the session has seen of the link and the rollbacks.
struct NetStats {
  int32_t ping_ms;            // the last measured round trip, -1 before one
  int32_t last_rollback;      // frames stepped again by the latest rollback
  int32_t recent_rollback;    // the deepest rollback in the last second
  int32_t loss_percent;       // the peer's datagrams that never came, of the last complete block of numbers
  int32_t window;             // the rollback window in use (frames)
  int64_t rollbacks;          // rollbacks made
  int64_t resteps;            // frames stepped again in all
  int64_t waits;              // frames the session did not step (at the maximum rollback, or the end predicted)
  int64_t received;           // datagrams taken in and accepted
  int64_t rejected;           // datagrams dropped as malformed, out of place or stale
  int64_t hashes_compared;    // confirmed hashes checked against the peer's
};

struct NetSession {
  NetConfig config;        // as started, limits applied
  NetGame game;            // the game stepped
  KitLink link;            // the kit link, -1 once closed
  NetPhase phase;          // where the session stands
  NetEnd end;              // why it is over (EndNone until then)
  int32_t end_frame;       // the last frame of the match, or the frame named by a desync; -1 none
  int32_t started_ms;      // clock at the first tick (the first datagram sent), or when the match started
  int32_t ticked;          // 1 once net_tick has run
  int32_t heard_ms;        // clock when the peer was last heard from
  int32_t progress_ms;     // clock when the peer's requests last moved on
  int32_t hello_ms;        // clock of the last Hello sent
  int32_t connected_ms;    // hosting: clock when the waiting link got a joiner, -1 none
  int32_t leave_ms;        // clock when R was pressed while waiting, -1 none
  uint64_t token;          // the session token (the host's choice, from the Welcome), 0 before it
  int32_t frame;           // the present: the next frame to step
  int32_t local_known;     // newest frame of this side's requests
  int32_t remote_known;    // newest frame up to which all the peer's requests are here
  int32_t confirmed;       // newest frame stepped with both sides' real requests and written to the record
  int32_t peer_ack;        // newest frame of this side's requests the peer says it holds
  int32_t peer_present;    // the peer's present, as last heard
  int32_t peer_confirmed;  // the newest frame the peer says it has confirmed, -1 none
  int32_t rollback_from;   // earliest stepped frame whose real peer request differs from the one used, -1 none
  uint8_t pending;         // requests made while the session waited, joined into the next frame's
  uint8_t local[NET_RING];        // this side's request bits by frame % NET_RING
  uint8_t remote[NET_RING];       // the peer's
  uint8_t used_remote[NET_RING];  // the peer's request bits the frame was last stepped with (real or predicted)
  uint8_t bytes[NET_RING];        // the request byte the frame was last stepped with
  uint8_t ended[NET_RING];        // 1: the battle had ended after the frame
  uint64_t hashes[NET_RING];      // the game's hash after the frame
  int32_t peer_hash_frames[NET_RING];  // the frame of the peer's hash kept at f % NET_RING, -1 none
  uint64_t peer_hashes[NET_RING];      // the peer's hash after that frame
  KitFile record;          // the replay file being written, -1 none
  uint64_t rules;          // this build's rules fingerprint
  uint32_t sent_seq;       // datagrams sent
  uint32_t peer_stamp;     // the peer's latest clock stamp, echoed back
  uint64_t seq_seen[4];    // the peer's datagram numbers seen, one bit each, blocks of 64 at block % 4
  uint32_t seq_block[4];   // which block each holds, 0 none
  uint32_t seq_top;        // the newest block begun
  int32_t recent_ms;       // start of the second recent_rollback covers
  NetStats stats;          // figures for the overlay and the tests
};

// Starts a session on an open link (hosting or joined) for a game. The match starts once the handshake is done.
void net_start(NetSession& s, const NetConfig& config, const NetGame& game, KitLink link, int32_t now_ms);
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
