// The arena's scripted players and the line protocol of a player outside.
#include "arena_players.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/opponent.h"
#include "base/request.h"
#include "boxer/boxer.h"
#include "match/match.h"

namespace {

constexpr int32_t QUICK_DELAY = 12;  // the quick human's frames from seeing to pressing

// Listed in the order of the Action values 0 to 3, because action_named returns the index itself
// as the action.
const char* const ACTION_NAMES[4] = {"jab", "straight", "hook", "uppercut"};
// A 64-bit linear congruential step. Its low bits repeat with short periods, so the result is the
// top 31 bits. The same seed replays the same match only while the number and order of draws stay
// the same.
uint32_t next_random(ScriptState& s) {
  s.random = s.random * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(s.random >> 33);
}

int32_t action_named(const std::string& name) {
  for (int32_t a = 0; a < 4; a++)
    if (name == ACTION_NAMES[a]) return a;
  return ActionNone;
}

// The quick human: sees the other side 12 frames late (its own boxer it knows), answers what the table rewards,
// and throws punches of its own on a loose beat.
int32_t quick_human(ScriptState& s, int side, const Sight& now) {
  // Frames 1 to 12 press nothing, so the index below never goes negative or reaches a slot not yet
  // written: frame 13 reads slot 2.
  if (s.frame <= QUICK_DELAY) return ActionNone;
  const Sight& late = s.seen[(s.frame - QUICK_DELAY + 1) % 32];
  if (now.phase != Fight || late.phase != Fight) return ActionNone;
  const SeenBoxer& me = now.boxer[side];
  // Sides are 1 and 2, so 3 - side is the other one.
  const SeenBoxer& him = late.boxer[3 - side];
  // Carries his old frame count forward, assuming he is still in the state seen. A hook seen at
  // its frame 1 counts as 13 and is still answered; one seen at frame 2 counts as 14 and is let
  // go.
  const int32_t his_frame = him.state_frame + QUICK_DELAY;
  // A hook coming: ride through it with an uppercut.
  if (me.state == Stance && him.state == Hook && his_frame >= 8 && his_frame <= 13) return ActionUppercut;
  // An uppercut left open: a straight into it (pressed until it is taken).
  if (him.state == Uppercut && his_frame >= 2 && his_frame <= 85) return ActionStraight;
  // At the end of a guard reaction, sometimes an uppercut straight out of it.
  const int32_t length = reaction_length(me.state);
  if ((me.state == GuardLight || me.state == GuardHeavy) && me.state_frame >= length - 3) {
    // Both counters advance together, so this start frame stays the same through the reaction and
    // marks it as decided. Drawing afresh on three closing frames would turn 30 per cent into
    // about 66.
    const int32_t started = static_cast<int32_t>(s.frame) - me.state_frame;
    if (s.reversal_for != started) {
      s.reversal_for = started;
      s.reversal_yes = next_random(s) % 100u < 30u ? 1 : 0;
    }
    return s.reversal_yes ? ActionUppercut : ActionNone;
  }
  if (me.state != Stance) return ActionNone;
  // The wait counts frames of the present stance, so any punch or reaction in between starts it
  // again.
  if (me.state_frame >= s.next_attack && him.state == Stance) {
    // The next wait is 40 to 79 frames.
    s.next_attack = 40 + static_cast<int32_t>(next_random(s) % 40u);
    const uint32_t r = next_random(s) % 100u;
    return r < 50 ? ActionJab : r < 85 ? ActionHook : ActionStraight;
  }
  return ActionNone;
}

uint8_t outside_player(ScriptState& s, const Sight& now) {
  std::printf("%s\n", describe_sight(now, s.frame).c_str());
  // Without the flush a piped line could stay in the buffer, and both programs would wait for each
  // other.
  std::fflush(stdout);
  if (s.ended) return 0;
  char line[256];
  if (std::fgets(line, sizeof line, stdin) == nullptr) {
    s.ended = true;
    std::fprintf(stderr, "kdz-arena: the outside player's input ended; its side presses nothing from here\n");
    return 0;
  }
  uint8_t nibble = 0;
  // Letters add up, so "uj" presses two punches at once; the newline and unknown characters count
  // for nothing, and an empty line is no press.
  for (const char* c = line; *c != '\0'; c++) {
    switch (*c) {
      case 'U': case 'u': nibble |= REQUEST_UPPERCUT; break;
      case 'J': case 'j': nibble |= REQUEST_JAB; break;
      case 'S': case 's': nibble |= REQUEST_STRAIGHT; break;
      case 'H': case 'h': nibble |= REQUEST_HOOK; break;
      default: break;
    }
  }
  return nibble;
}

}  // namespace

