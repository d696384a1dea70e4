// The exchange of blows: every cell of the attack table's defence rows, knock-downs, and blows traded in one frame.
#include "rules_fixture.h"

namespace {

class Blows : public RulesTest {};

// One punch against one defence, with all that the blow must leave behind. In the rows below a
// counter costs half as much again as the same punch on an exposed boxer, 140 becoming 210 and 400
// becoming 600, and only those rows expect the notice.
struct CellCase {
  int32_t action;
  int32_t defence;    // the defender's defence when the blow lands
  int32_t damage;
  int32_t state;      // reaction state entered
  int32_t stun;       // its length
  int32_t new_defence;
  bool critical;      // the attacker's CRITICAL notice
};

// Every punch against every defence, written out from the game's rules rather than read from the table.
const CellCase CELLS[] = {
    {ActionJab, Guard, 15, GuardLight, 38, Invulnerable, false},
    {ActionJab, Exposed, 140, HitByJab, 38, Staggered, false},
    {ActionJab, CounterExposed, 210, HitByJab, 38, Staggered, true},
    {ActionJab, Recovering, 140, HitByJab, 38, Staggered, false},
    {ActionJab, Staggered, 40, HitByJab, 38, Staggered, false},
    {ActionStraight, Guard, 15, GuardHeavy, 56, Invulnerable, false},
    {ActionStraight, Exposed, 400, HitByStraight, 56, Staggered, false},
    {ActionStraight, CounterExposed, 600, HitByStraight, 56, Staggered, true},
    {ActionStraight, Recovering, 400, HitByStraight, 56, Staggered, false},
    {ActionStraight, Staggered, 80, HitByStraight, 56, Staggered, false},
    {ActionHook, Guard, 200, HitByHook, 48, Staggered, false},
    {ActionHook, Exposed, 200, HitByHook, 48, Staggered, false},
    {ActionHook, CounterExposed, 300, HitByHook, 48, Staggered, true},
    {ActionHook, Recovering, 200, HitByHook, 48, Staggered, false},
    {ActionHook, Staggered, 40, HitByHook, 48, Staggered, false},
    {ActionUppercut, Guard, 60, GuardHeavy, 56, Invulnerable, false},
    {ActionUppercut, Exposed, 240, HitByUppercut, 96, Invulnerable, false},
    {ActionUppercut, CounterExposed, 360, HitByUppercut, 96, Invulnerable, true},
    {ActionUppercut, Recovering, 240, HitByUppercut, 96, Invulnerable, false},
    {ActionUppercut, Staggered, 40, HitByUppercut, 96, Invulnerable, false},
};

TEST_F(Blows, EveryPunchAgainstEveryDefenceOnEitherSideWithAndWithoutDamage) {
  // 20 rows, two sides and two damage settings make 80 blows, each in a fight started anew so that
  // hit points and notices do not carry over.
  for (const CellCase& c : CELLS)
    for (int defender_side = 1; defender_side <= 2; defender_side++)
      for (int32_t no_damage = 0; no_damage <= 1; no_damage++) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " defence " << c.defence << " side "
                                        << defender_side << " no_damage " << no_damage);
        start_fed_fight();
        Boxer& defender = boxers[defender_side];
        // 3 minus the side is the other side: 1 gives 2 and 2 gives 1.
        Boxer& attacker = boxers[3 - defender_side];
        // The defender is put in the middle of a punch, at frame 4, so that the checks can see the
        // blow replace the state and set its frame back to 0. The defence is chosen by the row,
        // whatever the state.
        change_state(defender, Straight, static_cast<Defence>(c.defence));
        defender.state_frame = 4;
        defender.no_damage = no_damage;
        apply_blow(defender, c.action);
        // no_damage spares the hit points alone. The reaction, its length, the new defence and the
        // critical notice are expected just the same with it on.
        EXPECT_EQ(defender.hp, no_damage ? 1000 : 1000 - c.damage);
        EXPECT_EQ(defender.state, c.state);
        EXPECT_EQ(defender.state_frame, 0);
        EXPECT_EQ(defender.stun_frames, c.stun);
        EXPECT_EQ(defender.defence, c.new_defence);
        EXPECT_EQ(defender.knocked_out, 0);
        // apply_blow is handed only the defender, yet the notice has to appear on the opposite
        // boxer.
        EXPECT_EQ(attacker.critical_notice, c.critical ? 1 : 0);
        EXPECT_EQ(defender.critical_notice, 0);
        EXPECT_EQ(attacker.hp, 1000);
      }
}

