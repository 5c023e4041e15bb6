#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/files/Volumes.h"
#include "plugins/host/PSAcquireExportRunner.h"
#include "plugins/host/PSHostProcs.h"
#include "plugins/host/PSImageStrips.h"

namespace {

constexpr int kRows = 5, kColumns = 4;

UInt32 original(int x, int y) { return UInt32(x * 50) << 16 | UInt32(y * 40) << 8 | 3; }

struct Module {
    std::vector<int16_t> selectors;
    int16_t mode = 3;
    int16_t next_top = 0;
    int16_t planes = 3;
    int16_t planes_offered = 0;
    int again = 0;                // how many more images it asks to acquire
    int32_t space = 0;            // what the space procedure answered once the image was told
    int16_t volume = 0;           // the volume its block named as it started
    std::vector<canvas*> opened;  // the images handed over in windows, in order
    std::vector<uint8_t> pixels;  // acquire: what it delivers; export: what it was handed
} module;

// Delivers rows 0..4 of interleaved RGB, two rows a request, then clears its data address.
void acquire_main(int16_t selector, void* block, intptr_t*, int16_t* result) {
    PSAcquireRecord& b = *static_cast<PSAcquireRecord*>(block);
    module.selectors.push_back(selector);
    *result = 0;
    switch (selector) {
        case kPSAcquireStart:
            module.volume = b.volume;
            b.image_mode = module.mode;
            b.image_rows = kRows;
            b.image_columns = kColumns;
            b.depth = 8;
            b.planes = 3;
            b.acquire_again = module.again > 0;
            if (module.again > 0) --module.again;
            module.next_top = 0;
            break;
        case kPSAcquireContinue: {
            if (b.space_proc) module.space = b.space_proc();
            const int16_t top = module.next_top;
            if (top >= kRows) {
                b.data = nullptr;
                break;
            }
            const int16_t bottom = int16_t(std::min(top + 2, kRows));
            b.rect = {top, 0, bottom, kColumns};
            b.lo_plane = 0;
            b.hi_plane = 2;
            b.column_bytes = 3;
            b.row_bytes = 3 * kColumns;
            b.plane_bytes = 1;
            b.data = module.pixels.data() + top * 3 * kColumns;
            module.next_top = bottom;
            break;
        }
        default:
            break;
    }
}

// Asks for the document two rows at a time and keeps what it is handed.
void export_main(int16_t selector, void* block, intptr_t*, int16_t* result) {
    PSExportRecord& b = *static_cast<PSExportRecord*>(block);
    module.selectors.push_back(selector);
    *result = 0;
    auto ask = [&] {
        const int16_t top = module.next_top;
        if (top >= kRows) {
            b.rect = {0, 0, 0, 0};
            return;
        }
        const int16_t bottom = int16_t(std::min(top + 2, kRows));
        b.rect = {top, 0, bottom, kColumns};
        b.lo_plane = 0;
        b.hi_plane = int16_t(b.planes - 1);
        module.next_top = bottom;
    };
    switch (selector) {
        case kPSExportStart:
            module.planes_offered = b.planes;
            ask();
            break;
        case kPSExportContinue: {
            const uint8_t* p = static_cast<const uint8_t*>(b.data);
            for (int y = 0; y < b.rect.bottom - b.rect.top; ++y)
                module.pixels.insert(module.pixels.end(), p + y * b.row_bytes,
                                     p + y * b.row_bytes + kColumns * b.planes);
            ask();
            break;
        }
        default:
            break;
    }
}

class PSAcquireExport : public ::testing::Test {
protected:
    void SetUp() override {
        module = Module{};
        record.valid = 1;
        record.resource_file = 1;
        record.has_fragment = 1;
        record.connection = this;
    }
    void TearDown() override {
        // The record goes with the test: the progress display is no longer its.
        ReleaseOwnershipOfProgressMeter(&record);
        if (info.destructor) info.destructor(&info);
        ps_strip_services_installed().open_document_window = nullptr;
        for (canvas* c : module.opened) dispose_picture(c);
    }
    sPluginInfo record;
    sImageInfo info;
    sAppStruct state;
};

// The pixels of an image built from the module's strips are the module's.
bool holds_module_pixels(canvas* built) {
    bool same = built && built->width == kColumns && built->height == kRows;
    for (int y = 0; same && y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            UInt32 v = 0;
            RIP_pb_get(built->pd, short(y), short(x), 1, &v);
            const uint8_t* p = module.pixels.data() + (y * kColumns + x) * 3;
            same = same && (v & 0xFFFFFF) == (UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2]);
        }
    return same;
}

