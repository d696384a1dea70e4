// The bank of voices and effect sounds, loaded once with their volumes.
#pragma once
#include <cstdint>

#include "platform/kit_handles.h"

// Slot numbers of the bank.
enum SoundSlot : int32_t {
  SND_FINALROUND = 0, SND_ROUND1 = 1, /* round N is slot N, 1..8 */ SND_BLUEWIN = 9,
  SND_DOUBLEKO = 11, SND_FIGHT = 12, SND_KO = 13, SND_PERFECT = 14, SND_REDWIN = 15, SND_TIMEUP = 16,
  SND_JAB = 17, SND_STRAIGHT = 18, SND_HOOK = 19, SND_UPPERCUT = 20, SND_AIR = 21, SND_GUARD = 22, SND_DOWN = 23,
  SND_CURSOR = 24, SND_DECIDE = 25,
  SND_SWING = 26, SND_HEAVY = 27,  // loaded only with IMPACT on: a punch's swing, the layer under heavy blows
};
inline constexpr int SOUND_SLOTS = 50;

struct SoundBank {
  KitSound* slots;  // 50 kit sound handles, -1 empty; null when no table exists
};
extern SoundBank sound_bank;

int32_t percent_to_volume(int32_t percent);
// No table, as at start-up (the kit releases its sounds when it ends).
void reset_sound_bank();
void load_sound_bank();
// Sets every loaded slot's volume from SE_VOLUME and VOICE_VOLUME again (after they changed).
void set_bank_volumes();
void release_sound_bank();
// Plays a slot once in the background from its start (nothing when no table exists, the slot is -1 or sounds are
// held).
void play_bank_sound(int32_t slot);
// 1 while a frame already played is drawn again (a paused battle): no slot starts. 0 at start-up.
extern int32_t bank_sounds_held;

// In a netplay match a rollback can bring a sound's moment round again a few frames later; a slot played within the
// last `frames` displayed frames (but not in the same frame) is then not started again. Off by default.
struct SoundRepeatGuard {
  int32_t on;                      // 1 while a netplay match runs
  int32_t window;                  // displayed frames a slot stays quiet after it played
  int32_t now;                     // displayed frames counted since the guard was set
  int32_t played_at[SOUND_SLOTS];  // `now` when each slot last played, or a value long past
};
extern SoundRepeatGuard sound_repeat_guard;
// Switches the guard on with a window of `frames` (0 or more), or off (-1) forgetting the slots' times.
void set_sound_repeat_window(int32_t frames);
// One displayed frame has passed.
void count_sound_frame();
