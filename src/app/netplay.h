// Netplay in the game: the command line's --host, --join and --watch, the link's opening, the frames of a network match and
// the messages of its end.
#pragma once
#include <cstdint>

// What the command line asked for.
struct NetplayRequest {
  int32_t mode;     // 0: no netplay (no arguments), 1: host, 2: join, 3: watch
  char host[256];   // the host to join or watch
  int32_t port;     // the UDP port hosted or joined
  int32_t from_menu;  // 1: started from the title menu, so the screens name menu entries rather than arguments
};

// The netplay part of the program.
struct Netplay {
  int32_t active;          // 1 from a successful start until the match's end message has been shown
  int32_t was_playing;     // 1 once the match has started (the handshake is done)
  int32_t message_frames;  // frames the end message has still to be shown
  char message[400];       // the end message
  char where[300];         // "port 7655" or "host:port", for the waiting screen
  char reach[2][200];      // hosting with OPEN_PORT: what the router said and what a friend types, "" none
  int32_t port_mapped;     // 1 while the router forwards the hosted port for us, or is being asked to
  int32_t router_asking;   // 1 while the router's answer has not come (the waiting screen says so meanwhile)
  int32_t from_menu;       // NetplayRequest's from_menu
  int32_t port;            // the port hosted, joined or watched
  int32_t watching;        // 1: this game watches (--watch) rather than plays
  int32_t link_kept;       // hosting: 1 while the link stays open after the match for watchers still fetching it
};
extern Netplay netplay;

// Reads the arguments: true and `out` filled, or false with a message in `error` (usage, bad port).
bool parse_netplay_args(int argc, char** argv, NetplayRequest& out, char* error, int32_t error_size);
// Reads what a player gives to join or watch (`mode` 2 or 3): "HOST", "HOST:PORT" (`port` without one) or a join
// code. True with `out` filled, or false with the reason in words in `error` (an IPv6 address, a bad host or port).
bool parse_netplay_target(const char* target, int32_t mode, int32_t port, NetplayRequest& out, char* error,
                          int32_t error_size);
// Opens the link and starts the session (after the kit has started: before the frame loop for the command line, or
// from the title menu). False, with the reason printed and kept in netplay.message, when the link cannot be opened.
bool start_netplay(const NetplayRequest& request);
// True while netplay owns the frame (waiting, the match, the end message).
bool netplay_running();
// One frame of netplay: the local requests, the session's frame, the picture. Returns extra milliseconds for this
// frame's pacing (the side ahead slows slightly).
int32_t run_netplay_frame();
// The link's figures beside the frame rate (SHOW_FPS): ping, rollback frames, packet loss and watchers; watching:
// the frames held beyond the one shown.
void draw_netplay_figures();
// Esc or the window closed: the peer is told, the link closed.
void end_netplay();
// Not running, as at start-up.
void reset_netplay();