bool parse_player(const std::string& name, ArenaPlayer* out) {
  ArenaPlayer p{PlayerIdle, 0, 0, ActionNone, name, nullptr};
  // The level is a single digit, so this form holds only up to nine levels.
  if (name.size() == 4 && name.compare(0, 3, "cpu") == 0 && name[3] >= '1' && name[3] <= '0' + OPPONENT_LEVELS) {
    p.kind = PlayerComputer;
    p.level = name[3] - '0';
  } else if (name == "idle") {
    p.kind = PlayerIdle;
  } else if (name.compare(0, 4, "mash") == 0 && name.size() > 4) {
    char* end = nullptr;
    const long d = std::strtol(name.c_str() + 4, &end, 10);
    // Rejects trailing text as in "mash50x". A longer name starting with "mash" ends here and
    // never reaches the plans.
    if (*end != '\0' || d < 1 || d > 100) return false;
    p.kind = PlayerMasher;
    p.density = static_cast<int32_t>(d);
  } else if (name.compare(0, 5, "hold-") == 0 && action_named(name.substr(5)) != ActionNone) {
    p.kind = PlayerHolder;
    p.action = action_named(name.substr(5));
  } else if (action_named(name) != ActionNone) {
    p.kind = PlayerTapper;
    p.action = action_named(name);
  } else if (name == "quick") {
    p.kind = PlayerQuick;
  } else if (name == "stdio") {
    p.kind = PlayerOutside;
  } else if (find_plan(name) != nullptr) {
    p.kind = PlayerPlan;
    p.plan = find_plan(name);
  } else {
    return false;
  }
  *out = p;
  return true;
}

void start_script(ScriptState& s, uint64_t seed) {
  // Clearing by bytes requires every member, nested ones included, to stay plain data.
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.random = seed;
  s.next_attack = 50;
  s.reversal_for = -1;
  // The changed seed keeps the plan's generator from starting in the same state as the script's
  // own.
  start_plan(s.plan, seed ^ 0x5DEECE66Dull);
}

// Call once per battle frame: each call advances the clock and stores the screen before the player
// looks back at it.
uint8_t script_requests(const ArenaPlayer& p, ScriptState& s, int side, const Sight& now) {
  s.frame += 1;
  s.seen[s.frame % 32] = now;
  switch (p.kind) {
    case PlayerMasher:
      if (static_cast<int32_t>(next_random(s) % 100u) < p.density) return request_bit(next_random(s) % 4u);
      return 0;
    case PlayerTapper:
      return s.frame % 2 == 0 ? request_bit(p.action) : 0;
    case PlayerHolder:
      return request_bit(p.action);
    case PlayerQuick:
      return request_bit(quick_human(s, side, now));
    case PlayerOutside:
      return outside_player(s, now);
    case PlayerPlan:
      return plan_requests(*p.plan, s.plan, side, now);
    // Idle and computer players both end here, so the computer's presses have to come from
    // elsewhere.
    default:
      return 0;
  }
}

std::string describe_sight(const Sight& s, int64_t frame) {
  char line[320];
  auto state = [](int32_t v) { return boxer_state_name(v); };
  std::snprintf(line, sizeof line,
                "frame %lld phase %s pf %d timer %d wins %d %d | red %s %d %d/%d | blue %s %d %d/%d",
                static_cast<long long>(frame), phase_name(s.phase),
                s.phase_frame, s.round_timer, s.wins[1], s.wins[2], state(s.boxer[1].state), s.boxer[1].state_frame,
                s.boxer[1].hp, s.start_hp[1], state(s.boxer[2].state), s.boxer[2].state_frame, s.boxer[2].hp,
                s.start_hp[2]);
  return line;
}