TEST_F(Blows, AnInvulnerableBoxerOrNoBlowChangesNothing) {
  // The loop includes ActionNone, and for that one the boxer keeps the defence the fight started
  // with: there the missing blow, not invulnerability, must be what leaves him alone.
  for (int32_t action = ActionNone; action <= ActionUppercut; action++) {
    SCOPED_TRACE(action);
    start_fed_fight();
    Boxer& blue = boxers[2];
    if (action != ActionNone) change_state(blue, GuardHeavy, Invulnerable);
    // These are set after change_state so that they are what apply_blow finds; a reaction started
    // by mistake would put the frame back to 0.
    blue.state_frame = 9;
    blue.stun_frames = 56;
    const Boxer before = blue;
    apply_blow(blue, action);
    EXPECT_EQ(blue.hp, before.hp);
    EXPECT_EQ(blue.state, before.state);
    EXPECT_EQ(blue.state_frame, 9);
    EXPECT_EQ(blue.stun_frames, 56);
    EXPECT_EQ(blue.defence, before.defence);
    EXPECT_EQ(boxers[1].critical_notice, 0);
  }
}

TEST_F(Blows, ABlowThatTakesTheLastHitPointsKnocksDown) {
  struct Case { int32_t action; int32_t defence; int32_t hp; int32_t hp_after; int32_t state; };
  // The pairs 15 and 16, 60 and 61 sit on either side of the limit: damage equal to the hit points
  // knocks down, one point more survives with 1. Where damage exceeds them, as with 200 against
  // 150 or 600 against 599, the result stops at 0 and does not go negative.
  const Case cases[] = {
      {ActionJab, Guard, 15, 0, DownByJab},
      {ActionJab, Guard, 16, 1, GuardLight},
      {ActionStraight, Guard, 15, 0, DownByStraight},
      {ActionUppercut, Guard, 60, 0, DownByUppercut},
      {ActionUppercut, Guard, 61, 1, GuardHeavy},
      {ActionHook, Guard, 150, 0, DownByHook},
      {ActionStraight, CounterExposed, 599, 0, DownByStraight},
      {ActionJab, Staggered, 40, 0, DownByJab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << " hp " << c.hp);
    start_fed_fight();
    Boxer& blue = boxers[2];
    blue.hp = c.hp;
    blue.defence = static_cast<Defence>(c.defence);
    // 7 is none of the reaction lengths in the table above, so finding it again after a knock-down
    // proves that no length was written.
    blue.stun_frames = 7;
    apply_blow(blue, c.action);
    const bool down = c.hp_after == 0;
    EXPECT_EQ(blue.hp, c.hp_after);
    EXPECT_EQ(blue.knocked_out, down ? 1 : 0);
    EXPECT_EQ(blue.state, c.state);
    if (down) {
      EXPECT_EQ(blue.defence, Invulnerable);
      EXPECT_EQ(blue.stun_frames, 7) << "a knock-down keeps the reaction length it had";
      // Down for the rest of the round: later blows and frames move nothing.
      apply_blow(blue, ActionHook);
      // Both sides ask for a jab on each of the 300 frames, so neither the downed boxer's own
      // input nor his opponent's punches may get him out of the state.
      for (int k = 0; k < 300; k++) exchange(bits::RED_JAB | bits::BLUE_JAB);
      EXPECT_EQ(blue.state, c.state);
      EXPECT_EQ(blue.hp, 0);
    }
  }
}

