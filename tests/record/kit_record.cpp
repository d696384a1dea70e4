// The recording kit: every kit call is logged; input, the clock and failures come from the test's schedule.
#include "kit_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/kit.h"
#include "platform/memory/memory_files.h"

namespace {

// An entry with only_this_frame 0 sets the key's state from its frame onward until another entry
// changes it; with 1 it presses the key in that single frame.
struct KeyEvent { int32_t frame; int32_t key; int32_t down; int32_t only_this_frame; };
// The bits are the pad's whole state from this frame on, not a change to the bits before it.
struct PadEvent { int32_t frame; int32_t pad; uint32_t bits; };
struct StickEvent { int32_t frame; int32_t pad; int32_t x; int32_t y; };
// read is set once the text has been handed over, so each entry is delivered a single time.
struct TextEvent { int32_t frame; std::string text; bool read; };
// The names are a copy taken when the search starts; next is the index of the name to hand out
// next.
struct Search { std::vector<std::string> names; size_t next; };

// All of the recorder's own state sits in this one value, so assigning a fresh Recorder puts every
// field back to its default.
struct Recorder {
  std::vector<KitCall> log;
  // Counts finished frames: kit_present is what moves it on, so everything before the first
  // present belongs to frame 0.
  int32_t frame = 0;
  std::vector<KeyEvent> keys;
  std::vector<PadEvent> pads;
  std::vector<StickEvent> sticks;
  std::vector<TextEvent> texts;
  // Pads are numbered from 1 to this count; reads of other numbers give a pad at rest.
  int32_t pad_count = 0;
  int32_t clock = 0;
  int32_t frame_cost = 0;
  int64_t slept = 0, waited = 0;
  // Clock reads since time last moved; see kit_clock_ms for the limit.
  int64_t idle_reads = 0;
  int32_t init_result = 0;
  // The first frame at which kit_pump_messages reports the window closed; negative means it never
  // closes.
  int32_t close_at = -1;
  // Paths and font faces that must fail to load, compared as exact text.
  std::set<std::string> failing;
  int32_t remove_font_result = 1;
  float motion_length = 100.0f;
  std::map<std::string, std::vector<std::string>> folders;
  // One counter serves fonts, images, sounds and models, so an id is not used twice between
  // resets, not even across kinds.
  int32_t next_handle = 1;
  // Handles given out and not yet deleted. A test can read its size to see what the game still
  // holds.
  std::set<int32_t> live;
  std::map<int32_t, int32_t> volumes;
  std::map<int32_t, std::string> sound_paths;
  std::set<int32_t> streamed;
  int32_t sound_data_type = 0;
  std::map<int32_t, Search> searches;
  int32_t next_search = 1;
};
Recorder r;

// Stamps the entry with the current frame, so a call must be noted before anything moves the frame
// on.
void note(const char* op, std::initializer_list<double> args = {}, const std::string& text = {}) {
  r.log.push_back(KitCall{r.frame, op, std::vector<double>(args), text});
}

// Reading the clock in a loop that never waits would hang a test; stop loudly instead.
void clock_moved() { r.idle_reads = 0; }

int32_t new_handle() {
  int32_t h = r.next_handle++;
  r.live.insert(h);
  return h;
}

// No file is looked at: every non-null path loads unless the test has named it as failing.
bool loads(const char* path) { return path != nullptr && r.failing.count(path) == 0; }

// Adds in unsigned arithmetic, where overflow is defined, and masks the sign bit so the clock
// stays in 0..0x7FFFFFFF. From 0x7FFFFFFF, one more millisecond gives 0x80000000, which the mask
// turns into 0.
void advance(int32_t ms) {
  r.clock = static_cast<int32_t>((static_cast<uint32_t>(r.clock) + static_cast<uint32_t>(ms)) & 0x7FFFFFFFu);
  clock_moved();
}

}  // namespace

// ---------------------------------------------------------------- test side

