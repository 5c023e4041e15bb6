// A pen stroke of injected tablet packets laying mosaic tiles: a row along the stroke, narrower
// under lighter pressure, a second row cut against the first, a triangle first with point
// start, one undo step a stroke, and nothing at all with a zero tile size.
#include "tools/mosaic/MosaicStroke.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/CRandom.h"
#include "document/undo/UndoPerform.h"
#include "effects/mosaic/MosaicFixture.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/TileRender.h"
#include "tools/stroke/BrushTracking.h"
#include "tools/stroke/PointSpooler.h"

namespace {

class QueuedTablet : public TKVTablet {
public:
    QueuedTablet() {
        mHasTablet = true;
        mPressureLevels = 4096;
    }
    bool SyncOSMouseDown(long, long, long) override { return true; }
    bool ReadPacket(TKVTabletPacket& packet) override {
        if (silent > 0) {
            --silent;
            return false;
        }
        if (packets.empty()) return false;
        packet = packets.front();
        packets.pop_front();
        return true;
    }
    bool ReadHoverPacket(TKVTabletPacket&) override { return false; }
    std::deque<TKVTabletPacket> packets;
    int silent = 0;  // reads that find no packet yet, before the queue is read
};

class MosaicStroke : public MosaicTest {
protected:
    void SetUp() override {
        MosaicTest::SetUp();
        dispose_picture(doc);
        doc = make_picture(80, 240, "/tmp/mosaic.lmv", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        doc->paper_color = 0x00404040;
        saved_pressure = {pscale, ppower};
        pscale = ppower = 0x10000;
        tablet = &device;
        wacom_available = true;
        saved = {base_tile_width, point_start};
        set_rnd_seed(99);
        ASSERT_TRUE(init_mosaic(doc));
    }
    void TearDown() override {
        base_tile_width = saved.first;
        point_start = saved.second;
        pscale = saved_pressure.first;
        ppower = saved_pressure.second;
        CSpooler::dispose();
        tablet = nullptr;
        wacom_available = false;
        rtb_terminate();
        MosaicTest::TearDown();
    }
    // Packets every 4 pixels from x0 to x1 along row y, 3 ticks apart, then the release.
    void Drag(int x0, int x1, int y, SInt16 pressure) {
        SInt32 time = 100;
        for (int x = x0; x <= x1; x += 4) device.packets.push_back(Packet(x, y, pressure, time += 3, true));
        device.packets.push_back(Packet(x1, y, pressure, time + 3, false));
        mosaic_mouse_down(doc, Point{SInt16(y), SInt16(x0)}, 100);
    }
    static TKVTabletPacket Packet(int x, int y, SInt16 pressure, SInt32 time, bool down) {
        TKVTabletPacket p{};
        p.kind = kKVTabletPacket;
        p.buttonDown = down;
        p.pressureValid = true;
        p.pressure = pressure;
        p.h = x;
        p.v = y;
        p.eventTime = p.arrivalTime = time;
        return p;
    }
    size_t Steps() {
        size_t n = 0;
        for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next) ++n;
        return n;
    }
    static double Px(SInt32 v) { return double(v) / 65536.0; }
    QueuedTablet device;
    std::pair<SInt32, SInt32> saved_pressure;
    std::pair<SInt32, bool> saved;
};

TEST_F(MosaicStroke, InjectedPacketsLayARowAndASecondRowIsCutAgainstIt) {
    point_start = false;
    Drag(10, 210, 30, 4095);
    const std::vector<mosaic_tile*> first = Tiles(doc);
    ASSERT_GE(first.size(), 16u);
    EXPECT_EQ(Steps(), 1u);
    for (mosaic_tile* t : first) {
        EXPECT_NEAR(Px(t->outline->bottom - t->outline->top), 10.0, 0.7);  // full pressure: width 10
        EXPECT_GE(t->outline->count, 4);  // a corner cut by the tile before makes a fifth point
    }
    // Lighter pressure, six pixels lower: narrower tiles, kept clear of the first row.
    Drag(10, 210, 38, 1024);
    std::vector<mosaic_tile*> second;
    for (mosaic_tile* t : Tiles(doc))
        if (std::find(first.begin(), first.end(), t) == first.end()) second.push_back(t);
    ASSERT_GE(second.size(), 10u);
    EXPECT_EQ(Steps(), 2u);
    for (mosaic_tile* s : second) {
        // Width 10 × (0.25 + 0.75 × 0.5): about 6.25 at most, less where it was cut.
        EXPECT_LE(Px(s->outline->bottom - s->outline->top), 6.8);
        for (mosaic_tile* f : first) EXPECT_GE(outline_distance(s->outline, f->outline), 1.9);
    }
    undo(false);
    EXPECT_EQ(Tiles(doc), first);
    undo(false);
    EXPECT_EQ(get_tile_count(doc), 0);
    redo();
    EXPECT_EQ(Tiles(doc), first);
}

TEST_F(MosaicStroke, PointStartBeginsEachStrokeWithATriangleAndZeroWidthLaysNothing) {
    point_start = true;
    Drag(10, 120, 20, 4095);
    Drag(10, 120, 60, 4095);
    std::vector<mosaic_tile*> tiles = Tiles(doc);
    ASSERT_GE(tiles.size(), 10u);
    int triangles = 0;
    for (mosaic_tile* t : tiles) triangles += t->outline->count == 3;
    EXPECT_EQ(triangles, 2);
    EXPECT_EQ(tiles.front()->outline->count, 3);

    base_tile_width = 0;
    const long count = get_tile_count(doc);
    Drag(10, 120, 40, 4095);
    EXPECT_EQ(get_tile_count(doc), count);
    EXPECT_EQ(Steps(), 2u);
}

}  // namespace

