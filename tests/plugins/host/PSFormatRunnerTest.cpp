/*
 * Runs the host's format-module runner against a fake module, on real files in a temporary folder.
 * The host calls format_main with a selector and a block; the fake logs the selector, moves bytes
 * through the file descriptor in the block and asks for one row at a time with a buffer and a
 * rectangle. The global format holds the fake's state, so a test resets it before a run whose log
 * it checks. Save drives a whole save through the strip callbacks, while the tests set up reads
 * themselves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/PSFormatRunner.h"
#include "platform/files/Files.h"
#include "plugins/host/PSPlugin.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr int kRows = 3, kColumns = 4;

// With x at most 3 and y at most 2 the products stay within 180 and 140, so no channel spills into
// the next: original(2, 1) is 0x78460B. The top byte stays 0.
UInt32 original(int x, int y) { return UInt32(x * 60) << 16 | UInt32(y * 70) << 8 | 11; }

// A format of its own: "PSF1", width and height as bytes, then rows of RGB. One row a request.
struct Format {
    std::vector<int16_t> selectors;
    // Lent to the host between calls, so it has to outlive the call that hands out its address.
    std::vector<uint8_t> row;
    int16_t next = 0, width = 0, height = 0;
    // A selector to answer with an error. The runs here send no negative selector, so -1 lets
    // every call through.
    int16_t fail_at = -1;
    // Starts at which the block's own new-handle and dispose-handle procedures worked.
    int handles_worked = 0;
} format;

bool block_handles_work(const PSFormatRecord& b) {
    if (!b.new_handle || !b.dispose_handle) return false;
    Handle h = b.new_handle(8);
    const bool sized = h && GetHandleSize(h) == 8;
    b.dispose_handle(h);
    return sized;
}

// Publishes the request for the next row. For three rows, calls one to three describe rows 0 to 2;
// the fourth clears the data pointer and the rectangle, which tells the host that nothing is left.
void ask_row(PSFormatRecord& b) {
    if (format.next >= format.height) {
        b.data = nullptr;
        b.rect = {0, 0, 0, 0};
        return;
    }
    // Zeroed so that bytes of the previous row can't pass for new ones, and sized before its
    // address is taken, because assign may move the storage.
    format.row.assign(size_t(format.width) * 3, 0);
    b.data = format.row.data();
    b.rect = {format.next, 0, int16_t(format.next + 1), format.width};
    b.lo_plane = 0;
    b.hi_plane = 2;
    b.column_bytes = 3;
    b.row_bytes = format.width * 3;
    b.plane_bytes = 1;
    ++format.next;
}

// The selector is logged before a forced failure, so the failing call shows in the log too; the
// early return then leaves file and block untouched.
void format_main(int16_t selector, void* block, intptr_t*, int16_t* result) {
    PSFormatRecord& b = *static_cast<PSFormatRecord*>(block);
    format.selectors.push_back(selector);
    *result = selector == format.fail_at ? int16_t(-36) : 0;
    if (*result) return;
    const int fd = int(b.data_fork);
    switch (selector) {
        case kPSReadStart: {
            format.handles_worked += block_handles_work(b);
            uint8_t head[6] = {};
            if (::read(fd, head, 6) != 6) {
                *result = -39;
                return;
            }
            b.image_mode = 3;
            b.image_columns = format.width = head[4];
            b.image_rows = format.height = head[5];
            b.depth = 8;
            b.planes = 3;
            format.next = 0;
            break;
        }
        case kPSReadContinue:
            ask_row(b);
            // Asking and reading share a call, so three rows take four continue calls: the last
            // one finds no row, leaves the data pointer null and reads nothing.
            if (b.data && ::read(fd, b.data, size_t(format.width) * 3) != format.width * 3)
                *result = -39;
            break;
        case kPSWritePrepare + 1: {  // write start
            format.handles_worked += block_handles_work(b);
            const uint8_t head[6] = {
                'P', 'S', 'F', '1', uint8_t(b.image_columns), uint8_t(b.image_rows)};
            if (::write(fd, head, 6) != 6) *result = -36;
            format.width = b.image_columns;
            format.height = b.image_rows;
            format.next = 0;
            // Asking for row 0 already at the start puts writing one step ahead of reading: each
            // continue call writes the row filled since the last call and asks for the following
            // one, so three rows take three calls.
            ask_row(b);
            break;
        }
        case kPSWritePrepare + 2:  // write continue: the row the host filled
            if (::write(fd, b.data, size_t(format.width) * 3) != format.width * 3) *result = -36;
            ask_row(b);
            break;
        default:
            break;
    }
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PSFormat : public ::testing::Test {
protected:
    void SetUp() override {
        format = Format{};
        record.valid = 1;
        record.resource_file = 1;
        record.has_fragment = 1;
        record.connection = this;
        record.main_entry = format_main;
        record.kind = kPSFormatKind;
        record.image_modes = kPSModeRGB;
        dir = tmp.path();
        path = dir + "/picture.psf";
        doc = make_picture(kRows, kColumns, TKVStringUTF8("saved"), 0, false);
        ASSERT_NE(doc, nullptr);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                // The pixel call takes the row before the column, the reverse of original.
                UInt32 v = original(x, y);
                RIP_pb_put(doc->pd, short(y), short(x), 1, &v);
            }
    }
    void TearDown() override {
        // The record goes with the test: the progress display is no longer its.
        ReleaseOwnershipOfProgressMeter(&record);
        if (doc) dispose_picture(doc);
    }
    // Each call builds its own info and state, so only the record, the fake and whatever the host
    // itself holds carry over to the next one. The preparing callback must succeed before the
    // runner starts, and the destructor callback runs even after a failed save.
    int32_t Save(const PSSavePhases& phases = {}) {
        sImageInfo info;
        sAppStruct state;
        state.document = doc;
        state.source = state.target = &doc->pd;
        ExtractStripsToExternalBuffer_FromImage__ConstructoR(info, state);
        EXPECT_EQ(info.last_call_before_plugin(&info), 0);
        const int32_t err = ExecutePSFormatSavePlugin(&record, &info, path, phases);
        info.destructor(&info);
        return err;
    }
    sPluginInfo record;
    TestTempFolder tmp;
    std::string dir, path;
    canvas* doc = nullptr;
};

// What a correct save leaves: 6 header bytes and 3 * 4 * 3 bytes of pixels, 42 in all, top row
// first.
std::string expected_file() {
    std::string want = "PSF1";
    want += char(kColumns);
    want += char(kRows);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            const UInt32 v = original(x, y);
            want += char(v >> 16);
            want += char(v >> 8);
            want += char(v);
        }
    return want;
}

// A save over a longer file leaves exactly what the module wrote, in three phases; the file
// reads back into a picture of the same pixels.
TEST_F(PSFormat, SavesReplaceTheFileWholeAndReadBack) {
    // The old file is longer than the 42 bytes to come, so writing over it without cutting it
    // short would leave a tail of x.
    std::ofstream(path) << std::string(500, 'x');
    EXPECT_EQ(Save(), 0);
    // 13 to 16 are the writing phase, with one 15 for each of the three rows. The two groups
    // before it have no continue call, as the fake leaves the block alone there.
    EXPECT_EQ(format.selectors, (std::vector<int16_t>{5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 16}));
    EXPECT_EQ(slurp(path), expected_file());
    EXPECT_FALSE(std::ifstream(ps_save_partial_path(path)).good());
    EXPECT_EQ(format.handles_worked, 1);

    format = Format{};
    sImageInfo info;
    sAppStruct state;
    Build_Image_FromStrips__Constructor(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    bool can_handle = false;
    EXPECT_EQ(ExecutePSReadFormatPlugin(path, &record, true, &info, &can_handle), 0);
    EXPECT_EQ(format.selectors, (std::vector<int16_t>{1, 2, 3, 3, 3, 3, 4}));
    EXPECT_EQ(format.handles_worked, 1);
    canvas* read = nullptr;
    ASSERT_EQ(info.hand_over_image(&info, &read), 0);
    ASSERT_NE(read, nullptr);
    // The size is checked first, and a picture of another size is not read pixel by pixel.
    bool same = read->width == kColumns && read->height == kRows;
    for (int y = 0; same && y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            UInt32 v = 0;
            RIP_pb_get(read->pd, short(y), short(x), 1, &v);
            same = same && (v & 0xFFFFFF) == original(x, y);
        }
    EXPECT_TRUE(same);
    dispose_picture(read);
    info.destructor(&info);
}

// A write that fails leaves the old file as it was; a file that is missing ends a read before
// any call.
TEST_F(PSFormat, FailuresLeaveTheOldFile) {
    std::ofstream(path) << "old contents";
    // Fails the first continue call, after the start call has written the header, so the old file
    // has to survive output that had already begun.
    format.fail_at = kPSWritePrepare + 2;
    EXPECT_NE(Save(), 0);
    EXPECT_EQ(slurp(path), "old contents");
    EXPECT_FALSE(std::ifstream(ps_save_partial_path(path)).good());

    format = Format{};
    sImageInfo info;
    sAppStruct state;
    Build_Image_FromStrips__Constructor(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    EXPECT_NE(ExecutePSReadFormatPlugin(dir + "/missing.psf", &record, true, &info, nullptr), 0);
    EXPECT_TRUE(format.selectors.empty());
    info.destructor(&info);
}

// A path that can't be resolved gives a zeroed record, which matches neither case below.
FileInfo finder_info(const std::string& path) {
    FSRef ref;
    FSCatalogInfo info{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
        FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr);
    return info.finderInfo;
}

// A new file takes the module's write type and the program's creator; a file saved over keeps
// the type and creator it had.
TEST_F(PSFormat, SavedFilesKeepOrTakeTheirTypes) {
    record.write_type = FOUR_CHAR_CODE("PSF1");
    const struct Case {
        const char* what;
        bool existing;
        OSType type, creator;
    } cases[] = {
        {"a new file", false, FOUR_CHAR_CODE("PSF1"), FOUR_CHAR_CODE("DUDO")},
        {"a file saved over", true, FOUR_CHAR_CODE("OLDT"), FOUR_CHAR_CODE("OLDC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the previous case's file, so its type and creator can't carry over.
        std::remove(path.c_str());
        if (c.existing) {
            std::ofstream(path) << "old contents";
            FSRef ref;
            ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                      noErr);
            FSCatalogInfo info{};
            info.finderInfo.fileType = c.type;
            info.finderInfo.fileCreator = c.creator;
            ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
        }
        format = Format{};
        EXPECT_EQ(Save(), 0);
        EXPECT_EQ(slurp(path), expected_file());
        const FileInfo now = finder_info(path);
        EXPECT_EQ(now.fileType, c.type);
        EXPECT_EQ(now.fileCreator, c.creator);
    }
}

// A save split over calls keeps writing its open file when a read runs in between.
TEST_F(PSFormat, ASplitSaveKeepsItsFileThroughARead) {
    // The writing phase alone, without its close: the file stays open after Save has returned and
    // its info is destroyed, so it can't be held by either.
    PSSavePhases write_only;
    write_only.options = write_only.estimate = write_only.close = false;
    ASSERT_EQ(Save(write_only), 0);

    const std::string other = dir + "/other.psf";
    std::ofstream(other, std::ios::binary) << expected_file();
    format = Format{};
    sImageInfo info;
    sAppStruct state;
    Build_Image_FromStrips__Constructor(info, state);
    ASSERT_EQ(info.last_call_before_plugin(&info), 0);
    ASSERT_EQ(ExecutePSReadFormatPlugin(other, &record, true, &info, nullptr), 0);
    info.destructor(&info);

    PSSavePhases write_and_close = write_only;
    // The runner now goes on with the open file in place of starting a new one. The fake's start
    // call writes its header again, so the result is two complete copies, 84 bytes.
    write_and_close.first_call = false;
    write_and_close.close = true;
    format = Format{};
    EXPECT_EQ(Save(write_and_close), 0);
    EXPECT_EQ(slurp(path), expected_file() + expected_file());
}

// A file that cannot be opened for reading, or created for writing, ends the run with the
// file system's own reason, before any call for a read.
TEST_F(PSFormat, FilesThatCannotBeOpenedSayWhy) {
    std::ofstream(path) << "a file, not a folder";
    const struct Case {
        const char* what;
        bool save;
        std::string file;
        int32_t error;
    } cases[] = {
        {"a read of a missing file", false, dir + "/missing.psf", -43},
        {"a read through a file as a folder", false, path + "/inner.psf", -120},
        {"a save into a missing folder", true, dir + "/no folder/new.psf", -43},
        {"a save through a file as a folder", true, path + "/new.psf", -120},
    };
    const std::string kept = path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        format = Format{};
        if (c.save) {
            // Save takes its target from the member, so it is swapped for this case and put back;
            // the case strings were built beforehand.
            path = c.file;
            EXPECT_EQ(Save(), c.error);
            path = kept;
            continue;
        }
        sImageInfo info;
        sAppStruct state;
        Build_Image_FromStrips__Constructor(info, state);
        ASSERT_EQ(info.last_call_before_plugin(&info), 0);
        EXPECT_EQ(ExecutePSReadFormatPlugin(c.file, &record, true, &info, nullptr), c.error);
        EXPECT_TRUE(format.selectors.empty());
        info.destructor(&info);
    }
    EXPECT_EQ(slurp(path), "a file, not a folder");
}

// The order of choice is write type, first read type, first read extension, then 0. Write types of
// 0, 0x3F3F3F3F and 0x20202020 count as unset: with 0x20202020 and no read types the answer is
// 'ext '.
TEST(PSFormatTypes, TheMainTypeFallsBackToTheFirstReadType) {
    struct Case {
        OSType write_type;
        int32_t read_types, read_extensions;
        OSType main_type;
    };
    const Case cases[] = {
        {'PSF1', 1, 1, 'PSF1'},     {0, 1, 1, 'READ'}, {0x3F3F3F3F, 1, 1, 'READ'},
        {0x20202020, 0, 1, 'ext '}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        sPluginInfo record;
        record.kind = kPSFormatKind;
        record.write_type = c.write_type;
        record.read_type_count = c.read_types;
        record.read_types[0] = 'READ';
        record.read_extension_count = c.read_extensions;
        record.read_extensions[0] = 'ext ';
        // Starting values that no case expects, so an output left unwritten fails its check.
        OSType main_type = 1;
        int32_t types = -1, extensions = -1;
        EXPECT_EQ(
            TPSPlugin(&record).GetFileTypes(&main_type, nullptr, &types, nullptr, &extensions), 0);
        EXPECT_EQ(main_type, c.main_type);
        EXPECT_EQ(types, c.read_types);
    }
    sPluginInfo filter;
    filter.kind = kPSFilterKind;
    // A module of another kind is refused, even with no outputs to fill. The cast lets the
    // negative answer compare with the unsigned constant.
    EXPECT_EQ(
        uint32_t(TPSPlugin(&filter).GetFileTypes(nullptr, nullptr, nullptr, nullptr, nullptr)),
        0x80010006u);
    // Nor does any module open a file by asking, or hand out or take its parameters.
    TPSPlugin plugin(&filter);
    Handle parameters = nullptr;
    EXPECT_EQ(uint32_t(plugin.CanIOpenFile("picture.psf")), 0x80010006u);
    EXPECT_EQ(uint32_t(plugin.GetParam(&parameters)), 0x80010006u);
    EXPECT_EQ(uint32_t(plugin.SetParam(parameters)), 0x80010006u);
    EXPECT_EQ(plugin.DoSaveOptions(nullptr), 0);
}

}  // namespace
