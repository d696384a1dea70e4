// The SDL kit's keyboard table by DirectInput scan code (latched between samples) and its two joypads.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/kit_core.h"
#include "platform/sdl/sdl_shell.h"

namespace {

// SDL scancode -> DirectInput scan code (0: not mapped). Extended keys carry 0x80, as DirectInput numbers them.
struct KeyMap { SDL_Scancode sdl; uint8_t dik; };
const KeyMap KEY_MAP[] = {
  {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
  {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
  {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
  {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
  {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
  {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
  {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
  {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
  {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
  {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
  {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
  {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
  {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
  {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
  {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
  {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
  {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
  {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
  {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
  {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
  {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
  {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
  {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
  {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
  {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
  {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
  {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
  {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
  {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
  {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
  {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
  {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Face buttons laid out like W, A, S, D: top = button 1 (uppercut), right = 2 (jab), bottom = 3 (straight),
// left = 4 (hook); then the shoulders, Back, Start and the stick clicks as buttons 5 to 10.
const SDL_GameControllerButton PAD_BUTTONS[] = {
  SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X,
  SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK,
  SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
// A stick past this share of its travel counts as a direction.
constexpr int32_t STICK_DIRECTION = 16384;

struct InputState {
  uint8_t dik_of[SDL_NUM_SCANCODES];  // scan code table built from KEY_MAP
  bool map_ready = false;
  uint8_t down[256];                  // keys down now, by DirectInput code
  uint8_t went_down[256];             // keys that went down since the last kit_read_keyboard
  SDL_GameController* pads[2] = {nullptr, nullptr};
  int32_t pad_count = 0;              // game controllers found at start-up
  char text[KIT_TEXT_KEPT];           // printable ASCII typed since the last kit_read_text
  int32_t text_len = 0;               // characters in `text`
};
InputState in;

void build_map() {
  if (in.map_ready) return;
  std::memset(in.dik_of, 0, sizeof in.dik_of);
  for (const auto& k : KEY_MAP) in.dik_of[k.sdl] = k.dik;
  in.map_ready = true;
}

// A pad slot whose controller was lost takes the next one plugged in; the count stays as it was at start-up.
void adopt_pad(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  for (int slot = 0; slot < 2 && slot < in.pad_count; slot++) {
    if (in.pads[slot] != nullptr && SDL_GameControllerGetAttached(in.pads[slot])) continue;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (auto* p : in.pads)
      if (p != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id) return;
    if (in.pads[slot] != nullptr) SDL_GameControllerClose(in.pads[slot]);
    in.pads[slot] = SDL_GameControllerOpen(device_index);
    return;
  }
}

int32_t scaled_axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  int32_t v = SDL_GameControllerGetAxis(pad, axis);
  int32_t scaled = v * 1000 / 32767;
  return scaled < -1000 ? -1000 : scaled > 1000 ? 1000 : scaled;
}

SDL_GameController* pad_at(int32_t pad) {
  if (pad < 1 || pad > 2 || pad > in.pad_count) return nullptr;
  SDL_GameController* p = in.pads[pad - 1];
  return (p != nullptr && SDL_GameControllerGetAttached(p)) ? p : nullptr;
}

}  // namespace

void sdlk_input_start() {
  build_map();
  std::memset(in.down, 0, sizeof in.down);
  std::memset(in.went_down, 0, sizeof in.went_down);
  in.text_len = 0;
  in.pad_count = 0;
  in.pads[0] = in.pads[1] = nullptr;
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    if (!SDL_IsGameController(i)) continue;
    if (in.pad_count < 2) in.pads[in.pad_count] = SDL_GameControllerOpen(i);
    in.pad_count++;
  }
}

void sdlk_input_stop() {
  for (auto*& p : in.pads) {
    if (p != nullptr) SDL_GameControllerClose(p);
    p = nullptr;
  }
  in.pad_count = 0;
}

void sdlk_input_event(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    build_map();
    int sc = e.key.keysym.scancode;
    if (sc <= 0 || sc >= SDL_NUM_SCANCODES) return;
    uint8_t dik = in.dik_of[sc];
    if (dik == 0) return;
    in.down[dik] = e.type == SDL_KEYDOWN ? 1 : 0;
    if (e.type == SDL_KEYDOWN) in.went_down[dik] = 1;
  } else if (e.type == SDL_TEXTINPUT) {
    for (const char* c = e.text.text; *c != '\0'; c++)
      if (*c >= 0x20 && *c < 0x7F && in.text_len < KIT_TEXT_KEPT - 1) in.text[in.text_len++] = *c;
  } else if (e.type == SDL_CONTROLLERDEVICEADDED) {
    adopt_pad(e.cdevice.which);
  }
}

void kit_read_keyboard(uint8_t keys[256]) {
  sdlk_process_events();
  for (int i = 0; i < 256; i++) keys[i] = (in.down[i] | in.went_down[i]) ? 1 : 0;
  std::memset(in.went_down, 0, sizeof in.went_down);
}

int32_t kit_read_text(char* out, int32_t size) {
  sdlk_process_events();
  int32_t n = 0;
  if (out != nullptr && size > 0) {
    n = std::min(in.text_len, size - 1);
    std::memcpy(out, in.text, static_cast<size_t>(n));
    out[n] = '\0';
  }
  in.text_len = 0;
  return n;
}

int32_t kit_joypad_count() { return in.pad_count; }

uint32_t kit_read_joypad(int32_t pad) {
  SDL_GameController* p = pad_at(pad);
  if (p == nullptr) return 0;
  uint32_t bits = 0;
  int32_t x = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
  int32_t y = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY);
  if (y >= STICK_DIRECTION || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) bits |= 0x01;
  if (x <= -STICK_DIRECTION || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) bits |= 0x02;
  if (x >= STICK_DIRECTION || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) bits |= 0x04;
  if (y <= -STICK_DIRECTION || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_UP)) bits |= 0x08;
  for (size_t n = 0; n < sizeof PAD_BUTTONS / sizeof PAD_BUTTONS[0]; n++)
    if (SDL_GameControllerGetButton(p, PAD_BUTTONS[n])) bits |= 0x10u << n;
  return bits;
}

void kit_read_joypad_stick(int32_t pad, int32_t* x, int32_t* y) {
  SDL_GameController* p = pad_at(pad);
  int32_t sx = p ? scaled_axis(p, SDL_CONTROLLER_AXIS_LEFTX) : 0;
  int32_t sy = p ? scaled_axis(p, SDL_CONTROLLER_AXIS_LEFTY) : 0;
  if (x) *x = sx;
  if (y) *y = sy;
}
