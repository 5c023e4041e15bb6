// Dabs of the tests' own: a block of coverage bytes behind a pen header.
#pragma once

#include <vector>

#include "brushes/engine/pen/PenRecords.h"

struct TestPen {
    std::vector<UInt8> bytes;
    TestPen(SInt16 rows, SInt16 cols, SInt16 org_v, SInt16 org_h, UInt8 coverage = 255)
        : bytes(8 + size_t(rows) * cols, coverage) {
        *header() = pen_header{rows, cols, org_v, org_h};
    }
    pen_header* header() { return reinterpret_cast<pen_header*>(bytes.data()); }
    pen_header** handle() {
        held = header();
        return &held;
    }
    pen_header* held = nullptr;
};
