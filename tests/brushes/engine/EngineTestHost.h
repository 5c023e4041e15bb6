// The brush engine tests' fixture around the tests' own application.
#pragma once

#include <gtest/gtest.h>

#include "tests/brushes/engine/EngineHost.h"

// A fixture that binds a fresh host and a plain dab brush: circular dab, opacity method.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    EngineTestHost host;
};
