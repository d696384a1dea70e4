// The battle HUD: floor grid, gauges, timer, stars, notices, announcements with voices, the play-mode label, order.
#include <algorithm>
#include <map>

#include "view_fixture.h"

namespace {

using HudTest = ViewTest;

TEST_F(HudTest, RoundTimerDigitsColoursAndPlaces) {
  struct Case { int32_t timer; const char* text; int32_t x; uint32_t colour; };
  // The number is the remaining frames divided by 60 and rounded up: 541 still reads 10, 540 reads
  // 9, and 0 appears only when no frame is left. The colour goes by frames, not by the digits:
  // white above 600, yellow from 600 down to 301, red from 300. A single digit moves from x 357 to
  // 380.
  const Case cases[] = {
      {1800, "30", 357, 0xFFFFFF}, {601, "11", 357, 0xFFFFFF}, {600, "10", 357, 0xFFFF00},
      {541, "10", 357, 0xFFFF00},  {540, "9", 380, 0xFFFF00},  {360, "6", 380, 0xFFFF00},
      {301, "6", 380, 0xFFFF00},   {300, "5", 380, 0xFF0000},  {1, "1", 380, 0xFF0000},
      {0, "0", 380, 0xFF0000},
  };
  for (const Case& c : cases) {
    match.round_timer = c.timer;
    const int32_t f = draw_frame();
    std::vector<KitCall> timer;
    // The play-mode label uses F40 as well, at y 500, so the height is needed to pick out the
    // timer.
    for (const auto& t : texts(f)) if (tfont(t) == F40 && ty(t) == 15) timer.push_back(t);
    ASSERT_EQ(timer.size(), 1u) << "timer " << c.timer;
    EXPECT_EQ(timer[0].text, c.text) << "timer " << c.timer;
    EXPECT_EQ(tx(timer[0]), c.x) << "timer " << c.timer;
    EXPECT_EQ(tcolour(timer[0]), c.colour) << "timer " << c.timer;
    EXPECT_EQ(timer[0].args[4], 0x000000);
  }
}

TEST_F(HudTest, FloorGridHasFortyTwoLinesAndOnlyTheCrossLinesDrift) {
  // A drift that is no multiple of the 10-unit spacing makes a shifted line impossible to mistake
  // for its neighbour.
  match.ring_drift = 3.5;
  const int32_t f = draw_frame();
  const auto lines = rec::calls_of_in_frame("draw_line3d", f);
  ASSERT_EQ(lines.size(), 42u);
  // The lines come in 21 pairs, one across and one along, for i from -100 to 100 in steps of 10.
  // The drift is added to z of the across line only: for k = 20 it lies at z 103.5, while its
  // partner stays at x 100.
  for (int32_t k = 0; k < 21; k++) {
    const double i = -100 + 10 * k;
    const auto& across = lines[2 * k].args;  // from (-100, 0, i + d) to (100, 0, i + d)
    const auto& along = lines[2 * k + 1].args;  // from (i, 0, -100) to (i, 0, 100)
    EXPECT_EQ(across, (std::vector<double>{-100, 0, i + 3.5, 100, 0, i + 3.5, 0x808080})) << "k " << k;
    EXPECT_EQ(along, (std::vector<double>{i, 0, -100, i, 0, 100, 0x808080})) << "k " << k;
  }
}

TEST_F(HudTest, GaugeBarsFollowHitPointsAndTheirLag) {
  // Rectangles: Red frame, lag, bar, then Blue frame, lag, bar.
  struct Case { int32_t max; int32_t hp; double shown; int32_t width_hp; int32_t width_lag; };
  // A width is 290 * value / max with the fraction cut off: 1 of 3 gives 96.67 and so 96, and a
  // lag of 2 gives 193. A max of 0 must yield an empty gauge instead of a division by zero, and a
  // negative max works because the two signs cancel.
  const Case cases[] = {
      {1000, 1000, 1000.0, 290, 290},  // full: Red 50..340, Blue 460..750
      {1000, 0, 500.0, 0, 145},        // empty, the lag bar still on its way down
      {1000, 0, 0.0, 0, 0},
      {1000, 999, 999.5, 289, 289},    // 289.71 and 289.855 are truncated
      {3, 1, 2.0, 96, 193},
      {0, 0, 0.0, 0, 0},               // a side that starts with no hit points: an empty gauge
      {-1000, -1000, -1000.0, 290, 290},  // a negative start is still its own full share
  };
  for (const Case& c : cases) {
    for (int side = 1; side <= 2; side++) {
      // The starting hit points are the divisor of both bars, so they change together with the
      // values measured against them.
      boxers[side].start_hp = c.max;
      boxers[side].hp = c.hp;
      boxers[side].shown_hp = c.shown;
    }
    const int32_t f = draw_frame();
    const auto rects = rec::calls_of_in_frame("fill_rect", f);
    ASSERT_EQ(rects.size(), 6u);
    // Red's bars are fixed at their right edge, x 340, and Blue's at their left edge, x 460, so
    // both empty towards the middle of the screen. The lag bar is drawn before the hit-point bar
    // of the same height, which covers it and leaves only the recently lost part visible.
    const std::vector<std::vector<double>> want = {
        {48, 23, 342, 62, 0x000000},
        {340.0 - c.width_lag, 25, 340, 60, 0x804040},
        {340.0 - c.width_hp, 25, 340, 60, 0xFF8080},
        {458, 23, 752, 62, 0x000000},
        {460, 25, 460.0 + c.width_lag, 60, 0x404080},
        {460, 25, 460.0 + c.width_hp, 60, 0x8080FF},
    };
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(rects[i].args, want[i]) << "max " << c.max << " hp " << c.hp << " rect " << i;
  }
}

TEST_F(HudTest, StarsFillFromTheCentreOutward) {
  struct Case { int32_t red; int32_t blue; };
  const Case cases[] = {{0, 0}, {5, 0}, {2, 3}, {4, 5}};
  for (const Case& c : cases) {
    match.red_wins = c.red;
    match.blue_wins = c.blue;
    const int32_t f = draw_frame();
    const auto stars = texts_of(f, "\xE2\x98\x85");
    // Ten grey stars are drawn whatever the score, and each win adds a yellow one on top: 2 and 3
    // wins make 15 draws.
    ASSERT_EQ(stars.size(), static_cast<size_t>(10 + c.red + c.blue));
    // The grey stars come first, Red's five and then Blue's five, which is why they can be found
    // by index. Red's run left from 320 and Blue's right from 456.
    for (size_t k = 0; k < 5; k++) {
      EXPECT_EQ(tx(stars[k]), 320 - 24.0 * k);
      EXPECT_EQ(tx(stars[5 + k]), 456 + 24.0 * k);
      EXPECT_EQ(tcolour(stars[k]), 0x808080u);
    }
    // What each star position finally shows: the last star drawn there.
    std::map<double, uint32_t> shown;
    // Writing into the map in drawing order lets a later star replace an earlier one at the same
    // x, as it does on screen.
    for (const auto& s : stars) {
      EXPECT_EQ(ty(s), 65);
      EXPECT_EQ(tfont(s), F20);
      shown[tx(s)] = tcolour(s);
    }
    // Ten different places, no more, prove that the yellow stars lie exactly on the grey ones.
    ASSERT_EQ(shown.size(), 10u);
    for (int32_t k = 0; k < 5; k++) {
      EXPECT_EQ(shown[320 - 24 * k], k < c.red ? 0xFFFF00u : 0x808080u) << "red star " << k;
      EXPECT_EQ(shown[456 + 24 * k], k < c.blue ? 0xFFFF00u : 0x808080u) << "blue star " << k;
    }
  }
}

TEST_F(HudTest, NoticesSlideInFromTheEdgesAndRest) {
  struct Case { int32_t t; double red_x; double blue_x; };
  // The slide is 15 pixels a frame for ten frames: Red's x is -145 + 15 * t and Blue's 795 - 15 *
  // t, so t = 9 gives -10 and 660, and from t = 10 they rest at 5 and 645.
  const Case cases[] = {{0, -145, 795}, {1, -130, 780}, {5, -70, 720}, {9, -10, 660}, {10, 5, 645}, {89, 5, 645}};
  for (const Case& c : cases) {
    for (int side = 1; side <= 2; side++) {
      boxers[side].reversal_notice = boxers[side].critical_notice = 1;
      boxers[side].reversal_timer = boxers[side].critical_timer = c.t;
    }
    const int32_t f = draw_frame();
    std::vector<KitCall> notices;
    for (const auto& t : texts(f)) if (t.text == "REVERSAL" || t.text == "CRITICAL") notices.push_back(t);
    ASSERT_EQ(notices.size(), 4u);
    // Red's REVERSAL, Red's CRITICAL, Blue's REVERSAL, Blue's CRITICAL.
    const char* order[] = {"REVERSAL", "CRITICAL", "REVERSAL", "CRITICAL"};
    for (size_t i = 0; i < 4; i++) {
      EXPECT_EQ(notices[i].text, order[i]);
      EXPECT_EQ(tx(notices[i]), i < 2 ? c.red_x : c.blue_x) << "t " << c.t;
      // Even indices are REVERSAL, odd ones CRITICAL, by the order checked above; CRITICAL sits 25
      // pixels lower.
      EXPECT_EQ(ty(notices[i]), i % 2 == 0 ? 160 : 185);
      EXPECT_EQ(tcolour(notices[i]), i % 2 == 0 ? 0x80FF80u : 0xFF8080u);
      EXPECT_EQ(tfont(notices[i]), F16);
    }
  }
  // A cleared flag draws nothing, whatever its timer says.
  boxers[1].reversal_notice = 0;
  // A different flag is cleared on each side, so exactly one notice of each kind has to remain.
  boxers[2].critical_notice = 0;
  const int32_t f = draw_frame();
  EXPECT_EQ(texts_of(f, "REVERSAL").size(), 1u);
  EXPECT_EQ(texts_of(f, "CRITICAL").size(), 1u);
}

TEST_F(HudTest, PlayModeLabelBlinksByTheFrameCounter) {
  struct Case { uint32_t n; bool shown; };
  // The label is hidden for the first 15 frames of each 60 and shown for the other 45. The largest
  // counter value checks that the remainder is taken unsigned: 0xFFFFFFFF % 60 is 15, just inside
  // the shown part, whereas the same bits read as -1 would fall outside it.
  const Case cases[] = {{0, false}, {14, false}, {15, true}, {59, true}, {60, false}, {74, false}, {75, true},
                        {0xFFFFFFFFu, true}};
  struct Mode { int32_t mode; const char* text; double x; };
  const Mode modes[] = {{Replay, "REPLAY", 270}, {Demo, "DEMO PLAY", 215}};
  for (const Mode& m : modes) {
    for (const Case& c : cases) {
      match.play_mode = static_cast<PlayMode>(m.mode);
      frame_counter = c.n;
      const int32_t f = draw_frame();
      const auto label = texts_of(f, m.text);
      ASSERT_EQ(label.size(), c.shown ? 1u : 0u) << m.text << " at " << c.n;
      if (c.shown) {
        EXPECT_EQ(tx(label[0]), m.x);
        EXPECT_EQ(ty(label[0]), 500);
        EXPECT_EQ(tcolour(label[0]), 0x808080u);
        EXPECT_EQ(tfont(label[0]), F40);
      }
    }
  }
  match.play_mode = Versus;
  // At 30 the blink is in its shown part, so the label can be missing only because of the mode.
  frame_counter = 30;
  const int32_t f = draw_frame();
  EXPECT_TRUE(texts_of(f, "REPLAY").empty());
  EXPECT_TRUE(texts_of(f, "DEMO PLAY").empty());
}

// One announcement case: the match as it stands, and every big text and voice that frame must show.
struct Shown { const char* text; double x; double y; uint32_t colour; int32_t font; };
// The cases fill these fields by position, so their order matters. The shown texts are listed in
// drawing order, and voices holds the full paths started on that one frame; an empty list means
// silence is required.
struct AnnounceCase {
  const char* name;
  int32_t phase, phase_frame, round, red_wins, blue_wins, red_hp, blue_hp;
  std::vector<Shown> shown;
  std::vector<std::string> voices;
};

TEST_F(HudTest, AnnouncementsAndTheirVoices) {
  const std::string v = "sound/se/voice/";
  // The pairs of cases mark the edges of each text: ROUND is up at intro frame 59 and gone at 60,
  // READY is up at 90 and gone at 130, FIGHT! runs from 140 up to at least 179. A voice belongs
  // only to the first frame of its text, so the held cases expect none; READY and DRAW have none
  // at all. PERFECT replaces K.O. when the winner has lost nothing. The TIME UP shares are cut to
  // whole percent, so 9 of 1000 reads 0, and the leader's is red, or both on a tie. Only Red's
  // number is padded to three places.
  const std::vector<AnnounceCase> cases = {
      {"first intro frame", Intro, 0, 1, 0, 0, 1000, 1000, {{"ROUND 1", 120, 250, 0xFFFFFF, F80}}, {v + "round1.wav"}},
      {"round 8 intro", Intro, 0, 8, 3, 4, 1000, 1000, {{"ROUND 8", 120, 250, 0xFFFFFF, F80}}, {v + "round8.wav"}},
      {"round text ends", Intro, 59, 2, 1, 0, 1000, 1000, {{"ROUND 2", 120, 250, 0xFFFFFF, F80}}, {}},
      {"gap", Intro, 60, 2, 1, 0, 1000, 1000, {}, {}},
      {"fresh intro not yet counted", Intro, -1, 2, 1, 0, 1000, 1000, {}, {}},
      {"final round", Intro, 0, 9, 4, 4, 1000, 1000,
       {{"FINAL", 180, 200, 0x80FF80, F80}, {"ROUND", 180, 300, 0x80FF80, F80}}, {v + "finalround.wav"}},
      {"ready", Intro, 90, 1, 0, 0, 1000, 1000, {{"READY", 185, 250, 0xFFFFFF, F80}}, {}},
      {"ready ends", Intro, 130, 1, 0, 0, 1000, 1000, {}, {}},
      {"fight", Intro, 140, 1, 0, 0, 1000, 1000, {{"FIGHT!", 150, 250, 0xFFFF00, F80}}, {v + "fight.wav"}},
      {"fight text held", Intro, 179, 1, 0, 0, 1000, 1000, {{"FIGHT!", 150, 250, 0xFFFF00, F80}}, {}},
      {"fight phase", Fight, 0, 1, 0, 0, 1000, 1000, {}, {}},
      {"knock-out", KnockOut, 0, 1, 0, 0, 0, 640, {{"K.O.", 270, 250, 0xFFFFFF, F80}}, {v + "KO.wav"}},
      {"knock-out held", KnockOut, 50, 1, 0, 0, 0, 640, {{"K.O.", 270, 250, 0xFFFFFF, F80}}, {}},
      {"perfect", KnockOut, 0, 1, 0, 0, 1000, 0, {{"PERFECT", 95, 250, 0xFFFF00, F80}}, {v + "perfect.wav"}},
      {"double knock-out", DoubleKnockOut, 0, 1, 0, 0, 0, 0,
       {{"DOUBLE", 140, 200, 0x80FF80, F80}, {"K.O.", 270, 300, 0x80FF80, F80}}, {v + "doubleKO.wav"}},
      {"time up, Red ahead", TimeUp, 0, 1, 0, 0, 500, 250,
       {{"TIME UP", 120, 250, 0x80FFFF, F80}, {" 50 %", 240, 175, 0xFF0000, F20}, {"25 %", 460, 175, 0xFFFFFF, F20}},
       {v + "timeup.wav"}},
      {"time up, Blue ahead", TimeUp, 3, 1, 0, 0, 9, 1000,
       {{"TIME UP", 120, 250, 0x80FFFF, F80}, {"  0 %", 240, 175, 0xFFFFFF, F20}, {"100 %", 460, 175, 0xFF0000, F20}},
       {}},
      {"time up, tie", TimeUp, 0, 1, 0, 0, 333, 333,
       {{"TIME UP", 120, 250, 0x80FFFF, F80}, {" 33 %", 240, 175, 0xFF0000, F20}, {"33 %", 460, 175, 0xFF0000, F20}},
       {v + "timeup.wav"}},
      {"red wins", MatchOver, 0, 6, 5, 1, 1000, 0, {{"RED WIN", 120, 250, 0xFF8080, F80}}, {v + "redwin.wav"}},
      {"blue wins", MatchOver, 0, 6, 1, 5, 1000, 0, {{"BLUE WIN", 80, 250, 0x8080FF, F80}}, {v + "bluewin.wav"}},
      {"blue win held", MatchOver, 10, 6, 1, 5, 1000, 0, {{"BLUE WIN", 80, 250, 0x8080FF, F80}}, {}},
      {"draw", MatchOver, 0, 9, 5, 5, 0, 0, {{"DRAW", 225, 250, 0x80FF80, F80}}, {}},
  };
  for (const AnnounceCase& c : cases) {
    match.phase = static_cast<RoundPhase>(c.phase);
    match.phase_frame = c.phase_frame;
    match.round_number = c.round;
    match.red_wins = c.red_wins;
    match.blue_wins = c.blue_wins;
    boxers[1].hp = c.red_hp;
    boxers[2].hp = c.blue_hp;
    // The lagging values are set along with the hit points, so the gauges carry nothing over from
    // the previous case.
    boxers[1].shown_hp = c.red_hp;
    boxers[2].shown_hp = c.blue_hp;
    const int32_t f = draw_frame();
    std::vector<KitCall> big;  // everything but the HUD's own texts (timer, stars)
    for (const auto& t : texts(f))
      if (tfont(t) == F80 || (tfont(t) == F20 && t.text.find('%') != std::string::npos)) big.push_back(t);
    // The count is asserted because the loop reads both lists by the same index.
    ASSERT_EQ(big.size(), c.shown.size()) << c.name;
    for (size_t i = 0; i < big.size(); i++) {
      EXPECT_EQ(big[i].text, c.shown[i].text) << c.name;
      EXPECT_EQ(tx(big[i]), c.shown[i].x) << c.name << " " << c.shown[i].text;
      EXPECT_EQ(ty(big[i]), c.shown[i].y) << c.name << " " << c.shown[i].text;
      EXPECT_EQ(tcolour(big[i]), c.shown[i].colour) << c.name << " " << c.shown[i].text;
      EXPECT_EQ(tfont(big[i]), c.shown[i].font) << c.name << " " << c.shown[i].text;
      EXPECT_EQ(big[i].args[4], 0x000000) << c.name;
    }
    EXPECT_EQ(voices(f), c.voices) << c.name;
  }
}

TEST_F(HudTest, TimeUpSharesOfANegativeStartAreItsOwnShare) {
  // A negative starting value is judged by hp / start like any other; the numbers and colours agree with it.
  boxers[1].start_hp = -400;
  boxers[1].hp = -400;
  boxers[1].shown_hp = -400.0;
  boxers[2].hp = 500;
  boxers[2].shown_hp = 500.0;
  match.phase = TimeUp;
  match.phase_frame = 1;
  const int32_t f = draw_frame();
  const auto red = texts_of(f, "100 %");
  // Blue's share is drawn without padding; a 50 on Red's side would read " 50 %" and not match
  // this text.
  const auto blue = texts_of(f, "50 %");
  ASSERT_EQ(red.size(), 1u);
  ASSERT_EQ(blue.size(), 1u);
  EXPECT_EQ(tx(red[0]), 240);
  EXPECT_EQ(tcolour(red[0]), 0xFF0000u);
  EXPECT_EQ(tx(blue[0]), 460);
  EXPECT_EQ(tcolour(blue[0]), 0xFFFFFFu);
}

TEST_F(HudTest, IntroVoicesStartOnceEach) {
  match.phase = Intro;
  std::vector<std::pair<int32_t, std::string>> heard;
  // Starts at -1, the value of an intro not yet counted, and draws every frame up to 199, beyond
  // the last text. Comparing the whole list then catches a voice that is repeated, late or
  // missing.
  for (int32_t pf = -1; pf < 200; pf++) {
    match.phase_frame = pf;
    const int32_t f = draw_frame();
    for (const auto& v : voices(f)) heard.emplace_back(pf, v);
  }
  const std::vector<std::pair<int32_t, std::string>> want = {{0, "sound/se/voice/round1.wav"},
                                                             {140, "sound/se/voice/fight.wav"}};
  EXPECT_EQ(heard, want);
}

// The twelve steps of a battle frame, recognised by their kit calls.
std::string step_of(const KitCall& c) {
  // The order of these tests matters: the stars and the notices are taken out by their text before
  // font and height decide the rest. An empty result marks a call that belongs to no step.
  if (c.op == "set_camera") return "camera";
  if (c.op == "draw_line3d") return "floor";
  if (c.op == "fill_rect") return "gauges";
  // 101 is the handle the test below gives Red's model; without that, the two boxers could not be
  // told apart here.
  if (c.op == "draw_model") return c.args[0] == 101 ? "red boxer" : "blue boxer";
  if (c.op == "draw_billboard") return c.args[2] > 0 ? "red spark" : "blue spark";
  if (c.op != "draw_text") return "";
  const int32_t font = tfont(c);
  if (font == F40 && ty(c) == 15) return "timer";
  if (c.text == "\xE2\x98\x85") return "stars";
  if (c.text == "REVERSAL" || c.text == "CRITICAL") return tx(c) < 400 ? "red notices" : "blue notices";
  // This relies on a frame without the TIME UP percentages, which are also F20 below y 100 and
  // would count as history.
  if (font == F20 && ty(c) >= 100) return "history";
  if (font == F80) return "announcement";
  if (c.text == "REPLAY") return "label";
  // An unexpected text carries its own words into the list, so the failed comparison shows which
  // one it was.
  return "other text " + c.text;
}

TEST_F(HudTest, BattleFrameRunsItsStepsInOrder) {
  boxer_models[1].model_handle.id = 101;
  boxer_models[2].model_handle.id = 102;
  // Everything from here to the input history makes one optional step appear: the replay mode for
  // history and label, the knock-out for the announcement, a hit and a guard within their first 16
  // frames for the sparks.
  match.play_mode = Replay;
  match.phase = KnockOut;
  match.phase_frame = 5;
  boxers[1].hp = 0;
  boxers[1].state = DownByStraight;
  boxers[1].state_frame = 3;
  boxers[2].state = GuardHeavy;
  boxers[2].state_frame = 4;
  boxers[1].reversal_notice = boxers[1].critical_notice = 1;
  boxers[2].reversal_notice = boxers[2].critical_notice = 1;
  input_history.red[0] = 0x2;
  input_history.blue[0] = 0x8;
  const int32_t f = draw_frame();
  std::vector<std::string> steps;
  for (const auto& c : rec::calls_in_frame(f)) {
    const std::string s = step_of(c);
    // Repeated calls of one step are merged only while they follow each other. A step that is
    // interrupted and resumed shows up twice and breaks the comparison.
    if (!s.empty() && (steps.empty() || steps.back() != s)) steps.push_back(s);
  }
  const std::vector<std::string> want = {"camera", "floor", "gauges", "timer", "stars", "red notices", "blue notices",
                                         "red boxer", "blue boxer", "red spark", "blue spark", "history",
                                         "announcement", "label"};
  EXPECT_EQ(steps, want);
}

TEST_F(HudTest, InputHistoryOnlyInReplay) {
  input_history.red[0] = 0xF;
  input_history.blue[0] = 0xF;
  struct Case { int32_t mode; size_t letters; };
  // The history is filled in all three modes; four buttons on each side make 8 letters, and only
  // Replay may draw them.
  const Case cases[] = {{Replay, 8}, {Demo, 0}, {Versus, 0}};
  for (const Case& c : cases) {
    match.play_mode = static_cast<PlayMode>(c.mode);
    const int32_t f = draw_frame();
    size_t letters = 0;
    // y 100 is the newest row, the only one filled here.
    for (const auto& t : texts(f)) if (tfont(t) == F20 && ty(t) == 100) letters++;
    EXPECT_EQ(letters, c.letters) << "mode " << c.mode;
  }
}

}  // namespace