namespace rec {
// Call this before a test's schedule is set up, since it drops all scheduled events along with the
// log. The memory files live outside Recorder, so they are cleared separately, and the replay
// folder is made again afterwards because the clearing comes first.
void reset() {
  r = Recorder();
  memory_files::clear();
  memory_files::make_folder("replay");
  reset_links();
}
// This is the live log, not a copy: a later kit call may grow it and invalidate iterators and
// references to its entries. The filtered lists below are copies and stay as they were.
const std::vector<KitCall>& calls() { return r.log; }
std::vector<KitCall> calls_of(const std::string& op) {
  std::vector<KitCall> out;
  for (const auto& c : r.log) if (c.op == op) out.push_back(c);
  return out;
}
// The present that ends a frame is counted in that frame, as its last call.
std::vector<KitCall> calls_in_frame(int32_t frame) {
  std::vector<KitCall> out;
  for (const auto& c : r.log) if (c.frame == frame) out.push_back(c);
  return out;
}
std::vector<KitCall> calls_of_in_frame(const std::string& op, int32_t frame) {
  std::vector<KitCall> out;
  for (const auto& c : r.log) if (c.frame == frame && c.op == op) out.push_back(c);
  return out;
}
std::vector<std::string> ops() {
  std::vector<std::string> out;
  for (const auto& c : r.log) out.push_back(c.op);
  return out;
}
void clear_log() { r.log.clear(); }
int32_t frame() { return r.frame; }
// The key stays down from this frame until an entry scheduled after this one releases it. Between
// entries whose frames have come, the order of scheduling decides, not the frame number, so
// schedule them in frame order.
void key_down(int32_t frame, int32_t key) { r.keys.push_back({frame, key, 1, 0}); }
void key_up(int32_t frame, int32_t key) { r.keys.push_back({frame, key, 0, 0}); }
void tap_key(int32_t frame, int32_t key) { r.keys.push_back({frame, key, 1, 1}); }
void type_text(int32_t frame, const std::string& text) { r.texts.push_back({frame, text, false}); }
void pad_bits(int32_t frame, int32_t pad, uint32_t bits) { r.pads.push_back({frame, pad, bits}); }
void pad_stick(int32_t frame, int32_t pad, int32_t x, int32_t y) { r.sticks.push_back({frame, pad, x, y}); }
void set_pad_count(int32_t count) { r.pad_count = count; }
// The mask keeps the clock non-negative: -1 becomes 0x7FFFFFFF. Setting the clock counts as time
// passing, even to the same value.
void set_clock(int32_t ms) { r.clock = ms & 0x7FFFFFFF; clock_moved(); }
int32_t clock() { return r.clock; }
void advance_clock(int32_t ms) { advance(ms); }
void set_frame_cost(int32_t ms) { r.frame_cost = ms; }
int64_t slept_ms() { return r.slept; }
int64_t waited_ms() { return r.waited; }
void set_init_result(int32_t result) { r.init_result = result; }
void close_window_at(int32_t frame) { r.close_at = frame; }
void fail_path(const std::string& path) { r.failing.insert(path); }
void set_remove_font_result(int32_t result) { r.remove_font_result = result; }
void set_motion_length(float frames) { r.motion_length = frames; }
// Sets what kit_find_first sees for a folder. This list is separate from the memory files:
// put_file does not add a name here, and a name here has no bytes. The folder is written without a
// trailing slash, and "." stands for patterns that have no slash.
void set_directory(const std::string& folder, std::initializer_list<std::string> names) {
  r.folders[folder] = std::vector<std::string>(names);
}
void set_directory(const std::string& folder, const std::vector<std::string>& names) { r.folders[folder] = names; }
int32_t live_handles() { return static_cast<int32_t>(r.live.size()); }
// Returns -1000 when no volume was ever stored for the sound, which tells "never set" from a
// volume of 0. The value can still be read after the sound is deleted.
int32_t sound_volume(int32_t sound) { auto it = r.volumes.find(sound); return it == r.volumes.end() ? -1000 : it->second; }
std::string sound_path(int32_t sound) { auto it = r.sound_paths.find(sound); return it == r.sound_paths.end() ? "" : it->second; }
bool sound_streamed(int32_t sound) { return r.streamed.count(sound) != 0; }
// The leading :: picks the file's own helper; without it this function would call itself. The same
// holds for new_handle and loads below.
void note(const char* op, std::initializer_list<double> args, const std::string& text) { ::note(op, args, text); }
int32_t new_handle() { return ::new_handle(); }
bool loads(const char* path) { return ::loads(path); }
void release_handle(int32_t handle) { r.live.erase(handle); }
void put_file(const std::string& path, const std::string& text) {
  memory_files::put(path, std::vector<uint8_t>(text.begin(), text.end()));
}
void put_file(const std::string& path, const std::vector<uint8_t>& bytes) { memory_files::put(path, bytes); }
bool has_file(const std::string& path) { return memory_files::exists(path); }
std::vector<uint8_t> file_bytes(const std::string& path) { return memory_files::bytes(path); }
void make_folder(const std::string& path) { memory_files::make_folder(path); }
void remove_path(const std::string& path) { memory_files::remove(path); }
int32_t open_files() { return memory_files::open_count(); }
}  // namespace rec

