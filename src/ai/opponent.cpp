// The computer opponent's eyes and memory: the screen by frame, the changes of the other boxer's motion it notices
// after its reaction time, what it learns of the other side, where its own boxer is by now, and the level table.
#include "ai/opponent.h"

#include <cstring>

#include "ai/opponent_choice.h"
#include "base/request.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "match/match.h"

namespace {

const Sight& seen_at(const Opponent& o, int64_t frame) { return o.seen[frame % OPPONENT_MEMORY]; }
uint8_t pressed_at(const Opponent& o, int64_t frame) { return frame < 1 ? 0 : o.pressed[frame % OPPONENT_MEMORY]; }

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
  const int32_t from = opponent_window(p.state);
  if (from < 0 || f < from) return -1;
  const int32_t end = opponent_end(p.state);
  return end > f ? end - f : 0;
}

// 1 when the punch in `view` strikes on step `k` by its count of the frames.
bool lands_on_guard(const OpponentView& view, int64_t k) {
  if (view.state < Jab || view.state > Uppercut) return false;
  return k - view.began + view.error == PUNCH_TIMING[view.state - Jab].launch;
}

// Its own boxer after the last step: the newest screen it has, with its own presses since played forward (and a
// punch it queued before that screen, which the screen does not show but it knows it pressed).
OpponentPose own_pose(const Opponent& o, int64_t seen_frame, int64_t t) {
  const SeenBoxer& b = seen_at(o, seen_frame).boxer[o.side];
  OpponentPose p{b.state, b.state_frame, ActionNone};
  const int64_t shown_step = seen_frame - 1;  // the step whose result that screen shows
  const int32_t from = opponent_window(b.state);
  if (from >= 0 && b.state_frame >= from) {
    for (int64_t k = shown_step - (b.state_frame - from); k <= shown_step; k++) {
      if (k <= t - OPPONENT_MEMORY) continue;
      const int32_t a = read_action(pressed_at(o, k));
      if (a != ActionNone) p.queued = a;
    }
  }
  for (int64_t k = seen_frame; k < t; k++) {
    const bool stood = p.state == Stance;
    const int32_t a = read_action(pressed_at(o, k));
    step_pose(p, a);
    if (stood && a == ActionNone && lands_on_guard(o.view, k)) {
      // The other side's punch it has taken in strikes its guard on this step: it is in the reaction by now, as a
      // player who saw the punch coming knows before the screen shows it.
      p.state = o.view.state == Hook ? HitByHook : AttackTable[o.view.state - Jab].guard_state;
      p.state_frame = 0;
    }
  }
  return p;
}

constexpr int32_t SOON_PUNCH = 4, LATE_PUNCH = 5, NO_PUNCH = 6;  // choices beside the four Actions
constexpr int32_t SOON_FRAMES = 4;  // frames after it is free in which a punch comes soon
constexpr int32_t WATCH_FRAMES = 10;              // frames after it is free in which a punch counts as late
constexpr int32_t HOOK_WATCH = 120;  // per mille of the other side's punches that are hooks to look out for them

void count(int32_t* counts, int32_t choice) {
  counts[choice] += 1;
  int32_t total = 0;
  for (int i = 0; i < OPPONENT_CHOICES; i++) total += counts[i];
  // Recent habits weigh more: old counts halve once there are many.
  if (total > 24)
    for (int i = 0; i < OPPONENT_CHOICES; i++) counts[i] /= 2;
}

int32_t* watched(OpponentNotes& n) { return n.watch == 1 ? n.reply : n.follow; }

// Learns from each new screen as it comes into sight: the other side's reversals, follow-ups and hooks.
void learn(Opponent& o, const Sight& before, const Sight& now) {
  if (now.phase != Fight || before.phase != Fight) return;
  const int other = 3 - o.side;
  const SeenBoxer& his = now.boxer[other];
  const SeenBoxer& was = before.boxer[other];
  const SeenBoxer& mine = now.boxer[o.side];
  const SeenBoxer& mine_before = before.boxer[o.side];
  OpponentNotes& n = o.notes;
  const bool moved_on = his.state != was.state || his.state_frame != was.state_frame + 1;
  const bool ran_out = opponent_end(was.state) > 0 && was.state_frame + 1 >= opponent_end(was.state);
  // A punch started while a watch runs is late; a watch that runs out saw none.
  if (n.watch != 0) {
    if (opponent_is_punch(his.state) && his.state_frame == 0) {
      // A late uppercut is met as an early one: guard it and punish it.
      const bool soon = WATCH_FRAMES - n.watch_left < SOON_FRAMES;
      count(watched(n), his.state == Uppercut ? ActionUppercut : soon ? SOON_PUNCH : LATE_PUNCH);
      n.watch = 0;
    } else if (--n.watch_left <= 0 || his.state != Stance) {
      count(watched(n), NO_PUNCH);
      n.watch = 0;
    }
  }
  if (moved_on && ran_out && (his.state == Stance || his.state_frame == 0)) {
    const int32_t kind = opponent_is_reaction(was.state) ? 1
                         : opponent_is_punch(was.state) && opponent_is_reaction(mine.state) ? 2 : 0;
    if (kind != 0) {
      n.watch = kind;
      if (opponent_is_punch(his.state)) {
        count(watched(n), his.state - Jab);
        n.watch = 0;
      } else {
        n.watch_left = WATCH_FRAMES;
      }
    }
  }
  if (opponent_is_punch(his.state) && his.state_frame == 0) n.his_punches += 1;
  if (his.state == Hook && his.state_frame == 0) n.his_hooks += 1;
  if (opponent_is_punch(his.state) && his.state_frame == 0 && was.state == Stance && mine_before.state == Stance) {
    // How long it lets both stand before it leads off.
    // Both stand through the pause before the bell: only the Fight's frames count.
    int32_t stood = was.state_frame < mine_before.state_frame ? was.state_frame : mine_before.state_frame;
    if (before.phase_frame < stood) stood = before.phase_frame;
    stood += 1;
    n.lead_wait = n.his_leads == 0 ? stood : (3 * n.lead_wait + stood) / 4;
    n.his_leads += 1;
    if (his.state == Uppercut) n.lead_uppercuts += 1;
  }
  if (was.state == Hook && his.state == HitByUppercut) n.his_hooks_met += 1;
  // A hook of ours stopped by anything before or as it lands (an uppercut through it, a quicker punch) was met.
  if (mine_before.state == Hook && mine.state >= HitByJab && mine.state <= HitByUppercut) n.hook_answered += 1;
  if (mine.state == Hook && his.state == HitByHook && his.state_frame == 0) n.hook_landed += 1;
}

