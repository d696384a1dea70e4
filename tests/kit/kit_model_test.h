// The base of the kit's model tests: the kit started once, a scratch folder per test with a green texture in its
// tex/ folder, the back buffer selected with a wide clip range, and models written into the folder and loaded.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit_start.h"
#include "model_fixture.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace modeltest {

class KitModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit_start_once(); }
  void SetUp() override {
    ASSERT_TRUE(sdlk_gl_ready());
    dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(system(("mkdir -p '" + dir + "/tex'").c_str()), 0);
    ASSERT_TRUE(write_png(dir + "/tex/front.png", 0x00FF00));
    kit_select_back_buffer();
    kit_set_clip_range(0.1f, 1000.0f);
  }
  void TearDown() override {
    if (!dir.empty()) (void)system(("rm -rf '" + dir + "'").c_str());
  }
  // Writes the model into the scratch folder under `name` and loads it.
  KitModel load(const std::string& name, const PmxModel& m) {
    EXPECT_TRUE(write_model(dir + "/" + name, m));
    return kit_load_model((dir + "/" + name).c_str());
  }
  std::string dir;  // the test's scratch folder, removed after it
};

}  // namespace modeltest
