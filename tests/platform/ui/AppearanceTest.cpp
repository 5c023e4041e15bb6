/*
 * Checks the theme layer's metrics, text measuring, text drawing, truncation and cursors. Expected
 * text positions are mostly worked out from sizes measured in the same test, so they do not depend
 * on exact font metrics. Drawing goes into a test port whose pixels are then scanned for anything
 * not white. The cursor is shared state, so its test starts from InitCursor and ends with it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/qd/Cursors.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Appearance.h"
#include "tests/platform/qd/QDTestPort.h"

namespace {

// The caller owns the returned string and must release it.
CFStringRef Text(const char* s) {
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8);
}

TEST(Appearance, MetricsComeFromTheLooksTable) {
    struct Row {
        ThemeMetric metric;
        SInt32 value;
    };
    for (const Row& r : {Row{kThemeMetricPushButtonHeight, 20}, Row{kThemeMetricCheckBoxWidth, 14},
                         Row{kThemeMetricCheckBoxHeight, 18}}) {
        // Starting from -1 shows that the call really wrote the value.
        SInt32 v = -1;
        EXPECT_EQ(GetThemeMetric(r.metric, &v), noErr);
        EXPECT_EQ(v, r.value) << r.metric;
    }
    SInt32 v = -1;
    EXPECT_EQ(GetThemeMetric(9999, &v), paramErr);
    // An unknown metric clears the output as well as failing, so the -1 does not survive.
    EXPECT_EQ(v, 0);
}

TEST(Appearance, TextDimensionsGrowWithTheFontAndWrapWithinAWidth) {
    CFStringRef s = Text("The quick brown fox jumps over the lazy dog");
    Point system{0, 0}, small{0, 0}, label{0, 0};
    GetThemeTextDimensions(s, kThemeSystemFont, kThemeStateActive, false, &system, nullptr);
    GetThemeTextDimensions(s, kThemeSmallSystemFont, kThemeStateActive, false, &small, nullptr);
    GetThemeTextDimensions(s, kThemeLabelFont, kThemeStateActive, false, &label, nullptr);
    EXPECT_GT(system.h, small.h);
    EXPECT_GT(small.h, label.h);
    EXPECT_GT(system.v, label.v);
    // The point is both input and output: its width goes in, and the measured size of the wrapped
    // text replaces it.
    Point wrapped{0, 80};  // h is the width to wrap in
    SInt16 baseline = 0;
    GetThemeTextDimensions(s, kThemeSystemFont, kThemeStateActive, true, &wrapped, &baseline);
    EXPECT_LE(wrapped.h, 80);
    EXPECT_GE(wrapped.v, 3 * system.v);
    EXPECT_LT(baseline, 0);
    CFRelease(s);
}

// Which rows and columns of the port hold ink.
struct Ink {
    // The starting values are inverted, so the first inked pixel replaces all four; a blank port
    // keeps a bottom and right of -1.
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
};
// The top byte of a pixel is masked off, so only its colour decides. The port must have a white
// background, or the whole of it counts as ink.
Ink InkOf(const QDTestPort& port) {
    Ink ink;
    const PixMap* pm = port.map();
    for (short v = pm->bounds.top; v < pm->bounds.bottom; ++v)
        for (short h = pm->bounds.left; h < pm->bounds.right; ++h)
            if ((GetPixel32(pm, h, v) & 0xFFFFFF) != 0xFFFFFF) {
                ink.top = std::min<int>(ink.top, v);
                ink.bottom = std::max<int>(ink.bottom, v);
                ink.left = std::min<int>(ink.left, h);
                ink.right = std::max<int>(ink.right, h);
            }
    return ink;
}

TEST(Appearance, ATextBoxWrapsTruncatesAndJustifiesWithinItself) {
    CFStringRef s = Text("Brushes, papers and the colours of every medium");
    Point one{0, 0};
    GetThemeTextDimensions(s, kThemeSystemFont, kThemeStateActive, false, &one, nullptr);
    // The height of one unwrapped line is the unit for the boxes and the limits below.
    const short line = one.v;
    struct Case {
        const char* name;
        bool wrap;
        Rect box;
        int lines;  // rows of ink expected, in lines
    };
    // The first box has room for two lines and 2 pixels more. The second is three lines tall but
    // does not wrap, so ink below its first line would be an error.
    const Case cases[] = {
        {"wrapped in two lines' room", true, Rect{10, 10, short(10 + 2 * line + 2), 130}, 2},
        {"one truncated line", false, Rect{10, 10, short(10 + 3 * line), 100}, 1},
    };
    for (const Case& c : cases)
        for (bool viaContext : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(viaContext ? "into a view's context" : "into the port");
            // A fresh port for each pass keeps the ink of an earlier drawing out of the scan.
            QDTestPort port(200, 200);
            CGContextRef cg = nullptr;
            if (viaContext) QDBeginFlippedCGContext(port.world, &cg);
            ASSERT_EQ(DrawThemeTextBox(s, kThemeSystemFont, kThemeStateActive, c.wrap, &c.box,
                                       teFlushDefault, cg),
                      noErr);
            if (cg) QDEndCGContext(port.world, &cg);
            const Ink ink = InkOf(port);
            EXPECT_GE(ink.top, c.box.top);
            EXPECT_LT(ink.bottom, c.box.top + c.lines * line + 1);
            // Together with the limit above, this places the lowest ink in the last expected line:
            // for two lines, more than one line height below the box's top and at most two.
            EXPECT_GT(ink.bottom, c.box.top + (c.lines - 1) * line);
            EXPECT_GE(ink.left, c.box.left);
            EXPECT_LT(ink.right, c.box.right);
            EXPECT_GT(ink.right, c.box.right - 20);  // filled to the end, the ellipsis last
        }
    // Right and centred lines end at the right edge and sit in the middle.
    CFStringRef word = Text("Wet");
    Point w{0, 0};
    GetThemeTextDimensions(word, kThemeSystemFont, kThemeStateActive, false, &w, nullptr);
    const Rect box{10, 10, 40, 190};
    // A null context draws into the current port, so each port is made just before the drawing
    // meant for it.
    QDTestPort right(200, 50);
    DrawThemeTextBox(word, kThemeSystemFont, kThemeStateActive, false, &box, teFlushRight, nullptr);
    // The right edge of 190 is itself outside the box, which makes 189 the last column that can
    // hold ink.
    EXPECT_NEAR(InkOf(right).right, 189, 2);
    QDTestPort centre(200, 50);
    DrawThemeTextBox(word, kThemeSystemFont, kThemeStateActive, false, &box, teCenter, nullptr);
    // The spare width is split evenly: a word 30 wide would start at 10 + (180 - 30) / 2 = 85.
    EXPECT_NEAR(InkOf(centre).left, 10 + (180 - w.h) / 2, 2);
    CFRelease(word);
    CFRelease(s);
}

TEST(Appearance, TruncatedTextFitsItsWidthWithAnEllipsis) {
    const std::string text = "Impasto depth and lighting";
    for (TruncCode where : {truncEnd, truncMiddle}) {
        // Truncation edits the string in place, so it has to be mutable and made anew for each
        // mode.
        CFMutableStringRef s = CFStringCreateMutable(nullptr, 0);
        CFStringAppendCString(s, text.c_str(), kCFStringEncodingUTF8);
        Boolean cut = false;
        ASSERT_EQ(TruncateThemeText(s, kThemeSmallSystemFont, kThemeStateActive, 60, where, &cut),
                  noErr);
        EXPECT_TRUE(cut);
        char buf[256];
        CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
        const std::string out = buf;
        EXPECT_LE(ThemeFontTextWidth(kThemeSmallSystemFont, out), 60);
        // These three bytes are the ellipsis character in UTF-8.
        EXPECT_NE(out.find("\xE2\x80\xA6"), std::string::npos);
        if (where == truncEnd) {
            EXPECT_EQ(out.compare(0, 3, "Imp"), 0);
        }
        if (where == truncMiddle) {
            // Cutting in the middle keeps the end of the text, here the last letter of "lighting".
            EXPECT_EQ(out.back(), 'g');
        }
        // What already fits is left as it is.
        TruncateThemeText(s, kThemeSmallSystemFont, kThemeStateActive, 60, where, &cut);
        // The flag was left true by the first call, so the second must write false.
        EXPECT_FALSE(cut);
        CFRelease(s);
    }
}

TEST(Appearance, ThemeCursorsAreTheArrowAndTheCopyArrow) {
    InitCursor();
    EXPECT_EQ(SetThemeCursor(kThemeCopyArrowCursor), noErr);
    // The copy arrow is not one of the standard cursors and reports -1, whereas the arrow reports
    // 0.
    EXPECT_EQ(CurrentCursorImage().standard, -1);
    EXPECT_EQ(CurrentCursorImage().width, 16);
    HideCursor();
    EXPECT_EQ(SetThemeCursor(kThemeArrowCursor), noErr);
    EXPECT_EQ(CurrentCursorImage().standard, 0);
    EXPECT_TRUE(CurrentCursorImage().hidden);  // the arrow does not undo a hide
    EXPECT_EQ(SetThemeCursor(999), themeBadCursorIndexErr);
    // Undoes the hide above, which would otherwise stay in force for later tests.
    InitCursor();
}

}  // namespace
