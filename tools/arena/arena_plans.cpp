// The exploit search's strategies and how each plays a frame.
#include "arena_plans.h"

#include <cstring>

#include "base/request.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "match/match.h"

namespace {

// Builds a fixed table of simple fighting strategies and turns one of them, with what is on
// screen, into a punch request each battle frame. A caller picks a Plan, resets a PlanState with
// start_plan, then calls plan_requests once per frame. That call files the screen in a ring of 32,
// from which decide reads the other boxer late. What changes during a match lives in PlanState, so
// the same seed and screens give the same presses.
const char* const KEY[4] = {"jab", "straight", "hook", "uppercut"};

uint32_t next_random(PlanState& s) {
  s.random = s.random * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(s.random >> 33);
}

// Both ends can come up: lo 10 and hi 14 give 10 to 14. If hi is not above lo, lo is returned
// without using a draw.
int32_t between(PlanState& s, int32_t lo, int32_t hi) {
  return hi <= lo ? lo : lo + static_cast<int32_t>(next_random(s) % static_cast<uint32_t>(hi - lo + 1));
}

Plan blank(const std::string& family, const std::string& name) {
  // Filled by position, so the values must keep the order of Plan's fields. The actions need
  // ActionNone spelled out, because 0 is a punch.
  return Plan{name, family, ActionNone, ActionNone, ActionNone, 0, 0, 0, 0, 0, 0, ActionNone, 0, ActionNone, 0,
              ActionNone, 0, 0, {}};
}

// The mixing players: a counter-puncher who waits long, leads with jabs and seldom follows up; a rusher who leads
// soon, follows up half the time and reverses often; and odds between the two.
constexpr PlanMix COUNTER_MIX = {{85, 15, 0, 0}, {30, 0, 0, 0}, {25, 0, 0, 10}, 30, 50};
constexpr PlanMix RUSH_MIX = {{60, 20, 20, 0}, {50, 0, 10, 0}, {25, 0, 0, 35}, 8, 28};
constexpr PlanMix STRAIGHT_MIX = {{40, 50, 10, 0}, {20, 40, 0, 0}, {30, 20, 0, 20}, 4, 20};
constexpr PlanMix HOOK_MIX = {{40, 10, 40, 10}, {30, 0, 30, 0}, {30, 0, 20, 20}, 6, 30};

// A turtle's eyes: answers hooks and punishes openings with the reaction given.
Plan turtle(const std::string& family, const std::string& name, int32_t mean, int32_t spread) {
  Plan p = blank(family, name + "-r" + std::to_string(mean) + "s" + std::to_string(spread));
  p.react_mean = mean;
  p.react_spread = spread;
  p.answer_hooks = 1;
  p.punish = 1;
  return p;
}

std::vector<Plan> make_plans() {
  std::vector<Plan> v;
  for (int32_t a = ActionJab; a <= ActionUppercut; a++) {
    Plan h = blank("one key", std::string("hold-") + KEY[a]);
    h.hold = a;
    v.push_back(h);
    Plan t = blank("one key", std::string("tap-") + KEY[a]);
    t.tap = a;
    v.push_back(t);
    for (const auto& [lo, hi] : {std::pair{1, 1}, {6, 6}, {12, 30}, {20, 20}, {40, 60}}) {
      Plan b = blank("one key", std::string("beat-") + KEY[a] + "-" + std::to_string(lo) + "-" + std::to_string(hi));
      b.beat = a;
      b.beat_min = lo;
      b.beat_max = hi;
      v.push_back(b);
    }
  }
  const std::pair<int32_t, int32_t> reactions[] = {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {14, 2}, {16, 3}};
  for (const auto& [m, sp] : reactions) v.push_back(turtle("turtle", "turtle", m, sp));
  for (const auto& [m, sp] : reactions) {
    Plan p = turtle("chip lead", "lead-jab", m, sp);
    p.beat = ActionJab;
    p.beat_min = 12;
    p.beat_max = 30;
    p.lead_only = 1;
    v.push_back(p);
  }
  for (int32_t a = ActionJab; a <= ActionUppercut; a++) {
    Plan p = turtle("opener", std::string("open-") + KEY[a], 12, 2);
    p.opener = a;
    v.push_back(p);
  }
  for (int32_t a = ActionJab; a <= ActionUppercut; a++)
    for (int32_t pct : {30, 100}) {
      Plan p = turtle("reversal", std::string("rev-") + KEY[a] + std::to_string(pct), 12, 2);
      p.reversal = a;
      p.reversal_pct = pct;
      v.push_back(p);
    }
  for (const auto& [lo, hi] : {std::pair{1, 1}, {12, 30}, {40, 60}})
    for (const auto& [m, sp] : {std::pair{10, 0}, {12, 2}, {14, 2}}) {
      Plan p = turtle("bait", "bait-jab-" + std::to_string(lo) + "-" + std::to_string(hi), m, sp);
      p.beat = ActionJab;
      p.beat_min = lo;
      p.beat_max = hi;
      v.push_back(p);
    }
  for (int32_t chain : {ActionJab, ActionStraight, ActionHook})
    for (int32_t pct : {50, 100})
      for (int32_t rev : {ActionNone, ActionJab, ActionUppercut}) {
        Plan p = turtle("pressure", std::string("press-") + KEY[chain] + std::to_string(pct) +
                                        (rev == ActionNone ? "" : std::string("-rev-") + KEY[rev]),
                        12, 2);
        p.beat = ActionJab;
        p.beat_min = 1;
        p.beat_max = 12;
        p.chain = chain;
        p.chain_pct = pct;
        p.reversal = rev;
        p.reversal_pct = rev == ActionNone ? 0 : 50;
        v.push_back(p);
      }
  const std::pair<const char*, PlanMix> mixers[] = {
      {"counter", COUNTER_MIX}, {"rush", RUSH_MIX}, {"straights", STRAIGHT_MIX}, {"hooks", HOOK_MIX}};
  for (const auto& [name, mix] : mixers)
    for (const auto& [m, sp] : {std::pair{13, 2}, {14, 2}}) {
      Plan p = turtle("mixer", std::string("mix-") + name, m, sp);
      p.mixes = 1;
      p.mix[0] = mix;
      v.push_back(p);
    }
  for (const auto& [m, sp] : {std::pair{13, 2}, {14, 2}}) {
    Plan p = turtle("mixer", "mix-switch", m, sp);
    p.mixes = 2;
    p.mix[0] = RUSH_MIX;
    p.mix[1] = COUNTER_MIX;
    v.push_back(p);
  }
  return v;
}

// One punch drawn from per cent odds by punch, ActionNone for the rest.
int32_t draw_punch(PlanState& s, const int32_t* odds) {
  // One draw walks the odds: with 60, 20, 20, 0 a draw of 75 fails the first, becomes 15 and falls
  // within the next 20, a straight. Odds beyond a total of 100 could not come up.
  int32_t r = between(s, 0, 99);
  for (int32_t a = ActionJab; a <= ActionUppercut; a++) {
    if (r < odds[a]) return a;
    r -= odds[a];
  }
  return ActionNone;
}

bool is_punch(int32_t state) { return state >= Jab && state <= Uppercut; }

int32_t end_of(int32_t state) {
  return is_punch(state) ? PUNCH_TIMING[state - Jab].end : reaction_length(state);
}

// Health in thousandths of the starting health, so unequal totals can be compared: 45 of 60 is
// 750.
int32_t share(const Sight& s, int side) {
  return s.start_hp[side] > 0 ? static_cast<int32_t>(1000LL * s.boxer[side].hp / s.start_hp[side]) : 0;
}

// The first rule that applies wins. Held and tapped keys act in every phase, the opener goes
// before any answer, and answers to the other boxer go before mixes, follow-ups and beats.
int32_t decide(const Plan& p, PlanState& s, int side, const Sight& now) {
  if (p.hold != ActionNone) return p.hold;
  if (p.tap != ActionNone) return s.frame % 2 == 0 ? p.tap : ActionNone;
  if (now.phase != Fight) return ActionNone;
  const SeenBoxer& me = now.boxer[side];
  if (p.opener != ActionNone && now.phase_frame <= 1) return p.opener;

  // The other boxer as seen `lag` frames late; a new reaction time is drawn at each change it takes in.
  int32_t his_state = Stance, his_frame = 0;
  if (p.react_mean > 0) {
    if (s.view == 0) s.lag = p.react_mean;
    // At frame 100 a lag of 12 reads frame 89. The clamps keep a longer new lag from going back to
    // older screens, and keep idx off frame 0, which is not recorded. Lags must fit the ring of
    // 32.
    int64_t idx = s.frame - s.lag + 1;
    if (idx < s.view) idx = s.view;
    if (idx < 1) idx = 1;
    if (idx > s.view && s.view > 0) {
      const SeenBoxer& a = s.seen[s.view % 32].boxer[3 - side];
      const SeenBoxer& b = s.seen[idx % 32].boxer[3 - side];
      // A lower state_frame in the same state means the motion has started again. The new lag
      // counts from the next frame, as idx is already set.
      if (a.state != b.state || b.state_frame < a.state_frame) s.lag = between(s, p.react_mean - p.react_spread,
                                                                              p.react_mean + p.react_spread);
    }
    s.view = idx;
    const SeenBoxer& late = s.seen[idx % 32].boxer[3 - side];
    his_state = late.state;
    // Adds the screen's age, taking the motion to be still running: a hook seen at frame 1 with a
    // lag of 12 counts as 1 + 11 = 12, the last frame the uppercut answer accepts.
    his_frame = late.state_frame + static_cast<int32_t>(s.frame - idx);
  }
  const int32_t length = end_of(me.state);
  // The last 8 frames of its own motion count as free too, so with a length of 40 a punish may be
  // pressed from frame 32.
  const bool free = me.state == Stance || (length > 0 && me.state_frame >= length - 8);
  if (p.answer_hooks && me.state == Stance && his_state == Hook && his_frame <= 12) return ActionUppercut;
  if (p.punish && free) {
    // An uppercut counts as open from frame 1; other punches must be past launch with more than 8
    // frames left. A launch at 14 and an end at 40 would leave frames 15 to 31.
    if (his_state == Uppercut && his_frame >= 1 && his_frame <= 88) return ActionStraight;
    if (is_punch(his_state) && his_state != Uppercut && his_frame > PUNCH_TIMING[his_state - Jab].launch &&
        his_frame + 8 < end_of(his_state))
      return ActionStraight;
  }
  // Stays the same while state_frame climbs by one a frame (200 - 30 and 201 - 31 are both 170),
  // so it identifies the motion and decided can limit it to one decision.
  const int64_t began = s.frame - me.state_frame;
  if (p.mixes > 0) {
    // Rounds count from 1, so a switching plan reads mix[1] in round 1 and mix[0] in round 2.
    const PlanMix& mix = p.mix[p.mixes == 2 ? s.round % 2 : 0];
    if (length > 0 && me.state_frame >= length - 3 && s.decided != began) {
      s.decided = began;
      return draw_punch(s, is_punch(me.state) ? mix.follow : mix.reverse);
    }
    if (me.state == Stance) {
      if (me.state_frame <= 1) s.beat_at = between(s, mix.wait_min, mix.wait_max);
      if (me.state_frame >= s.beat_at && his_state == Stance) {
        s.beat_at = 1 << 30;  // one draw a stand
        return draw_punch(s, mix.lead);
      }
    }
    return ActionNone;
  }
  if (length > 0 && me.state_frame >= length - 3 && s.decided != began) {
    s.decided = began;
    const bool reaction = !is_punch(me.state);
    // Taken from the present screen, not the late one: a reaction running now shows that the punch
    // met him.
    const int32_t his_now = now.boxer[3 - side].state;
    if (reaction && p.reversal != ActionNone && between(s, 0, 99) < p.reversal_pct) return p.reversal;
    if (!reaction && p.chain != ActionNone && reaction_length(his_now) > 0 && between(s, 0, 99) < p.chain_pct)
      return p.chain;
    return ActionNone;
  }
  if (p.beat != ActionNone && me.state == Stance) {
    if (me.state_frame <= 1) s.beat_at = between(s, p.beat_min, p.beat_max);
    // Pressed on every frame from beat_at while the stance lasts, unlike a mixed lead, which is
    // pressed once. With lead_only, equal shares still press.
    if (me.state_frame >= s.beat_at && (!p.lead_only || share(now, side) <= share(now, 3 - side))) return p.beat;
  }
  return ActionNone;
}

}  // namespace

const std::vector<Plan>& exploit_plans() {
  // Built on the first call and not changed afterwards, so pointers from find_plan stay valid
  // while the program runs.
  static const std::vector<Plan> plans = make_plans();
  return plans;
}

const Plan* find_plan(const std::string& name) {
  for (const Plan& p : exploit_plans())
    if (p.name == name) return &p;
  return nullptr;
}

void start_plan(PlanState& s, uint64_t seed) {
  // Clearing the bytes requires PlanState and Sight to hold plain data; a string or vector member
  // would break it.
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.random = seed;
  s.lag = 12;
  s.beat_at = 1;
  s.decided = -1;
}

uint8_t plan_requests(const Plan& p, PlanState& s, int side, const Sight& now) {
  // Counts calls, so a skipped or doubled call would shift the lags and the tapping.
  s.frame += 1;
  if (now.phase == Fight && s.last_phase != Fight) s.round += 1;
  s.last_phase = now.phase;
  s.seen[s.frame % 32] = now;
  return request_bit(decide(p, s, side, now));
}
