// Training: the session's frames, the dummy's setup row, the hit points' refill and the rewind ring.
#include "app/training.h"

#include "ai/opponent.h"
#include "app/menu_list.h"
#include "app/menu_pause.h"
#include "audio/music.h"
#include "audio/sound_bank.h"
#include "base/input.h"
#include "base/key_bindings.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/replay.h"
#include "view/hud.h"

Training training;

namespace {

// The rewind ring: the battle after each of the last REWIND_KEEP steps (a few megabytes, never allocated).
TrainingFrame ring[REWIND_KEEP];

constexpr int32_t INTRO_LIMIT = 1000;         // steps through an Intro at most (it lasts 181)
constexpr uint32_t PAD_DOWN_BIT = 0x01u;      // the pad's direction bits
constexpr uint32_t PAD_LEFT_BIT = 0x02u;
constexpr uint32_t PAD_RIGHT_BIT = 0x04u;
constexpr uint32_t PAD_UP_BIT = 0x08u;
constexpr uint32_t PAD_BACK_BIT = 0x10u << 6;  // button 7, a pad's Back: the rewind

// Steps an Intro through unseen with no requests, so training starts (and starts again after a knock-out) at once.
void skip_intro() {
  for (int32_t k = 0; k < INTRO_LIMIT && scene == Battle && match.phase == Intro; k++) step_battle(BattleRequests{});
}

// What keeps a training battle going: no round is won or timed out, and the hit points refill once an exchange is
// over (both boxers free for a while).
void keep_training_going() {
  match.red_wins = 0;
  match.blue_wins = 0;
  if (match.phase == Fight) match.round_timer = ROUND_FRAMES;
  const bool free = boxers[1].state == Stance && boxers[2].state == Stance && boxers[1].knocked_out == 0 &&
                    boxers[2].knocked_out == 0;
  training.free_frames = free ? training.free_frames + 1 : 0;
  if (training.free_frames == REFILL_AFTER)
    for (int side = 1; side <= 2; side++) boxers[side].hp = boxers[side].start_hp;
  if (match.phase == Intro) skip_intro();
}

void keep_frame() {
  training.ring_newest = (training.ring_newest + 1) % REWIND_KEEP;
  if (training.ring_count < REWIND_KEEP) training.ring_count += 1;
  TrainingFrame& f = ring[training.ring_newest];
  save_rules(f.rules);
  f.clock = training.clock;
  f.track = training.track;
  f.free_frames = training.free_frames;
  f.frame = training.frame;
  f.hash = hash_rules();
}

// The settings row, on the dummy's side's keys as bound (the arrows as they come): its uppercut and straight keys (or a
// pad's up and down) pick a field, its hook and jab keys (a pad's left and right) change it.
void read_setup_keys() {
  const int32_t* keys = bindings.key[2];
  const int32_t up = key_pressed(keys[BindUppercut]) | pad_went_down(PAD_UP_BIT);
  const int32_t down = key_pressed(keys[BindStraight]) | pad_went_down(PAD_DOWN_BIT);
  const int32_t left = key_pressed(keys[BindHook]) | pad_went_down(PAD_LEFT_BIT);
  const int32_t right = key_pressed(keys[BindJab]) | pad_went_down(PAD_RIGHT_BIT);
  if (up != down) {
    const int32_t field = training.field + (up != 0 ? -1 : 1);
    training.field = (field + TRAINING_FIELDS) % TRAINING_FIELDS;
    play_bank_sound(SND_CURSOR);
  }
  if (left == right) return;
  const int32_t step = right != 0 ? 1 : -1;
  DummySetup& d = training.dummy;
  switch (training.field) {
    case FieldPlan: choose_dummy_plan(d, training.clock, (d.plan + step + DUMMY_PLANS) % DUMMY_PLANS); break;
    case FieldPunch: d.punch = (d.punch + step + 4) % 4; break;
    default: {
      const int32_t every = d.every + step * DUMMY_EVERY_STEP;
      d.every = every < DUMMY_EVERY_MIN ? DUMMY_EVERY_MIN : every > DUMMY_EVERY_MAX ? DUMMY_EVERY_MAX : every;
    }
  }
  play_bank_sound(SND_CURSOR);
}

void draw_training() {
  kit_clear_screen();
  kit_fill_rect(0, 0, 800, 600, 0xFFFFFF);
  draw_battle();
  draw_training_panels();
}

}  // namespace

void reset_training() {
  training = Training{};
  training.dummy = default_dummy_setup();
  training.ring_newest = REWIND_KEEP - 1;
}

void start_training() {
  const DummySetup dummy = training.dummy;  // the player's setup stays from one session to the next
  reset_training();
  training.dummy = dummy;
  if (training.dummy.plan == DummyRecord) choose_dummy_plan(training.dummy, training.clock, DummyPlayback);
  training.on = 1;
  start_opponent(1, 0, 0);
  start_opponent(2, 0, 0);
  release_replay_file();  // nothing of training is recorded: no replay file is open through it
  scene = Battle;
  start_match(Versus);
  play_random_music();
  play_bank_sound(SND_DECIDE);
  idle_frames = 0;
  skip_intro();
  keep_frame();
}

void step_training(uint8_t player, uint8_t leave) {
  const bool recording = training.dummy.plan == DummyRecord;
  const uint8_t dummy = dummy_requests(training.dummy, training.clock, boxers[2], player);
  Boxer before[3];
  for (int side = 0; side < 3; side++) before[side] = boxers[side];
  step_battle(BattleRequests{pack_requests(recording ? 0 : player, dummy), leave});
  if (scene != Battle) {
    close_battle();
    training.on = 0;
    return;
  }
  training.frame += 1;
  track_frame_data(training.track, before, boxers);
  keep_training_going();
  keep_frame();
}

bool rewind_training(int32_t frames) {
  if (training.ring_count <= 1 || frames <= 0) return false;
  const int32_t back = frames < training.ring_count - 1 ? frames : training.ring_count - 1;
  const int32_t at = (training.ring_newest - back + REWIND_KEEP) % REWIND_KEEP;
  const TrainingFrame& f = ring[at];
  restore_rules(f.rules);
  training.clock = f.clock;
  training.track = f.track;
  training.free_frames = f.free_frames;
  training.frame = f.frame;
  training.ring_newest = at;
  training.ring_count -= back;
  training.rewinds += 1;
  training.rewound_to = f.frame;
  training.hash_first = f.hash;
  training.hash_again = hash_rules();
  return true;
}

void run_training_frame() {
  if (!run_pause_frame()) {
    read_setup_keys();
    if (key_pressed(MENU_KEY_BACKSPACE) != 0 || pad_went_down(PAD_BACK_BIT) != 0) {
      if (rewind_training(REWIND_STEP)) play_bank_sound(SND_CURSOR);
    } else {
      const uint8_t leave = input.active != 0 && key_pressed(KEY_R) != 0 ? 1 : 0;
      step_training(live_requests(1), leave);
    }
    draw_training();
  }
  if (scene != Battle) training.on = 0;  // R, or the pause's BACK TO TITLE
}
