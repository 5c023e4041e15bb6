// The brush engine tests' fixture around the tests' own application.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/brushes/engine/EngineHost.h"

// Runs the points as one stroke through the three stroke entries.
void run_stroke(const std::vector<BrushSavePnt>& points, StrokeParams& params,
                StructuredCloneParams& clone);

// A fixture that binds a fresh host and a plain dab brush: circular dab, opacity method.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    EngineTestHost host;
};