TEST_F(PSAcquireExport, AnAcquiredImageIsBuiltFromItsStrips) {
    for (int i = 0; i < kRows * kColumns * 3; ++i) module.pixels.push_back(uint8_t(i * 3));
    // The block names the volume of the program's install folder.
    ps_services().install_folder = [] { return std::string("/"); };
    FSVolumeRefNum install_volume = 0;
    ASSERT_EQ(FSVolumeOfPath("/", &install_volume), noErr);
    record.main_entry = acquire_main;
    record.name = "Scanner";
    Build_Image_FromStrips__Constructor(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    bool can_handle = false;
    EXPECT_EQ(ExecutePSAcquirePlugin(&record, true, &info, &can_handle), 0);
    EXPECT_TRUE(can_handle);
    // Prepare, start, continue until the data address is cleared, finish.
    EXPECT_EQ(module.selectors, (std::vector<int16_t>{4, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(info.image_count, 0);
    // The space of the image the module told: (rows + 4) x (columns + 4) x 4 planes at least.
    EXPECT_EQ(module.space, (kRows + 4) * (kColumns + 4) * 4);
    EXPECT_EQ(module.volume, install_volume);
    ps_services().install_folder = nullptr;
    canvas* built = nullptr;
    ASSERT_EQ(info.hand_over_image(&info, &built), 0);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(holds_module_pixels(built));
    dispose_picture(built);
}

// Each image of a module that asks to acquire again opens in its own window before the next is
// built, in order; the last, which asks for no more, is the caller's to hand over.
TEST_F(PSAcquireExport, EveryImageOfAMultiImageAcquireOpensInItsOwnWindowInOrder) {
    for (int i = 0; i < kRows * kColumns * 3; ++i) module.pixels.push_back(uint8_t(i * 3));
    record.main_entry = acquire_main;
    record.name = "Scanner";
    module.again = 2;
    ps_strip_services_installed().open_document_window = [](canvas* doc) {
        module.opened.push_back(doc);
        return true;
    };
    Build_Image_FromStrips__Constructor(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    bool can_handle = false;
    EXPECT_EQ(ExecutePSAcquirePlugin(&record, true, &info, &can_handle), 0);
    EXPECT_EQ(module.selectors,
              (std::vector<int16_t>{4, 1, 2, 2, 2, 2, 3, 1, 2, 2, 2, 2, 3, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(info.image_count, 2);
    EXPECT_EQ(info.last_image, 1);
    ASSERT_EQ(module.opened.size(), 2u);
    canvas* last = nullptr;
    ASSERT_EQ(info.hand_over_image(&info, &last), 0);
    ASSERT_EQ(module.opened.size(), 3u);
    EXPECT_EQ(module.opened[2], last);
    EXPECT_NE(module.opened[0], module.opened[1]);
    EXPECT_NE(module.opened[1], module.opened[2]);
    for (canvas* c : module.opened) EXPECT_TRUE(holds_module_pixels(c));

    // Without a window for them, the images after the first are not started.
    for (canvas* c : module.opened) dispose_picture(c);
    module.opened.clear();
    ps_strip_services_installed().open_document_window = nullptr;
    info.destructor(&info);
    info = sImageInfo{};
    state = sAppStruct{};
    module.selectors.clear();
    module.again = 2;
    Build_Image_FromStrips__Constructor(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    EXPECT_EQ(ExecutePSAcquirePlugin(&record, true, &info, &can_handle), 1);
    EXPECT_EQ(module.selectors, (std::vector<int16_t>{4, 1, 2, 2, 2, 2, 3, 5}));
}

TEST_F(PSAcquireExport, AnImageTheCopierCannotTakeEndsAtFinish) {
    record.main_entry = acquire_main;
    module.mode = 9;
    Build_Image_FromStrips__Constructor(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    bool can_handle = true;
    EXPECT_EQ(ExecutePSAcquirePlugin(&record, true, &info, &can_handle), 1);
    EXPECT_FALSE(can_handle);
    EXPECT_EQ(module.selectors, (std::vector<int16_t>{4, 1, 3}));
}

TEST_F(PSAcquireExport, AnExportIsHandedTheDocumentInTheChannelsItTakes) {
    canvas* doc = make_picture(kRows, kColumns, TKVStringUTF8("exported"), 0, false);
    ASSERT_NE(doc, nullptr);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            UInt32 v = original(x, y);
            RIP_pb_put(doc->pd, short(y), short(x), 1, &v);
        }
    record.main_entry = export_main;
    record.max_channels = 3;
    state.document = doc;
    state.source = state.target = &doc->pd;
    ExtractStrips_FromImage__ConstructoR(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    EXPECT_EQ(ExecutePSExportPlugin(&record, &info), 0);
    EXPECT_EQ(module.selectors, (std::vector<int16_t>{4, 1, 2, 2, 2, 3}));
    // A four-plane document to a module taking three channels.
    EXPECT_EQ(module.planes_offered, 3);
    ASSERT_EQ(module.pixels.size(), size_t(kRows * kColumns * 3));
    bool same = true;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            const uint8_t* p = module.pixels.data() + (y * kColumns + x) * 3;
            const UInt32 v = original(x, y);
            same =
                same && p[0] == uint8_t(v >> 16) && p[1] == uint8_t(v >> 8) && p[2] == uint8_t(v);
        }
    EXPECT_TRUE(same);
    info.destructor(&info);
    info = sImageInfo{};
    dispose_picture(doc);
}

}  // namespace