namespace {
int gTidied = 0;
}  // namespace

// The tile memory is tidied at a stroke's end after fifty strokes, or sooner once a thousand
// tiles were laid since the last tidy; both counts then start again.
TEST_F(MosaicStroke, FiftyStrokesOrAThousandTilesHaveTheTileMemoryTidied) {
    MosaicServices m = mosaic_services();
    m.tidy_memory = [] { ++gTidied; };
    install_mosaic_services(&m);
    struct Sizes {
        SInt32 width = base_tile_width, height = base_tile_height;
        ~Sizes() { base_tile_width = width, base_tile_height = height; }
    } kept;
    gTidied = 0;
    // Strokes too short for a tile; what earlier strokes counted ends at the first tidy.
    int strokes = 0;
    while (gTidied == 0 && strokes < 51) Drag(10, 14, 30, 4095), ++strokes;
    ASSERT_EQ(gTidied, 1);
    EXPECT_LE(strokes, 50);
    for (int k = 1; k < 50; ++k) Drag(10, 14, 30, 4095);
    EXPECT_EQ(gTidied, 1);
    Drag(10, 14, 30, 4095);
    EXPECT_EQ(gTidied, 2);
    // Small tiles, each stroke undone: past a thousand tiles long before fifty strokes.
    base_tile_width = base_tile_height = 2 << 16;
    long laid = 0, last = 0;
    for (strokes = 0; gTidied == 2 && strokes < 49; ++strokes) {
        Drag(10, 226, 30, 4095);
        last = get_tile_count(doc);
        laid += last;
        undo(false);
    }
    EXPECT_EQ(gTidied, 3);
    EXPECT_GT(laid, 1000);
    EXPECT_LE(laid - last, 1000);
}

namespace {
std::vector<std::pair<SInt32, SInt32>> gAccepted;
}  // namespace

// When the spooler has no first sample the click's point starts the stroke, and the later
// samples are measured from it in the same coordinates: one pixel on within two ticks is not a
// move, four pixels on is.
TEST_F(MosaicStroke, WithoutAFirstSampleTheClickStartsTheStrokeAndLaterSamplesAreMeasuredFromIt) {
    MosaicServices m = mosaic_services();
    m.still_down = [] { return true; };
    install_mosaic_services(&m);
    device.silent = 1;
    device.packets.push_back(Packet(41, 30, 4095, 101, true));
    device.packets.push_back(Packet(44, 30, 4095, 106, true));
    device.packets.push_back(Packet(44, 30, 4095, 109, false));
    gAccepted.clear();
    MosaicStrokeSink sink;
    sink.point = [](void*, SInt32 x, SInt32 y) { gAccepted.emplace_back(x >> 16, y >> 16); };
    track_mosaic_stroke(doc, Point{30, 40}, 100, sink);
    const std::vector<std::pair<SInt32, SInt32>> want{{40, 30}, {44, 30}};
    EXPECT_EQ(gAccepted, want);
}
