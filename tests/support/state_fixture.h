// A fixture that gives every test the program's state as it is after start-up.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "files/spectrum_format.h"
#include "state/acquisition_state.h"
#include "support/case_name.h"

namespace spectro::test {

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace spectro::test
