// The printf-style text calls that every kit shares.
#include <gtest/gtest.h>
#include "kit_record.h"
#include "platform/kit.h"

TEST(KitFormat, FormatsBeforeDrawingWithABlackEdge) {
  rec::reset();
  kit_draw_format(240, 175, 0xFF0000, KitFont{7}, "%3d %%", 0);
  kit_draw_format_default(1, 1, 0x000000, "FPS: %4.1f", 0.0);
  ASSERT_EQ(rec::calls().size(), 2u);
  const KitCall& shares = rec::calls()[0];
  EXPECT_EQ(shares.op, "draw_text");
  // %3d pads 0 to three characters and %% yields one percent sign, so the kit receives finished
  // text and never the format.
  EXPECT_EQ(shares.text, "  0 %");
  // The last value is the edge colour, which the caller never passes.
  EXPECT_EQ(shares.args, (std::vector<double>{240, 175, 0xFF0000, 7, 0x000000}));
  EXPECT_EQ(rec::calls()[1].op, "draw_text_default");
  EXPECT_EQ(rec::calls()[1].text, "FPS:  0.0");
}
