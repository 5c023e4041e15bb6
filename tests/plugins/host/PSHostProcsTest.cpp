/*
 * Calls the routines a plug-in can use while it runs, with hand-made records, and compares the
 * answers with fixed numbers: progress scaling, colours, buffers and handles, pixel display and
 * the space estimate. Several of them read or set state that the whole host shares, such as the
 * installed services, the acquire block, the failure flag and the owner of the progress display.
 * Tests that touch such state put it back at their end, or later tests would see it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/MacMemory.h"
#include "plugins/host/PSAcquireExportRunner.h"
#include "plugins/host/PSHostProcs.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PluginHost.h"
#include "tests/support/platform/Answerer.h"

namespace {

TEST(PSHostProcs, ProgressFractions) {
    struct Case {
        int32_t done, total;
        uint16_t fraction;
    };
    // The fraction is done / total scaled to 65536, so 1 of 4 gives 16384; a total of 0, or work
    // at or past its total, gives 0xFFFF. For a total of 40000 the division comes first and loses
    // precision: 40000 / 256 is 156, and 10000 * 256 / 156 gives 16410, not 16384.
    const Case cases[] = {
        {0, 0, 0xFFFF}, {-1, 0, 0xFFFF}, {5, 5, 0xFFFF},
        {7, 3, 0xFFFF}, {1, 4, 16384},
        {1, 32766, 2},  {10000, 40000, 16410},  // total / 256 form
        {3, 40000, 4},  {4000000, 16000000, 16385},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ps_progress_fraction(c.done, c.total), c.fraction) << c.done << "/" << c.total;
}

TEST(PSHostProcs, ColourConversions) {
    struct Case {
        int16_t from, to;
        std::vector<int16_t> in, out;
    };
    // Equal spaces, Lab on either side, an unknown source and HSB to CMYK leave the four values as
    // they were. A conversion that does take place clears the components its target doesn't use.
    // Hues run over 255, so green, a third of the way round, is 85. CMYK black is ignored on the
    // way to RGB, and also to gray once there is other ink: {10, 0, 0, 255} gives 252, while black
    // alone gives 0.
    const Case cases[] = {
        {kPSSpaceRGB, kPSSpaceRGB, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {kPSSpaceLab, kPSSpaceRGB, {50, 20, 30, 0}, {50, 20, 30, 0}},
        {9, kPSSpaceRGB, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {kPSSpaceRGB, kPSSpaceLab, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {kPSSpaceRGB, kPSSpaceGray, {100, 200, 50, 9}, {153, 0, 0, 0}},
        {kPSSpaceRGB, kPSSpaceCMYK, {255, 0, 51, 9}, {0, 255, 204, 0}},
        {kPSSpaceRGB, kPSSpaceHSB, {0, 255, 0, 9}, {85, 255, 255, 0}},
        {kPSSpaceRGB, kPSSpaceHSL, {255, 255, 255, 9}, {0, 0, 255, 0}},
        {kPSSpaceHSB, kPSSpaceRGB, {0, 255, 255, 0}, {255, 0, 0, 0}},
        {kPSSpaceHSL, kPSSpaceRGB, {170, 255, 128, 0}, {1, 1, 255, 0}},
        {kPSSpaceHSB, kPSSpaceCMYK, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {kPSSpaceCMYK, kPSSpaceRGB, {255, 0, 0, 77}, {0, 255, 255, 0}},
        {kPSSpaceCMYK, kPSSpaceGray, {0, 0, 0, 255}, {0, 0, 0, 0}},
        {kPSSpaceCMYK, kPSSpaceGray, {10, 0, 0, 255}, {252, 0, 0, 0}},
        {kPSSpaceGray, kPSSpaceRGB, {90, 7, 7, 7}, {90, 90, 90, 0}},
        {kPSSpaceGray, kPSSpaceHSB, {90, 7, 7, 7}, {0, 0, 90, 0}},
        {kPSSpaceGray, kPSSpaceCMYK, {90, 7, 7, 7}, {0, 0, 0, 165}},
    };
    for (const Case& c : cases) {
        // The conversion works in place: the components are both input and answer.
        PSColorServicesInfo info{
            kPSConvertColor, c.from, c.to, {c.in[0], c.in[1], c.in[2], c.in[3]}, nullptr};
        EXPECT_EQ(my_ColorServicesProc(&info), 0);
        EXPECT_EQ(std::vector<int16_t>(info.components, info.components + 4), c.out)
            << c.from << " to " << c.to;
    }
    // Sample points and the special colours.
    int16_t white = 0, black = 1, other = 2;
    // The parameter points to the number of the special colour. 0 sets the four components to 255
    // and 1 sets them to 0; 2 leaves the first as it was.
    PSColorServicesInfo info{kPSSpecialColor, 0, 0, {1, 2, 3, 4}, &other};
    my_ColorServicesProc(&info);
    EXPECT_EQ(info.components[0], 1);
    info.parameter = &black;
    my_ColorServicesProc(&info);
    EXPECT_EQ(std::vector<int16_t>(info.components, info.components + 4),
              (std::vector<int16_t>{0, 0, 0, 0}));
    info.parameter = &white;
    my_ColorServicesProc(&info);
    EXPECT_EQ(std::vector<int16_t>(info.components, info.components + 4),
              (std::vector<int16_t>{255, 255, 255, 255}));
    info = PSColorServicesInfo{kPSSamplePoint, 0, 0, {1, 2, 3, 4}, nullptr};
    my_ColorServicesProc(&info);
    EXPECT_EQ(info.components[3], 255);
    EXPECT_EQ(my_ColorServicesProc(nullptr), 0);
}

// The colour picker a plug-in opens asks with the plug-in's prompt, else with the program's.
TEST(PSHostProcs, TheColourPickerAsksWithAPrompt) {
    // The services are shared, so the copy taken here is put back after the loop.
    const plugin_host_services saved = plugin_services();
    plugin_services().index_string = [](short list, short index) {
        return list == 400 && index == 132 ? std::string("Choose the colour:") : std::string();
    };
    // A prompt is a Pascal string: its first byte, 4, is the length of the text after it.
    unsigned char own[] = "\x04Tint";
    unsigned char empty[] = "";
    const struct Case {
        void* prompt;
        const char* asked;
    } cases[] = {{nullptr, "Choose the colour:"}, {empty, "Choose the colour:"}, {own, "Tint"}};
    for (const Case& c : cases) {
        // A new answerer for each case, so its list holds that case's question alone. The picked
        // 0x336699 comes back with red in the first component and blue in the third.
        DialogAnswerer answerer;
        answerer.PickColor(0x336699);
        PSColorServicesInfo info{};
        info.selector = kPSChooseColor;
        info.source_space = kPSSpaceRGB;
        info.parameter = c.prompt;
        EXPECT_EQ(my_ColorServicesProc(&info), 0);
        ASSERT_EQ(answerer.asked().size(), 1u);
        EXPECT_EQ(answerer.asked()[0].title, c.asked);
        EXPECT_EQ(info.components[0], 0x33);
        EXPECT_EQ(info.components[2], 0x99);
    }
    plugin_services() = saved;
}

TEST(PSHostProcs, BuffersAndHandles) {
    PSBufferProcs b;
    PSHandleProcs h;
    Prep_bufferProcS(nullptr, &b);
    Prep_HandleProcS(nullptr, &h);
    EXPECT_EQ(b.version, 2);
    EXPECT_EQ(b.count, 5);
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.count, 7);
    // A buffer of no bytes is still one, with its lock count.
    PSBufferID empty = nullptr;
    ASSERT_EQ(b.allocate(0, &empty), 0);
    EXPECT_NE(b.lock(empty, false), nullptr);
    b.unlock(empty);
    b.free(empty);
    // Freed, it is no buffer any more; nor is any other handle, null or a negative size.
    EXPECT_EQ(b.lock(empty, false), nullptr);
    Handle other = h.new_handle(4);
    EXPECT_EQ(b.lock(other, true), nullptr);
    b.free(other);  // ignored: still the caller's
    EXPECT_EQ(h.get_size(other), 4);
    h.dispose_handle(other);
    EXPECT_EQ(b.allocate(-1, &empty), -1);
    EXPECT_EQ(b.allocate(4, nullptr), -1);
    EXPECT_EQ(h.get_size(nullptr), 0);
    EXPECT_EQ(h.set_size(nullptr, 4), -1);
    EXPECT_EQ(h.lock(nullptr, false), nullptr);
    EXPECT_GT(b.space(), 0);
    EXPECT_EQ(b.space(), GetAmountOfMemoryAvailableForPluginToUse());
    // Disposing sets the count to 0, so the table no longer claims to hold routines.
    DisposeRoutineDescriptors_HandleProcS(&h);
    EXPECT_EQ(h.count, 0);
}

TEST(PSHostProcs, DisplayPixelsRefusesWhatItCannotDraw) {
    uint8_t pixels[12] = {};
    // Two rows of 6 bytes fill the array exactly. Image mode 1 is refused with -4; with mode 3, a
    // rectangle of three rows is refused because it goes past the map's bounds.
    PSPixelMap map{1, {0, 0, 2, 2}, 1, 6, 3, 1, pixels};
    const PSRect rect{0, 0, 2, 2};
    EXPECT_EQ(my_DisplayPixelsProc(&map, &rect, 0, 0, nullptr), -4);
    map.image_mode = 3;
    const PSRect outside{0, 0, 3, 2};
    EXPECT_NE(my_DisplayPixelsProc(&map, &outside, 0, 0, nullptr), 0);
    EXPECT_EQ(my_DisplayPixelsProc(&map, &rect, 0, 0, nullptr), 0);  // no port: nothing drawn
}

TEST(PSHostProcs, SpaceHostAndSmallRoutines) {
    // The acquire module's image: rows, columns and planes, four planes at least.
    const struct {
        int16_t rows, columns, planes;
        int32_t space;
    } spaces[] = {{10, 0, 3, 14 * 4 * 4}, {6, 6, 5, 10 * 10 * 5}, {-10, 2, 3, -1},
                  {32767, 32767, 16, -1}};
    PSAcquireRecord& acquire = ps_acquire_block();
    const PSAcquireRecord kept = acquire;
    // The estimate is (rows + 4) * (columns + 4) * planes, with planes raised to at least 4: 10, 0
    // and 3 give 14 * 4 * 4 = 224. A negative size, or a product too large for 32 bits, gives -1.
    for (const auto& c : spaces) {
        acquire.image_rows = c.rows;
        acquire.image_columns = c.columns;
        acquire.planes = c.planes;
        EXPECT_EQ(my_SpaceProc(), c.space) << c.rows << " x " << c.columns << " x " << c.planes;
    }
    acquire = kept;
    gFailedHostProc = false;
    my_HostProc(1, nullptr);
    EXPECT_FALSE(gFailedHostProc);
    intptr_t word = 0;
    my_HostProc(1, &word);
    EXPECT_TRUE(gFailedHostProc);
    gFailedHostProc = false;
    EXPECT_TRUE(EmptyRect_piPB({0, 0, 0, 5}));
    EXPECT_FALSE(EmptyRect_piPB({0, 0, 1, 1}));
    Handle h = NewHandle(1);
    DisposeHandle_piPB(&h);
    EXPECT_EQ(h, nullptr);
    // Progress belongs to the first plug-in that asks until it gives it up.
    sPluginInfo a, b;
    // The second request doesn't displace the first owner, and a release by someone else changes
    // nothing. The owner is kept as a pointer to a local record here, so it must be released
    // before the test returns.
    NewProgressProc(&a);
    NewProgressProc(&b);
    EXPECT_EQ(gProgressMeterOwners_PluginInfo, &a);
    ReleaseOwnershipOfProgressMeter(&b);
    EXPECT_EQ(gProgressMeterOwners_PluginInfo, &a);
    ReleaseOwnershipOfProgressMeter(&a);
    EXPECT_EQ(gProgressMeterOwners_PluginInfo, nullptr);
}

}  // namespace
