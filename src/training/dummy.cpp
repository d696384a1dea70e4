// Training's dummy: its requests by plan, from its own clock and its boxer's record.
#include "training/dummy.h"

#include "base/request.h"

DummySetup default_dummy_setup() {
  DummySetup setup{};
  setup.plan = DummyGuard;
  setup.punch = ActionJab;
  setup.every = 60;
  return setup;
}

void choose_dummy_plan(DummySetup& setup, DummyClock& clock, int32_t plan) {
  if (plan < 0 || plan >= DUMMY_PLANS) return;
  setup.plan = plan;
  clock.frame = 0;
  if (plan == DummyRecord) setup.recorded = 0;
}

uint8_t dummy_requests(DummySetup& setup, DummyClock& clock, const Boxer& self, uint8_t player) {
  const int64_t t = clock.frame;
  clock.frame += 1;
  const uint8_t punch = request_bit(setup.punch);
  switch (setup.plan) {
    case DummyBeat: {
      const int32_t every = setup.every > 0 ? setup.every : 1;
      // The first beat comes a whole beat after the plan was chosen, not at once.
      return (t + 1) % every == 0 ? punch : 0;
    }
    case DummyReversal: {
      // Pressed through the reaction's last frames: the rules take it as the reaction ends, as a REVERSAL.
      const bool reaction = (self.state >= HitByJab && self.state <= HitByUppercut) || self.state == GuardLight ||
                            self.state == GuardHeavy;
      return reaction && self.state_frame + 1 >= self.stun_frames - REACTION_QUEUE_FRAMES ? punch : 0;
    }
    case DummyRecord:
      // The recording starts with the first press, so the wait before it is not looped.
      if (setup.recorded == 0 && (player & 0x0F) == 0) return 0;
      if (setup.recorded < DUMMY_RECORD_FRAMES) setup.record[setup.recorded++] = static_cast<uint8_t>(player & 0x0F);
      if (setup.recorded >= DUMMY_RECORD_FRAMES) choose_dummy_plan(setup, clock, DummyPlayback);
      return static_cast<uint8_t>(player & 0x0F);
    case DummyPlayback:
      return setup.recorded > 0 ? setup.record[t % setup.recorded] : 0;
    default:
      return 0;  // DummyGuard: a boxer doing nothing guards
  }
}
