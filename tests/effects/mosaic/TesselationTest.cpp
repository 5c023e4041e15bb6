/*
 * Runs the tesselation tool on the fixture's document from opening to finished tiles, and checks
 * the sites, the overlay, the tiles, the undo entry and the progress calls. A session begins with
 * tesselation_open, gains sites through tesselation_action, strokes or single points, and ends
 * when tesselation_apply turns the subdivision into tiles. The tests share the tool's globals:
 * vo_s holds the subdivision, vo_nodes the number of sites and vo_local_mode the kind of piece to
 * make. Anything read from vo_s has to be read before the apply, which leaves it null. Positions
 * passed to the tool are 16.16 fixed point, while Sites() reports plain pixels as doubles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "effects/mosaic/MosaicFixture.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/Tesselation.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

class TesselationTest : public MosaicTest {
protected:
    // A test may end with a session still open, so the tool's state is released first, while the
    // fixture's document still exists.
    void TearDown() override {
        tesselation_release();
        MosaicTest::TearDown();
    }
    // The sites inserted, the bounding corners left out.
    std::vector<std::pair<double, double>> Sites() {
        // The three corners are worked out again from the document's size, so they can be told
        // apart from real sites during the walk.
        SubPoint corners[3];
        tesselation_bounds(doc->width, doc->height, corners);
        std::set<std::pair<double, double>> seen;
        std::vector<std::pair<double, double>> out;
        // Taking the origin of an edge and of its Sym visits both ends. A site therefore turns up
        // once for each edge that meets it, and the set lets through the first sighting. The
        // result is in walk order, not in order of insertion.
        for (SubHalf q = FirstEdge(vo_s); q != kNoHalf; q = NextEdge(vo_s, q))
            for (SubHalf half : {q, Sym(q)}) {
                const SubPoint p = Org(vo_s, half);
                bool corner = false;
                for (SubPoint c : corners) corner |= points_close(c, p);
                if (!corner && seen.insert({p.x, p.y}).second) out.push_back({p.x, p.y});
            }
        return out;
    }
    // Smallest distance between two sites, by comparing each pair. Fewer than two sites give 1e9,
    // so callers check that there are enough sites before relying on the answer.
    static double Nearest(const std::vector<std::pair<double, double>>& sites) {
        double best = 1e9;
        for (size_t i = 0; i < sites.size(); ++i)
            for (size_t j = i + 1; j < sites.size(); ++j)
                best = std::min(best, std::hypot(sites[i].first - sites[j].first,
                                                 sites[i].second - sites[j].second));
        return best;
    }
};

TEST_F(TesselationTest, EveryOpeningDrawsTheSameRandomSites) {
    ASSERT_TRUE(tesselation_open(doc));
    tesselation_action(doc, 2, nullptr);
    const auto first = Sites();
    // The bounding corners are not part of vo_nodes, and two sites at the same position would make
    // this differ, because Sites() merges them.
    EXPECT_EQ(long(first.size()), long(vo_nodes));
    EXPECT_GT(vo_nodes, 100);
    EXPECT_LE(vo_nodes, 500);
    for (auto [x, y] : first) {
        // Random positions may lie up to 20 pixels beyond the picture's edges, which gives the
        // border cells neighbours on their outer side.
        EXPECT_TRUE(x >= -20 && x <= doc->width + 20 && y >= -20 && y <= doc->height + 20)
            << x << "," << y;
    }
    // Whatever was drawn in between, the next opening starts the same sequence.
    tesselation_action(doc, 2, nullptr);
    // Opening again without applying or releasing is allowed, and it drops the earlier sites.
    ASSERT_TRUE(tesselation_open(doc));
    EXPECT_EQ(vo_nodes, 0);
    tesselation_action(doc, 2, nullptr);
    // The vectors are compared in walk order, so the edges must come out in the same order as well
    // as the positions.
    EXPECT_EQ(Sites(), first);
    // Action 1 removes the sites but leaves a subdivision that can still be walked, holding just
    // the bounding corners.
    tesselation_action(doc, 1, nullptr);
    EXPECT_EQ(vo_nodes, 0);
    EXPECT_TRUE(Sites().empty());
}

TEST_F(TesselationTest, EvenRandomSitesKeepTheirDistanceFromTheFirstBatchOn) {
    // The opening's first position falls outside the bounding triangle: the batch still fills.
    ASSERT_TRUE(tesselation_open(doc));
    tesselation_action(doc, 3, nullptr);
    EXPECT_GT(vo_nodes, 20);
    EXPECT_LE(vo_nodes, 500);
    const double even_nearest = Nearest(Sites());
    // The even batch is cleared first, so that the plain random batch is measured alone and not
    // mixed with it.
    tesselation_action(doc, 1, nullptr);
    tesselation_action(doc, 2, nullptr);
    EXPECT_GT(even_nearest, Nearest(Sites()));
}

TEST_F(TesselationTest, StrokesPlaceSitesFivePixelsApartOrInPairsAcross) {
    struct Case {
        bool pairs;
        size_t sites;
        double first_x;
        std::set<double> rows;
    };
    // The stroke runs from x = 10 to x = 49. Single sites fall at 10, 15 and so on to 45, which
    // makes 8. Pairs begin at 15, because the press itself places nothing, so 7 pairs make 14
    // sites, 2 pixels above and below y = 30.
    const Case cases[] = {{false, 8, 10, {30}}, {true, 14, 15, {28, 32}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(tesselation_open(doc));
        delunay_first_point(doc, 10 << 16, 30 << 16, c.pairs);
        // Moves of 3 pixels do not divide the spacing of 5, so the distance left over has to carry
        // from one call to the next: the site at 15 falls between the moves to 13 and 16.
        for (int x = 13; x <= 50; x += 3) delunay_next_point(doc, x << 16, 30 << 16, c.pairs);
        auto sites = Sites();
        std::sort(sites.begin(), sites.end());
        ASSERT_EQ(sites.size(), c.sites) << c.pairs;
        EXPECT_NEAR(sites.front().first, c.first_x, 1e-3);
        std::set<double> rows;
        // Rounding to thousandths removes floating-point noise that would otherwise split one row
        // into several set entries.
        for (auto [x, y] : sites) rows.insert(std::round(y * 1000) / 1000);
        EXPECT_EQ(rows, c.rows);
        // After sorting by x, the two sites of a pair are neighbours, so pairs are compared two
        // places back and single sites one place back.
        for (size_t i = c.pairs ? 2 : 1; i < sites.size(); i += c.pairs ? 2 : 1)
            EXPECT_NEAR(sites[i].first - sites[i - (c.pairs ? 2 : 1)].first, 5, 1e-3);
    }
    // Points outside the picture place nothing.
    EXPECT_FALSE(delunay_output_point_inner(doc, -1, 10 << 16));
    // A y equal to the height is already outside; the last row ends just below it.
    EXPECT_FALSE(delunay_output_point_inner(doc, 10 << 16, SInt32(doc->height) << 16));
}

TEST_F(TesselationTest, ApplyingMakesTilesWithGroutBetweenThemAsOneStep) {
    for (short kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(tesselation_open(doc));
        // The same kind goes to subdivision_pieces below, so the pieces counted there are the ones
        // the apply works from.
        vo_local_mode = kind;
        tesselation_action(doc, 3, nullptr);
        ASSERT_GT(vo_nodes, 10);
        // Both counts are taken before the apply, which discards the subdivision. They bracket the
        // number of tiles: with 50 sites inside, at least 45 tiles are wanted, and no more than
        // there are closed pieces.
        size_t closed = 0, inside = 0;
        for (const SubdivisionPiece& p : subdivision_pieces(vo_s, kind)) closed += p.closed;
        for (auto [x, y] : Sites()) inside += x >= 0 && y >= 0 && x < doc->width && y < doc->height;
        ASSERT_TRUE(tesselation_apply(doc));
        EXPECT_EQ(vo_s, nullptr);
        const std::vector<mosaic_tile*> tiles = Tiles(doc);
        // Every site in the picture has its cell (and about two triangles); a sliver whose
        // inset leaves nothing is dropped.
        ASSERT_GE(tiles.size(), inside * 9 / 10);
        EXPECT_LE(tiles.size(), closed);
        for (mosaic_tile* t : tiles) {
            ASSERT_TRUE(t->outline && t->outset);
            // Inside its outset.
            EXPECT_TRUE(t->outset->left < t->outline->left &&
                        t->outset->right > t->outline->right && t->outset->top < t->outline->top &&
                        t->outset->bottom > t->outline->bottom);
            const mosaic_attributes* a = get_mosaic_attributes(t->attributes);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->values[0], 10 << 16);
        }
        // Neighbours keep the grout width, 2 pixels, between them.
        for (size_t i = 0; i < tiles.size(); ++i)
            for (size_t j = i + 1; j < tiles.size(); ++j) {
                // Bounds serve as a cheap filter: the exact distance is measured just for outlines
                // that reach the box around the other tile's outset.
                tile_bounds_union near;
                near.add(tiles[i]->outset);
                if (!near.meets(tiles[j]->outline)) continue;
                // The limit is 1.9 and not 2 to leave a tenth of a pixel for rounding in the
                // inset.
                EXPECT_GT(outline_distance(tiles[i]->outline, tiles[j]->outline), 1.9)
                    << i << " " << j;
            }
        // The new tiles are the newest undo step.
        undo_stack_entry* e = newest_entry(&doc->undo_queue);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, kUndoMosaicLaid);
        // Matching counts also mean that tiles from an earlier pass of the loop are not left among
        // the new ones.
        EXPECT_EQ(countqueue(&e->mosaic_tiles), long(tiles.size()));
    }
}

// A mosaic that cannot start says so in its own words and leaves the document, its undo list
// and the tool's state as they were before the tool was opened.
TEST_F(TesselationTest, AMosaicThatCannotStartSaysSoAndLeavesTheDocumentAsItWas) {
    // The pixels are copied before the tool opens, so a change made by the opening would show up
    // as well as one made by the failed apply.
    std::vector<UInt32> before(size_t(doc->width) * doc->height);
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, before.data() + size_t(y) * doc->width);
    ASSERT_TRUE(tesselation_open(doc));
    tesselation_action(doc, 2, nullptr);
    ASSERT_GT(vo_nodes, 10);
    calls.alerts.clear();
    // The failure is armed just around the apply, so that the opening and the batch of sites
    // succeed and the coverage allocation is what stops the mosaic.
    TestSetAllocationFailure("mosaic coverage");
    EXPECT_FALSE(tesselation_apply(doc));
    TestResetAllocationFailures();
    EXPECT_EQ(calls.alerts, std::vector<short>{kMosaicStartAlert});
    EXPECT_FALSE(doing_tesselation);
    EXPECT_EQ(vo_s, nullptr);
    EXPECT_TRUE(Tiles(doc).empty());
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    std::vector<UInt32> after(before.size());
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, after.data() + size_t(y) * doc->width);
    EXPECT_EQ(after, before);
}

TEST_F(TesselationTest, TheOverlayDrawsEveryEdgeOrEveryCell) {
    ASSERT_TRUE(tesselation_open(doc));
    for (SInt32 x : {10, 30, 50}) delunay_output_point_inner(doc, x << 16, 40 << 16);
    delunay_output_point_inner(doc, 30 << 16, 20 << 16);
    const std::vector<OverlayLine> edges = tesselation_overlay(vo_s, 1);
    // The bounding triangle has 3 edges, and each site inserted inside it adds 3 more, so 4 sites
    // give 15.
    EXPECT_EQ(edges.size(), size_t(3 + 3 * 4));
    size_t closed = 0;
    for (const OverlayLine& l : tesselation_overlay(vo_s, 2)) closed += l.closed;
    // Each of the 4 sites has a closed cell; the cells of the bounding corners stay open and are
    // not counted.
    EXPECT_EQ(closed, 4u);
}

}  // namespace

namespace {
// The service hooks are lambdas without captures, so they record into these globals. They outlive
// a test, which is why each test clears the ones it uses before it starts.
std::vector<std::pair<SInt32, SInt32>> gDots;
int gTidied = 0;
std::vector<std::string> gTitles;
std::vector<float> gFractions;
int gDone = 0;
}  // namespace

// Each site is shown as it is placed; one outside the picture is not.
TEST_F(TesselationTest, EachSitePlacedIsShownAsADot) {
    // The current services are copied and one hook replaced, so the others keep working as
    // installed.
    MosaicServices m = mosaic_services();
    m.site_placed = [](canvas*, SInt32 x, SInt32 y) { gDots.emplace_back(x, y); };
    install_mosaic_services(&m);
    gDots.clear();
    ASSERT_TRUE(tesselation_open(doc));
    EXPECT_TRUE(delunay_output_point_inner(doc, 10 << 16, 12 << 16));
    EXPECT_FALSE(delunay_output_point_inner(doc, -1, 12 << 16));
    delunay_first_point(doc, 20 << 16, 20 << 16, false);
    delunay_next_point(doc, 31 << 16, 20 << 16, false);
    // The stroke from 20 to 31 shows its press at 20 and then 25 and 30; the last pixel is too
    // short for another site. The refused point adds neither a dot nor a node.
    const std::vector<std::pair<SInt32, SInt32>> want{
        {10 << 16, 12 << 16}, {20 << 16, 20 << 16}, {25 << 16, 20 << 16}, {30 << 16, 20 << 16}};
    EXPECT_EQ(gDots, want);
    EXPECT_EQ(vo_nodes, 4);
}

// Making the tiles shows its progress under its own title, and the tile pool gives memory back
// after every thousand tiles made.
TEST_F(TesselationTest, MakingTheTilesShowsProgressAndTidiesMemoryEveryThousandTiles) {
    dispose_undo_queue(&doc->undo_queue);
    // The global pointer is cleared before the picture goes, so that it does not refer to a
    // disposed document.
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    // Height comes before width here: the picture is 400 wide and 300 high, enough for the grid
    // below, whose last site is at (397, 293).
    doc = make_picture(300, 400, "/tmp/mosaic.lmv", 0x00FFFFFF, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    MosaicServices m = mosaic_services();
    m.tidy_memory = [] { ++gTidied; };
    install_mosaic_services(&m);
    DocumentServices d = document_services();
    d.get_index_string = [](unsigned char* out, short list, short index) {
        const std::string s = std::to_string(list) + "/" + std::to_string(index);
        // A Pascal string: the length in the first byte, then the characters without a terminator.
        // The title hook reads it back the same way.
        out[0] = UInt8(s.size());
        std::memcpy(out + 1, s.data(), s.size());
    };
    d.wk_start = [](const unsigned char* title) {
        gTitles.emplace_back(reinterpret_cast<const char*>(title + 1), title[0]);
    };
    d.wk_fraction = [](float f) {
        gFractions.push_back(f);
        return false;
    };
    d.wk_done = [] { ++gDone; };
    install_document_services(&d);
    gTidied = gDone = 0;
    gTitles.clear();
    gFractions.clear();
    ASSERT_TRUE(tesselation_open(doc));
    vo_local_mode = 1;
    // Rows of sites ten pixels apart, each row shifted by half of that.
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 40; ++column)
            delunay_output_point_inner(doc, SInt32(column * 10 + 2 + (row % 2) * 5) << 16,
                                       SInt32(row * 10 + 3) << 16);
    ASSERT_EQ(vo_nodes, 1200);
    // A triangulation has about two triangles for each site, so 1200 sites give well over the 2000
    // tiles needed to see the tidying happen more than once.
    const long made = subdivision_to_tiles(doc, vo_s, 1);
    ASSERT_GT(made, 2000);
    // For example, 2300 tiles divided by 1001 give 2, so 2 or 3 calls are accepted.
    EXPECT_GE(gTidied, int(made / 1001));
    EXPECT_LE(gTidied, int(made / 1001) + 1);
    EXPECT_EQ(gTitles, std::vector<std::string>{"1/480"});
    ASSERT_FALSE(gFractions.empty());
    EXPECT_EQ(gFractions.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(gFractions.begin(), gFractions.end()));
    // Progress stops short of 1; the end is reported by the single wk_done call.
    EXPECT_LT(gFractions.back(), 1.0f);
    EXPECT_EQ(gDone, 1);
}

namespace {

picture* gCloneSource = nullptr;
bool gClones = false;

// A clone source of the document's size, its left half (x < 40) one colour and its right half
// another, installed for one test and taken away after it.
class TesselationCloneTest : public TesselationTest {
protected:
    void SetUp() override {
        TesselationTest::SetUp();
        InstallMipServices();  // the clone source is read through the picture readers
        // Kept before anything is replaced, so that TearDown can put the original services back.
        kept = embedded_source_services();
        gCloneSource = make_picture(doc->height, doc->width, "/tmp/clone-source.lmv", 0, false);
        ASSERT_NE(gCloneSource, nullptr);
        std::vector<UInt32> row(size_t(doc->width));
        for (short x = 0; x < doc->width; ++x) row[size_t(x)] = x < 40 ? kLeft : kRight;
        for (short y = 0; y < doc->height; ++y) RIP_pb_put(gCloneSource->pd, y, 0, doc->width, row.data());
        EmbeddedSourceServices s = kept;
        s.clone_source = [] { return gCloneSource; };
        install_embedded_source_services(&s);
        MosaicServices m = mosaic_services();
        // A grey found in neither half of the clone source, so a tile's colour shows which of the
        // two it came from.
        m.current_colour = [] { return UInt32(0x00777777); };
        m.clones_colour = [] { return gClones; };
        install_mosaic_services(&m);
    }
    void TearDown() override {
        // The original services return before the picture is disposed, because the hook installed
        // in SetUp hands out gCloneSource.
        install_embedded_source_services(&kept);
        if (gCloneSource) dispose_picture(gCloneSource);
        gCloneSource = nullptr;
        gClones = false;
        RIP_SetPictureAccess(nullptr);
        TesselationTest::TearDown();
    }
    static constexpr UInt32 kLeft = 0x00000000, kRight = 0x00FFFFFF;
    EmbeddedSourceServices kept;
};

// The clone-luminance batches read the clone source themselves, interpolated at each position:
// the dark half gets the denser sites for action 4, the light half for action 5.
TEST_F(TesselationCloneTest, CloneLuminanceBatchesCrowdTheDarkOrTheLightHalf) {
    UInt32 c = 0;
    // Pixel centres lie at half positions, so x = 40.0 is midway between pixel 39 (0) and pixel 40
    // (255), which gives 127.5. Half a pixel further on is the centre of pixel 40, and its colour
    // comes back unmixed.
    ASSERT_TRUE(tesselation_clone_colour(40 << 16, 10 << 16, &c));
    EXPECT_NEAR(double(c & 0xFF), 127.5, 1.0);  // between a black and a white pixel
    ASSERT_TRUE(tesselation_clone_colour((40 << 16) + 0x8000, 10 << 16, &c));
    EXPECT_EQ(c, kRight);
    for (short action : {4, 5}) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(tesselation_open(doc));
        tesselation_action(doc, action, nullptr);
        long dark = 0, light = 0;
        for (auto [x, y] : Sites()) {
            // Sites in the margin to the left or right belong to neither half and are left out;
            // those above or below still count by their x.
            if (x < 0 || x >= doc->width) continue;
            (x < 40 ? dark : light) += 1;
        }
        ASSERT_GT(dark + light, 20);
        if (action == 4)
            EXPECT_GT(dark, 2 * light);
        else
            EXPECT_GT(light, 2 * dark);
    }
}

// A tile takes the clone source's own pixel at its site when the brush clones colour, and the
// current colour otherwise.
TEST_F(TesselationCloneTest, TilesTakeTheCloneSourcesPixelAtTheirSite) {
    for (bool clones : {true, false}) {
        SCOPED_TRACE(clones);
        gClones = clones;
        ASSERT_TRUE(tesselation_open(doc));
        // Two sites on each side of the colour change at x = 40, well away from it, so that each
        // half is tested by two tiles.
        for (SInt32 x : {15, 65})
            for (SInt32 y : {15, 45}) ASSERT_TRUE(delunay_output_point_inner(doc, x << 16, y << 16));
        ASSERT_TRUE(tesselation_apply(doc));
        for (SInt32 x : {15, 65})
            for (SInt32 y : {15, 45}) {
                mosaic_tile* t = pick_tile(doc, x << 16, y << 16);
                ASSERT_NE(t, nullptr) << x << "," << y;
                // The top byte is masked off because the comparison is about colour alone. With
                // cloning on, x = 15 expects black and x = 65 white; with it off, all four expect
                // the grey.
                EXPECT_EQ(t->colour & 0x00FFFFFFu, !clones ? 0x00777777u : x < 40 ? kLeft : kRight)
                    << x << "," << y;
            }
    }
}

}  // namespace
