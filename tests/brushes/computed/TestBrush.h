// A computed brush of the tests' own: every operation does nothing unless a test overrides it.
#pragma once

#include "brushes/computed/CBrush.h"

struct TestBrush : CBrush {
    explicit TestBrush(CBrushType type = 0, CBrushGlobals* globals = nullptr)
        : CBrush(type, globals) {}
    void SetUp() override {}
    void SetUpStroke(picture*, canvas*, mask_entry*) override {}
    void PaintVector(BrushTrackingState*, BrushTrackingState*, bool, bool, bool) override {}
    void EndStroke(CRect& changed) override { changed.Nullify(); }
    UInt32 GetColor() override { return 0; }
    void SetColor(CPixel) override {}
};
