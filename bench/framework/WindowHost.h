// A framework object standing for a window, of a given size at its top-left, for benchmarks of
// controls that live in one.
#pragma once

#include <string>

#include "framework/mac/EventHandler.h"
#include "framework/objects/Object.h"

struct WindowHost : Vexlo::Lumivar::Framework::Object, Vexlo::Lumivar::Framework::Mac::EventHandler {
    WindowHost(WindowRef w, int width, int height) : Object(nullptr), window(w) {
        Attributes a{{"x", "0"}, {"y", "0"}, {"width", std::to_string(width)},
                     {"height", std::to_string(height)}};
        initializeAttributes(a);
    }
    WindowRef getWindowRef() override { return window; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return false; }
    WindowRef window;
};
