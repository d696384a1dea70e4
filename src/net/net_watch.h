// Watching a network match: a game that takes the host's confirmed record as it grows, writes it to its own replay
// file and steps the rules with it a few frames behind. It sends the host only acknowledgements, so nothing it does
// can change the match, and it draws nothing: the game draws the battle it steps.
#pragma once
#include <cstdint>

#include "net/net_session.h"
#include "net/net_watch_wire.h"
#include "platform/kit_handles.h"
#include "platform/kit_net.h"

inline constexpr int32_t WATCH_BUFFER = 8;       // frames held beyond the one shown, against an uneven link
inline constexpr int32_t WATCH_HURRY = 60;       // frames behind beyond which the watcher catches up at once
inline constexpr int32_t WATCH_CATCH_UP = 240;   // frames stepped in one displayed frame at most

enum NetWatchPhase : int32_t {
  WatchConnecting = 0,  // waiting for the link and the host's Welcome
  WatchWaiting = 1,     // welcomed; the match has no frame yet
  WatchPlaying = 2,     // the match is being stepped
  WatchDone = 3,        // nothing more to do: `result` says why
};

enum NetWatchResult : int32_t {
  WatchResultNone = 0,      // still going
  WatchResultOver = 1,      // the whole match was watched (played to its end, or left with R by a player)
  WatchResultStopped = 2,   // the match stopped early (a player gone, the games apart): watched up to there
  WatchResultRefused = 3,   // the host takes no watchers
  WatchResultFull = 4,      // the host has all the watchers it takes
  WatchResultNoHost = 5,    // the host could not be reached
  WatchResultHostGone = 6,  // the host closed the link or stopped sending before the match's end
  WatchResultRulesDiffer = 7,  // the host runs different rules or a different protocol
  WatchResultLeft = 8,      // this side stopped watching (R, Esc, the window closed)
};

struct NetWatch {
  NetGame game;            // the game stepped (only begin and advance are used)
  KitLink link;            // the watching link, -1 once closed
  const char* record_path; // where the record is written (the replay file)
  const char* info_path;   // where the host's hit points are written beside it, or null
  NetWatchPhase phase;     // where watching stands
  NetWatchResult result;   // why it is over (WatchResultNone until then)
  int32_t ticked;          // 1 once net_watch_tick has run
  int32_t started_ms;      // clock at the first tick
  int32_t heard_ms;        // clock when the host was last heard from
  int32_t hello_ms;        // clock of the last Hello sent
  uint64_t token;          // the token from the host's Welcome, 0 before
  int32_t hp[3];           // the host's starting hit points
  uint8_t record[NET_WATCH_FRAMES];  // the record as it came
  int32_t have;            // newest frame held with all before it, -1 none
  int32_t written;         // frames written to the replay file
  int32_t played;          // the next frame to step
  uint8_t end;             // NetWatchEnd the host told, WatchGoing until then
  int32_t end_frame;       // with `end` set: the record's last frame
  int32_t last_steps;      // frames stepped in the last displayed frame
  KitFile file;            // the replay file being written, -1 none
  int64_t received;        // the host's datagrams taken in
  int64_t rejected;        // datagrams dropped as malformed, not the host's or out of place
};

// Starts watching on an open watching link.
void net_watch_start(NetWatch& w, const NetGame& game, KitLink link, const char* record_path, const char* info_path,
                     int32_t now_ms);
// One displayed frame: takes in the host's datagrams, acknowledges them and steps the frames due.
void net_watch_tick(NetWatch& w, int32_t now_ms);
// This side stops watching: the host is told, the link and the file closed.
void net_watch_leave(NetWatch& w);
// True while the match is being stepped and should be drawn.
bool net_watch_in_match(const NetWatch& w);
