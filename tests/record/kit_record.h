// The recording kit's test side: the log of kit calls, scheduled input, a virtual clock and chosen failures.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// One kit call as the game made it.
struct KitCall {
  int32_t frame;              // kit_present calls made before this call
  std::string op;             // the kit function's name without "kit_", e.g. "fill_rect"
  std::vector<double> args;   // its numeric arguments in order (handles, coordinates, colours, volumes ...)
  std::string text;           // its text or path argument, after formatting; empty if none
};

namespace rec {

// Forgets everything: log, schedule, clock (0), failures, handles, directories, files (only the empty "replay"
// folder is left). Call at the start of every test.
void reset();

// ---- the log ----
const std::vector<KitCall>& calls();
std::vector<KitCall> calls_of(const std::string& op);
std::vector<KitCall> calls_in_frame(int32_t frame);
std::vector<KitCall> calls_of_in_frame(const std::string& op, int32_t frame);
// Names of every call in order ("set_log", "init", ...), handy for order checks.
std::vector<std::string> ops();
void clear_log();
// kit_present calls so far: the number of the frame being drawn.
int32_t frame();

// ---- input, by frame number (the value of frame() when the game samples) ----
void key_down(int32_t frame, int32_t key);           // down from this frame on
void key_up(int32_t frame, int32_t key);             // up from this frame on
void tap_key(int32_t frame, int32_t key);            // down in this frame only
void type_text(int32_t frame, const std::string& text);  // kit_read_text gives it from this frame on, once
void pad_bits(int32_t frame, int32_t pad, uint32_t bits);  // pad 1 or 2 reads `bits` from this frame on
void pad_stick(int32_t frame, int32_t pad, int32_t x, int32_t y);
void set_pad_count(int32_t count);

// ---- the virtual millisecond clock ----
// Time moves only by kit_wait_ms, kit_sleep_ms, the per-frame cost and advance_clock; reading it costs nothing.
void set_clock(int32_t ms);                          // masked to 31 bits like the real clock
int32_t clock();
void advance_clock(int32_t ms);
void set_frame_cost(int32_t ms);                     // added at every kit_present, as if drawing took that long
int64_t slept_ms();                                  // total of kit_sleep_ms
int64_t waited_ms();                                 // total of kit_wait_ms

// ---- outcomes the game sees ----
void set_init_result(int32_t result);                // kit_init's answer (0 unless set)
void close_window_at(int32_t frame);                 // kit_pump_messages answers -1 from this frame on
void fail_path(const std::string& path);             // loads of this path answer -1 (models, images, sounds, fonts)
void set_remove_font_result(int32_t result);         // kit_remove_private_font's answer (1 unless set)
void set_motion_length(float frames);                // kit_motion_total_time of every attachment (100 unless set)
// Files that kit_find_first/next report for a folder, in the order given.
void set_directory(const std::string& folder, std::initializer_list<std::string> names);
void set_directory(const std::string& folder, const std::vector<std::string>& names);

// ---- files (kept in memory; kit_open_file and the streams work on these) ----
void put_file(const std::string& path, const std::string& text);
void put_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool has_file(const std::string& path);
std::vector<uint8_t> file_bytes(const std::string& path);  // empty when there is none
void make_folder(const std::string& path);                 // files can be written into it; it opens as no file
void remove_path(const std::string& path);                 // a file or a folder
int32_t open_files();                                      // streams open now

// ---- what the kit holds ----
int32_t live_handles();                              // models, fonts, images and sounds loaded and not deleted
int32_t sound_volume(int32_t sound);                 // the last volume set on a handle, or -1000 if none
std::string sound_path(int32_t sound);               // the path a sound handle was loaded from
bool sound_streamed(int32_t sound);                  // loaded under SOUND_STREAMED

// ---- for recording-kit files of other areas (tests/record/record_*.cpp) ----
void note(const char* op, std::initializer_list<double> args = {}, const std::string& text = {});
int32_t new_handle();                                // a fresh live handle
bool loads(const char* path);                        // false for a path given to fail_path
void release_handle(int32_t handle);

// ---- the simulated network link (tests/record/record_net.cpp) ----
// How the simulated link treats every datagram, each way. Times are on the virtual clock.
struct LinkConditions {
  int32_t latency_ms = 0;     // one-way delay: half the round trip
  int32_t jitter_ms = 0;      // a further delay of 0..jitter_ms, drawn per datagram (so later ones may come first)
  int32_t loss_percent = 0;   // datagrams dropped
  int32_t duplicate_percent = 0;  // datagrams delivered twice (each copy with its own delay)
  int32_t reorder_percent = 0;    // datagrams held back a further 20 to 60 ms, so that later ones overtake them
};
// Conditions for links opened from now on, and the seed of their dice.
void set_link_conditions(const LinkConditions& conditions, uint32_t seed);
// Closes every link and forgets the conditions (rec::reset calls it).
void reset_links();
// Datagrams sent, dropped and delivered over all links so far.
int64_t link_datagrams_sent();
int64_t link_datagrams_dropped();
// Puts a datagram straight into a link's inbox, as if from its peer (for garbage and replay tests).
void inject_datagram(int32_t link, const std::vector<uint8_t>& bytes);
// Puts a datagram straight into a hosting link's watchers' inbox, as if from the watcher in `slot`.
void inject_watcher_datagram(int32_t link, int32_t slot, const std::vector<uint8_t>& bytes);
// How the simulated router answers kit_port_map_start: the way it opens ports (0: it opens nothing), its internet
// address, this machine's home address, and the virtual milliseconds its answer takes. Until set, nothing is opened
// and no address is known.
void set_router(int32_t way, const std::string& external, const std::string& local, int32_t delay_ms = 0);
// 1 while a mapping the router answered with has not been taken back.
int32_t router_mappings();

}  // namespace rec