// How closely it watches for the other side's hook, 0 to 3, by the share of the other side's punches that are hooks.
int32_t hook_watch(const OpponentNotes& n) {
  const int64_t hooks = 1000LL * n.his_hooks / (static_cast<int64_t>(n.his_punches) + 4);
  return (hooks >= HOOK_WATCH) + (hooks >= 2 * HOOK_WATCH) + (hooks >= 3 * HOOK_WATCH);
}

// A change of the other boxer's motion comes into sight: it is taken in after a reaction time of its own.
void see_change(Opponent& o, const SeenBoxer& his, int64_t shown_step) {
  const OpponentLevel& L = OPPONENT_LEVEL[o.level];
  if (o.pending_count == OPPONENT_PENDING) {  // more changes than it can follow: the oldest is taken in at once
    std::memmove(&o.pending[0], &o.pending[1], sizeof(OpponentChange) * (OPPONENT_PENDING - 1));
    o.pending_count -= 1;
  }
  const int64_t began = shown_step - his.state_frame;
  // One who has learnt that the other side hooks a lot looks out for its hook: a hook is taken in sooner, within
  // the same floor.
  const int32_t watch = his.state == Hook && L.learns ? hook_watch(o.notes) : 0;
  o.pending[o.pending_count++] = OpponentChange{his.state, began, began + draw_reaction(o, o.level, watch)};
}

// Takes in every change whose reaction time has passed, oldest first.
void notice(Opponent& o, int64_t t) {
  const OpponentLevel& L = OPPONENT_LEVEL[o.level];
  int32_t taken = 0;
  while (taken < o.pending_count && o.pending[taken].noticed <= t) {
    const OpponentChange& c = o.pending[taken];
    const int32_t spread = 2 * L.count_error + 1;
    const int32_t error = static_cast<int32_t>(opponent_random(o) % static_cast<uint32_t>(spread)) - L.count_error;
    o.view = OpponentView{c.state, c.began, error, o.changes++};
    taken++;
  }
  if (taken > 0) {
    std::memmove(&o.pending[0], &o.pending[taken], sizeof(OpponentChange) * (o.pending_count - taken));
    o.pending_count -= taken;
  }
}

// Its chance of meeting a hook from guard: a press by the hook's frame 13 (reaction at most 13), in per mille.
int32_t hook_chance(int32_t level) {
  const OpponentLevel& L = OPPONENT_LEVEL[level];
  int32_t in_time = 0, all = 0;
  for (int a = 0; a <= L.react_spread; a++)
    for (int b = 0; b <= L.react_spread; b++)
      for (int c = 0; c <= L.react_spread; c++) {
        all++;
        in_time += L.react_floor + a + b + c <= PUNCH_TIMING[ActionHook].launch;
      }
  return 1000 * in_time / all * (1000 - L.miss) / 1000;
}

}  // namespace

void reset_opponents() { std::memset(static_cast<void*>(opponents), 0, sizeof opponents); }

void start_opponent(int side, int32_t level, uint64_t seed) {
  if (side != 1 && side != 2) return;
  Opponent& o = opponents[side];
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  if (level <= 0) return;
  o.side = side;
  o.level = level > OPPONENT_LEVELS ? OPPONENT_LEVELS : level;
  o.random = seed;
  o.view = OpponentView{-1, 0, 0, -1};  // nothing taken in yet
  o.decided_view = -1;
  o.decided_turn = -1;
  o.decided_free = -1;
  o.hook_guess = hook_chance(o.level);
}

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
  // The newest screen within its floor: nothing newer can be answered by a press on this step.
  const int64_t u = t - L.react_floor + 1;
  if (u < 2) return 0;
  const Sight& s = seen_at(o, u);
  const Sight& before = seen_at(o, u - 1);
  learn(o, before, s);
  const SeenBoxer& his = s.boxer[3 - o.side];
  const SeenBoxer& was = before.boxer[3 - o.side];
  // The first screen within reach is taken in like any change.
  if (u == 2 || his.state != was.state || his.state_frame != was.state_frame + 1) see_change(o, his, u - 1);
  notice(o, t);
  if (s.phase != Fight) return 0;
  OpponentDecision d{o, L, t, s, own_pose(o, u, t), 0};
  d.wait = start_wait(d.me);
  const int32_t action = opponent_choose(d);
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
  const int32_t from = opponent_window(p.state);
  if (from < 0) return;  // down: no rule until the next round
  if (asks && p.state_frame >= from) p.queued = action;
  if (p.state_frame >= opponent_end(p.state)) take_queued(p);
}
