/*
 * Moves strips of pixels between a small picture and a plug-in's buffer through the host's
 * strategies, and checks both sides byte by byte. A constructor fills an info with callbacks and
 * ties it to a state; the callbacks then run in order: before the plug-in, before the strip loop,
 * one transfer for each strip, after the loop, and last the destructor. A side describes the
 * plug-in's buffer, the planes list says which channels travel, and to_plugin gives the direction.
 * In the picture the top byte is 0 where a pixel is opaque, while a strip's transparency plane
 * holds 0xFF there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/qd/QDPorts.h"
#include "plugins/host/PSImageStrips.h"

namespace {

constexpr int kRows = 6, kColumns = 8;

// With x up to 7 and y up to 5 the channels stay within 140 and 150, so each pixel has a colour of
// its own: original(3, 2) is 60, 60, 7.
UInt32 original(int x, int y) { return UInt32(x * 20) << 16 | UInt32(y * 30) << 8 | 7; }

// A document whose pixels tell their place, opaque, and the strategies' records over it.
class PSStrips : public ::testing::Test {
protected:
    void SetUp() override {
        doc = make_picture(kRows, kColumns, TKVStringUTF8("strips"), 0, false);
        ASSERT_NE(doc, nullptr);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) Put(x, y, original(x, y));
        // Source and target are the same pixels, so a strip handed back lands in the picture it
        // was read from.
        state.source = state.target = &doc->pd;
    }
    void TearDown() override {
        // Goes before the picture, because the state points into it. A null destructor means that
        // no strategy is in place.
        if (info.destructor) info.destructor(&info);
        if (doc) dispose_picture(doc);
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    // Brings a filter run to the point where strips may travel. The mode is set between the two
    // callbacks, where a plug-in would have filled in its side of the record.
    void Filter() {
        FilterStrips_FromImage__ConstructoR(info, state);
        ASSERT_EQ(info.last_call_before_plugin(&info), 0);
        info.plugin.mode = 3;
        ASSERT_EQ(info.last_call_before_strip_loop(&info), 0);
    }
    canvas* doc = nullptr;
    sImageInfo info;
    sAppStruct state;
};

// Codes name the channel stored at each position: {2, 1, 0, 3} puts blue first and red third.
// Plane bytes is the distance from one channel of a pixel to the next, column bytes from one pixel
// to the next.
struct Layout {
    const char* what;
    int32_t planes, column_bytes, plane_bytes;  // plane bytes 0: one plane after the other
    std::vector<int16_t> codes;
    int32_t padding;  // row bytes beyond the pixels
};

sPlanesList rgb_planes() {
    sPlanesList p;
    p.count = 3;
    p.codes[0] = kPlaneRed;
    p.codes[1] = kPlaneGreen;
    p.codes[2] = kPlaneBlue;
    return p;
}

TEST_F(PSStrips, StripsTravelInEveryLayout) {
    const Layout layouts[] = {
        {"interleaved RGB", 3, 3, 1, {0, 1, 2}, 0},
        {"interleaved RGB, rows padded", 3, 3, 1, {0, 1, 2}, 5},
        {"interleaved RGBA", 4, 4, 1, {0, 1, 2, 3}, 0},
        {"interleaved BGRA", 4, 4, 1, {2, 1, 0, 3}, 2},
        {"interleaved ARGB", 4, 4, 1, {3, 0, 1, 2}, 0},
        {"planar RGB", 3, 1, 0, {0, 1, 2}, 0},
        {"planar RGB, rows padded", 3, 1, 0, {0, 1, 2}, 3},
    };
    // Top, left, bottom, right: 3 rows of 5 columns that touch no edge of the picture, so a write
    // that strays shows up on each side.
    const sSectionInfo section{1, 2, 4, 7};
    const int rows = section.bottom - section.top, columns = section.right - section.left;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        // The previous layout left the section inverted, so the picture is painted afresh.
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) Put(x, y, original(x, y));
        info = sImageInfo{};
        state = sAppStruct{};
        state.source = state.target = &doc->pd;
        Filter();
        sEntireImageInfo& side = info.plugin;
        side.index = kStripInput;
        side.depth = 8;
        side.planes = l.planes;
        side.bits_per_pixel = 8 * l.column_bytes;
        side.column_bytes = l.column_bytes;
        // Padded interleaved RGB has 3 * 5 + 5 = 20 bytes a row. Padded planar RGB has 5 + 3 = 8,
        // and its planes lie 8 * 3 = 24 bytes apart, padding included.
        side.row_bytes = (l.plane_bytes ? l.column_bytes : 1) * columns + l.padding;
        side.plane_bytes = l.plane_bytes ? l.plane_bytes : side.row_bytes * rows;
        for (int i = 0; i < 16; ++i)
            side.codes[i] = i < int(l.codes.size()) ? l.codes[size_t(i)] : 0;
        side.section = section;
        // Four-plane sides read transparency too, and hand back their colour alone.
        info.planes = rgb_planes();
        if (l.planes == 4) info.planes.codes[info.planes.count++] = kPlaneTransparency;
        info.to_plugin = 1;
        ASSERT_EQ(info.read_or_write_strip(&info), 0);
        ASSERT_NE(side.data, nullptr);
        // Finds a channel's position from the layout's codes, then its byte: in BGRA red is at
        // position 2, two bytes into the pixel. The search has no end test, so the code must be in
        // the layout; transparency is asked for in four-plane layouts alone.
        auto at = [&](int y, int x, int16_t code) -> uint8_t& {
            int p = 0;
            while (l.codes[size_t(p)] != code) ++p;
            return side.data[y * side.row_bytes + x * side.column_bytes + p * side.plane_bytes];
        };
        bool read_right = true;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const UInt32 v = original(section.left + x, section.top + y);
                read_right = read_right && at(y, x, kPlaneRed) == uint8_t(v >> 16) &&
                             at(y, x, kPlaneGreen) == uint8_t(v >> 8) &&
                             at(y, x, kPlaneBlue) == uint8_t(v);
                if (l.planes == 4) read_right = read_right && at(y, x, kPlaneTransparency) == 0xFF;
            }
        EXPECT_TRUE(read_right);
        // The plug-in inverts its colour planes and hands the strip back.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                for (int16_t code : {kPlaneRed, kPlaneGreen, kPlaneBlue})
                    at(y, x, code) = uint8_t(~at(y, x, code));
        // For the way back the list names colours alone, and the side's index turns from the input
        // strip to the output strip.
        info.to_plugin = 0;
        info.planes = rgb_planes();
        side.index = kStripOutput;
        ASSERT_EQ(info.read_or_write_strip(&info), 0);
        bool written_right = true;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                const bool inside = y >= section.top && y < section.bottom && x >= section.left &&
                                    x < section.right;
                // Inverting the three colour bytes equals an exclusive or with 0x00FFFFFF; the top
                // byte must come through unchanged.
                const UInt32 want = inside ? (original(x, y) ^ 0x00FFFFFFu) : original(x, y);
                if (Get(x, y) != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Get(x, y)
                                  << " not " << want;
                    written_right = false;
                }
            }
        EXPECT_TRUE(written_right);
        // The end of the loop takes the lent buffer back, so the side no longer points to it.
        EXPECT_EQ(info.first_call_after_strip_loop(&info, 0), 0);
        EXPECT_EQ(side.data, nullptr);
        info.destructor(&info);
        // Cleared so that TearDown does not run it a second time.
        info.destructor = nullptr;
    }
}

// An interleaved RGBA side of the section, lent by the host.
void rgba_side(sEntireImageInfo& side, int32_t index, const sSectionInfo& section) {
    side.index = index;
    side.depth = 8;
    side.planes = 4;
    side.bits_per_pixel = 32;
    side.column_bytes = 4;
    side.plane_bytes = 1;
    side.row_bytes = 4 * (section.right - section.left);
    Set_colorCodes_To_RGBA(side);
    side.section = section;
}

TEST_F(PSStrips, EdgesOfRequests) {
    Filter();
    // An empty section changes nothing.
    rgba_side(info.plugin, kStripOutput, {2, 2, 2, 5});
    info.to_plugin = 0;
    info.planes = rgb_planes();
    EXPECT_EQ(info.read_or_write_strip(&info), 0);
    EXPECT_EQ(Get(2, 2), original(2, 2));

    // A put beginning left of the image and reaching below it writes only what lies inside,
    // from the strip's pixels after the first two.
    const sSectionInfo wide{4, -2, 8, 3};
    rgba_side(info.plugin, kStripOutput, wide);
    std::vector<uint8_t> strip(size_t(4 * 5 * 4), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = &strip[size_t(y * 20 + x * 4)];
            p[0] = uint8_t(10 * x), p[1] = uint8_t(10 * y), p[2] = 99, p[3] = 0xFF;
        }
    info.plugin.data = strip.data();
    // The pixels lie in the test's own vector, so the host must not put a buffer of its own in
    // their place.
    state.host_lends_buffers = 0;
    info.planes.count = 4;
    info.planes.codes[3] = kPlaneTransparency;
    EXPECT_EQ(info.read_or_write_strip(&info), 0);
    EXPECT_EQ(Get(0, 4), UInt32(20) << 16 | 0 << 8 | 99);
    EXPECT_EQ(Get(2, 5), UInt32(40) << 16 | 10 << 8 | 99);
    EXPECT_EQ(Get(3, 4), original(3, 4));
    EXPECT_EQ(Get(0, 3), original(0, 3));

    // Planes 0 to 2 of a four-plane side leave the picture's transparency as it was.
    Put(5, 1, 0x80102030);
    rgba_side(info.plugin, kStripOutput, {1, 5, 2, 6});
    uint8_t one[4] = {1, 2, 3, 0xFF};
    info.plugin.data = one;
    info.planes = rgb_planes();
    EXPECT_EQ(info.read_or_write_strip(&info), 0);
    EXPECT_EQ(Get(5, 1), 0x80010203u);
}

TEST_F(PSStrips, ReadsReuseTheStripAndFillWhatLiesOutside) {
    Filter();
    state.host_strips[kStripInput].fill = -1;
    // Rows 4 to 6 and columns 6 to 8, of which the picture has rows 4 and 5 and columns 6 and 7.
    // The pixel two to the right of the first, and the one two rows below it, are therefore
    // outside.
    rgba_side(info.plugin, kStripInput, {4, 6, 7, 9});  // reaches past the right and bottom edges
    info.to_plugin = 1;
    info.planes = rgb_planes();
    info.planes.count = 4;
    info.planes.codes[3] = kPlaneTransparency;
    ASSERT_EQ(info.read_or_write_strip(&info), 0);
    const uint8_t* p = info.plugin.data;
    // Inside: the picture's colour, opaque.
    EXPECT_EQ(p[0], uint8_t(original(6, 4) >> 16));
    EXPECT_EQ(p[3], 0xFF);
    // Outside: transparency 0, colour its inverse.
    const uint8_t* outside = p + 2 * 4;
    EXPECT_EQ(outside[3], 0);
    EXPECT_EQ(outside[0], 0xFF);
    const uint8_t* below = p + 2 * info.plugin.row_bytes;
    EXPECT_EQ(below[3], 0);
    // The same section again comes from the strip already read.
    const uint8_t* strip = state.host_strips[kStripInput].data;
    // Changes the picture behind the strip. The second read still gives red 120 and not 0: a
    // repeated section shows the pixels as they were when first read.
    Put(6, 4, 0);
    ASSERT_EQ(info.read_or_write_strip(&info), 0);
    EXPECT_EQ(state.host_strips[kStripInput].data, strip);
    EXPECT_EQ(info.plugin.data[0], uint8_t(original(6, 4) >> 16));
}

TEST_F(PSStrips, MaskStripsAreInvertedWhole) {
    Filter();
    Put(1, 1, 0x00102030);
    rgba_side(info.plugin, kStripMask, {1, 1, 2, 2});
    Set_colorCodes_To_ARGB(info.plugin);
    info.to_plugin = 1;
    info.planes = rgb_planes();
    ASSERT_EQ(info.read_or_write_strip(&info), 0);
    // Looks at the host's own strip, where the top byte comes first. A mask has its colours
    // inverted as well, so 0x10 becomes 0xEF and 0x30 becomes 0xCF, unlike an input strip, which
    // keeps its colours.
    const uint8_t* s = state.host_strips[kStripMask].data;
    EXPECT_EQ(s[0], 0xFF);  // the top byte inverted once
    EXPECT_EQ(s[1], uint8_t(~0x10));
    EXPECT_EQ(s[3], uint8_t(~0x30));
}

TEST_F(PSStrips, BuildingAPicture) {
    struct Case {
        int32_t mode;
        int32_t answer;
    };
    const Case cases[] = {
        {3, 0}, {1, int32_t(0x80010006)}, {4, int32_t(0x80010006)}, {2, int32_t(0x80010006)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        info = sImageInfo{};
        state = sAppStruct{};
        Build_Image_FromStrips__Constructor(info, state);
        EXPECT_EQ(info.image_count, -1);
        EXPECT_EQ(info.last_image, 1);
        // There is no picture to save yet, so this callback must refuse.
        EXPECT_EQ(info.save_and_start_new_image(&info), int32_t(0x80010001));
        info.host.width = 3;
        info.host.height = 2;
        info.plugin.mode = c.mode;
        ASSERT_EQ(info.last_call_before_plugin(&info), 0);
        // The mode is judged at this step, not at the one before it, and 3 is the one accepted
        // here. The picture exists even when the answer is an error, so the call after the loop
        // has to receive that error to dispose of it.
        EXPECT_EQ(info.last_call_before_strip_loop(&info), c.answer);
        ASSERT_TRUE(state.image_created);
        if (c.answer != 0) {
            // A failed run leaves no half-built picture.
            info.first_call_after_strip_loop(&info, c.answer);
            EXPECT_EQ(state.document, nullptr);
            info.destructor(&info);
            continue;
        }
        uint8_t rgb[3 * 3 * 2];
        // 2 rows of 3 pixels, 9 bytes a row. The last pixel, row 1 and column 2, starts at byte 9
        // + 6 = 15 and so holds 150, 160, 170.
        for (int i = 0; i < 18; ++i) rgb[i] = uint8_t(i * 10);
        info.plugin.index = kStripOutput;
        info.plugin.depth = 8;
        info.plugin.planes = 3;
        info.plugin.bits_per_pixel = 24;
        info.plugin.column_bytes = 3;
        info.plugin.plane_bytes = 1;
        info.plugin.row_bytes = 9;
        Set_colorCodes_To_RGBA(info.plugin);
        info.plugin.section = {0, 0, 2, 3};
        info.plugin.data = rgb;
        info.planes = rgb_planes();
        info.to_plugin = 0;
        ASSERT_EQ(info.read_or_write_strip(&info), 0);
        EXPECT_EQ(info.first_call_after_strip_loop(&info, 0), 0);
        // Handed over, the picture is the user's to keep: changed, on the new pictures' paper.
        ps_strip_services_installed().new_picture_paper_color = [] { return UInt32(0xFF336699); };
        canvas* built = nullptr;
        EXPECT_EQ(info.hand_over_image(&info, &built), 0);
        // The services are shared between tests, so the paper colour is removed again at once.
        ps_strip_services_installed().new_picture_paper_color = nullptr;
        ASSERT_NE(built, nullptr);
        EXPECT_TRUE(built->changed);
        EXPECT_EQ(built->paper_color, 0xFF336699u);
        EXPECT_EQ(built->width, 3);
        EXPECT_EQ(built->height, 2);
        UInt32 v = 0;
        RIP_pb_get(built->pd, 1, 2, 1, &v);
        EXPECT_EQ(v & 0x00FFFFFF, UInt32(150) << 16 | 160 << 8 | 170);
        // The handed-over picture outlives the strategy, so the test disposes of it after the
        // destructor has run.
        info.destructor(&info);
        info.destructor = nullptr;
        dispose_picture(built);
    }
}

// A strip handed back whose description reaches past its buffer, or whose rows overlap, is
// refused before anything is read or written.
TEST_F(PSStrips, HandedBackStripsMustFitTheirBuffers) {
    struct Case {
        const char* what;
        int32_t row_bytes, column_bytes, plane_bytes;
        sSectionInfo handed_back;  // the lent strip covers rows 1..3, columns 2..6
    };
    // The lent buffer has 3 rows of 16 bytes, 48 in all, of which 15 a row are pixels. Rows of 4
    // bytes would overlap, six rows would need 96 bytes, and eight columns need 24 where a row has
    // 16.
    const Case cases[] = {
        {"rows shorter than their pixels", 4, 3, 1, {1, 2, 4, 7}},
        {"no column bytes", 16, 0, 1, {1, 2, 4, 7}},
        {"negative row bytes", -16, 3, 1, {1, 2, 4, 7}},
        {"more rows than were lent", 16, 3, 1, {0, 2, 6, 7}},
        {"more columns than were lent", 16, 3, 1, {1, 0, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info = sImageInfo{};
        state = sAppStruct{};
        state.source = state.target = &doc->pd;
        Filter();
        sEntireImageInfo& side = info.plugin;
        side.index = kStripInput;
        side.depth = 8;
        side.planes = 3;
        side.bits_per_pixel = 24;
        side.column_bytes = 3;
        side.plane_bytes = 1;
        side.row_bytes = 16;
        for (int16_t i = 0; i < 3; ++i) side.codes[i] = i;
        side.section = {1, 2, 4, 7};
        info.planes = rgb_planes();
        info.to_plugin = 1;
        ASSERT_EQ(info.read_or_write_strip(&info), 0);
        ASSERT_NE(side.data, nullptr);
        // No pixel of the picture has this value in its channels, so a write that slips through is
        // seen in the check below.
        for (int i = 0; i < 3 * 16; ++i) side.data[i] = 0x55;
        side.row_bytes = c.row_bytes;
        side.column_bytes = c.column_bytes;
        side.plane_bytes = c.plane_bytes;
        side.section = c.handed_back;
        side.index = kStripOutput;
        info.to_plugin = 0;
        EXPECT_EQ(uint32_t(info.read_or_write_strip(&info)), 0x80010001u);
        bool untouched = true;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) untouched = untouched && Get(x, y) == original(x, y);
        EXPECT_TRUE(untouched);
        info.first_call_after_strip_loop(&info, 0);
    }
}

TEST(PSStripRecords, ConstructedAndResetDescriptions) {
    sEntireImageInfo image;
    EXPECT_EQ(image.mode, -1);
    // A constructed record has no usable mode; the reset gives it mode 3 and four bytes a pixel
    // with transparency first.
    reset_host_strip(image);
    EXPECT_EQ(image.mode, 3);
    EXPECT_EQ(image.column_bytes, 4);
    EXPECT_EQ(std::vector<int16_t>(image.codes, image.codes + 4),
              (std::vector<int16_t>{3, 0, 1, 2}));
    Set_colorCodes_To_BGRA(image);
    EXPECT_EQ(std::vector<int16_t>(image.codes, image.codes + 4),
              (std::vector<int16_t>{2, 1, 0, 3}));
    Initialize_ImageInfo_For_AppImage(image);
    EXPECT_EQ(image.codes[15], 15);
    EXPECT_EQ(GethDPI_From_sEntireImageInfo(image), 72.0);
    // Resolutions are 16.16 fixed point: the upper half is 150 and 0x8000 in the lower half adds
    // 0.5.
    image.v_resolution = 150 << 16 | 0x8000;
    EXPECT_EQ(GetvDPI_From_sEntireImageInfo(image), 150.5);

    // Copies it cannot make.
    sEntireImageInfo a, b;
    reset_host_strip(a);
    reset_host_strip(b);
    uint8_t pixel[4] = {};
    a.data = b.data = pixel;
    a.width = a.height = b.width = b.height = 1;
    a.row_bytes = b.row_bytes = 4;
    sPlanesList planes = rgb_planes();
    // The first copy succeeds, which shows that the setup is sound; the two after it change one
    // thing each, the mode and then the data pointer, with the mode put back in between.
    EXPECT_EQ(CopyPixelsRect(a, {0, 0, 1, 1}, b, {0, 0, 1, 1}, planes), 0);
    b.mode = 2;
    EXPECT_NE(CopyPixelsRect(a, {0, 0, 1, 1}, b, {0, 0, 1, 1}, planes), 0);
    b.mode = 3;
    b.data = nullptr;
    EXPECT_NE(CopyPixelsRect(a, {0, 0, 1, 1}, b, {0, 0, 1, 1}, planes), 0);
    // An extract into the plug-in's own buffer needs that buffer.
    sImageInfo info;
    sAppStruct state;
    ExtractStripsToExternalBuffer_FromImage__ConstructoR(info, state);
    EXPECT_EQ(state.read_composite, 1);
    // This strategy leaves the callback null where the building one sets it, so a caller has to
    // test the pointer first.
    EXPECT_EQ(info.save_and_start_new_image, nullptr);
}

// A plug-in's dialog moves the current port; the program finds its own port again after the run,
// whichever strategy served it.
TEST(PSStripRecords, TheRunGivesBackTheCurrentPort) {
    const Rect bounds{0, 0, 4, 4};
    GWorldPtr program = nullptr, dialog = nullptr;
    ASSERT_EQ(NewGWorld(&program, 32, &bounds), noErr);
    ASSERT_EQ(NewGWorld(&dialog, 32, &bounds), noErr);
    GrafPtr kept = nullptr;
    GetPort(&kept);
    void (*const strategies[])(sImageInfo&, sAppStruct&) = {
        Build_Image_FromStrips__Constructor, ExtractStrips_FromImage__ConstructoR,
        ExtractStripsToExternalBuffer_FromImage__ConstructoR, FilterStrips_FromImage__ConstructoR};
    for (auto construct : strategies) {
        // The order matters: the constructor notes the port that is current when it runs, and the
        // destructor makes it current again. No other callback needs to have run in between.
        sImageInfo info;
        sAppStruct state;
        SetPort(program);
        construct(info, state);
        SetPort(dialog);
        info.destructor(&info);
        EXPECT_EQ(CurrentPort(), program);
    }
    // Moves off the test's own ports before they are disposed of, so the current port doesn't
    // point at freed memory.
    SetPort(kept);
    DisposeGWorld(dialog);
    DisposeGWorld(program);
}

}  // namespace
