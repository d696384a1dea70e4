// The computer opponent's choice: meet a hook it has noticed, take an opening, pick a reversal or a follow-up by
// what the other side has been doing, or start a punch from guard; each weighed by the attack table and mixed.
#include "ai/opponent_choice.h"

#include <initializer_list>

#include "base/request.h"
#include "boxer/blows.h"
#include "boxer/boxer.h"
#include "match/match.h"

namespace {

constexpr int32_t NO_PUNCH = 4;     // our choice of pressing nothing, beside the four Actions
constexpr int32_t C = OPPONENT_CHOICES;  // the other side's choices: four punches, a late punch, none
constexpr int32_t LATE = 420;       // frames left in the Fight from which a lead is sat on
constexpr int32_t INITIATIVE = 10;  // worth of staying a frame ahead after a guarded punch, in hit points
constexpr int32_t FIRST_RISK = 200;  // per mille of quick punches out of a turn above which it does not jab first
constexpr int32_t SOON_STRUCK = 6;   // frames stood by which a punch queued or thrown soon after would have struck
constexpr int32_t FIRST_SPAN = 4;    // frames after that in which it may still jab first
constexpr int32_t CAUTION = 4;      // counts of the worst case added to what it has learnt of reversals (see expected)

// What a reversal of ours (rows: none, jab, uppercut) meets when the other side, a frame ahead, follows its punch
// with a jab, straight, hook or uppercut, a punch 1 to 4 frames later, one 5 to 10 frames later, or nothing
// (columns). Hit points for us minus hit points for it; the hook against our guard is filled in from our chance of
// meeting it.
constexpr int32_t REVERSAL_WORTH[3][C] = {
    {-15, -15, 0, 540, -15, -15, 0},           // guard: chip, chip, (the hook), its uppercut guarded then punished
    {-140, 210, 140, -240, 140, 25, 15},       // jab: beaten by its jab, counters a straight, first out of the rest
    {240, 240, 240, 360, 240, -300, -540},     // uppercut: rides through early punches; guarded, it is punished
};
constexpr int32_t REVERSAL_ACTION[3] = {ActionNone, ActionJab, ActionUppercut};

// What our follow-up a frame ahead (rows: jab, straight, hook, uppercut, none) meets when the other side's
// reaction ends in a reversal (jab, straight, hook, uppercut), a punch 1 to 4 frames later, one 5 to 10 frames
// later, or nothing (columns).
constexpr int32_t FOLLOW_WORTH[5][C] = {
    {140, 210, 140, -240, 70, 15 + INITIATIVE, 15 + INITIATIVE},  // jab: first out
    {-210, 600, 400, -240, 350, 15, 15 + INITIATIVE},             // straight: beaten by a jab, counters the rest
    {-140, -400, 200, -240, -140, -140, 0},                       // hook: unguardable, unless it is met
    {240, 360, 240, -360, 240, -300, -540},                       // uppercut: through early punches
    {-15, -15, 0, 540, -15, -15, 0},                              // wait in guard: the bait for an uppercut
};

// What the other side is taken to do before it has shown anything (counts, doubled).
constexpr int32_t FOLLOW_PRIOR[C] = {2, 1, 1, 1, 1, 1, 3};
constexpr int32_t REPLY_PRIOR[C] = {2, 1, 1, 2, 1, 1, 8};

// Worth of a hook of the other side's against our guard, from how often we meet its hooks.
int32_t worth_standing_hook(const Opponent& o) {
  const OpponentNotes& n = o.notes;
  const int32_t met = (2 * n.his_hooks_met * 1000 + 4 * o.hook_guess) / (2 * n.his_hooks + 4);
  return (met * 240 - (1000 - met) * 200) / 1000;
}

// Worth of standing in guard when the other side punches a few frames later: chip, or its hook by its share.
int32_t worth_standing_late(const Opponent& o) {
  const OpponentNotes& n = o.notes;
  const int32_t hooks = 1000 * (n.his_hooks + 1) / (n.his_punches + 4);
  return (-15 * (1000 - hooks) + worth_standing_hook(o) * hooks) / 1000;
}

// Worth of a hook of ours against its guard, from how often it has met ours.
int32_t worth_our_hook(const Opponent& o, bool learns) {
  const OpponentNotes& n = o.notes;
  const int32_t answered = learns ? n.hook_answered : 0, landed = learns ? n.hook_landed : 0;
  const int32_t met = 1000 * (answered + 2) / (answered + landed + 4);
  return ((1000 - met) * 200 - met * 240) / 1000;
}

// 1 when the other side has met our hooks more often than not: no more hooks.
bool hooks_answered(const Opponent& o, bool learns) {
  return learns && o.notes.hook_answered >= 2 && o.notes.hook_answered > o.notes.hook_landed;
}

// Per mille of the times the other side was free again that it punched within a few frames (a late punch).
int32_t early_puncher(const Opponent& o) {
  const OpponentNotes& n = o.notes;
  int32_t late = n.reply[4] + n.follow[4] + n.reply[5] + n.follow[5], all = 0;
  for (int j = 0; j < C; j++) all += n.reply[j] + n.follow[j];
  return all >= 3 ? 1000 * late / all : 0;
}

// Per mille of the times the other side was free again that it punched at once or within a few frames (queued,
// or soon); half before it has shown three.
int32_t soon_share(const int32_t* counts) {
  int32_t soon = 0, all = 0;
  for (int j = 0; j < C; j++) {
    all += counts[j];
    if (j <= 4) soon += counts[j];
  }
  return all >= 3 ? 1000 * soon / all : 500;
}

// The worth of a row against the other side's habits as counted, with a prior for what it has not shown yet. One
// that learns may also count the row's worst case `caution` times more: a few lucky draws of a player who mixes must
// not talk it into a gamble (an uppercut reversal that is punished when the other side waits), while a habit seen
// often still outweighs the doubt.
int32_t expected(const int32_t* worth, const int32_t* counts, const int32_t* prior, bool learns, int32_t caution = 0) {
  int64_t sum = 0, total = 0;
  int32_t worst = worth[0];
  for (int j = 0; j < C; j++) {
    const int64_t w = (learns ? 2 * counts[j] : 0) + prior[j];
    sum += w * worth[j];
    total += w;
    if (worth[j] < worst) worst = worth[j];
  }
  if (learns) {
    sum += caution * static_cast<int64_t>(worst);
    total += caution;
  }
  return static_cast<int32_t>(sum / total);
}

// One of `n` choices, the better ones more often: a choice `temper` or more below the best is still made now and
// then, one three tempers below never. So it cannot be read by always doing the best.
int32_t pick(Opponent& o, const int32_t* worth, int n, int32_t temper) {
  int32_t best = worth[0];
  for (int i = 1; i < n; i++)
    if (worth[i] > best) best = worth[i];
  int64_t weight[5], total = 0;
  for (int i = 0; i < n; i++) {
    const int64_t room = 3 * static_cast<int64_t>(temper) - (best - worth[i]);
    weight[i] = room > 0 ? room * room : 0;
    total += weight[i];
  }
  int64_t r = static_cast<int64_t>(opponent_random(o) % static_cast<uint32_t>(total));
  for (int i = 0; i < n; i++) {
    if (r < weight[i]) return i;
    r -= weight[i];
  }
  return n - 1;
}

// Share of its starting hit points a side has left, in per mille.
int32_t share(const Sight& s, int side) {
  return s.start_hp[side] > 0 ? static_cast<int32_t>(1000LL * s.boxer[side].hp / s.start_hp[side]) : 0;
}

// +1 when it is ahead late in the round, -1 when behind late, 0 otherwise.
int32_t late_lead(const OpponentDecision& d) {
  if (d.seen.round_timer >= LATE) return 0;
  const int32_t lead = share(d.seen, d.o.side) - share(d.seen, 3 - d.o.side);
  return lead > 0 ? 1 : lead < 0 ? -1 : 0;
}

// The last state_frame on which a punch's blow goes out (the uppercut strikes twice).
int32_t last_launch(int32_t state) {
  return state == Uppercut ? UPPERCUT_SECOND_LAUNCH : PUNCH_TIMING[state - Jab].launch;
}

// The other boxer's state_frame on step `at` by its own count.
int32_t his_frame(const OpponentDecision& d, int64_t at) {
  return static_cast<int32_t>(at - d.o.view.began) + d.o.view.error;
}

// Frames the other boxer has stood in guard by now as it counts them: since the end of the punch or reaction it
// last saw, once that end is past (what comes after is not in sight yet); -1 while it is busy.
int32_t stood_by_now(const OpponentDecision& d) {
  const int32_t state = d.o.view.state, at = his_frame(d, d.t);
  if (state == Stance) return at;
  const int32_t end = opponent_end(state);
  return end > 0 && at >= end ? at - end : -1;
}

// A punch of ours that lands in the opening the other side's punch leaves, as it counts the frames; ActionNone
// when there is none.
int32_t opening(const OpponentDecision& d) {
  const int32_t state = d.o.view.state;
  if (!opponent_is_punch(state)) return ActionNone;
  const int32_t start = his_frame(d, d.t + d.wait);
  const int32_t margin = d.level.count_error;
  int32_t best = ActionNone, damage = 0;
  for (int32_t a : {ActionStraight, ActionJab, ActionHook}) {
    const int32_t at = start + PUNCH_TIMING[a].launch;
    if (at - margin <= last_launch(state) && state != Uppercut) continue;
    if (at + margin >= opponent_end(state)) continue;
    const int32_t defence = visible_defence(state, at - margin) == visible_defence(state, at + margin)
                                ? visible_defence(state, at)
                                : Invulnerable;
    const AttackRow& row = AttackTable[a];
    const int32_t dealt = defence == CounterExposed ? row.damage_counter : defence == Recovering ? row.damage_normal : 0;
    if (dealt > damage) {
      damage = dealt;
      best = a;
    }
  }
  return best;
}

// Out of a reaction of ours, a frame behind the other side: guard, jab or uppercut.
int32_t reversal(OpponentDecision& d) {
  Opponent& o = d.o;
  const bool learns = d.level.learns != 0;
  int32_t worth[3];
  for (int i = 0; i < 3; i++) {
    int32_t row[C];
    for (int j = 0; j < C; j++) row[j] = REVERSAL_WORTH[i][j];
    if (i == 0) row[ActionHook] = worth_standing_hook(o);
    if (i == 0) row[4] = row[5] = worth_standing_late(o);
    worth[i] = expected(row, o.notes.follow, FOLLOW_PRIOR, learns, CAUTION);
  }
  return REVERSAL_ACTION[pick(o, worth, 3, d.level.exchange_temper)];
}

// After a punch of ours that met its guard or its body, a frame ahead: follow up, or wait in guard. `habits` are
// what it did as a reaction of its own ended, or as a punch of its own ended when that is what it is in.
int32_t follow_up(OpponentDecision& d, const int32_t* habits) {
  Opponent& o = d.o;
  const bool learns = d.level.learns != 0;
  const bool hooks_learnt = learns && d.level.learns_hooks != 0;
  const int32_t lead = late_lead(d);
  int32_t worth[5];
  for (int i = 0; i < 5; i++) {
    int32_t row[C];
    for (int j = 0; j < C; j++) row[j] = FOLLOW_WORTH[i][j];
    if (i == ActionHook) row[C - 1] = worth_our_hook(o, hooks_learnt);
    if (i == NO_PUNCH) row[ActionHook] = worth_standing_hook(o);
    if (i == NO_PUNCH) row[4] = row[5] = worth_standing_late(o);
    worth[i] = expected(row, habits, habits == o.notes.reply ? REPLY_PRIOR : FOLLOW_PRIOR, learns);
  }
  worth[NO_PUNCH] += 40 * lead;  // ahead late: keep it; behind: press
  if (hooks_answered(o, hooks_learnt)) worth[ActionHook] = -1000;
  const int32_t c = pick(o, worth, 5, d.level.exchange_temper);
  return c == NO_PUNCH ? ActionNone : c;
}

// Both in guard: now and then a punch of its own.
int32_t lead_off(OpponentDecision& d) {
  Opponent& o = d.o;
  const OpponentNotes& n = o.notes;
  const int32_t lead = late_lead(d);
  // Hooks from its guard that we do not meet: be the first to punch, and do not stand still for them.
  const bool unmet_hooks = n.his_hooks >= 3 && 2 * n.his_hooks_met < n.his_hooks;
  if (lead > 0 && !unmet_hooks) return ActionNone;  // the time-up share wins it: only answers and openings
  int32_t rate = lead > 0 ? 0 : d.level.attack;
  if (lead < 0) rate *= 2;
  if (unmet_hooks) rate *= 2;
  // Against one who punches as soon as it is free, leading off walks into its punches: guard and answer instead.
  if (d.level.learns) rate = rate * (1000 - early_puncher(o)) / 1000;
  // Against one who leads off after standing about as long each time: be first, in the frames before it usually
  // does, so that our jab lands on its guard or on its punch's first frames.
  // Out of a punch or a reaction of the other side's, a punch it queued or threw soon after is not in sight yet:
  // where it often does that, wait until such a punch would have struck by now (our boxer still stands: it did not).
  const bool quiet = o.view.state == Stance ||
                     soon_share(opponent_is_punch(o.view.state) ? n.follow : n.reply) < FIRST_RISK;
  // An uppercut lead rides through that jab: against one who leads with uppercuts, guard and punish it instead.
  if (d.level.learns && n.his_leads >= 2 && n.lead_wait >= 4 && 4 * n.lead_uppercuts < n.his_leads) {
    const int32_t his_stood = stood_by_now(d);
    int32_t stood = d.me.state_frame < his_stood ? d.me.state_frame : his_stood;
    if (d.seen.phase_frame < stood) stood = d.seen.phase_frame;  // both stood through the pause before the bell
    int32_t from = n.lead_wait / 3 > 1 ? n.lead_wait / 3 : 1, to = n.lead_wait - 3;
    if (!quiet && from < SOON_STRUCK) {
      from = SOON_STRUCK;
      if (to < from + FIRST_SPAN) to = from + FIRST_SPAN;
    }
    const int32_t first = 1000 / (to - from + 1) > 100 ? 1000 / (to - from + 1) : 100;
    if (stood >= from && stood <= to && rate < first) {
      // Only a jab is quick enough to be safe there.
      if (opponent_chance(o, first)) return opponent_chance(o, d.level.blunder) ? ActionHook : ActionJab;
      return ActionNone;
    }
  }
  if (!opponent_chance(o, rate)) return ActionNone;
  if (opponent_chance(o, d.level.blunder))
    return opponent_chance(o, d.level.blind_hooks) ? ActionHook : ActionUppercut;
  const bool learns = d.level.learns != 0;
  const bool hooks_learnt = learns && d.level.learns_hooks != 0;
  const int32_t hook = hooks_answered(o, hooks_learnt) ? -1000 : worth_our_hook(o, hooks_learnt);
  const int32_t worth[3] = {15 + INITIATIVE, 5, hook};
  return pick(o, worth, 3, d.level.temper);  // jab, straight or hook
}

}  // namespace