// ---------------------------------------------------------------- core

void kit_set_log(int32_t on) { note("set_log", {double(on)}); }
void kit_set_windowed(int32_t windowed) { note("set_windowed", {double(windowed)}); }
void kit_set_full_screen(int32_t on) { note("set_full_screen", {double(on)}); }
void kit_set_screen_mode(int32_t w, int32_t h, int32_t depth, int32_t hz) { note("set_screen_mode", {double(w), double(h), double(depth), double(hz)}); }
void kit_set_window_text(const char* text) { note("set_window_text", {}, text ? text : ""); }
int32_t kit_init() { note("init"); return r.init_result; }
void kit_set_always_run(int32_t on) { note("set_always_run", {double(on)}); }
void kit_select_back_buffer() { note("select_back_buffer"); }
void kit_set_lighting(int32_t on) { note("set_lighting", {double(on)}); }
// Every handle stops being live at once, so live_handles gives 0 afterwards; stored volumes and
// sound paths stay readable.
void kit_end() { note("end"); r.live.clear(); }

int32_t kit_clock_ms() {
  // The counter goes back to 0 whenever time moves, so a million reads in a row pass and the next
  // one aborts. A present with a frame cost of 0 moves no time and does not reset it.
  if (++r.idle_reads > 1000000) {
    std::fprintf(stderr, "recording kit: the clock was read a million times without time passing\n");
    std::abort();
  }
  return r.clock;
}
// Waiting and sleeping both move the clock but are totalled apart, and neither is logged. A wait
// of 0 still resets the count of idle clock reads.
void kit_wait_ms(int32_t ms) { r.waited += ms; advance(ms); }
// A sleep of 0 or less does nothing at all, so a loop of such sleeps around clock reads still runs
// into the limit in kit_clock_ms.
void kit_sleep_ms(int32_t ms) { if (ms > 0) { r.slept += ms; advance(ms); } }
int32_t kit_pump_messages() {
  note("pump_messages");
  // Once the closing frame is reached every later pump answers -1 too, so a loop that misses one
  // answer gets it again.
  if (r.close_at >= 0 && r.frame >= r.close_at) return -1;
  if (r.frame > 10000000) return -1;  // a runaway loop in a test ends here
  return 0;
}