// A press is a replay byte for one frame and carries both sides at once. The hit points and
// notices are those left after the whole run, not after a single blow.
struct TradeCase {
  const char* name;
  std::vector<std::pair<int32_t, uint8_t>> presses;  // (frame, replay byte)
  int32_t red_hp, blue_hp;
  int32_t red_critical, blue_critical;
};

TEST_F(Blows, BlowsOfOneFrameAreBothLaunchedBeforeEitherLands) {
  // Starting hit points are 1000, so 860 is one jab of 140 and 640 one countering uppercut of 360.
  // The two straights show why launching comes first: were one to land before the other was
  // launched, the result would resemble the row where Blue starts two frames later, 1000 against
  // 400 with a critical.
  const TradeCase cases[] = {
      {"jab against jab", {{0, bits::RED_JAB | bits::BLUE_JAB}}, 860, 860, 0, 0},
      {"uppercut against uppercut: nothing at frame 5, both counters at 6",
       {{0, bits::RED_UPPERCUT | bits::BLUE_UPPERCUT}}, 640, 640, 1, 1},
      {"straight against straight: both launched, so both are merely recovering",
       {{0, bits::RED_STRAIGHT | bits::BLUE_STRAIGHT}}, 1000 - 400, 1000 - 400, 0, 0},
      {"uppercut on a guard: chip once, the second blow meets the guard reaction",
       {{0, bits::RED_UPPERCUT}}, 1000, 940, 0, 0},
      {"hook on a guard lands in full", {{0, bits::RED_HOOK}}, 1000, 800, 0, 0},
      {"straight meets a straight still winding up", {{0, bits::RED_STRAIGHT}, {2, bits::BLUE_STRAIGHT}}, 1000, 400,
       1, 0},
      {"the earlier jab wins", {{0, bits::BLUE_JAB}, {1, bits::RED_JAB}}, 860, 1000, 0, 0},
      {"uppercut beats a jab thrown at the same time", {{0, bits::RED_UPPERCUT | bits::BLUE_JAB}}, 1000, 760, 0,
       0},
  };
  for (const TradeCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_fed_fight();
    // The last press comes at frame 2, so 30 frames leave time for the punches to launch and land.
    for (int32_t k = 0; k < 30; k++) {
      uint8_t byte = 0;
      // A frame without an entry sends 0, no request. If a frame had two entries the later would
      // replace the earlier, so punches of both sides in one frame are joined in one byte.
      for (auto [frame, b] : c.presses)
        if (frame == k) byte = b;
      exchange(byte);
      // Checked after each frame: a launched attack is settled within its own frame and never
      // waits for the next.
      EXPECT_EQ(boxers[1].pending_attack, -1);
      EXPECT_EQ(boxers[2].pending_attack, -1);
    }
    EXPECT_EQ(boxers[1].hp, c.red_hp);
    EXPECT_EQ(boxers[2].hp, c.blue_hp);
    EXPECT_EQ(boxers[1].critical_notice, c.red_critical);
    EXPECT_EQ(boxers[2].critical_notice, c.blue_critical);
  }
}

TEST_F(Blows, BlowsTradedInOneFrameKnockBothDown) {
  // Set before the fight starts, because the boxers take their hit points from it then. 140 is
  // exactly what a jab costs here and 100 is less, so one jab is enough for either boxer.
  set_start_hp(140, 100);
  start_fed_fight();
  exchange(bits::RED_JAB | bits::BLUE_JAB);
  exchange(0);
  exchange(0);
  exchange(0);  // both jabs launch here
  // Being knocked down does not take back a blow launched in the same frame, so there is no winner
  // by order of processing.
  EXPECT_EQ(boxers[1].knocked_out, 1);
  EXPECT_EQ(boxers[2].knocked_out, 1);
  EXPECT_EQ(boxers[1].state, DownByJab);
  EXPECT_EQ(boxers[2].state, DownByJab);
}

}  // namespace
