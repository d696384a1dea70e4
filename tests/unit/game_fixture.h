// The base of the game's unit tests: every program-wide record as at start-up, and a fresh recording kit.
#pragma once
#include <gtest/gtest.h>

#include "app/records.h"
#include "kit_record.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::reset();
    reset_records();
  }
  // Frees what the test loaded (tables of the sound bank, the music list and the sparks).
  void TearDown() override { reset_records(); }
};
