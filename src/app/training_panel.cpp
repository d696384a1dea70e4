// Training's panels over the battle: each side's frame data, the dummy's settings row, the frame and the last rewind.
#include <cinttypes>
#include <cstdio>

#include "app/training.h"
#include "base/fonts.h"
#include "base/key_bindings.h"
#include "platform/kit.h"

namespace {

constexpr uint32_t PANEL_COLOUR = 0x202030;
constexpr uint32_t TEXT_COLOUR = 0xE0E0F0;
constexpr uint32_t LABEL_COLOUR = 0x9090A8;
constexpr uint32_t PLUS_COLOUR = 0x40FF40;   // an advantage: free first
constexpr uint32_t MINUS_COLOUR = 0xFF4040;  // a disadvantage
constexpr uint32_t HIGHLIGHT = 0xFFD040;
constexpr int32_t LINE = 20;                 // from one line of a panel to the next

// Panels' places: each side's frame data beside its boxer, the row along the bottom, the rewind under the stars.
constexpr int32_t SIDE_Y = 232;
constexpr int32_t SIDE_X[3] = {0, 8, 572};
constexpr int32_t SIDE_W = 220;
constexpr int32_t ROW_Y = 548;
constexpr int32_t REWIND_X = 250;
constexpr int32_t REWIND_Y = 96;

const char* blow_kind_name(int32_t kind) {
  switch (kind) {
    case BlowHit: return "HIT";
    case BlowGuarded: return "GUARDED";
    case BlowStaggered: return "ON A STAGGER";
    case BlowKnockDown: return "KNOCK-DOWN";
    default: return "";
  }
}

void draw_side(int side) {
  const int32_t x = SIDE_X[side];
  const int32_t y = SIDE_Y;
  const BoxerFrames f = boxer_frames(boxers[side]);
  const FrameDataTrack& t = training.track;
  kit_fill_rect(x, y, x + SIDE_W, y + 8 * LINE + 8, PANEL_COLOUR);
  const int32_t tx = x + 8;
  kit_draw_format(tx, y + 4, side == 1 ? 0xFF8080 : 0x8080FF, fonts.font16, side == 1 ? "RED (YOU)" : "BLUE (DUMMY)");
  kit_draw_format(tx, y + 4 + LINE, TEXT_COLOUR, fonts.font16, "%s", state_name(f.state));
  kit_draw_format(tx, y + 4 + 2 * LINE, TEXT_COLOUR, fonts.font16, "FRAME %d", static_cast<int>(f.frame));
  if (f.until_free == NEVER_FREE) kit_draw_format(tx, y + 4 + 3 * LINE, TEXT_COLOUR, fonts.font16, "FREE IN -");
  else kit_draw_format(tx, y + 4 + 3 * LINE, TEXT_COLOUR, fonts.font16, "FREE IN %d", static_cast<int>(f.until_free));
  if (t.advantage_known != 0) {
    const int32_t a = t.advantage[side];
    const uint32_t colour = a > 0 ? PLUS_COLOUR : a < 0 ? MINUS_COLOUR : TEXT_COLOUR;
    kit_draw_format(tx, y + 4 + 4 * LINE, colour, fonts.font16, "ADVANTAGE %+d", static_cast<int>(a));
  } else {
    kit_draw_format(tx, y + 4 + 4 * LINE, LABEL_COLOUR, fonts.font16, "ADVANTAGE -");
  }
  const LastBlow& b = t.last[side];
  if (b.kind == BlowNone) {
    kit_draw_format(tx, y + 4 + 5 * LINE, LABEL_COLOUR, fonts.font16, "LAST BLOW -");
    return;
  }
  kit_draw_format(tx, y + 4 + 5 * LINE, LABEL_COLOUR, fonts.font16, "LAST %s", action_name(b.action));
  kit_draw_format(tx, y + 4 + 6 * LINE, TEXT_COLOUR, fonts.font16, "%s %d", blow_kind_name(b.kind),
                  static_cast<int>(b.damage));
  if (b.counter != 0) kit_draw_format(tx, y + 4 + 7 * LINE, 0xFF8080, fonts.font16, "COUNTER");
  if (b.reversal != 0) kit_draw_format(tx + 80, y + 4 + 7 * LINE, 0x80FF80, fonts.font16, "REVERSAL");
}

void draw_row() {
  static const char* const PLANS[DUMMY_PLANS] = {"GUARD", "PUNCH ON A BEAT", "REVERSAL", "RECORD", "PLAY RECORDING"};
  static const char* const PUNCHES[4] = {"JAB", "STRAIGHT", "HOOK", "UPPERCUT"};
  const DummySetup& d = training.dummy;
  kit_fill_rect(0, ROW_Y, 800, 600, PANEL_COLOUR);
  const int32_t plan = d.plan >= 0 && d.plan < DUMMY_PLANS ? d.plan : 0;
  const int32_t punch = d.punch >= 0 && d.punch < 4 ? d.punch : 0;
  struct Field { int32_t x; const char* label; char value[32]; };
  Field fields[TRAINING_FIELDS] = {{8, "DUMMY", {}}, {330, "PUNCH", {}}, {560, "EVERY", {}}};
  std::snprintf(fields[FieldPlan].value, sizeof fields[FieldPlan].value, "%s", PLANS[plan]);
  if (plan == DummyRecord)
    std::snprintf(fields[FieldPlan].value, sizeof fields[FieldPlan].value, "RECORD %d/%d", static_cast<int>(d.recorded),
                  static_cast<int>(DUMMY_RECORD_FRAMES));
  std::snprintf(fields[FieldPunch].value, sizeof fields[FieldPunch].value, "%s", PUNCHES[punch]);
  std::snprintf(fields[FieldEvery].value, sizeof fields[FieldEvery].value, "%d FRAMES", static_cast<int>(d.every));
  for (int32_t k = 0; k < TRAINING_FIELDS; k++) {
    const bool on = k == training.field;
    kit_draw_format(fields[k].x, ROW_Y + 4, on ? HIGHLIGHT : LABEL_COLOUR, fonts.font16, "%s", fields[k].label);
    kit_draw_format(fields[k].x + 56, ROW_Y + 4, on ? HIGHLIGHT : TEXT_COLOUR, fonts.font16, "< %s >",
                    fields[k].value);
  }
  const int32_t* keys = bindings.key[2];  // the dummy's side's keys set it up
  kit_draw_format(8, ROW_Y + 4 + 22, LABEL_COLOUR, fonts.font16,
                  "%s %s %s %s SET UP   BACKSPACE REWIND   P PAUSE   R TITLE", short_key(keys[BindUppercut]),
                  short_key(keys[BindStraight]), short_key(keys[BindHook]), short_key(keys[BindJab]));
}

// The frame, and after a rewind the frame it went back to with the rules' hash then and now, one above the other.
void draw_rewind() {
  const int32_t lines = training.rewinds == 0 ? 1 : 3;
  kit_fill_rect(REWIND_X - 6, REWIND_Y - 2, REWIND_X + 306, REWIND_Y + lines * LINE + 2, PANEL_COLOUR);
  if (training.rewinds == 0) {
    kit_draw_format(REWIND_X, REWIND_Y, TEXT_COLOUR, fonts.font16, "TRAINING  FRAME %" PRId64, training.frame);
    return;
  }
  kit_draw_format(REWIND_X, REWIND_Y, TEXT_COLOUR, fonts.font16, "TRAINING  FRAME %" PRId64 "  (BACK TO %" PRId64 ")",
                  training.frame, training.rewound_to);
  kit_draw_format(REWIND_X, REWIND_Y + LINE, LABEL_COLOUR, fonts.font16, "RULES NOW");
  kit_draw_format(REWIND_X + 136, REWIND_Y + LINE, TEXT_COLOUR, fonts.font16, "%016" PRIX64, training.hash_again);
  kit_draw_format(REWIND_X, REWIND_Y + 2 * LINE, LABEL_COLOUR, fonts.font16, "FIRST STEPPED");
  kit_draw_format(REWIND_X + 136, REWIND_Y + 2 * LINE, TEXT_COLOUR, fonts.font16, "%016" PRIX64, training.hash_first);
}

}  // namespace

void draw_training_panels() {
  draw_side(1);
  draw_side(2);
  draw_row();
  draw_rewind();
}
