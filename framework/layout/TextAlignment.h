// How a caption sits in its control's rectangle: one flag of each group at most.
#pragma once

#include <cstdint>
#include <string>

namespace Vexlo::Lumivar::Framework {

struct TextAlignment {
    enum : uint32_t {
        kLeft = 1,
        kRight = 2,
        kCenter = 4,
        kTruncate = 8,
        kEllipsis = 16,
        kWrap = 32,
        kFit = 64,
        kTop = 128,
        kBottom = 256,
        kVCenter = 512,
    };

    uint32_t flags = 0;

    TextAlignment() = default;
    TextAlignment(uint32_t f) : flags(f) {}
    operator uint32_t() const { return flags; }

    bool isLeft() const { return flags & kLeft; }
    bool isRight() const { return flags & kRight; }
    bool isCenter() const { return flags & kCenter; }
    bool isTruncate() const { return flags & kTruncate; }
    bool isEllipsis() const { return flags & kEllipsis; }
    bool isWrap() const { return flags & kWrap; }
    bool isFit() const { return flags & kFit; }
    bool isTop() const { return flags & kTop; }
    bool isBottom() const { return flags & kBottom; }
    bool isVCenter() const { return flags & kVCenter; }
};

}  // namespace Vexlo::Lumivar::Framework