// Rebuilds the whole keyboard from the schedule on each call, so reading twice in one frame gives
// the same keys.
void kit_read_keyboard(uint8_t keys[256]) {
  std::memset(keys, 0, 256);
  // Later events override earlier ones; a tap holds only in its own frame.
  for (const auto& e : r.keys) {
    // keys has 256 entries; an event outside 0..255 would write past them.
    if (e.key < 0 || e.key > 255) continue;
    if (e.only_this_frame) { if (e.frame == r.frame) keys[e.key] = 1; continue; }
    if (e.frame <= r.frame) keys[e.key] = static_cast<uint8_t>(e.down);
  }
  // Taps are applied once more so that they win over held-key entries scheduled after them. With
  // tap_key(5, k) and then key_up(3, k), the loop above leaves k at 0 in frame 5, and this pass
  // sets it back to 1.
  for (const auto& e : r.keys) if (e.only_this_frame && e.frame == r.frame && e.key >= 0 && e.key < 256) keys[e.key] = 1;
  // The log shows that the keyboard was read, not which keys were down.
  note("read_keyboard");
}
int32_t kit_read_text(char* out, int32_t size) {
  std::string typed;
  // Joins everything due by now, including text from earlier frames in which nobody read, in the
  // order it was scheduled.
  for (auto& e : r.texts)
    if (!e.read && e.frame <= r.frame) {
      typed += e.text;
      // Marked even when out is null or too small, so a call always uses up the text that is due.
      e.read = true;
    }
  std::string kept;
  // Keeps printable ASCII only (0x20 to 0x7E) and at most KIT_TEXT_KEPT - 1 characters, which
  // leaves room for a terminator in a buffer of KIT_TEXT_KEPT.
  for (char c : typed)
    if (c >= 0x20 && c < 0x7F && static_cast<int32_t>(kept.size()) < KIT_TEXT_KEPT - 1) kept += c;
  int32_t n = 0;
  if (out != nullptr && size > 0) {
    // One byte is held back for the terminator: with a size of 4 and "HELLO" kept, the caller gets
    // "HEL" and the result is 3.
    n = std::min(static_cast<int32_t>(kept.size()), size - 1);
    std::memcpy(out, kept.data(), static_cast<size_t>(n));
    out[n] = '\0';
  }
  // Logs the kept text before it was cut to the caller's buffer, and logs nothing when no text was
  // due, unlike the keyboard read.
  if (!kept.empty()) note("read_text", {}, kept);
  return n;
}
int32_t kit_joypad_count() { note("joypad_count"); return r.pad_count; }
// The last scheduled entry for this pad whose frame has come gives the bits; with none, or for a
// pad that is not connected, the result is 0. Pad and stick reads are not logged.
uint32_t kit_read_joypad(int32_t pad) {
  uint32_t bits = 0;
  if (pad >= 1 && pad <= r.pad_count)
    for (const auto& e : r.pads) if (e.pad == pad && e.frame <= r.frame) bits = e.bits;
  return bits;
}
void kit_read_joypad_stick(int32_t pad, int32_t* x, int32_t* y) {
  *x = 0; *y = 0;
  if (pad >= 1 && pad <= r.pad_count)
    for (const auto& e : r.sticks) if (e.pad == pad && e.frame <= r.frame) { *x = e.x; *y = e.y; }
}
void kit_message_box(const char* text) { note("message_box", {}, text ? text : ""); }

// ---------------------------------------------------------------- drawing

void kit_clear_screen() { note("clear_screen"); }
void kit_fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  note("fill_rect", {double(x1), double(y1), double(x2), double(y2), double(colour)});
}
void kit_set_scene_scale(int32_t percent) { note("set_scene_scale", {double(percent)}); }
// The order matters: the present is logged in the frame it ends, then the frame number goes up,
// then the frame's cost moves the clock. Input scheduled for frame 3 is therefore seen after the
// third present.
void kit_present() { note("present"); r.frame++; if (r.frame_cost) advance(r.frame_cost); }
int32_t kit_add_private_font(const char* path) { note("add_private_font", {}, path ? path : ""); return loads(path) ? 1 : 0; }
// The answer is whatever the test has set, whether or not the font was added before.
int32_t kit_remove_private_font(const char* path) { note("remove_private_font", {}, path ? path : ""); return r.remove_font_result; }
KitFont kit_create_font(const char* face, int32_t size, int32_t thickness, int32_t outline) {
  // The handle is taken before the call is noted, so the log entry carries the id, or -1 on
  // failure, and later draws can be matched to their font.
  int32_t h = loads(face) ? new_handle() : -1;
  note("create_font", {double(size), double(thickness), double(outline), double(h)}, face ? face : "");
  return KitFont{h};
}
void kit_draw_text(int32_t x, int32_t y, uint32_t colour, KitFont font, const char* text, uint32_t edge_colour) {
  note("draw_text", {double(x), double(y), double(colour), double(font.id), double(edge_colour)}, text ? text : "");
}
void kit_draw_text_default(int32_t x, int32_t y, uint32_t colour, const char* text) {
  note("draw_text_default", {double(x), double(y), double(colour)}, text ? text : "");
}
void kit_set_camera(KitVec3 eye, KitVec3 target) {
  note("set_camera", {eye.x, eye.y, eye.z, target.x, target.y, target.z});
}
void kit_set_clip_range(float near_z, float far_z) { note("set_clip_range", {near_z, far_z}); }
void kit_draw_line3d(KitVec3 a, KitVec3 b, uint32_t colour) {
  note("draw_line3d", {a.x, a.y, a.z, b.x, b.y, b.z, double(colour)});
}
int32_t kit_load_divided_image(const char* path, int32_t total, int32_t across, int32_t down, int32_t width,
                               int32_t height, KitImage* handles, int32_t for_3d) {
  // A total of 0 or less fails like a bad path. On failure the handles array is left untouched.
  bool ok = loads(path) && total > 0;
  note("load_divided_image", {double(total), double(across), double(down), double(width), double(height), double(for_3d), ok ? 0.0 : -1.0}, path ? path : "");
  if (!ok) return -1;
  // Each piece gets a handle of its own, so live_handles grows by total and goes back down only as
  // each piece is deleted.
  for (int32_t i = 0; i < total; i++) handles[i] = KitImage{new_handle()};
  return 0;
}
// The call is logged for any id; erasing one that is not live changes nothing.
void kit_delete_image(KitImage image) { note("delete_image", {double(image.id)}); r.live.erase(image.id); }
void kit_draw_billboard(KitVec3 c, float cx, float cy, float size, float angle, KitImage image, int32_t transparent,
                        int32_t mirror) {
  note("draw_billboard", {c.x, c.y, c.z, cx, cy, size, angle, double(image.id), double(transparent), double(mirror)});
}