int32_t opponent_choose(OpponentDecision& d) {
  Opponent& o = d.o;
  const OpponentLevel& L = d.level;
  if (d.wait < 0) return ActionNone;
  const OpponentView& him = o.view;

  // A hook noticed while it can still be met: an uppercut rides through it and lands on the hooker.
  if (him.state == Hook && o.decided_view != him.id) {
    const int32_t at = his_frame(d, d.t + d.wait);
    if (at <= PUNCH_TIMING[ActionHook].launch) {
      o.decided_view = him.id;
      if (!opponent_chance(o, L.miss)) return ActionUppercut;
    } else {
      o.decided_view = him.id;
    }
  }
  // An opening the attack table leaves: a recovering punch, an uppercut open after its blows.
  if (o.decided_view != him.id) {
    const int32_t punish = opening(d);
    if (punish != ActionNone) {
      o.decided_view = him.id;
      if (opponent_chance(o, L.punish)) return punish;
    }
  }
  const int64_t turn = d.t - d.me.state_frame - 1;  // the step its present state began on
  if (d.wait > 0 && d.wait <= 2 && o.decided_turn != turn) {
    if (opponent_is_reaction(d.me.state) && !opponent_is_reaction(him.state)) {
      o.decided_turn = turn;
      return reversal(d);
    }
    if (opponent_is_punch(d.me.state) && opponent_is_reaction(him.state)) {
      o.decided_turn = turn;
      return follow_up(d, o.notes.reply);
    }
  }
  // Free before the other side: time a punch for the end of its reaction or punch, as if a frame ahead.
  if (d.wait == 0 && d.me.state == Stance && opponent_end(him.state) > 0 && o.decided_free != him.id &&
      his_frame(d, d.t) >= opponent_end(him.state) - 2 && his_frame(d, d.t) <= opponent_end(him.state)) {
    o.decided_free = him.id;
    return follow_up(d, opponent_is_punch(him.state) ? o.notes.follow : o.notes.reply);
  }
  if (d.wait == 0 && d.me.state == Stance && stood_by_now(d) >= 0) return lead_off(d);
  return ActionNone;
}
