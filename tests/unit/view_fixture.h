// A battle picture set up for the view tests: a match, two boxers, fonts with telling handles, the recording kit.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "base/fonts.h"
#include "base/frame_counter.h"
#include "base/settings.h"
#include "audio/sound_bank.h"
#include "boxer/boxer.h"
#include "boxer/boxer_model.h"
#include "game_fixture.h"
#include "match/match.h"
#include "match/title.h"
#include "platform/kit.h"
#include "replay/history.h"
#include "replay/replay.h"
#include "view/camera.h"
#include "view/effects.h"
#include "view/hud.h"

// The font handles are their sizes, so a drawn text tells which font it used.
inline constexpr int32_t F16 = 16, F20 = 20, F40 = 40, F80 = 80;

class ViewTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    settings.PLAYER_HP[1] = 1000;
    settings.PLAYER_HP[2] = 1000;
    settings.MOVE_CAMERA = 1;
    settings.SHOW_EFFECT = 1;
    fonts = FontSet{KitFont{F16}, KitFont{F20}, KitFont{F40}, KitFont{F80}};
    match = MatchState{Fight, 50, 1, 0, 0, 1800, 0.0, Versus};
    for (int side = 1; side <= 2; side++) {
      boxers[side] = Boxer{};
      boxers[side].side = static_cast<int8_t>(side);
      boxers[side].hp = 1000;
      boxers[side].start_hp = 1000;
      boxers[side].shown_hp = 1000.0;
      boxers[side].state = Stance;
      boxers[side].state_frame = 20;
      boxers[side].pending_attack = ActionNone;
      boxers[side].queued_action = ActionNone;
    }
    std::memset(&input_history, 0, sizeof input_history);
    frame_counter = 30;  // the play-mode label is showing
    load_effect_sheets();
    load_sound_bank();
    rec::clear_log();
  }
  void TearDown() override {
    release_effect_sheets();
    release_sound_bank();
    GameTest::TearDown();
  }

  // Steps what the rules drive on screen (the camera and the motions, as a battle step does after the rules), then
  // draws one battle frame; returns the number of the frame just drawn.
  int32_t draw_frame() {
    step_camera();
    step_boxer_motion(boxers[1]);
    step_boxer_motion(boxers[2]);
    const int32_t f = rec::frame();
    draw_battle();
    kit_present();
    return f;
  }
  static std::vector<KitCall> texts(int32_t frame) { return rec::calls_of_in_frame("draw_text", frame); }
  static std::vector<KitCall> texts_of(int32_t frame, const std::string& text) {
    std::vector<KitCall> out;
    for (const auto& c : texts(frame)) if (c.text == text) out.push_back(c);
    return out;
  }
  // The voices started in a frame, by file name.
  static std::vector<std::string> voices(int32_t frame) {
    std::vector<std::string> out;
    for (const auto& c : rec::calls_of_in_frame("play_sound", frame))
      if (c.text.find("/voice/") != std::string::npos) out.push_back(c.text);
    return out;
  }
};

// draw_text arguments: x, y, colour, font, edge colour.
inline double tx(const KitCall& c) { return c.args[0]; }
inline double ty(const KitCall& c) { return c.args[1]; }
inline uint32_t tcolour(const KitCall& c) { return static_cast<uint32_t>(c.args[2]); }
inline int32_t tfont(const KitCall& c) { return static_cast<int32_t>(c.args[3]); }