// ---------------------------------------------------------------- sound

void kit_set_sound_data_type(int32_t type) {
  note("set_sound_data_type", {double(type)});
  // A type outside 0..3 is logged but leaves the current one in force. The type applies to sounds
  // loaded afterwards, not to those already loaded.
  if (type >= 0 && type <= 3) r.sound_data_type = type;
}
KitSound kit_load_sound(const char* path, int32_t buffers, int32_t unused) {
  int32_t h = loads(path) ? new_handle() : -1;
  note("load_sound", {double(buffers), double(unused), double(h)}, path ? path : "");
  // A valid handle means loads accepted the path, so it is not null here and can be stored as a
  // string.
  if (h != -1) {
    r.sound_paths[h] = path;
    if (r.sound_data_type == SOUND_STREAMED) r.streamed.insert(h);
  }
  return KitSound{h};
}
void kit_set_sound_volume(int32_t volume, KitSound handle) {
  const int32_t sound = handle.id;
  note("set_sound_volume", {double(volume), double(sound)});
  // The volume is stored only for a live sound; for others the call shows up in the log alone.
  if (sound != -1 && r.live.count(sound)) r.volumes[sound] = volume;
}
int32_t kit_play_sound(KitSound handle, int32_t play_type, int32_t from_start) {
  const int32_t sound = handle.id;
  // The path goes in as the entry's text, so a test can check which sound was played without
  // knowing its handle. A deleted sound still logs its path, though the result is -1.
  note("play_sound", {double(sound), double(play_type), double(from_start)}, rec::sound_path(sound));
  return (sound != -1 && r.live.count(sound)) ? 0 : -1;
}
void kit_stop_sound(KitSound sound) { note("stop_sound", {double(sound.id)}); }
void kit_delete_sound(KitSound sound) { note("delete_sound", {double(sound.id)}); r.live.erase(sound.id); }

// ---------------------------------------------------------------- models

