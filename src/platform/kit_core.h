// The kit's window, start-up, clock, message pump, keyboard, joypads and message box.
#pragma once
#include <cstdint>

// ---- start-up and shutdown (called in this order by the entry point) ----

// Switches the kit's own log file on (1) or off (0). The game always passes 0; nothing is logged.
void kit_set_log(int32_t on);
// 1: run in a window. Without this call (or with 0) the kit starts full-screen.
void kit_set_windowed(int32_t windowed);
// The drawing area: width, height, colour depth in bits, refresh rate in Hz. The game passes 800, 600, 32, 60.
void kit_set_screen_mode(int32_t width, int32_t height, int32_t depth, int32_t refresh_hz);
// The window's title bar text (UTF-8).
void kit_set_window_text(const char* text);
// Creates the window and the graphics, sound and input devices. 0 on success, -1 on failure (no display reachable,
// no OpenGL 3.3 context, or a video driver the environment did not ask for by name, such as SDL's offscreen
// fallback). After -1 no other kit call is made.
int32_t kit_init();
// 1: the frame loop goes on while the window is not focused.
void kit_set_always_run(int32_t on);
// All drawing goes to the back buffer, presented once per frame. Resets the 3D camera and clip range to the kit's
// defaults (eye (0, 0, -10) looking at the origin, near 10, far 10000), so the game sets them afterwards.
void kit_select_back_buffer();
// 3D lighting on (1) or off (0). Models are drawn without light calculation when off.
void kit_set_lighting(int32_t on);
// Releases every kit object still held (models, fonts, images, sounds) and destroys the window.
void kit_end();

// ---- clock, waits and the message pump ----

// The millisecond clock masked to 31 bits: runs 0 .. 2^31-1, then starts again at 0.
int32_t kit_clock_ms();
// Waits at least `ms` milliseconds. Short waits (1 or 2 ms) spin on a fine clock instead of sleeping; longer ones
// sleep for the bulk of the time.
void kit_wait_ms(int32_t ms);
// Sleeps about `ms` milliseconds, giving the core away; may overshoot by a millisecond or so.
void kit_sleep_ms(int32_t ms);
// Switches a started game's window to full screen (1: the whole screen, the picture kept at the drawing area's
// proportions with black bars beside or above it) or back to a window of the drawing area's size (0), in place: the
// game goes on, nothing is loaded again. Before kit_init it does what kit_set_windowed(!on) does.
void kit_set_full_screen(int32_t on);
// Handles pending window events. -1 once the window has been shut or the program told to end, otherwise 0.
int32_t kit_pump_messages();

// ---- input ----

// Fills 256 entries indexed by DirectInput scan code: 1 if the key is down, else 0. Latched: a key that went down
// since the last call reads as down in this call even if it is already up again.
void kit_read_keyboard(uint8_t keys[256]);
// The printable ASCII characters typed since the last call, in the order typed, as the keyboard's layout gives them
// (a shifted key gives its shifted character): at most `size` - 1 of them and a terminating zero into `out`, their
// count returned. Others (non-ASCII, control keys) are left out; no more than KIT_TEXT_KEPT are kept between calls.
int32_t kit_read_text(char* out, int32_t size);
inline constexpr int32_t KIT_TEXT_KEPT = 64;
// Number of joypads found. The game reads it once at start-up.
int32_t kit_joypad_count();
// A joypad's bit set (pad 1 or 2): 0x01 down, 0x02 left, 0x04 right, 0x08 up, 0x10 << n for button n+1.
// 0 for a pad that is not there.
uint32_t kit_read_joypad(int32_t pad);
// A joypad's stick, X and Y in the range -1000..1000; both 0 for a pad that is not there.
void kit_read_joypad_stick(int32_t pad, int32_t* x, int32_t* y);

// ---- messages ----

// A message box with no owner, an empty caption and an OK button; returns once it is dismissed. Text is UTF-8.
void kit_message_box(const char* text);

// DirectInput scan codes the game reads.
enum KitKey : int32_t {
  KEY_ESCAPE = 1, KEY_W = 17, KEY_R = 19, KEY_P = 25, KEY_RETURN = 28, KEY_A = 30, KEY_S = 31, KEY_D = 32,
  KEY_C = 46, KEY_V = 47, KEY_M = 50,
  KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208,
};
