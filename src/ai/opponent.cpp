// The computer opponent's decision: what it saw its delay ago, where its own boxer is by now, what it has learnt of
// the other side, and the one request it makes this frame.
#include "ai/opponent.h"

#include <cstring>
#include <initializer_list>

#include "base/request.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "match/match.h"

Opponent opponents[3];

namespace {

// Everything one decision works with.
struct Decision {
  Opponent& o;
  const OpponentLevel& level;
  int64_t t;            // this battle frame (the step the press goes into)
  const Sight& seen;    // the newest screen it may answer
  int32_t ahead;        // steps from that screen to this frame's step
  OpponentPose me;      // its own boxer after the last step, as it works it out
  int32_t wait;         // steps from a press now to the punch it starts; -1 when a press now is ignored
  SeenBoxer him;        // the other side on that screen
};

uint32_t next_random(Opponent& o) {
  // SplitMix64: small, fast and fully determined by the seed.
  uint64_t z = (o.random += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

bool chance(Opponent& o, int32_t per_mille) { return static_cast<int32_t>(next_random(o) % 1000u) < per_mille; }

const Sight& seen_at(const Opponent& o, int64_t frame) { return o.seen[frame % OPPONENT_MEMORY]; }
uint8_t pressed_at(const Opponent& o, int64_t frame) { return frame < 1 ? 0 : o.pressed[frame % OPPONENT_MEMORY]; }

bool is_punch(int32_t state) { return state >= Jab && state <= Uppercut; }
bool is_guard(int32_t state) { return state == GuardLight || state == GuardHeavy; }

// The last state_frame on which a punch's blow goes out (the uppercut strikes twice).
int32_t last_launch(int32_t state) {
  return state == Uppercut ? UPPERCUT_SECOND_LAUNCH : PUNCH_TIMING[state - Jab].launch;
}

// First state_frame of a state's queue window, -1 for a state without one.
int32_t window_start(int32_t state) {
  if (is_punch(state)) return PUNCH_TIMING[state - Jab].window_start;
  const int32_t length = reaction_length(state);
  return length > 0 ? length - REACTION_QUEUE_FRAMES : -1;
}

void take_queued(OpponentPose& p) {
  if (p.queued >= ActionJab && p.queued <= ActionUppercut) p.state = Jab + p.queued;
  else p.state = Stance;
  p.state_frame = 0;
  p.queued = ActionNone;
}

// Steps from a press on the next step to the punch it starts; -1 when that press is not taken.
int32_t start_wait(const OpponentPose& p) {
  const int32_t f = p.state_frame + 1;
  if (p.state == Stance) return 0;
  const int32_t from = window_start(p.state);
  if (from < 0 || f < from) return -1;
  const int32_t end = is_punch(p.state) ? PUNCH_TIMING[p.state - Jab].end : reaction_length(p.state);
  return end > f ? end - f : 0;
}

// Its own boxer after the last step: the newest screen it may answer, with its own presses since played forward
// (and a punch it queued before that screen, which the screen does not show but it knows it pressed).
OpponentPose own_pose(const Opponent& o, int64_t seen_frame, int64_t t) {
  const SeenBoxer& b = seen_at(o, seen_frame).boxer[o.side];
  OpponentPose p{b.state, b.state_frame, ActionNone};
  const int64_t shown_step = seen_frame - 1;  // the step whose result that screen shows
  const int32_t from = window_start(b.state);
  if (from >= 0 && b.state_frame >= from) {
    for (int64_t k = shown_step - (b.state_frame - from); k <= shown_step; k++) {
      if (k <= t - OPPONENT_MEMORY) continue;
      const int32_t a = read_action(pressed_at(o, k));
      if (a != ActionNone) p.queued = a;
    }
  }
  for (int64_t k = seen_frame; k < t; k++) step_pose(p, read_action(pressed_at(o, k)));
  return p;
}

// Learns from each new screen as it comes within reach: the other side's punches, its rhythm and its habits.
void learn(Opponent& o, const Sight& before, const Sight& now) {
  if (now.phase != Fight || before.phase != Fight) return;
  const int other = 3 - o.side;
  const SeenBoxer& his = now.boxer[other];
  const SeenBoxer& his_before = before.boxer[other];
  const SeenBoxer& mine = now.boxer[o.side];
  const SeenBoxer& mine_before = before.boxer[o.side];
  OpponentNotes& n = o.notes;

  if (is_punch(his.state) && his.state_frame == 0) {
    const int32_t kind = his.state - Jab;
    n.kinds[kind] += 1;
    if (his_before.state == Stance) {
      // A punch from a standing guard: how long it stood first is its rhythm.
      for (int i = 5; i > 0; i--) {
        n.dwell[i] = n.dwell[i - 1];
        n.dwell_kind[i] = n.dwell_kind[i - 1];
      }
      n.dwell[0] = his_before.state_frame + 1;
      n.dwell_kind[0] = kind;
      if (n.dwell_count < 6) n.dwell_count += 1;
    }
    if (o.guard_end_watch > 0) {
      n.chain_yes += 1;
      o.guard_end_watch = 0;
    }
  }
  if (o.guard_end_watch > 0) o.guard_end_watch -= 1;
  // One of our guard reactions ends: does the other side punch straight into the end of it?
  if (is_guard(mine_before.state) && !is_guard(mine.state)) {
    n.chain_chances += 1;
    o.guard_end_watch = 5;
    // Punches it had already started in the guard's last frames count too.
    if (is_punch(his.state) && his.state_frame <= 3) {
      n.chain_yes += 1;
      o.guard_end_watch = 0;
    }
  }
  if (mine_before.state == Hook && mine.state == HitByUppercut) n.hook_answered += 1;
  if (mine.state == Hook && mine.state_frame == PUNCH_TIMING[ActionHook].launch) n.hook_landed += 1;
}

// The other side's steady rhythm: frames it stands in guard before a free punch, or -1 when it has none.
int32_t steady_dwell(const OpponentNotes& n) {
  if (n.dwell_count < 3) return -1;
  int32_t lo = n.dwell[0], hi = n.dwell[0];
  for (int i = 1; i < 3; i++) {
    if (n.dwell[i] < lo) lo = n.dwell[i];
    if (n.dwell[i] > hi) hi = n.dwell[i];
  }
  return hi - lo <= 4 ? n.dwell[0] : -1;
}

// A punch of ours that lands on the other side's present course (its punch runs on, its blow already out), and
// what it deals; ActionNone when there is none.
int32_t opening(const Decision& c, int32_t* damage) {
  *damage = 0;
  if (!is_punch(c.him.state)) return ActionNone;
  const int32_t start = c.him.state_frame + c.ahead + c.wait;  // its state_frame when our punch starts
  const int32_t end = PUNCH_TIMING[c.him.state - Jab].end;
  if (start <= last_launch(c.him.state)) return ActionNone;
  int32_t best = ActionNone;
  for (int32_t a : {ActionStraight, ActionJab, ActionHook}) {
    const int32_t at = start + PUNCH_TIMING[a].launch;
    if (at >= end) continue;
    const int32_t defence = visible_defence(c.him.state, at);
    const AttackRow& row = AttackTable[a];
    const int32_t d = defence == CounterExposed ? row.damage_counter : defence == Recovering ? row.damage_normal : 0;
    if (d > *damage) {
      *damage = d;
      best = a;
    }
  }
  return best;
}

int32_t pick_by_weights(Opponent& o, const int32_t* weights) {
  const int32_t total = weights[0] + weights[1] + weights[2] + weights[3];
  if (total <= 0) return ActionJab;
  int32_t r = static_cast<int32_t>(next_random(o) % static_cast<uint32_t>(total));
  for (int32_t a = ActionJab; a <= ActionUppercut; a++) {
    if (r < weights[a]) return a;
    r -= weights[a];
  }
  return ActionJab;
}

// Share of its starting hit points a side has left, in per mille.
int32_t share(const Sight& s, int side) {
  return s.start_hp[side] > 0 ? static_cast<int32_t>(1000LL * s.boxer[side].hp / s.start_hp[side]) : 0;
}

int32_t choose(Decision& c) {
  Opponent& o = c.o;
  const OpponentLevel& L = c.level;
  if (c.wait < 0) return ActionNone;

  // An opening the attack table leaves: a recovering punch, an uppercut left open after its blows.
  int32_t damage = 0;
  const int32_t punish = opening(c, &damage);
  if (punish != ActionNone && chance(o, L.punish)) return punish;

  const int32_t his_frame = c.him.state_frame + c.ahead;  // the other side's state_frame on this step, if unchanged
  // A hook seen starting: an uppercut now rides through it untouched and lands on the recovering hooker.
  if (L.answers_hooks && c.wait == 0 && c.him.state == Hook && his_frame >= 8 && his_frame <= 13 &&
      !chance(o, L.miss))
    return ActionUppercut;

  const OpponentNotes& n = o.notes;
  // The end of a guard reaction: an uppercut thrown from it beats a punch started into that end.
  if (is_guard(c.me.state) && c.wait > 0 && c.wait <= 2) {
    if (L.reads && n.chain_chances >= 2) {
      if (2 * (n.chain_yes + 1) > (n.chain_chances + 2) && !chance(o, L.miss)) return ActionUppercut;
    } else if (chance(o, L.reversal / 2)) {
      return ActionUppercut;
    }
    return ActionNone;
  }
  if (c.wait != 0 || c.him.state != Stance) return ActionNone;

  // Both stand in guard.
  if (L.reads) {
    // A player on a beat: be inside an uppercut when its punch comes out.
    const int32_t beat = steady_dwell(n);
    if (beat > 0 && his_frame == beat + o.jitter) {
      o.jitter = static_cast<int32_t>(next_random(o) % 2u);
      if (!chance(o, L.miss)) return ActionUppercut;
    }
    // Ahead late in a round: the time-up share wins it, so only openings are taken.
    const int other = 3 - o.side;
    const int32_t lead = share(c.seen, o.side) - share(c.seen, other);
    if (c.seen.round_timer < 420 && lead > 0) return ActionNone;
    int32_t rate = L.attack_rate;
    if (c.seen.round_timer < 420 && lead < 0) rate *= 3;
    if (!chance(o, rate)) return ActionNone;
    // Hooks break a guard unless the other side meets them with uppercuts; then jabs chip safely.
    const int32_t tries = n.hook_answered + n.hook_landed;
    const bool hooks_answered = tries >= 2 && 3 * n.hook_answered > tries;
    if (hooks_answered) return chance(o, 150) ? ActionHook : ActionJab;
    return chance(o, 800) ? ActionHook : ActionJab;
  }
  if (!chance(o, L.attack_rate)) return ActionNone;
  return pick_by_weights(o, L.mix);
}

}  // namespace

// name, delay, miss, hooks, punish, attack rate, mix (jab, straight, hook, uppercut), reversal, reads
const OpponentLevel OPPONENT_LEVEL[OPPONENT_LEVELS + 1] = {
    {"none", 0, 0, 0, 0, 0, {0, 0, 0, 0}, 0, 0},
    // A beginner who keeps swinging: slow to see, forgets openings, throws uppercuts that leave it open.
    {"beginner", 24, 400, 0, 300, 30, {4, 2, 3, 3}, 200, 0},
    // A mixed player: takes most openings, no hook reflex, swings less and rarely uppercuts blind.
    {"middle", 16, 150, 0, 800, 15, {3, 0, 7, 0}, 300, 0},
    // A patient counter-puncher: human reaction, every opening, and reads.
    {"strong", 10, 30, 1, 1000, 8, {3, 0, 7, 0}, 0, 1},
};

void reset_opponents() { std::memset(static_cast<void*>(opponents), 0, sizeof opponents); }

void start_opponent(int side, int32_t level, uint64_t seed) {
  if (side != 1 && side != 2) return;
  Opponent& o = opponents[side];
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  if (level <= 0) return;
  o.side = side;
  o.level = level > OPPONENT_LEVELS ? OPPONENT_LEVELS : level;
  o.random = seed;
}

bool computer_plays(int side) { return (side == 1 || side == 2) && opponents[side].side == side; }

uint8_t opponent_requests(int side) {
  if (!computer_plays(side)) return 0;
  return opponent_decide(opponents[side], look_at_battle());
}

uint8_t opponent_decide(Opponent& o, const Sight& now) {
  o.frame += 1;
  const int64_t t = o.frame;
  o.seen[t % OPPONENT_MEMORY] = now;
  o.pressed[t % OPPONENT_MEMORY] = 0;
  if (o.level <= 0 || o.level > OPPONENT_LEVELS) return 0;
  const OpponentLevel& L = OPPONENT_LEVEL[o.level];
  // The newest screen it may answer shows the step `delay` steps before this one.
  const int64_t u = t - L.delay + 1;
  if (u < 2) return 0;
  const Sight& s = seen_at(o, u);
  learn(o, seen_at(o, u - 1), s);
  if (s.phase != Fight) return 0;
  Decision c{o, L, t, s, L.delay, own_pose(o, u, t), 0, s.boxer[3 - o.side]};
  c.wait = start_wait(c.me);
  const int32_t action = choose(c);
  const uint8_t nibble = request_bit(action);
  o.pressed[t % OPPONENT_MEMORY] = nibble;
  return nibble;
}

void step_pose(OpponentPose& p, int32_t action) {
  p.state_frame += 1;
  const bool asks = action >= ActionJab && action <= ActionUppercut;
  if (p.state == Stance) {
    if (asks) {
      p.state = Jab + action;
      p.state_frame = 0;
    }
    return;
  }
  const int32_t from = window_start(p.state);
  if (from < 0) return;  // down: no rule until the next round
  if (asks && p.state_frame >= from) p.queued = action;
  const int32_t end = is_punch(p.state) ? PUNCH_TIMING[p.state - Jab].end : reaction_length(p.state);
  if (p.state_frame >= end) take_queued(p);
}

int32_t opponent_level_from_setting(int32_t value) {
  if (value <= 0) return OPPONENT_MIDDLE_LEVEL;
  return value > OPPONENT_LEVELS ? OPPONENT_LEVELS : value;
}