KitModel kit_load_model(const char* path) {
  int32_t h = loads(path) ? new_handle() : -1;
  note("load_model", {double(h)}, path ? path : "");
  return KitModel{h};
}
void kit_set_model_fit(float head_height) { note("set_model_fit", {head_height}); }
// Only the count is logged; the reaches themselves are not read.
void kit_set_model_reach(const KitReach*, int32_t count) { note("set_model_reach", {double(count)}); }
void kit_set_model_position(KitModel model, KitVec3 p) { note("set_model_position", {double(model.id), p.x, p.y, p.z}); }
void kit_set_model_rotation(KitModel model, KitVec3 a) { note("set_model_rotation", {double(model.id), a.x, a.y, a.z}); }
KitMotion kit_attach_motion(KitModel model, int32_t motion) {
  // Every successful attach gives index 0, whichever motion it is. It needs a live model and a
  // motion number from 0 to 15; otherwise the index is -1.
  int32_t index = (model.id != -1 && r.live.count(model.id) && motion >= 0 && motion < 16) ? 0 : -1;
  note("attach_motion", {double(model.id), double(motion), double(index)});
  return KitMotion{index};
}
void kit_detach_motion(KitModel model, KitMotion attach) {
  note("detach_motion", {double(model.id), double(attach.id)});
}
float kit_motion_total_time(KitModel model, KitMotion attach) {
  note("motion_total_time", {double(model.id), double(attach.id)});
  // Every motion has the one length set by the test. Detaching is only logged, so an index other
  // than -1 keeps giving that length while the model is live.
  return (model.id != -1 && attach.id != -1 && r.live.count(model.id)) ? r.motion_length : -1.0f;
}
void kit_set_motion_time(KitModel model, KitMotion attach, float time) {
  note("set_motion_time", {double(model.id), double(attach.id), time});
}
void kit_draw_model(KitModel model) { note("draw_model", {double(model.id)}); }
void kit_set_model_physics(int32_t on) { note("set_model_physics", {double(on)}); }

// ---------------------------------------------------------------- files

KitSearch kit_find_first(const char* pattern, char* name, size_t capacity) {
  note("find_first", {}, pattern ? pattern : "");
  std::string p = pattern ? pattern : "";
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "." : p.substr(0, slash);
  std::string glob = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string ext = glob.size() > 1 && glob[0] == '*' ? glob.substr(1) : glob;
  auto it = r.folders.find(folder);
  if (it == r.folders.end()) return NO_SEARCH;
  Search s{{}, 0};
  // Takes the names with that ending, in the order the test listed them. A name that would not fit
  // in capacity together with its terminator is skipped rather than cut.
  for (const auto& n : it->second)
    if (n.size() >= ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0 && n.size() < capacity)
      s.names.push_back(n);
  // No search is opened when nothing matches, so there is nothing to close and name is left as it
  // was.
  if (s.names.empty()) return NO_SEARCH;
  std::snprintf(name, capacity, "%s", s.names[0].c_str());
  // The first name has just been handed out, so kit_find_next goes on from the second.
  s.next = 1;
  int32_t h = r.next_search++;
  r.searches[h] = s;
  return KitSearch{h};
}
int32_t kit_find_next(KitSearch search, char* name, size_t capacity) {
  auto it = r.searches.find(search.id);
  // An unknown or closed search and one that has run out both give -1 and leave name unchanged.
  if (it == r.searches.end() || it->second.next >= it->second.names.size()) return -1;
  std::snprintf(name, capacity, "%s", it->second.names[it->second.next++].c_str());
  return 0;
}
// Search ids come from their own counter and do not count among the live handles, so an unclosed
// search does not show in live_handles.
void kit_find_close(KitSearch search) { r.searches.erase(search.id); }

// Files live in memory (platform/memory): a test puts a file there and reads back what the game wrote. File calls
// are not logged: the log is of what the game shows and plays.
KitFile kit_open_file(const char* path, int32_t mode) { return memory_files::open(path, mode); }
int32_t kit_read_file(KitFile file, void* bytes, int32_t size) { return memory_files::read(file, bytes, size); }
int32_t kit_append_file(KitFile file, const void* bytes, int32_t size) {
  return memory_files::append(file, bytes, size);
}
int32_t kit_flush_file(KitFile file) { return memory_files::flush(file); }
void kit_close_file(KitFile file) { memory_files::close(file); }
int32_t kit_remove_file(const char* path) {
  if (path == nullptr || !memory_files::exists(path)) return -1;
  memory_files::remove(path);
  return 0;
}
int32_t kit_replace_file(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || !memory_files::exists(from)) return -1;
  // The bytes are stored under the new name before the old one is removed; the other way round
  // there would be nothing left to copy.
  memory_files::put(to, memory_files::bytes(from));
  memory_files::remove(from);
  return 0;
}
