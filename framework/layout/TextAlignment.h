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

    // The three groups: where across, what when too long, where down.
    static constexpr uint32_t kHorizontalMask = 0x7, kOverflowMask = 0x78, kVerticalMask = 0x380;

    uint32_t flags = 0;

    TextAlignment() = default;
    TextAlignment(uint32_t f) : flags(f) {}
    TextAlignment(const TextAlignment&) = default;
    // Each group the other sets replaces this one's; a group it leaves empty stays: right
    // given to left and top makes right and top.
    TextAlignment& operator=(const TextAlignment& other) {
        for (uint32_t mask : {kHorizontalMask, kOverflowMask, kVerticalMask})
            if (other.flags & mask) flags = (flags & ~mask) | (other.flags & mask);
        return *this;
    }
    TextAlignment& operator=(uint32_t f) { return *this = TextAlignment(f); }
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
