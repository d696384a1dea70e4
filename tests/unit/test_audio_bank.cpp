// The sound bank: which file goes into which slot and in what order, the volume rule, playing and releasing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "audio/sound_bank.h"
#include "game_fixture.h"
#include "kit_record.h"
#include "platform/kit.h"

namespace {

// The 25 files in the order they must be loaded, with the slot each lands in and whether it is a voice.
struct Expected { const char* path; int32_t slot; bool voice; };
// Position in this table is load order, while the slot column is where the handle must land, and
// the two differ: doubleKO is loaded first but sits in slot 11, finalround third in slot 0. The
// slots cover 0 to 25 except 10, which no file fills. A new sound needs a row here and a change to
// the counts of 25 in the tests below.
const Expected LOAD_ORDER[] = {
    {"sound/se/voice/doubleKO.wav", 11, true},  {"sound/se/voice/fight.wav", 12, true},
    {"sound/se/voice/finalround.wav", 0, true}, {"sound/se/voice/KO.wav", 13, true},
    {"sound/se/voice/round1.wav", 1, true},     {"sound/se/voice/round2.wav", 2, true},
    {"sound/se/voice/round3.wav", 3, true},     {"sound/se/voice/round4.wav", 4, true},
    {"sound/se/voice/round5.wav", 5, true},     {"sound/se/voice/round6.wav", 6, true},
    {"sound/se/voice/round7.wav", 7, true},     {"sound/se/voice/round8.wav", 8, true},
    {"sound/se/voice/redwin.wav", 15, true},    {"sound/se/voice/bluewin.wav", 9, true},
    {"sound/se/voice/timeup.wav", 16, true},    {"sound/se/voice/perfect.wav", 14, true},
    {"sound/se/attack/jab.wav", 17, false},     {"sound/se/attack/straight.wav", 18, false},
    {"sound/se/attack/hook.wav", 19, false},    {"sound/se/attack/uppercut.wav", 20, false},
    {"sound/se/attack/air.wav", 21, false},     {"sound/se/attack/guard.wav", 22, false},
    {"sound/se/attack/down.wav", 23, false},    {"sound/se/select/cursor.wav", 24, false},
    {"sound/se/select/decide.wav", 25, false},
};

// The play test expects no bank at its start, so a bank left over from an earlier test would make
// its first check fail.
class SoundBankTest : public GameTest {};

// Two different volumes are set so that a voice given the effects volume, or the reverse, shows up
// as 128 against 256.
TEST_F(SoundBankTest, LoadsEveryFileInOrderIntoItsSlotThenSetsVolumes) {
  settings.VOICE_VOLUME = 100;
  settings.SE_VOLUME = 50;
  load_sound_bank();

  const std::vector<std::string> ops = rec::ops();
  // One data type call, then 25 loads, then 25 volume calls. The type call has to be first so that
  // it precedes every load.
  ASSERT_EQ(ops.size(), 1u + 25u + 25u);
  EXPECT_EQ(ops[0], "set_sound_data_type");
  EXPECT_EQ(rec::calls()[0].args[0], double(SOUND_DECODED));
  for (size_t i = 1; i <= 25; i++) EXPECT_EQ(ops[i], "load_sound") << i;  // every load before any volume
  for (size_t i = 26; i < ops.size(); i++) EXPECT_EQ(ops[i], "set_sound_volume") << i;

  const std::vector<KitCall> loads = rec::calls_of("load_sound");
  const std::vector<KitCall> volumes = rec::calls_of("set_sound_volume");
  ASSERT_NE(sound_bank.slots, nullptr);
  std::vector<bool> filled(SOUND_SLOTS, false);
  for (size_t i = 0; i < 25; i++) {
    const Expected& e = LOAD_ORDER[i];
    SCOPED_TRACE(e.path);
    EXPECT_EQ(loads[i].text, e.path);
    EXPECT_EQ(loads[i].args[0], 3);   // three playback buffers
    EXPECT_EQ(loads[i].args[1], -1);  // no optional argument
    // The recorder keeps the handle that the load returned as the third argument, which ties each
    // load call to the slot that stores it.
    EXPECT_EQ(sound_bank.slots[e.slot].id, int32_t(loads[i].args[2]));
    EXPECT_EQ(rec::sound_path(sound_bank.slots[e.slot].id), e.path);
    EXPECT_FALSE(rec::sound_streamed(sound_bank.slots[e.slot].id));
    EXPECT_EQ(volumes[i].args[1], sound_bank.slots[e.slot].id);  // volumes in the same order as the loads
    EXPECT_EQ(rec::sound_volume(sound_bank.slots[e.slot].id), e.voice ? 256 : 128);
    filled[size_t(e.slot)] = true;
  }
  // Slot 10 and those from 26 up must hold -1, the same mark a failed load leaves.
  for (int s = 0; s < SOUND_SLOTS; s++)
    if (!filled[size_t(s)]) {
      EXPECT_EQ(sound_bank.slots[s].id, -1) << "slot " << s;
    }
}

TEST_F(SoundBankTest, PercentToVolumeUsesTheFactor256TruncatingTowardZero) {
  struct Case { int32_t percent; int32_t volume; };
  // The product is cut, not rounded: 99 * 2.56 = 253.44 gives 253, and -1 * 2.56 = -2.56 gives -2,
  // where rounding down would give -3. The two extreme percentages overflow 32 bits when scaled
  // and must stop at the int32 limits instead of wrapping.
  const Case cases[] = {{100, 256}, {150, 384}, {99, 253}, {50, 128}, {1, 2}, {0, 0},
                        {-1, -2}, {-50, -128}, {2147483647, 2147483647}, {-2147483647 - 1, -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(percent_to_volume(c.percent), c.volume) << c.percent;
}

TEST_F(SoundBankTest, AFailedLoadLeavesMinusOneButStillGetsItsVolumeCall) {
  rec::fail_path("sound/se/voice/fight.wav");
  settings.VOICE_VOLUME = 80;
  settings.SE_VOLUME = -20;  // negative settings pass through as silence (below 0)
  load_sound_bank();
  EXPECT_EQ(sound_bank.slots[SND_FIGHT].id, -1);
  const std::vector<KitCall> volumes = rec::calls_of("set_sound_volume");
  ASSERT_EQ(volumes.size(), 25u);
  // The volume comes first, then the handle: 80 * 2.56 = 204.8 is cut to 204, and -1 is the failed
  // load's handle.
  EXPECT_EQ(volumes[1].args, (std::vector<double>{204, -1}));  // fight is the second file
  // -20 * 2.56 = -51.2, cut toward zero to -51.
  EXPECT_EQ(rec::sound_volume(sound_bank.slots[SND_DECIDE].id), -51);
  EXPECT_EQ(rec::sound_volume(sound_bank.slots[SND_DOUBLEKO].id), 204);
}

TEST_F(SoundBankTest, PlaysASlotOnceFromItsStartAndNothingForEmptySlots) {
  rec::fail_path("sound/se/attack/jab.wav");
  play_bank_sound(SND_DECIDE);  // no bank yet
  EXPECT_TRUE(rec::calls_of("play_sound").empty());
  load_sound_bank();
  rec::clear_log();
  // Only the first and last entries may play. Between them are a failed load, the unfilled slots
  // 10 and 49, and the numbers -1 and 50. Ending on a playable slot shows that the rejected ones
  // do not stop later sounds.
  for (int32_t slot : {int32_t(SND_DECIDE), int32_t(SND_JAB), 10, 49, -1, 50, int32_t(SND_ROUND1)}) play_bank_sound(slot);
  const std::vector<KitCall> plays = rec::calls_of("play_sound");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].text, "sound/se/select/decide.wav");
  EXPECT_EQ(plays[0].args, (std::vector<double>{double(sound_bank.slots[SND_DECIDE].id), PLAY_BACK, 1}));
  EXPECT_EQ(plays[1].text, "sound/se/voice/round1.wav");
}

TEST_F(SoundBankTest, ReleaseDeletesEveryLoadedHandleOnceAndASecondReleaseDoesNothing) {
  rec::fail_path("sound/se/attack/air.wav");
  rec::fail_path("sound/se/voice/KO.wav");
  load_sound_bank();
  // 25 files less the two failed loads.
  EXPECT_EQ(rec::live_handles(), 23);
  // Handles are gathered before the release, which sets the slots pointer to null. Deletion is
  // expected by ascending slot, not in load order, and without a call for any slot holding -1.
  std::vector<double> in_slot_order;
  for (int s = 0; s < SOUND_SLOTS; s++)
    if (sound_bank.slots[s].id != -1) in_slot_order.push_back(sound_bank.slots[s].id);
  rec::clear_log();
  release_sound_bank();
  std::vector<double> deleted;
  for (const KitCall& c : rec::calls_of("delete_sound")) deleted.push_back(c.args[0]);
  EXPECT_EQ(deleted, in_slot_order);
  EXPECT_EQ(rec::live_handles(), 0);
  EXPECT_EQ(sound_bank.slots, nullptr);
  rec::clear_log();
  // With the slots pointer already null, the second release must make no kit call at all.
  release_sound_bank();
  EXPECT_TRUE(rec::calls().empty());
}

}  // namespace
