// The bank of voices and effect sounds: the 50 slots, their loading order, volumes and release.
#include "audio/sound_bank.h"

#include "base/settings.h"
#include "platform/kit_sound.h"

SoundBank sound_bank = {nullptr};
int32_t bank_sounds_held = 0;

namespace {

// One file of the bank: its slot and path, in the order the files are loaded.
struct BankFile {
  int32_t slot;      // index into SoundBank::slots
  const char* path;  // relative to the working folder
  bool voice;        // true: VOICE_VOLUME; false: SE_VOLUME
};

constexpr BankFile BANK_FILES[] = {
    {SND_DOUBLEKO, "sound/se/voice/doubleKO.wav", true},
    {SND_FIGHT, "sound/se/voice/fight.wav", true},
    {SND_FINALROUND, "sound/se/voice/finalround.wav", true},
    {SND_KO, "sound/se/voice/KO.wav", true},
    {1, "sound/se/voice/round1.wav", true},
    {2, "sound/se/voice/round2.wav", true},
    {3, "sound/se/voice/round3.wav", true},
    {4, "sound/se/voice/round4.wav", true},
    {5, "sound/se/voice/round5.wav", true},
    {6, "sound/se/voice/round6.wav", true},
    {7, "sound/se/voice/round7.wav", true},
    {8, "sound/se/voice/round8.wav", true},
    {SND_REDWIN, "sound/se/voice/redwin.wav", true},
    {SND_BLUEWIN, "sound/se/voice/bluewin.wav", true},
    {SND_TIMEUP, "sound/se/voice/timeup.wav", true},
    {SND_PERFECT, "sound/se/voice/perfect.wav", true},
    {SND_JAB, "sound/se/attack/jab.wav", false},
    {SND_STRAIGHT, "sound/se/attack/straight.wav", false},
    {SND_HOOK, "sound/se/attack/hook.wav", false},
    {SND_UPPERCUT, "sound/se/attack/uppercut.wav", false},
    {SND_AIR, "sound/se/attack/air.wav", false},
    {SND_GUARD, "sound/se/attack/guard.wav", false},
    {SND_DOWN, "sound/se/attack/down.wav", false},
    {SND_CURSOR, "sound/se/select/cursor.wav", false},
    {SND_DECIDE, "sound/se/select/decide.wav", false},
};

// The sounds that give blows their weight, loaded only with IMPACT on.
constexpr BankFile IMPACT_FILES[] = {
    {SND_SWING, "sound/se/attack/swing.wav", false},
    {SND_HEAVY, "sound/se/attack/heavy.wav", false},
};

}  // namespace

// Percent of a volume setting to the kit's 0..255 scale with the factor 256, so 100 percent is 256 (full volume).
// Worked in 64 bits and held to the 32-bit range, so that an absurd setting cannot overflow; every value whose
// result fits in 32 bits gives the same answer as the plain 32-bit formula.
int32_t percent_to_volume(int32_t percent) {
  int64_t v = int64_t(percent) * 256 / 100;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

void load_sound_bank() {
  kit_set_sound_data_type(SOUND_DECODED);
  if (sound_bank.slots == nullptr) sound_bank.slots = new KitSound[SOUND_SLOTS];
  for (int i = 0; i < SOUND_SLOTS; i++) sound_bank.slots[i] = NO_SOUND;
  for (const BankFile& f : BANK_FILES) sound_bank.slots[f.slot] = kit_load_sound(f.path, 3, -1);
  if (settings.IMPACT != 0)
    for (const BankFile& f : IMPACT_FILES) sound_bank.slots[f.slot] = kit_load_sound(f.path, 3, -1);
  // Volumes only once every file is in: a failed load still gets its call, which the kit refuses.
  set_bank_volumes();
}

void set_bank_volumes() {
  if (sound_bank.slots == nullptr) return;
  const int32_t voice = percent_to_volume(settings.VOICE_VOLUME);
  const int32_t effects = percent_to_volume(settings.SE_VOLUME);
  for (const BankFile& f : BANK_FILES) kit_set_sound_volume(f.voice ? voice : effects, sound_bank.slots[f.slot]);
  if (settings.IMPACT != 0)
    for (const BankFile& f : IMPACT_FILES) kit_set_sound_volume(effects, sound_bank.slots[f.slot]);
}

void release_sound_bank() {
  if (sound_bank.slots == nullptr) return;
  for (int i = 0; i < SOUND_SLOTS; i++)
    if (sound_bank.slots[i].id != -1) kit_delete_sound(sound_bank.slots[i]);
  reset_sound_bank();
}

void reset_sound_bank() {
  set_sound_repeat_window(-1);
  delete[] sound_bank.slots;
  sound_bank.slots = nullptr;
  bank_sounds_held = 0;
}

SoundRepeatGuard sound_repeat_guard;

void set_sound_repeat_window(int32_t frames) {
  if (frames < 0) {
    sound_repeat_guard = SoundRepeatGuard{};
    return;
  }
  if (sound_repeat_guard.on == 0) {
    for (int32_t& at : sound_repeat_guard.played_at) at = -1000000;
  }
  sound_repeat_guard.on = 1;
  sound_repeat_guard.window = frames;
}

void count_sound_frame() {
  if (sound_repeat_guard.on != 0) sound_repeat_guard.now++;
}

void play_bank_sound(int32_t slot) {
  if (bank_sounds_held != 0) return;
  if (sound_bank.slots == nullptr || slot < 0 || slot >= SOUND_SLOTS) return;
  SoundRepeatGuard& guard = sound_repeat_guard;
  if (guard.on != 0) {
    const int32_t since = guard.now - guard.played_at[slot];
    if (since > 0 && since <= guard.window) return;
    guard.played_at[slot] = guard.now;
  }
  const KitSound handle = sound_bank.slots[slot];
  if (handle.id != -1) kit_play_sound(handle, PLAY_BACK, 1);
}
