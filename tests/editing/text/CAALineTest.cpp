#include "editing/text/CAALine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/shapes/RenderPng.h"

namespace {

// Black lines over white: a pixel's grey level is 255 less what the line gave it.
struct Lines {
    explicit Lines(long w = 12, long h = 12)
        : whole(0, 0, SInt32(h), SInt32(w)), clip(0, 0, SInt32(h), SInt32(w)), picture(&whole) {
        CPixel white;
        white.Put(0x00FFFFFF);
        picture.Fill(white);
        line.SetContext(&picture, &clip);
    }
    int Grey(long x, long y) const { return int(picture.RowPointer(short(y))[x].Get() & 0xFF); }
    std::vector<int> Row(long y, long from, long to) const {
        std::vector<int> out;
        for (long x = from; x <= to; ++x) out.push_back(Grey(x, y));
        return out;
    }
    std::vector<int> Column(long x, long from, long to) const {
        std::vector<int> out;
        for (long y = from; y <= to; ++y) out.push_back(Grey(x, y));
        return out;
    }
    CRect whole, clip;
    CPicture picture;
    CAALine line;
};

using Greys = std::vector<int>;

TEST(AntiAliasedLine, MixingRoundsDownAndKeepsTheTopByte) {
    // One 256th toward black from 255 is 254.5, which rounds down; a truncation would keep 255.
    EXPECT_EQ(CAALine::cmix(0x000000, 0x80FFFFFF, 1), 0x80FEFEFEu);
    EXPECT_EQ(CAALine::cmix(0x000000, 0x00FFFFFF, 256), 0x00000000u);
    EXPECT_EQ(CAALine::cmix(0xFF0000, 0x00000000, 128), 0x00800000u);  // 127.5 rounds up
    EXPECT_EQ(CAALine::cmix(0x000000, 0x00FFFFFF, 26), 0x00E5E5E5u);   // 255 − 25.5, down
}

// Rows and columns worked by hand: a whole pixel per row for a vertical segment, 26/255/26 in a
// three-pixel row of a 45° one, the partial end rows, opacity and the clip.
TEST(AntiAliasedLine, SegmentsCoverTheHandWorkedPixels) {
    {
        Lines l;
        l.line.LineTo(5, 2, 5, 6, 65536, 0);
        EXPECT_EQ(l.Column(5, 1, 6), (Greys{255, 0, 0, 0, 0, 255}));
        EXPECT_EQ(l.Row(3, 4, 6), (Greys{255, 0, 255}));
    }
    {
        Lines l;
        l.line.LineTo(0, 0, 8, 8, 65536, 0);
        EXPECT_EQ(l.Row(3, 1, 5), (Greys{255, 229, 0, 229, 255}));
    }
    {
        // Between y 2.5 and 4.75 the end row keeps its part of the row (a half, three quarters)
        // and the start row is joined: raised to the whole coverage a previous segment's end
        // left short.
        Lines down, up;
        down.line.LineTo(5, 2.5f, 5, 4.75f, 65536, 0);
        up.line.LineTo(5, 4.75f, 5, 2.5f, 65536, 0);
        EXPECT_EQ(down.Column(5, 1, 5), (Greys{255, 0, 0, 63, 255}));
        EXPECT_EQ(up.Column(5, 1, 5), (Greys{255, 127, 0, 0, 255}));
    }
    {
        Lines l;  // half and more than full
        l.line.LineTo(2, 5, 9, 5, 32768, 0);
        l.line.LineTo(2, 8, 9, 8, 131072, 0);
        EXPECT_EQ(l.Row(5, 1, 9), (Greys{255, 127, 127, 127, 127, 127, 127, 127, 255}));
        EXPECT_EQ(l.Row(8, 2, 8), (Greys{0, 0, 0, 0, 0, 0, 0}));
    }
    {
        Lines l;
        l.clip = CRect(2, 2, 8, 8);
        l.line.LineTo(-10, 5, 20, 5, 65536, 0);
        EXPECT_EQ(l.Row(5, 0, 9), (Greys{255, 255, 0, 0, 0, 0, 0, 0, 255, 255}));
        l.line.LineTo(-9, 0, -3, 11, 65536, 0);  // wholly left of the clip
        l.line.LineTo(3, 3, 3, 3, 65536, 0);     // a single point
        l.line.LineTo(3, 3, 6, 3, 0, 0);         // no opacity
        l.line.LineTo(3, 3, 1.0f / 0.0f, 3, 65536, 0);
        for (long y = 0; y < 12; ++y)
            if (y != 5) {
                EXPECT_EQ(l.Row(y, 0, 11), Greys(12, 255)) << y;
            }
    }
    {
        // A clip larger than the picture never reaches beyond it.
        Lines l;
        l.clip = CRect(-20, -20, 40, 40);
        l.line.LineTo(-15, 11.6f, 30, 11.6f, 65536, 0);
        l.line.LineTo(11.7f, -15, 11.7f, 30, 65536, 0);
        EXPECT_LT(l.Grey(0, 11), 255);  // the part of the row above the edge
        EXPECT_LT(l.Grey(11, 0), 255);
    }
}

// Two segments through a shared point in the same direction leave the joint pixel as dark as
// the rest of the line, not darker; without the join it would be darker.
TEST(AntiAliasedLine, AJointIsNotDarkenedTwice) {
    for (bool down : {true, false}) {
        Lines l(12, 12);
        if (down) {
            l.line.LineTo(5, 1, 5, 4.5f, 32768, 0);
            l.line.LineTo(5, 4.5f, 5, 9, 32768, 0);
        } else {
            l.line.LineTo(5, 9, 5, 4.5f, 32768, 0);
            l.line.LineTo(5, 4.5f, 5, 1, 32768, 0);
        }
        EXPECT_EQ(l.Grey(5, 4), l.Grey(5, 2)) << down;
        EXPECT_EQ(l.Grey(5, 2), 127);
    }
    // A polyline round a square, with a diagonal, for a person to look at.
    Lines l(60, 60);
    const float p[][2] = {{10, 10}, {50, 12}, {48, 50}, {12, 47}, {10, 10}, {48, 50}};
    for (int i = 0; i + 1 < 6; ++i) l.line.LineTo(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], 65536, 0x2040C0);
    SaveRender("aa-polyline", l.picture);
}

}  // namespace
