/*
 * Runs the image processor (soften, sharpen, high-pass) on a small noise document and checks its
 * pixels, undo records, script tokens and behaviour when stopped. A test sets the shared settings
 * (amount, aperture_type, the strengths and colour switches), calls do_image_processor, and reads
 * the result back through the tile-backed pixel planes. Expected pixels come from plain reference
 * loops, from direct kernel calls on a separate picture, or from an earlier run of the same
 * operation. Most cases undo before the next one begins, because later comparisons rely on the
 * starting pixels being back. The fixture builds tiles, services, document and scripts in that
 * order and takes them down again after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/filters/DiscFilter.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/filters/PixelKernels.h"
#include "effects/frame/EffectFrame.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/effects/EffectLayers.h"

namespace {

// Only the address of this byte is used: it gives the document a non-null edit_area. TearDown
// clears that pointer before the document is disposed, so disposal never meets an address that is
// not a real edit area.
char gEditArea;
// Counts the progress reports made so far. It is a global because the progress callback captures
// nothing and so can reach only globals.
int gReports = 0;
// The zero-based number of the report that answers "stop". The count starts at 0 and goes up, so
// -1 is never reached and the run goes to its end.
int gStopAt = -1;

// A current 30 x 40 document of noise with a view, undo and the image processor's script.
class ImageProcessor : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // The memory size (256 MiB) is set and any old tile manager finalized before instance() is
        // called, so that the manager used by the test starts up under this size and not with
        // state from an earlier test.
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gReports = 0;
        gStopAt = -1;
        DocumentServices s{};
        install_selection_document_services(s);
        // The comparison uses the count from before the increment: with gStopAt at 5, reports 0 to
        // 4 answer false and the sixth call answers true. Once aborted is set, later reports
        // answer true as well, whatever the count.
        s.wk_fraction = [](float) { return gReports++ == gStopAt || aborted; };
        install_document_services(&s);
        install_channel_undo_services();
        install_effect_services(nullptr);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        // Handlers left from elsewhere are cleared first, and the processor is installed before
        // the script tables are initialized and parsing starts.
        clear_script_handlers();
        install_image_processor();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        // A fixed seed gives the same noise in every run, with the unsigned arithmetic wrapping at
        // 32 bits. The mask leaves the top byte 0, which is fully opaque here; 0xFF there means
        // wholly transparent.
        UInt32 seed = 9;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, ((seed = seed * 1664525u + 1013904223u) & 0x00FFFFFF));
        // These settings are shared globals, so they are put back to known values for each test.
        // The square-aperture reference in Binomial matches this amount of 2, and the strengths of
        // 1 match the sharpen reference and the direct kernel calls.
        aperture_type = 0;
        amount = 2.0f;
        highlight = gshadow = 1.0f;
        sharpen_red = sharpen_green = sharpen_blue = 1;
    }
    void TearDown() override {
        // A test's own locals, such as the channel test's mask_entry, are gone by now, so the
        // selected mask is dropped first. The undo and redo queues are then emptied while the
        // document and the undo services still exist, and the document is disposed while its
        // services and tiles do.
        aborted = false;
        doc->selected_mask = nullptr;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // Coordinates come in as x, y, but the pixel calls take the row first, then the column. Put
    // follows the same order.
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    // Reads row by row, so the pixel at x, y is element y * W + x. The references below index
    // their copies in the same way.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // The plain reference: one [1 2 1] / 4 pass down and across, edges repeated, bytes rounded.
    std::vector<UInt32> Binomial(const std::vector<UInt32>& in) {
        // Coordinates outside the document are held to the nearest edge pixel: x = -1, y = 5 reads
        // element 5 * 40 + 0 = 200.
        auto at = [&](const std::vector<UInt32>& v, int x, int y) {
            return v[size_t(std::clamp(y, 0, int(H) - 1) * W + std::clamp(x, 0, int(W) - 1))];
        };
        // Each colour byte is weighted 1, 2, 1, with 2 added before the shift so that it rounds to
        // nearest: 10, 20 and 31 give (10 + 40 + 31 + 2) >> 2 = 20. The top byte is taken
        // unchanged from the middle pixel.
        auto mix = [](UInt32 a, UInt32 b, UInt32 c) {
            UInt32 out = b & 0xFF000000u;
            for (int k = 0; k < 24; k += 8) out |= (((a >> k & 0xFF) + 2 * (b >> k & 0xFF) + (c >> k & 0xFF) + 2) >> 2) << k;
            return out;
        };
        // The vertical pass is rounded to bytes in mid before the horizontal pass reads it.
        // Swapping the passes or keeping fractions between them could move a result by one, and
        // the tests compare exactly.
        std::vector<UInt32> mid(in.size()), out(in.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) mid[size_t(y * W + x)] = mix(at(in, x, y - 1), at(in, x, y), at(in, x, y + 1));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out[size_t(y * W + x)] = mix(at(mid, x - 1, y), at(mid, x, y), at(mid, x + 1, y));
        return out;
    }
    // The two sizes differ, so a mix-up of rows and columns shows in the pixels. At 30 by 40 the
    // document has 1200 of them.
    static constexpr short H = 30, W = 40;
    canvas* doc = nullptr;
};

TEST_F(ImageProcessor, EachOperationAndApertureGivesItsReferenceUndoesAndRecords) {
    // The document is undone back to these pixels after each case, so a single copy and a single
    // blur serve all the square cases and, later, the disc.
    const std::vector<UInt32> before = Pixels(), blur = Binomial(before);
    struct Case {
        const char* what;
        short op, aperture;
        bool green_only;
        // Gives the wanted pixel from the original o and its blurred value b.
        UInt32 (*expected)(UInt32 o, UInt32 b);
    } cases[] = {
        {"square soften", kSoftenOperation, 0, false, [](UInt32, UInt32 b) { return b; }},
        {"square highpass", kHighpassOperation, 0, false,
         [](UInt32 o, UInt32 b) {
             // High-pass is the difference from the blur, centred on 128 and held to a byte: an
             // original of 200 over a blur of 180 gives 148, and equal values give 128.
             UInt32 out = o & 0xFF000000u;
             for (int k = 0; k < 24; k += 8)
                 out |= UInt32(std::clamp(int(o >> k & 0xFF) - int(b >> k & 0xFF) + 128, 0, 255)) << k;
             return out;
         }},
        // Strength 1 either way doubles the difference, in green alone.
        {"square sharpen of green", kSharpenOperation, 0, true,
         [](UInt32 o, UInt32 b) {
             // Sharpening adds the difference from the blur once more: a green of 100 over a blur
             // of 90 gives 110. The mask keeps red, blue and the top byte as they were, so any
             // change to them fails the comparison.
             const int g = int(o >> 8 & 0xFF), d = g - int(b >> 8 & 0xFF);
             return (o & 0xFFFF00FFu) | UInt32(std::clamp(g + d, 0, 255)) << 8;
         }},
    };
    for (const Case& c : cases) {
        aperture_type = c.aperture;
        sharpen_red = sharpen_blue = c.green_only ? 0 : 1;
        // The run has to record exactly one token, the processor's own. RecordedTokens makes the
        // call itself, so the pixels read next are those of the recorded run.
        EXPECT_EQ(RecordedTokens([&] { do_image_processor(c.op, 1); }), std::vector<short>{kImageProcessorToken}) << c.what;
        const std::vector<UInt32> now = Pixels();
        for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], c.expected(before[i], blur[i])) << c.what << " at " << i;
        ASSERT_FALSE(emptyqueue(&doc->undo_queue));
        EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, 0) << "a played-back run";
        // The operation passed to the call must not stay behind as the setting: after a sharpen or
        // high-pass run the global reads soften again.
        EXPECT_EQ(operation, kSoftenOperation) << "the operation goes back";
        undo(false);
        ASSERT_EQ(Pixels(), before) << c.what;
    }
    // The disc: every pixel the rounded mean of its disc, edges repeated.
    aperture_type = 1;
    // The last square case left the red and blue switches at 0. The disc check below covers all
    // three colours, so it also requires a soften to ignore those switches.
    amount = 3.0f;
    do_image_processor(kSoftenOperation, 1);
    // A radius of 3 covers at most 2 * 3 + 1 = 7 rows, which is the room given. Each span holds
    // one row's start column and length relative to the centre pixel, and first is the offset of
    // the top row.
    DiscSpan spans[7];
    short first = 0, count = 0;
    ASSERT_TRUE(disc_kernel(3.0f, 0, 1, &first, spans, &count, 7));
    const std::vector<UInt32> now = Pixels();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            long sum[3] = {0, 0, 0}, n = 0;
            // n grows with every pixel visited, including edge pixels repeated by the clamps, so
            // the divisor is the same near the borders as in the middle.
            for (int k = 0; k < count; ++k)
                for (int dx = spans[k].start; dx < spans[k].start + spans[k].length; ++dx, ++n) {
                    const UInt32 q = before[size_t(std::clamp(y + first + k, 0, H - 1) * W + std::clamp(x + dx, 0, W - 1))];
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += q >> (8 * ch) & 0xFF;
                }
            UInt32 want = before[size_t(y * W + x)] & 0xFF000000u;
            // Half the divisor is added before dividing, which rounds to nearest: with n = 7, a
            // sum of 100 gives 103 / 7 = 14 and a sum of 102 gives 105 / 7 = 15.
            for (int ch = 0; ch < 3; ++ch) want |= UInt32((sum[ch] + n / 2) / n) << (8 * ch);
            ASSERT_EQ(now[size_t(y * W + x)], want) << x << "," << y;
        }
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

// Over the whole document with nothing selected the run writes the kernel's pixels where they
// lie: the same pixels as the kernel gives over a copy of the document, and Undo puts back the
// document as it was.
TEST_F(ImageProcessor, AWholeDocumentRunGivesTheKernelsOwnPixels) {
    const std::vector<UInt32> before = Pixels();
    const Rect whole{0, 0, H, W};
    for (short op : {kSoftenOperation, kSharpenOperation, kHighpassOperation})
        for (float radius : {2.0f, 9.0f}) {
            // The kernel runs on its own picture filled with the same pixels, so that its result
            // owes nothing to the document, the undo machinery or the processor's set-up.
            picture* plain = make_picture(H, W, "", 0xFFFFFFFF, false);
            ASSERT_NE(plain, nullptr);
            for (short y = 0; y < H; ++y)
                RIP_pb_put(plain->pd, y, 0, W, const_cast<UInt32*>(&before[size_t(y) * W]));
            // Soften needs one working plane; sharpen and high-pass take a second as well. Both
            // are released before the picture they were made with is disposed.
            picture_database work, copy;
            picture_database::new_database(work, plain, W, H, 0xFF000000u, 0, false, 0, 0);
            picture_database::new_database(copy, plain, W, H, 0xFF000000u, 0, false, 0, 0);
            CPixelDatabase kernels;
            if (op == kSoftenOperation)
                kernels.Soften(plain, plain->pd, work, &whole, radius, nullptr, false);
            else if (op == kSharpenOperation)
                kernels.Sharpen(plain, plain->pd, work, copy, &whole, radius, 1.0f, 1.0f, true,
                                true, true, nullptr, false);
            else
                kernels.Highpass(plain, plain->pd, work, copy, &whole, radius, nullptr, false);
            std::vector<UInt32> want(before.size());
            for (short y = 0; y < H; ++y) RIP_pb_get(plain->pd, y, 0, W, &want[size_t(y) * W]);
            work.release();
            copy.release();
            dispose_picture(plain);
            amount = radius;
            do_image_processor(op, 1);
            EXPECT_EQ(Pixels(), want) << "operation " << op << ", radius " << radius;
            // Guards against an empty success: a kernel and a run that both did nothing would
            // agree with each other and pass the comparison above.
            EXPECT_NE(want, before) << "operation " << op << ", radius " << radius;
            undo(false);
            ASSERT_EQ(Pixels(), before) << "operation " << op << ", radius " << radius;
        }
}

// A whole run of a square kernel writes its result into fresh tiles that take the target's
// place, and the undo record keeps the target's own tiles (none copied): the same pixels, Undo
// and Redo as the run that saves by copying (its result plane refused). Runs that cannot hand
// over (a wrapping pattern, a rectangular selection, a layer's area inside its plane) copy.
TEST_F(ImageProcessor, AWholeRunHandsItsTilesToTheRecordWithTheCopyingRunsPixelsAndUndo) {
    enum Target { kWhole, kPattern, kSelection, kLayer };
    struct Case {
        const char* what;
        short op;
        float radius;
        Target target;
    } cases[] = {
        {"soften", kSoftenOperation, 2.0f, kWhole},
        {"sharpen", kSharpenOperation, 9.0f, kWhole},
        {"high-pass", kHighpassOperation, 2.0f, kWhole},
        {"soften of a pattern", kSoftenOperation, 2.0f, kPattern},
        {"sharpen of a selection", kSharpenOperation, 2.0f, kSelection},
        {"soften of a layer", kSoftenOperation, 3.0f, kLayer},
    };
    for (const Case& c : cases) {
        // These outlive the inner loop: the copying run fills them, and the second run is held to
        // the same starting pixels and the same result.
        std::vector<UInt32> before, want;
        // First the copying run, then the same on a target made the same.
        for (bool refused : {true, false}) {
            // A layer case builds a new layer for each run, with pixels computed from x and y, so
            // both runs start alike. The document cases rely on the last undo of the first run
            // instead.
            layer* l = nullptr;
            if (c.target == kLayer) {
                l = add_plain_layer(doc, H, W);
                ASSERT_NE(l, nullptr);
                std::vector<UInt32> row(size_t(l->width));
                for (short y = 0; y < l->height; ++y) {
                    for (short x = 0; x < l->width; ++x)
                        row[size_t(x)] = UInt32(x * 977 + y * 131) & 0x00FFFFFFu;
                    RIP_pb_put(l->pd, y, 0, l->width, row.data());
                }
            }
            picture* target = l ? static_cast<picture*>(l) : doc;
            doc->pattern_flag = c.target == kPattern;
            if (c.target == kSelection) {
                doc->selection_flags[kSelSelectionActive] = 1;
                doc->selection_state = 1;
                // The sides are top, left, bottom, right: 11 rows by 17 columns, well inside the
                // document, so the run cannot cover the whole plane.
                doc->selection_rect = {4, 6, 15, 23};
            }
            auto plane = [&] {
                std::vector<UInt32> out(size_t(target->width) * size_t(target->height));
                for (short y = 0; y < target->height; ++y)
                    RIP_pb_get(target->pd, y, 0, target->width,
                               &out[size_t(y) * size_t(target->width)]);
                return out;
            };
            // The first tile's elements past the picture's edges.
            auto outside = [&] {
                std::vector<UInt32> out;
                ITile* t = target->pd->RGetTileControl(0)->GetTile();
                for (int y = 0; t && y < kTileSize; ++y)
                    for (int x = 0; x < kTileSize; ++x)
                        if (y >= target->height || x >= target->width)
                            out.push_back(t->RGetData()[y * kTileSize + x]);
                return out;
            };
            if (refused) before = plane();
            ASSERT_EQ(plane(), before) << c.what;
            const std::vector<UInt32> edges = outside();
            // The tile's address is noted before the run, to be compared later with the one held
            // by the undo record. Equal pixels alone could not tell a handed-over tile from a
            // copied one.
            ITile* own = target->pd->RGetTileControl(0)->GetTile();
            ASSERT_NE(own, nullptr) << c.what;
            // Tiles of other pixels given back to the store, for fresh tiles to be taken from.
            {
                picture_database junk;
                picture_database::new_database(junk, doc, 960, 960, 0xFF000000u, 0, false, 0, 0);
                ASSERT_TRUE(junk.valid());
                const std::vector<UInt32> noise(960, 0x5A3C0F96u);
                for (short y = 0; y < 960; ++y) RIP_pb_put(junk, y, 0, 960, noise.data());
            }
            amount = c.radius;
            // Refusing the named allocation forces the run to save by copying. The failure is
            // lifted straight after the run, so that undo and redo work normally.
            if (refused) TestSetAllocationFailure("effect result plane");
            do_image_processor(c.op, 1);
            TestResetAllocationFailures();
            const std::vector<UInt32> after = plane();
            if (refused) want = after;
            EXPECT_NE(after, before) << c.what;
            EXPECT_EQ(after, want) << c.what;
            EXPECT_EQ(outside(), edges) << "past the edges, " << c.what;
            ASSERT_FALSE(emptyqueue(&doc->undo_queue)) << c.what;
            const undo_stack_entry* e = newest_entry(&doc->undo_queue);
            ASSERT_TRUE(e->ud.valid()) << c.what;
            // The addresses may match in one situation only: the allocation was allowed and the
            // target is the whole document without pattern or selection. For the other
            // combinations a match is as much a failure as a missing one is here. The check comes
            // before undo, while the record still holds the saved side.
            EXPECT_EQ(e->ud->RGetTileControl(0)->GetTile() == own, !refused && c.target == kWhole)
                << "the record holds the target's own tile, " << c.what;
            EXPECT_FALSE(e->colour_unsaved) << c.what;
            // Undo, redo and undo again move the pixels both ways and back, so a hand-over that
            // lost or shared a tile on the first exchange would show on a later one.
            undo(false);
            EXPECT_EQ(plane(), before) << "Undo, " << c.what;
            redo();
            EXPECT_EQ(plane(), want) << "Redo, " << c.what;
            undo(false);
            EXPECT_EQ(plane(), before) << "Undo again, " << c.what;
            // The queues are emptied while the layer still exists, and the flags are reset so that
            // the next run starts as an ordinary whole-document one. The layer is unlinked from
            // the document before it is disposed.
            dispose_undo_queue(&doc->undo_queue);
            dispose_undo_queue(&doc->redo_queue);
            doc->pattern_flag = 0;
            doc->selection_flags[kSelSelectionActive] = 0;
            doc->selection_state = 0;
            if (l) {
                doc->floating_picture = nullptr;
                remqueue(&l->link);
                l->Dispose();
            }
        }
    }
}

TEST_F(ImageProcessor, AChannelTargetChangesOnlyTheChannelWithEitherAperture) {
    mask_entry entry;
    user_mask* channel = select_half_and_half_channel(doc, entry, H, W);
    ASSERT_NE(channel, nullptr);
    const std::vector<UInt32> before = Pixels();
    for (short aperture : {0, 1}) {
        aperture_type = aperture;
        amount = 4.0f;
        do_image_processor(kHighpassOperation, 1);
        EXPECT_EQ(Pixels(), before) << "the colours stay, aperture " << aperture;
        // Row 10 is sampled at columns 2, 19, 20 and 38: two points away from the step and the two
        // that touch it, since the halves meet at W / 2 = 20.
        UInt8 flat = 0, left = 0, right = 0, far = 0;
        get_mask_span_packed(channel, 10, 2, 1, &flat);
        get_mask_span_packed(channel, 10, W / 2 - 1, 1, &left);
        get_mask_span_packed(channel, 10, W / 2, 1, &right);
        get_mask_span_packed(channel, 10, W - 2, 1, &far);
        // Away from the step the blur equals the original, so 40 - 40 + 128 = 128. Next to it the
        // blur pulls the dark side up and the bright side down, which puts the results below and
        // above 128.
        EXPECT_EQ(flat, 128) << "a flat area high-passes to 128, aperture " << aperture;
        EXPECT_EQ(far, 128) << aperture;
        EXPECT_LT(left, 128) << "the dark side of the step, aperture " << aperture;
        EXPECT_GT(right, 128) << aperture;
        undo(false);
        get_mask_span_packed(channel, 10, 2, 1, &flat);
        // The left half started at 40. Having it back also gives the second aperture the same
        // channel to work on.
        EXPECT_EQ(flat, 40) << aperture;
    }
}

TEST_F(ImageProcessor, ALayersRunChangesOnlyItsAreaAndUndoesWhole) {
    const Rect whole{0, 0, H, W};
    layer* l = make_floating_picture(doc, &whole, 0xFF000000u);
    ASSERT_NE(l, nullptr);
    // A plane position plus the origin is the document position, so this origin puts the plane's
    // pixel at data_left, data_top on the document's 0, 0. With a margin of 16, for example, the
    // origin is -16.
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    l->bounds = whole;
    l->opacity = 0xFFFF;
    doc->AppendChild(l);
    doc->floating_picture = l;
    // Opaque colour over the layer's bounds, transparent margins around them.
    std::vector<UInt32> row(static_cast<size_t>(W));
    UInt32 seed = 3;
    for (short y = 0; y < H; ++y) {
        for (UInt32& w : row) w = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFF;
        RIP_pb_put(l->pd, short(y + l->data_top), l->data_left, W, row.data());
    }
    auto plane = [&] {
        std::vector<UInt32> out(size_t(l->width) * size_t(l->height));
        for (short y = 0; y < l->height; ++y) RIP_pb_get(l->pd, y, 0, l->width, out.data() + size_t(y) * size_t(l->width));
        return out;
    };
    const std::vector<UInt32> before = plane(), canvas_before = Pixels();
    for (short op : {kSoftenOperation, kSharpenOperation, kHighpassOperation}) {
        amount = 6.0f;
        do_image_processor(op, 1);
        const std::vector<UInt32> after = plane();
        // Changed pixels are counted separately within the layer's bounds and in the margins.
        // Noise can by chance keep a value, so more than half of the 1200 inner pixels must change
        // instead of all of them, while the margins allow no change.
        int inside = 0, outside = 0;
        for (short y = 0; y < l->height; ++y)
            for (short x = 0; x < l->width; ++x) {
                const size_t i = size_t(y) * size_t(l->width) + size_t(x);
                const bool in = y >= l->data_top && y < l->data_top + H && x >= l->data_left && x < l->data_left + W;
                (in ? inside : outside) += after[i] != before[i];
            }
        EXPECT_GT(inside, H * W / 2) << "the layer's own pixels change, operation " << op;
        EXPECT_EQ(outside, 0) << "the plane past its bounds does not, operation " << op;
        EXPECT_EQ(Pixels(), canvas_before) << "the canvas stays, operation " << op;
        undo(false);
        ASSERT_EQ(plane(), before) << "Undo puts back every pixel the run changed, operation " << op;
    }
    // The document's pointer and list entry go before the layer itself, so that TearDown does not
    // find a disposed layer in the document.
    doc->floating_picture = nullptr;
    remqueue(&l->link);
    l->Dispose();
}

// A layer inside the document with transparent margins, run again after Undo and after Redo,
// gives the first run's pixels over the same area, and its bounds are where its content is
// after each: a soften that spreads the layer's transparency grows them by its reach, as Undo
// and Redo find them (a file keeps only the pixels within a layer's bounds).
TEST_F(ImageProcessor, ALayerRunAgainAfterUndoOrRedoCoversTheSameAreaWithBoundsOnItsContent) {
    struct Case {
        const char* what;
        short op, aperture;
        // own_mask lets the run work on the layer's transparency; spreads says whether the content
        // is then expected to grow beyond its area. Only softening with the own mask does so; the
        // sharpen case has the mask and still keeps its bounds.
        bool own_mask, spreads;
    } cases[] = {
        {"soften spreading the layer's transparency", kSoftenOperation, 0, true, true},
        {"disc soften of a layer with its own mask", kSoftenOperation, 1, true, true},
        {"soften", kSoftenOperation, 0, false, false},
        {"sharpen", kSharpenOperation, 0, true, false},
    };
    const Rect area{8, 10, 20, 28};
    for (const Case& c : cases) {
        layer* l = add_coloured_clear_layer(doc, area);
        ASSERT_NE(l, nullptr) << c.what;
        l->layer_flags[kLayerOwnMaskUsed] = c.own_mask;
        auto plane = [&] { return plane_of(l); };
        // In document pixels: where the plane differs from a, or (against no plane) where it
        // is not wholly transparent.
        auto extent = [&](const std::vector<UInt32>& now, const std::vector<UInt32>* a) {
            // The limits start reversed, so finding nothing leaves top above bottom and gives the
            // empty 0, 0, 0, 0. Bottom and right lie one past the last pixel: a lone match in
            // document row 9 gives top 9 and bottom 10.
            int top = 32767, left = 32767, bottom = -32768, right = -32768;
            for (short y = 0; y < l->height; ++y)
                for (short x = 0; x < l->width; ++x) {
                    const size_t i = size_t(y) * size_t(l->width) + size_t(x);
                    if (a ? now[i] == (*a)[i] : (now[i] >> 24) == 0xFF) continue;
                    top = std::min(top, y + l->origin_v);
                    left = std::min(left, x + l->origin_h);
                    bottom = std::max(bottom, y + l->origin_v + 1);
                    right = std::max(right, x + l->origin_h + 1);
                }
            return top > bottom ? Rect{0, 0, 0, 0}
                                : Rect{short(top), short(left), short(bottom), short(right)};
        };
        auto same = [](const Rect& a, const Rect& b) {
            return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
        };
        const std::vector<UInt32> before = plane();
        ASSERT_TRUE(same(extent(before, nullptr), area)) << c.what;
        amount = 3.0f;
        aperture_type = c.aperture;
        do_image_processor(c.op, 1);
        const std::vector<UInt32> first = plane();
        const Rect changed = extent(first, &before), content = extent(first, nullptr);
        // An empty extent has top equal to bottom, so this fails if the run changed nothing.
        // Otherwise the later comparisons could agree on two empty areas.
        EXPECT_LT(changed.top, changed.bottom) << c.what;
        EXPECT_TRUE(same(l->bounds, content)) << "the bounds are where the content is, " << c.what;
        EXPECT_EQ(same(content, area), !c.spreads) << c.what;
        for (bool redoing : {false, true}) {
            const char* road = redoing ? "Redo" : "run again after Undo";
            // Either pass begins with the run applied, by the first call or by the pass before, so
            // there is always one step to undo. The bounds must go back along with the pixels, or
            // the next run would start from a grown area.
            undo(false);
            ASSERT_EQ(plane(), before) << c.what;
            EXPECT_TRUE(same(l->bounds, area)) << "Undo, " << c.what;
            if (redoing)
                redo();
            else
                do_image_processor(c.op, 1);
            const std::vector<UInt32> again = plane();
            EXPECT_TRUE(same(extent(again, &before), changed)) << road << ", " << c.what;
            EXPECT_EQ(again, first) << road << ", " << c.what;
            EXPECT_TRUE(same(l->bounds, content)) << road << ", " << c.what;
        }
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        doc->floating_picture = nullptr;
        remqueue(&l->link);
        l->Dispose();
    }
}

// A red band softened by either aperture: on an image layer (its own mask used, as a new layer
// has it) the paint spreads into the transparency around it with its colour kept, for none of
// the transparent pixels' colour is mixed in; on the Canvas the band mixes with the white paper
// around it, nothing darker than either.
TEST_F(ImageProcessor, SofteningABandSpreadsItsColourWithEitherApertureOnALayerAndOnTheCanvas) {
    constexpr UInt32 kRed = 0x00D44E4Eu;  // 212, 78, 78
    const Rect band{12, 0, 18, W};
    // Channel 0 is the lowest byte. For kRed, channels 0 and 1 are 78 and channel 2 is 212.
    auto channel = [](UInt32 w, int k) { return int(w >> (8 * k) & 0xFF); };
    struct Case {
        const char* what;
        short aperture;
        bool on_layer;
    } cases[] = {
        {"square, layer", 0, true},
        {"circular, layer", 1, true},
        {"square, Canvas", 0, false},
        {"circular, Canvas", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer* l = nullptr;
        for (short y = 0; y < H; ++y)
            for (short x = 0; x < W; ++x) Put(x, y, 0x00FFFFFFu);
        if (c.on_layer) {
            l = add_coloured_clear_layer(doc, band);
            ASSERT_NE(l, nullptr);
            l->layer_flags[kLayerOwnMaskUsed] = 1;
        }
        picture* target = l ? static_cast<picture*>(l) : doc;
        // Document positions minus the origin give positions in the layer's plane. For the Canvas
        // both offsets are 0, so the same code serves either target.
        const short dv = l ? l->origin_v : 0, dh = l ? l->origin_h : 0;
        auto at = [&](short x, short y) {
            UInt32 v = 0;
            RIP_pb_get(target->pd, short(y - dv), short(x - dh), 1, &v);
            return v;
        };
        for (short y = band.top; y < band.bottom; ++y)
            for (short x = band.left; x < band.right; ++x) {
                const UInt32 v = kRed;
                RIP_pb_put(target->pd, short(y - dv), short(x - dh), 1, &v);
            }
        amount = 3.0f;
        aperture_type = c.aperture;
        do_image_processor(kSoftenOperation, 1);
        int off = 0;
        for (short y = 0; y < H; ++y)
            for (short x = 0; x < W; ++x) {
                const UInt32 v = at(x, y);
                if (l && (v >> 24) == 0xFF) continue;  // wholly transparent: no colour shown
                for (int k = 0; k < 3; ++k) {
                    // On the layer a colour may stray by 2 for rounding, so 210 to 214 and 76 to
                    // 80 pass. On the Canvas anything from the paint up to white passes: 212 to
                    // 255 and 78 to 255. The count is of channels, so one pixel can add up to
                    // three.
                    const int red = channel(kRed, k), lo = l ? red - 2 : red, hi = l ? red + 2 : 255;
                    if (channel(v, k) < lo || channel(v, k) > hi) ++off;
                }
            }
        EXPECT_EQ(off, 0) << "channels outside the paint's colour (layer) or between it and the paper";
        // Two pixels past the band's edge the paint has reached: some opacity on the layer,
        // some red on the Canvas.
        const UInt32 near = at(20, short(band.top - 2));
        if (l)
            EXPECT_LT(near >> 24, 0xFFu) << "the layer's paint spreads past the band";
        else
            EXPECT_LT(channel(near, 1), 255) << "the band spreads into the paper";
        // Nothing is undone here, since the next case paints the whole document white again before
        // it draws.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        if (l) {
            doc->floating_picture = nullptr;
            remqueue(&l->link);
            l->Dispose();
        }
    }
}

TEST_F(ImageProcessor, AStopPutsEveryRowBackAndRecordsNothing) {
    const std::vector<UInt32> before = Pixels();
    for (short aperture : {0, 1}) {
        aperture_type = aperture;
        // The count must restart for each aperture. Left past 5 by the first run, it would never
        // equal gStopAt again and the second run would finish.
        gReports = 0;
        gStopAt = 5;
        // Cleared beforehand so that the check after the run sees only what the stopped run did to
        // it.
        doc->changed = false;
        EXPECT_TRUE(RecordedTokens([] { do_image_processor(kSoftenOperation, 1); }).empty()) << aperture;
        EXPECT_EQ(Pixels(), before) << aperture;
        EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << aperture;
        EXPECT_FALSE(doc->changed) << aperture;
        // The stop flag must be down again when the call returns, because the progress callback
        // also answers "stop" while it is set and the second run would end at its first report.
        EXPECT_FALSE(aborted) << aperture;
    }
}

// A token's bytes stored after the version token, as recordings begin, and replayed.
std::string replay_bytes(const std::vector<UInt8>& token, short mode) {
    session_channel* w = token_start(0, 1);
    rec_token_direct(w, kScriptVersionToken);
    // The token is put in as raw bytes, so a damaged or shortened one reaches the reader exactly
    // as given.
    token_put_inner(w, reinterpret_cast<const char*>(token.data()), short(token.size()), kElementBytes);
    token_end(w);
    // The id is read out before the session is freed; the replay needs it afterwards to find what
    // was stored.
    const short id = w->first_id;
    session_free(w);
    return replay_script_token(proc_image_processor, kImageProcessorToken, id, mode);
}

TEST_F(ImageProcessor, ScriptTextClampsAndTokensPlayWithinTheirRanges) {
    // Each line goes to a token and back to text. Values out of range are pulled to the nearest
    // limit (operation 7 becomes 2, amount 250 becomes 100, shadow -1 becomes 0), while a line
    // with missing or extra words is refused. Numbers are written with five decimals in eight
    // places, so 2.5 gains a leading space and 100 does not.
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"image_processor operation 1 aperture_type 1 amount 2.5 highlight 0.25 shadow 0.75 sharpen_red 0 "
         "sharpen_green 1 sharpen_blue 1",
         "image_processor operation 1 aperture_type 1 amount  2.50000 highlight  0.25000 shadow  0.75000 sharpen_red 0 "
         "sharpen_green 1 sharpen_blue 1\n"},
        {"image_processor operation 7 aperture_type -1 amount 250 highlight 3 shadow -1 sharpen_red 9 sharpen_green 0 "
         "sharpen_blue 0",
         "image_processor operation 2 aperture_type 0 amount 100.00000 highlight  1.00000 shadow  0.00000 sharpen_red 1 "
         "sharpen_green 0 sharpen_blue 0\n"},
        {"image_processor operation 1 aperture_type 1 amount 2", "(refused)"},
        {"image_processor operation 1 aperture_type 1 amount 2 highlight 1 shadow 1 sharpen_red 1 sharpen_green 1 "
         "sharpen_blue 1 more",
         "(refused)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_trip_script_line(proc_image_processor, kImageProcessorToken, c.line), c.text) << c.line;
    const std::vector<UInt8> t = ToToken(
        "image_processor operation 0 aperture_type 1 amount 3 highlight 1 shadow 1 sharpen_red 1 sharpen_green 1 "
        "sharpen_blue 1");
    ASSERT_EQ(t.size(), 32u);
    // Byte 7 carries the token's length, here 32, and must agree with the number of bytes.
    EXPECT_EQ(t[7], 32);
    // A played token's radius that is no number is taken as 0: nothing changes.
    const std::vector<UInt32> before = Pixels();
    std::vector<UInt8> nan_token = t;
    const float nan = NAN;
    UInt32 bits = 0;
    std::memcpy(&bits, &nan, 4);
    // The amount sits in bytes 12 to 15, highest byte first: the 3 of this token, 0x40400000 as a
    // float, is stored as 40 40 00 00. Shifting the bits makes the order independent of the
    // machine's own.
    for (int i = 0; i < 4; ++i) nan_token[size_t(12 + i)] = UInt8(bits >> (24 - 8 * i));
    EXPECT_NE(replay_bytes(nan_token, kScriptPlay), "(failed)");
    // A plain range check would not catch this value, since every ordered comparison with a NaN is
    // false; it has to be handled on its own.
    EXPECT_EQ(amount, 0.0f);
    EXPECT_EQ(Pixels(), before);
    // A played radius beyond the range is held to it; another length is refused unplayed.
    std::vector<UInt8> huge = t;
    const float big = 1e30f;
    std::memcpy(&bits, &big, 4);
    for (int i = 0; i < 4; ++i) huge[size_t(12 + i)] = UInt8(bits >> (24 - 8 * i));
    EXPECT_NE(replay_bytes(huge, kScriptPlay), "(failed)");
    EXPECT_EQ(amount, 100.0f);
    // The run at 100 did change the document, so it is undone to let the last comparison use the
    // starting pixels.
    undo(false);
    std::vector<UInt8> short_token = t;
    // The stored length is changed along with the size, so the token agrees with itself and is
    // refused for being 30 bytes long, not for a mismatch.
    short_token[7] = 30;
    short_token.resize(30);
    // A marker unlike the token's 3 or the 100 left by the run before: if it is still 5
    // afterwards, the refused token did not reach the settings.
    amount = 5.0f;
    EXPECT_EQ(replay_bytes(short_token, kScriptPlay), "(failed)");
    EXPECT_EQ(amount, 5.0f);
    EXPECT_EQ(Pixels(), before);
}

}  // namespace
