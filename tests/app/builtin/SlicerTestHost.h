// A host of fakes for the Image Slicer's model and drawing: one layer picture of rows x columns
// pixels that the picture suite's row and column calls read and write, the redraw requests kept,
// and the Block suite's handles. Installing it fills the slicer's suites; the pack suite is the
// caller's to add.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/core/MacMemory.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/builtin/ImageSlicer/SliceModel.h"
#include "tests/SourceTree.h"
#include "tests/app/builtin/FakeLayerHost.h"

namespace slicer_test_host {

struct Layer {
    int rows = 0, columns = 0;
    std::vector<uint32_t> pixels;
    std::vector<PFloaterRect> redrawn;
    uint32_t& at(int row, int column) {
        return pixels[size_t(row) * size_t(columns) + size_t(column)];
    }
};
inline Layer* current = nullptr;

inline AIErr result_picture(void*, void** out) {
    *out = current;
    return kNoErr;
}
// A run of pixels along a row or down a column, read into out or written from in.
inline AIErr run(void* picture, int plane, int row, int column, int count, bool along_row,
                 uint32_t* out, const uint32_t* in) {
    const bool inside = row >= 0 && column >= 0 && count >= 0 &&
                        (along_row ? row < current->rows && column + count <= current->columns
                                   : column < current->columns && row + count <= current->rows);
    if (picture != current || plane != 0 || !inside) return kBadParameterErr;
    for (int i = 0; i < count; ++i) {
        uint32_t& p = along_row ? current->at(row, column + i) : current->at(row + i, column);
        if (in)
            p = in[i];
        else
            out[i] = p;
    }
    return kNoErr;
}
inline AIErr get_row(void* picture, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count,
                     uint32_t* b) {
    return run(picture, plane, row, column, count, true, b, nullptr);
}
inline AIErr put_row(void* picture, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count,
                     const uint32_t* b) {
    return run(picture, plane, row, column, count, true, nullptr, b);
}
inline AIErr get_column(void* picture, int16_t plane, int16_t row, int16_t column, int16_t count,
                        uint32_t* b) {
    return run(picture, plane, row, column, count, false, b, nullptr);
}
inline AIErr put_column(void* picture, int16_t plane, int16_t row, int16_t column, int16_t count,
                        const uint32_t* b) {
    return run(picture, plane, row, column, count, false, nullptr, b);
}
// The layer lies at (5, 7) of a document 80 x 90.
inline int document = 0;
inline AIErr parent(void*, void** out) {
    *out = &document;
    return kNoErr;
}
inline AIErr picture_size(void* picture, int16_t* height, int16_t* width) {
    if (picture != &document) return kBadParameterErr;
    *height = 80;
    *width = 90;
    return kNoErr;
}
inline AIErr size(void*, PFloaterRect* r) {
    *r = PFloaterRect{0, 0, int16_t(current->rows), int16_t(current->columns)};
    return kNoErr;
}
inline AIErr global_rect(void*, PFloaterRect* r) {
    *r = PFloaterRect{5, 7, int16_t(5 + current->rows), int16_t(7 + current->columns)};
    return kNoErr;
}
inline ZVTPictureSuite picture_suite() {
    ZVTPictureSuite s{};
    s.GetFloaterResultPicture = result_picture;
    s.GetPictureRow = get_row;
    s.PutPictureRow = put_row;
    s.GetPictureColumn = get_column;
    s.PutPictureColumn = put_column;
    s.GetPictureSize = picture_size;
    return s;
}
inline const ZVTPictureSuite kPicture = picture_suite();

// No rectangle: the whole layer, as the host takes it.
inline AIErr redraw(void*, const PFloaterRect* r) {
    current->redrawn.push_back(r ? *r : PFloaterRect{0, 0, int16_t(current->rows), int16_t(current->columns)});
    return kNoErr;
}
inline ZVTPluginFloaterSuite floater_suite() {
    ZVTPluginFloaterSuite s{};
    s.Redraw = redraw;
    s.GetParentCanvas = parent;
    s.GetSize = size;
    s.GetGlobalRect = global_rect;
    return s;
}
inline const ZVTPluginFloaterSuite kFloater = floater_suite();

inline const AIBlockSuite kBlock{nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 fake_layer_host::new_handle,
                                 fake_layer_host::dispose_handle,
                                 nullptr};

// The layer made current, cleared to `fill`, and the slicer's suites pointed at the fakes.
inline void install(Layer& layer, int rows, int columns, uint32_t fill = 0xFF000000u) {
    layer.rows = rows;
    layer.columns = columns;
    layer.pixels.assign(size_t(rows) * size_t(columns), fill);
    current = &layer;
    ImageSlicer::suites = ImageSlicer::slicer_suites{&kBlock, &kFloater, &kPicture, nullptr};
}
inline void uninstall() {
    ImageSlicer::suites = ImageSlicer::slicer_suites{};
    current = nullptr;
}

// The program's string lists open, a grid of a layer rows x columns with its fake picture.
class SlicerTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(program, kResFileNotOpened);
    }
    void TearDown() override {
        uninstall();
        if (program != kResFileNotOpened) CloseResFile(program);
    }
    // A new grid over a fresh layer; lines at the x and y given.
    void Make(ImageSlicer::InstanceData& d, int rows, int columns,
              std::initializer_list<int16_t> xs = {}, std::initializer_list<int16_t> ys = {}) {
        install(layer, rows, columns);
        d.SetLayerSize(int16_t(rows), int16_t(columns));
        ASSERT_EQ(d.CreateBaseInstance(), kNoErr);
        for (int16_t x : xs) ASSERT_EQ(d.AddPointInTheWeb(x, 0), kNoErr);
        for (int16_t y : ys) ASSERT_EQ(d.AddPointInTheWeb(0, y), kNoErr);
    }
    static std::vector<int16_t> Masters(const ImageSlicer::InstanceData& d) {
        std::vector<int16_t> m;
        for (int i = 1; i <= d.NbSlices(); ++i) m.push_back(d.GetSlice(i)->master);
        return m;
    }
    // Every cell's number is its position, and a member's master masters itself.
    static void ExpectConsistent(const ImageSlicer::InstanceData& d) {
        ASSERT_EQ(d.NbSlices(), d.NbRows() * d.NbCols());
        for (int i = 1; i <= d.NbSlices(); ++i) {
            const ImageSlicer::SliceData* s = d.GetSlice(i);
            EXPECT_EQ(s->sliceIndex, i);
            if (s->master) {
                EXPECT_EQ(d.GetSlice(s->master)->master, s->master) << "cell " << i;
            }
        }
    }
    ResFileRefNum program = kResFileNotOpened;
    Layer layer;
};

}  // namespace slicer_test_host
