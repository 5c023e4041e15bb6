// A new watercolour or liquid-ink layer made by the Layers command or a script records its
// selection once it is the current layer; one a stroke makes for itself records none.
#pragma once

#include <gtest/gtest.h>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"

inline cruiser* gRecordedCurrent = nullptr;
inline int gSelectionsRecorded = 0;

// make(from_command) makes the layer and answers whether it did; current() is the layer the
// recording must name.
template <typename Make, typename Current>
void expect_selection_recorded_unless_a_stroke_made_it(Make make, Current current) {
    struct Case {
        const char* made_by;
        bool from_command;
        int recorded;
    };
    const DocumentServices saved = document_services();
    DocumentServices s = saved;
    s.record_layer_selection = [] {
        ++gSelectionsRecorded;
        gRecordedCurrent = canvas::main_buffer ? canvas::main_buffer->floating_picture : nullptr;
    };
    install_document_services(&s);
    for (const Case& c : {Case{"the Layers command or a script", false, 1}, Case{"a stroke", true, 0}}) {
        gSelectionsRecorded = 0;
        gRecordedCurrent = nullptr;
        EXPECT_TRUE(make(c.from_command)) << c.made_by;
        EXPECT_EQ(gSelectionsRecorded, c.recorded) << c.made_by;
        if (c.recorded) EXPECT_EQ(gRecordedCurrent, current()) << c.made_by;
    }
    install_document_services(&saved);
}
