/*
 * Tests watercolour layers from their density tables and packed dyes up to steps, commands,
 * scripts, undo and fade. Most tests write dye to the paper plane dd or the suspended plane fd and
 * water to wd, wake a rectangle, run a step or command, and read the planes back; draw_R turns the
 * dye into the colours of pd. The planes start 50 pixels above and left of the canvas, so canvas
 * pixel (10, 10) is plane pixel (60, 60). An idle layer takes no step, so wake comes first. Tests
 * that composite set the pigment tables first and clear them after.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "tests/brushes/wet/NewLayerRecording.h"
#include "brushes/wet/ColorConverter.h"
#include "brushes/wet/WaterColorCommands.h"
#include "core/ToneTables.h"
#include "document/DocumentServices.h"
#include "document/compositing/Composite.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoPerform.h"
#include "effects/colour/ColourEffects.h"
#include "platform/core/Ticks.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "tests/brushes/engine/output/LayerPng.h"
#include "tests/brushes/wet/WaterColorFixture.h"

namespace {

TEST(DyeDensityTables, TellingRowsAndRoundTrip) {
    // One table goes from a channel value to a dye density, the other back. Full light is no dye
    // and black is 1023.
    const SInt16* a = ColorConverter::GetRGB2CMYTable();
    const UInt8* d = ColorConverter::GetCMY2RGBTable();
    ASSERT_TRUE(a && d);
    const int channel[][2] = {{0, 1023},  {1, 821},   {2, 719},  {3, 659}, {10, 480}, {64, 205},
                              {127, 103}, {128, 102}, {200, 36}, {254, 1}, {255, 0}};
    for (auto [v, density] : channel) EXPECT_EQ(a[v], density) << v;
    // Densities past 1023 are looked up too, because the dyes of two planes are added before the
    // lookup; from 925 on the entries checked here are 0.
    const int density[][2] = {{0, 255}, {1, 253}, {2, 252}, {100, 130}, {341, 26},
                              {500, 9}, {821, 1}, {924, 1}, {925, 0},   {9999, 0}};
    for (auto [dd, v] : density) EXPECT_EQ(d[dd], v) << dd;
    // Rounding may cost one level on the way there and back: 64 gives density 205, which must come
    // back as 63, 64 or 65.
    for (int v = 1; v < 256; ++v) EXPECT_LE(std::abs(int(d[a[v]]) - v), 1) << v;
    ColorConverter::Initialize();  // a second time changes nothing
    // The addresses must not change either, so a pointer taken earlier stays good after another
    // Initialize.
    EXPECT_EQ(ColorConverter::GetRGB2CMYTable(), a);
    EXPECT_EQ(ColorConverter::GetCMY2RGBTable(), d);
}

TEST(DyePixels, LimitsAndPacking) {
    dyePixel p;
    p.StoreLimit(2000, -1, 5);  // a negative amount, taken as unsigned, is limited too
    // 2000 is cut to 1023, and -1 read as unsigned is over the limit as well; 5 passes as it is.
    EXPECT_EQ(p.Get(), (1023u << 20) | (1023u << 10) | 5u);
    p.Store(1, 2, 3);
    EXPECT_EQ(p.GetCyan(), 1u);
    EXPECT_EQ(p.GetMagenta(), 2u);
    EXPECT_EQ(p.GetYellow(), 3u);
}

TEST(WaterColorRandom, SeededTablesRepeatAndWrapTwiceOnTheirFirstValue) {
    RandomBuffer::Reset(77);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) first.push_back(RandomBuffer::Next());
    RandomBuffer::Reset(77);
    // The floats are compared exactly, since the same seed must give the same table and the same
    // starting place.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomBuffer::Next(), first[size_t(i)]);
    for (float f : first) EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
    RandomBuffer::Reset(78);
    EXPECT_NE(RandomBuffer::Next(), first[0]);

    // Seed 9999 starts on the last entry; then the first one comes twice.
    RandomBuffer::Reset(0x7FFF);  // a table to look at from its start
    RandomBuffer::Reset(RandomBuffer::kDefaultCount - 1);
    // Separate declarations fix the order of the calls: the last entry is read first, then the
    // first entry twice.
    const float last = RandomBuffer::Next();
    const float wrap1 = RandomBuffer::Next(), wrap2 = RandomBuffer::Next();
    EXPECT_EQ(wrap1, wrap2);
    EXPECT_NE(last, wrap1);
    // The table is shared by the whole program, so the seed the fixture uses is put back.
    RandomBuffer::Reset(1234);
}

using WaterColorLayers = WaterColorTest;

TEST_F(WaterColorLayers, NewLayerCoversTheCanvasWithAMarginAndIsUndone) {
    water_color_layer* l = DocWithLayer(300, 200);
    ASSERT_NE(l, nullptr);
    canvas* c = canvas::main_buffer;
    EXPECT_EQ(l->kind, kCruiserWatercolor);
    EXPECT_EQ(l->origin_h, -50);
    EXPECT_EQ(l->origin_v, -50);
    EXPECT_EQ(l->height, 480);  // 400 rounded up to whole tiles
    // The width rounds up in the same way: 200 plus a margin of 50 on each side is 300, which
    // becomes 480.
    EXPECT_EQ(l->width, 480);
    EXPECT_TRUE(l->idle);
    EXPECT_EQ(l->opacity, 0xFFFF);
    EXPECT_EQ(l->wd->GetType(), 3);
    EXPECT_EQ(l->dd->GetType(), 5);
    EXPECT_EQ(l->fd->GetType(), 5);
    // 0xFFFFFFFF is the value of an empty result pixel; several tests below tell drawn from
    // undrawn by it.
    EXPECT_EQ(Get(l->pd, 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(l->name.StrGet()), "1");          // no string list: the number alone
    EXPECT_EQ(cruiser::FromLink(c->children.previous), l);  // on top
    // Creating the layer must leave its own record, named after the command, as the newest in the
    // queue.
    undo_stack_entry* e = Newest(c);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, kUndoOperations);
    EXPECT_EQ(e->name_token, kNewWaterColorLayerToken);
    // A second layer takes the next number.
    water_color_layer* second = water_color_layer::Create(c, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second->name.StrGet()), "2");
    // Neither layer stays current while its creation is undone. Two layers were made, so it takes
    // two undos to empty the child list.
    c->floating_picture = nullptr;
    cruiser::active_cruiser = nullptr;
    undo(false);
    undo(false);
    EXPECT_TRUE(emptyqueue(&c->children));
}

TEST_F(WaterColorLayers, ABrushCreatorCanvasKeepsItsOneLayer) {
    water_color_layer* l = DocWithLayer(100, 100);
    // The flag is set after the first layer exists, so the second Create has one to find and
    // answers that instead of making another.
    canvas::main_buffer->brush_lab_canvas = 1;
    EXPECT_EQ(water_color_layer::Create(canvas::main_buffer, false), l);
}

TEST_F(WaterColorLayers, AboveTheCurrentLayerOrAtTheBottom) {
    canvas* c = Doc(100, 100);
    layer* a = Layer(c, 100, 100, 0xFF000000);
    layer* b = Layer(c, 100, 100, 0xFF000000);
    water_color_layer* bottom = water_color_layer::Create(c, true);
    // The child list runs from the bottom layer at next to the top one at previous. With no layer
    // current, the new one goes in at the bottom.
    EXPECT_EQ(cruiser::FromLink(c->children.next), bottom);
    a->selected = 1;
    c->floating_picture = a;
    water_color_layer* above = water_color_layer::Create(c, true);
    // With a current, the new layer lands between a and b, and a loses its selection.
    EXPECT_EQ(cruiser::FromLink(a->link.next), above);
    EXPECT_EQ(cruiser::FromLink(above->link.next), b);
    EXPECT_EQ(a->selected, 0);
}

// A wet stroke while a Posterize layer is current: its new layer goes under the dynamic layer,
// which posterizes it with the rest beneath, so the document shows no more colours than the
// levels allow while the paint is wet.
TEST_F(WaterColorLayers, UnderACurrentDynamicLayerWhichActsOnItsPaint) {
    // These pointers are static, so they are cleared at the end to keep the tables from reaching
    // other tests.
    HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
    HostInfoStorage::density_table = Zoziruva::getDensityTable();
    ASSERT_TRUE(composite_init());
    canvas* c = Doc(100, 100, 0x00FFFFFF);
    layer* lens = Layer(c, 100, 100, 0xFF000000);
    // An ordinary layer becomes the dynamic one by its kind alone; the test itself does the
    // rendering a dynamic layer would.
    lens->kind = kCruiserPlugin;
    lens->bounds = Rect{0, 0, 100, 100};
    lens->layer_flags[kLayerOwnMaskUsed] = 1;
    lens->selected = 1;
    c->floating_picture = lens;
    water_color_layer* l = water_color_layer::Create(c, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(cruiser::FromLink(l->link.next), lens);
    // Wet dye of many shades along document row 10.
    for (int x = 0; x < 100; ++x) {
        // The largest amounts are 990, 693 and 297, all within ten bits, so the dyes do not run
        // into each other.
        Put(l->fd, 60, 50 + x, Dye(UInt32(x * 10), UInt32(x * 7), UInt32(x * 3)));
        SetWater(l, 60, 50 + x, 0.5f);
    }
    l->draw_R(nullptr, false);
    // The dynamic layer's rendering: what lies beneath it, at 2 levels a channel.
    UInt8 table[256];
    posterize_fill_table(table, 2);
    std::vector<UInt32> v(100);
    composite_start();
    // Reads what lies under the lens along document row 10, which is plane row 60, where the dye
    // was put.
    pb_get_composited_below_floater(c, lens, 10, 0, 100, v.data());
    for (UInt32& p : v)
        p = UInt32(table[(p >> 16) & 0xFF]) << 16 | UInt32(table[(p >> 8) & 0xFF]) << 8 |
            table[p & 0xFF];
    RIP_pb_put(lens->pd, 10, 0, 100, v.data());
    // The lens has new pixels since the last read, so compositing is started anew.
    composite_start();
    pb_get_composited(c, 10, 0, 100, v.data(), false, false, false);
    std::vector<UInt32> colours;
    // The top byte is masked off, so pixels that differ only there count as one colour.
    for (UInt32 p : v)
        if (std::find(colours.begin(), colours.end(), p & 0xFFFFFF) == colours.end())
            colours.push_back(p & 0xFFFFFF);
    EXPECT_GT(colours.size(), 1u);  // the paint shows
    // Two levels in each of three channels give at most 2 x 2 x 2 = 8 colours. Paint above the
    // lens would keep its many shades and break this.
    EXPECT_LE(colours.size(), 8u);
    HostInfoStorage::absorption_table = nullptr;
    HostInfoStorage::density_table = nullptr;
}

TEST_F(WaterColorLayers, DyesRenderThroughTheDensityTable) {
    water_color_layer* l = DocWithLayer(100, 100);
    const UInt8* d = ColorConverter::GetCMY2RGBTable();
    Put(l->dd, 60, 60, Dye(100, 0, 1023));
    Put(l->fd, 60, 60, Dye(241, 500, 1023));  // sums up to 2046 read the table unchecked
    Put(l->fd, 60, 61, Dye(0, 0, 0));
    Put(l->dd, 60, 62, Dye(1, 0, 0));
    // Rectangles here are in plane coordinates and leave out bottom and right: this one is row 60,
    // columns 60 to 62.
    Rect r{60, 60, 61, 63};
    l->draw_R(&r, false);
    // The planes are added dye by dye: cyan 100 + 241 = 341 sets red, magenta 500 sets green and
    // yellow 1023 + 1023 = 2046 sets blue.
    EXPECT_EQ(Get(l->pd, 60, 60), (UInt32(d[341]) << 16) | (UInt32(d[500]) << 8) | d[2046]);
    EXPECT_EQ(Get(l->pd, 60, 61), 0xFFFFFFFFu);  // no dye: empty
    EXPECT_EQ(Get(l->pd, 60, 62), 0x00FDFFFFu);  // any colour: covered
    EXPECT_EQ(Get(l->pd, 61, 60), 0xFFFFFFFFu);  // outside the rectangle: untouched
}

// What the screen shows of a document: its canvas with the watercolour layer over it.
TEST_F(WaterColorLayers, ANewLayerShowsWhatLiesBeneathAndItsDyeDarkensIt) {
    HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
    HostInfoStorage::density_table = Zoziruva::getDensityTable();
    ASSERT_TRUE(composite_init());
    water_color_layer* l = DocWithLayer(100, 100, 0x00336699);
    canvas* c = canvas::main_buffer;
    // Composites a whole document row afresh at each call, so it shows what was drawn just before.
    auto row = [&](short y) {
        std::vector<UInt32> v(100);
        composite_start();
        pb_get_composited(c, y, 0, 100, v.data(), false, false, false);
        return v;
    };
    // The new layer covers the canvas but holds no dye, so the canvas colour must come through
    // unchanged.
    for (UInt32 p : row(10)) ASSERT_EQ(p & 0x00FFFFFF, 0x00336699u);
    Put(l->dd, 60, 60, Dye(300, 300, 300));  // document pixel (10, 10)
    l->draw_R(nullptr, false);
    const std::vector<UInt32> dyed = row(10);
    // All three dyes were laid, so each channel must be darker than the canvas. The pixel beside
    // it has none and keeps its colour.
    for (int shift : {0, 8, 16})
        EXPECT_LT((dyed[10] >> shift) & 0xFF, (0x00336699u >> shift) & 0xFF) << shift;
    EXPECT_EQ(dyed[11] & 0x00FFFFFF, 0x00336699u);
    HostInfoStorage::absorption_table = nullptr;
    HostInfoStorage::density_table = nullptr;
}

TEST_F(WaterColorLayers, RowWritesAreClippedToThePlane) {
    water_color_layer* l = DocWithLayer(100, 100);
    const UInt32 row[4] = {1, 2, 3, 4};
    // Written from column -2, the first two values fall outside, so column 0 gets 3 and column 1
    // gets 4.
    l->paper_dye_put(5, -2, 4, row);
    EXPECT_EQ(Get(l->dd, 5, 0), 3u);
    EXPECT_EQ(Get(l->dd, 5, 1), 4u);
    // One row above, one row below and one run wholly to the left: none of them may write into the
    // plane.
    l->paper_dye_put(-1, 0, 4, row);
    l->paper_dye_put(l->height, 0, 4, row);
    l->paper_dye_put(0, -4, 4, row);
    EXPECT_EQ(Get(l->dd, 0, 0), 0u);
    // Filled with 9 so that a 0 read back shows that the call wrote it.
    UInt32 back[4] = {9, 9, 9, 9};
    l->paper_dye_get(5, -2, 4, back);  // columns outside read 0
    EXPECT_EQ(back[0], 0u);
    EXPECT_EQ(back[2], 3u);
}

TEST_F(WaterColorLayers, CommitLeavesAnImageLayerOfTheResultAndUndoBringsTheLayerBack) {
    water_color_layer* l = DocWithLayer(100, 100);
    canvas* c = canvas::main_buffer;
    Put(l->dd, 70, 70, Dye(300, 0, 0));
    l->draw_R(nullptr, false);
    // Taken before Commit, to compare with the image layer's pixel afterwards.
    const UInt32 shown = Get(l->pd, 70, 70);
    // Commit adds its changes to a record that is already open, so the record is opened first and
    // one undo brings the layer back.
    init_operations_undo(1, c);
    ASSERT_TRUE(l->Commit());
    cruiser* top = cruiser::FromLink(c->children.previous);
    ASSERT_NE(top, l);
    EXPECT_EQ(top->kind, kCruiserPicture);
    EXPECT_EQ(c->floating_picture, top);
    auto* image = dynamic_cast<layer*>(top);
    EXPECT_EQ(Get(image->pd, 70, 70), shown);
    // The image keeps only the result, without a dye plane. Its origin stays at -50, so the same
    // plane coordinates name the same pixel.
    EXPECT_FALSE(image->dd.valid());
    EXPECT_EQ(image->origin_h, -50);
    EXPECT_EQ(l->kind, kCruiserWatercolor);  // the layer itself is kept for undo, as it was
    EXPECT_TRUE(l->dd->IsValid());
    undo(false);
    EXPECT_EQ(cruiser::FromLink(c->children.previous), l);
}

using WaterColorSteps = WaterColorTest;

TEST_F(WaterColorSteps, AStepDoesNothingWhileIdleAndPixelsWithoutWaterStay) {
    water_color_layer* l = DocWithLayer(100, 100);
    // Starts as a non-empty rectangle, so the check shows that an idle step empties it.
    Rect changed{1, 1, 2, 2};
    EXPECT_FALSE(l->suspension_loop(&changed));
    EXPECT_EQ(changed.bottom, 0);
    Put(l->fd, 60, 60, Dye(400, 0, 0));  // dye but no water
    // Water two columns away gives the step work to do, while the pixel with dye has none of its
    // own.
    SetWater(l, 60, 62, 0.5f);
    l->wake(Rect{60, 60, 61, 63});
    ASSERT_TRUE(l->suspension_loop(&changed));
    EXPECT_EQ(Get(l->fd, 60, 60), Dye(400, 0, 0));
    EXPECT_EQ(Get(l->dd, 60, 60), 0u);
}

TEST_F(WaterColorSteps, AboveTheThresholdAllWaterEvaporatesAndAllDyeSettles) {
    water_color_layer* l = DocWithLayer(100, 100);
    // The water, 0.5, is below the threshold of 1, so one step takes it all and every unit of dye
    // goes to the paper: cyan 10 + 400 = 410.
    bdef.evaporation_threshold = 1.0f;
    Put(l->fd, 60, 60, Dye(400, 200, 7));
    Put(l->dd, 60, 60, Dye(10, 0, 0));
    SetWater(l, 60, 60, 0.5f);
    // Larger than the one wet pixel, so that the reported change can be told from the area that
    // really changed.
    const Rect before{58, 57, 63, 64};
    l->wake(before);
    Rect changed{0, 0, 0, 0};
    ASSERT_TRUE(l->suspension_loop(&changed));
    EXPECT_EQ(Get(l->dd, 60, 60), Dye(410, 200, 7));
    EXPECT_EQ(Get(l->fd, 60, 60), 0u);
    EXPECT_EQ(Water(l, 60, 60), 0.0f);
    // No water is left anywhere, so the layer falls idle by itself.
    EXPECT_TRUE(l->idle);
    // Idle after the deposit: the change is the rectangle before the step.
    EXPECT_EQ(changed.top, before.top);
    EXPECT_EQ(changed.right, before.right);
}

TEST_F(WaterColorSteps, SettlingFollowsTheGrainAndPickupLiftsPaperDye) {
    // Grain 0 on column 0 of the paper, 255 elsewhere; the layer's origin is the paper's.
    Paper(4, 4, [](int, int c) { return c == 0 ? 0 : 255; });
    water_color_layer* l = DocWithLayer(100, 100);
    bdef.evaporation_threshold = 0.1f;
    bdef.dry_rate = 0.0f;  // E = 0.1 of W = 1: settle 0.1
    bdef.grain_soak_in = 0.5f;
    bdef.diffusion_amount = 0.0f;
    // The paper repeats every 4 columns: 60 is a multiple of 4 and falls on its column 0, 61 on
    // its column 1.
    for (int x : {60, 61}) {  // column 60 has grain 0, 61 grain 255
        Put(l->fd, 60, x, Dye(1000, 0, 0));
        SetWater(l, 60, x, 1.0f);
    }
    l->wake(Rect{60, 60, 61, 62});
    // Called directly rather than through suspension_loop, so that no flow alters the numbers.
    l->deposit_step();
    // With a soak-in of 0.5, grain 0 halves the share that settles: 1000 x 0.1 x 0.5, about 50
    // units.
    EXPECT_EQ((Get(l->dd, 60, 60) >> 20), UInt32(1000 * (0.1f * 0.5f)));
    // Grain 255 scales to about 1, so the factor is about 1 and some 100 units settle. Water falls
    // to 0.9 whatever the grain.
    const float high = (255 * 0.0039216f - 1.0f) * 0.5f + 1.0f;
    EXPECT_EQ((Get(l->dd, 60, 61) >> 20), UInt32(1000 * (0.1f * high)));
    EXPECT_FLOAT_EQ(Water(l, 60, 60), 0.9f);

    bdef.pickup = 0.5f;
    bdef.evaporation_threshold = 0.0f;  // nothing settles: settle 0
    Put(l->dd, 60, 61, Dye(0, 300, 0));
    // Suspended dye is cleared so that what is found there can only have been picked up: half of
    // the 300, while the other 150 stays on the paper. The pixel is still wet from the first step.
    Put(l->fd, 60, 61, 0);
    l->deposit_step();
    EXPECT_EQ(Get(l->dd, 60, 61), Dye(0, 150, 0));
    EXPECT_EQ(Get(l->fd, 60, 61), Dye(0, 150, 0));
}

TEST_F(WaterColorSteps, WaterFlowsDownhillOnlyAndCarriesItsDye) {
    water_color_layer* l = DocWithLayer(100, 100);
    bdef.evaporation_threshold = 0.0f;
    bdef.dry_rate = 0.0f;
    // A wet pixel among dry ones, which must lose both water and dye.
    SetWater(l, 80, 80, 1.0f);
    Put(l->fd, 80, 80, Dye(800, 0, 0));
    // Every ring pixel holds more water than the centre at (60, 60): it gives none away.
    SetWater(l, 60, 60, 1.0f);
    // The 16 pixels at distance 2 form the ring that water flows to. All hold 2 against the
    // centre's 1, so the centre can only gain.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (std::abs(dx) == 2 || std::abs(dy) == 2) SetWater(l, 60 + dy, 60 + dx, 2.0f);
    const Rect all{50, 50, 90, 90};
    l->wake(Rect{58, 58, 83, 83});
    const double water = TotalWater(l, all);
    l->diffuse_step();
    EXPECT_GE(Water(l, 60, 60), 1.0f);
    EXPECT_LT(Water(l, 80, 80), 1.0f);
    EXPECT_LT(Get(l->fd, 80, 80) >> 20, 800u);
    // Dye moves in whole units, so its total must match exactly; water is a float and gets a small
    // tolerance.
    EXPECT_EQ(TotalDye(l, all, 20), 800);
    EXPECT_NEAR(TotalWater(l, all), water, 1e-4);
    // The woken rectangle ran from 58 to 83, and one step reaches two pixels further: 56 and 85.
    EXPECT_EQ(l->active_rect.top, 56);  // grown by 2
    EXPECT_EQ(l->active_rect.right, 85);
}

TEST_F(WaterColorSteps, TheSameSeedGivesTheSamePixels) {
    // Uneven paper, wind, capillary flow and pickup are all on, so the comparison covers them
    // together.
    Paper(16, 16, [](int r, int c) { return (r * 37 + c * 91) % 256; });
    bdef.capillary_factor = 0.01f;
    bdef.diffuse_direction = 1.0f;
    bdef.diffuse_direction_amount = 0.02f;
    bdef.pickup = 0.05f;
    std::vector<UInt32> runs[2];
    // Each run makes its own document and seeds the table after that, so both start their steps at
    // the same random value.
    for (auto& out : runs) {
        water_color_layer* l = DocWithLayer(100, 100);
        RandomBuffer::Reset(4321);
        for (int y = 70; y < 80; ++y)
            for (int x = 70; x < 80; ++x) {
                SetWater(l, y, x, 1.0f);
                Put(l->fd, y, x, Dye(300, UInt32(x), UInt32(y)));
            }
        l->wake(Rect{70, 70, 80, 80});
        Rect changed;
        for (int i = 0; i < 12; ++i) l->suspension_loop(&changed);
        for (int y = 55; y < 95; ++y)
            for (int x = 55; x < 95; ++x) {
                out.push_back(Get(l->fd, y, x));
                out.push_back(Get(l->dd, y, x));
                // Water is compared as raw bits, so even a rounding difference between the runs
                // would show.
                out.push_back(Get(l->wd, y, x));
            }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(WaterColorSteps, TheWindSplitsBetweenItsTwoNeighbouringDirections) {
    WaterColorSettings s;
    s.wind_direction = 0.0f;
    // The answer is 16 weights, one for each ring direction. A wind straight along direction 0
    // gives it the whole weight.
    const float* w = water_color_layer::use_directional_diffusion_tables(s);
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    s.wind_direction = float(M_PI / 8);  // between direction 0 (0) and 1 (atan 1/2)
    w = water_color_layer::use_directional_diffusion_tables(s);
    const float a1 = float(std::atan2(1.0, 2.0));
    // Direction 1 lies at about 0.464 and the wind at 0.393, so it takes 0.393 / 0.464, about
    // 0.85, and direction 0 the remaining 0.15.
    EXPECT_NEAR(w[1], float(M_PI / 8) / a1, 1e-5);
    EXPECT_NEAR(w[0] + w[1], 1.0f, 1e-6);
    s.diffuse_accurate = true;  // only the even directions
    w = water_color_layer::use_directional_diffusion_tables(s);
    EXPECT_EQ(w[1], 0.0f);
    // Without the odd directions the neighbours are 0 and 2, at 0 and 45 degrees. 22.5 degrees is
    // halfway, so each takes half.
    EXPECT_NEAR(w[0], 0.5f, 1e-5);
    EXPECT_NEAR(w[2], 0.5f, 1e-5);
    s.wind_direction = float(-M_PI / 2);  // down, a negative angle
    w = water_color_layer::use_directional_diffusion_tables(s);
    // A turn of -90 degrees is the same as 270, three quarters of the way round: direction 12 of
    // 16.
    EXPECT_NEAR(w[12], 1.0f, 1e-5);
    float sum = 0;
    for (int k = 0; k < 16; ++k) sum += w[k];
    EXPECT_NEAR(sum, 1.0f, 1e-6);
}

TEST_F(WaterColorSteps, VariantSharesAreHeldToOneSoNoDyeGoesNegative) {
    bdef.wetness = 3.0f;
    bdef.pickup = 1.5f;
    bdef.dry_rate = -2.0f;
    bdef.diffusion_amount = 4.0f;
    const WaterColorSettings s = current_water_color_settings();
    // Shares above 1 come back as 1 and negative ones as 0.
    EXPECT_EQ(s.wetness, 1.0f);
    EXPECT_EQ(s.pickup, 1.0f);
    EXPECT_EQ(s.dry_rate, 0.0f);
    EXPECT_EQ(s.diffusion_amount, 1.0f);
    // NaN fails every ordered comparison, so a plain limit could let it through; it has to come
    // out as 0.
    bdef.dry_rate = NAN;
    EXPECT_EQ(current_water_color_settings().dry_rate, 0.0f);
    bdef.dry_rate = 0.0f;

    water_color_layer* l = DocWithLayer(100, 100);
    bdef.evaporation_threshold = 0.0f;
    for (int y = 60; y < 66; ++y)
        for (int x = 60; x < 66; ++x) {
            // Gives an uneven pattern from 0.5 to 4.5, so water flows between many pairs of
            // pixels.
            SetWater(l, y, x, float((x * 7 + y * 3) % 5) + 0.5f);
            // 900 cyan in all: no pixel can reach the limit, so every unit is kept.
            Put(l->fd, y, x, Dye(25, 10, 0));
            Put(l->dd, y, x, Dye(0, 5, 5));
        }
    l->wake(Rect{60, 60, 66, 66});
    // Six steps of two pixels reach 12 beyond the wet block, to 48 and 78. That is within this
    // rectangle, so no dye can leave the area that is summed.
    const Rect all{40, 40, 90, 90};
    const long cyan = TotalDye(l, all, 20);
    Rect changed;
    for (int i = 0; i < 6; ++i) l->suspension_loop(&changed);
    // A dye driven below zero would wrap to 1023 and add dye: the totals stay.
    EXPECT_EQ(TotalDye(l, all, 20), cyan);
    for (int y = all.top; y < all.bottom; ++y)
        for (int x = all.left; x < all.right; ++x) EXPECT_GE(Water(l, y, x), 0.0f);
}

TEST_F(WaterColorSteps, PaintingWakesTheLayerAndDelayedStepsWait) {
    water_color_layer* l = DocWithLayer(100, 100);
    SetWater(l, 60, 60, 1.0f);
    l->wake(Rect{60, 60, 61, 61});
    EXPECT_FALSE(l->idle);
    // Waking an active layer joins the rectangles: the left edge comes from the second, the bottom
    // moves to 71.
    l->wake(Rect{70, 50, 71, 51});
    EXPECT_EQ(l->active_rect.left, 50);
    EXPECT_EQ(l->active_rect.bottom, 71);
    bdef.delayed_diffuse = 1;
    Rect extent{60, 60, 61, 61};
    // With the delay on, the update only marks the layer as delayed; the water shows that no step
    // ran.
    l->stroke_update(&extent);
    EXPECT_TRUE(l->delayed);
    EXPECT_EQ(Water(l, 60, 60), 1.0f);  // no step while delayed
    bdef.delayed_diffuse = 0;
    l->stroke_update(&extent);
    EXPECT_LT(Water(l, 60, 60), 1.0f);
    // The extent began at row 60 and a step reaches two rows further, so its top must come to 58
    // or above.
    EXPECT_LE(extent.top, 58);  // the step's change joined the extent
}

using WaterColorCommandsTest = WaterColorTest;

TEST_F(WaterColorCommandsTest, NewLayerIsCurrentSelectedAndRecorded) {
    Doc(100, 100);
    ASSERT_TRUE(do_new_water_color_layer(true, false));
    // Finds the layer through the canvas's current one, so an answer here also shows that the new
    // layer was made current.
    water_color_layer* l = usable_water_color_layer();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->selected, 1);
    EXPECT_TRUE(canvas::main_buffer->changed);
    // With no document open the command has to answer false.
    canvas::main_buffer = nullptr;
    EXPECT_FALSE(do_new_water_color_layer(true, false));
}

// The layer list is rebuilt once the new layer is the current one, so that it shows the layer
// as soon as it exists, chosen.
cruiser* gListedCurrent = nullptr;
// The service lambda cannot capture, so it reports through these globals; the test resets them
// before use.
int gListRebuilds = 0;
TEST_F(WaterColorCommandsTest, TheLayerListShowsTheNewLayerCurrentAtOnce) {
    const DocumentServices saved = document_services();
    // A copy with one entry replaced keeps the fixture's other services working. The saved set
    // goes back before the checks.
    DocumentServices s = saved;
    s.layers_reselected = [] {
        ++gListRebuilds;
        gListedCurrent = canvas::main_buffer ? canvas::main_buffer->floating_picture : nullptr;
    };
    install_document_services(&s);
    gListRebuilds = 0;
    gListedCurrent = nullptr;
    Doc(100, 100);
    ASSERT_TRUE(do_new_water_color_layer(true, false));
    install_document_services(&saved);
    // More than one rebuild is allowed, but the last one must have seen the new layer as current.
    EXPECT_GE(gListRebuilds, 1);
    EXPECT_EQ(gListedCurrent, usable_water_color_layer());
}

// The Layers command and a script record the new layer's selection once it is current; a
// stroke that makes the layer for itself records none (its replay makes the layer again).
TEST_F(WaterColorCommandsTest, TheNewLayersSelectionIsRecordedUnlessAStrokeMadeIt) {
    Doc(100, 100);
    // Both cases run in this one document, so the second layer is made while the first exists. The
    // cast gives the pointer type that the recorded one has.
    expect_selection_recorded_unless_a_stroke_made_it([](bool from_command) { return do_new_water_color_layer(from_command, false); },
                                                      [] { return static_cast<cruiser*>(usable_water_color_layer()); });
}

TEST_F(WaterColorCommandsTest, UndoingANewLayerLeavesTheLayerThatWasCurrentItsMask) {
    canvas* c = Doc(100, 100);
    layer* before = Layer(c, 100, 100, 0xFF000000);
    // Not a real mask: it is only compared by address, and must never be read through or freed.
    layer_mask* mask = reinterpret_cast<layer_mask*>(0x1000);  // never touched
    before->mask = mask;
    set_active_cruiser(before);
    ASSERT_TRUE(do_new_water_color_layer(true, false));
    water_color_layer* l = usable_water_color_layer();
    ASSERT_NE(l, nullptr);
    undo(false);
    // Undo and redo swap the current layer. Neither may hand the old layer's mask to the new one
    // or drop it.
    EXPECT_EQ(c->floating_picture, before);
    EXPECT_EQ(before->mask, mask);
    EXPECT_EQ(l->mask, nullptr);
    redo();
    EXPECT_EQ(c->floating_picture, l);
    EXPECT_EQ(before->mask, mask);
    EXPECT_EQ(l->mask, nullptr);
    // The made-up address is removed before TearDown takes the layers down.
    before->mask = l->mask = nullptr;
}

TEST_F(WaterColorCommandsTest, WetEntireJoinsPaperDyeToTheSuspendedAndWetsWhereThePaperLets) {
    // The paper is 240 columns wide, more than the canvas, so its bare column 10 occurs once on
    // the canvas; its single row serves every row.
    Paper(1, 240, [](int, int c) { return c == 10 ? 0 : 255; });
    water_color_layer* l = DocWithLayer(100, 100);
    bdef.wetness = 0.5f;
    // Canvas (5, 5), (5, 10) and (5, 20): plane rows and columns 50 further on.
    Put(l->dd, 55, 55, Dye(100, 0, 0));
    Put(l->fd, 55, 55, Dye(50, 1000, 0));  // still suspended: kept, added to
    Put(l->dd, 55, 60, Dye(0, 40, 0));     // grain 0: no water
    Put(l->dd, 10, 10, Dye(9, 9, 9));      // the margin above the canvas is not touched
    wet_entire_water_color_layer();
    // Cyan is the sum of both planes, 50 + 100, and the paper is left empty.
    EXPECT_EQ(Get(l->fd, 55, 55), Dye(150, 1000, 0));
    EXPECT_EQ(Get(l->dd, 55, 55), 0u);
    // Grain 255 scales to 1, so the pixel gets the variant's whole wetness, 0.5.
    EXPECT_FLOAT_EQ(Water(l, 55, 55), 255 * 0.003921569790691137f * 0.5f);
    // Dye leaves the paper even where the grain lets no water in, so it is suspended but dry.
    EXPECT_EQ(Get(l->fd, 55, 60), Dye(0, 40, 0));
    EXPECT_EQ(Water(l, 55, 60), 0.0f);
    EXPECT_EQ(Get(l->dd, 10, 10), Dye(9, 9, 9));
    EXPECT_FALSE(l->idle);
    EXPECT_NE(Get(l->pd, 55, 55), 0xFFFFFFFFu);  // drawn

    // Undo puts the dye back on the paper.
    undo(false);
    EXPECT_EQ(Get(l->dd, 55, 55), Dye(100, 0, 0));
    EXPECT_EQ(Get(l->fd, 55, 55), Dye(50, 1000, 0));
    EXPECT_EQ(Water(l, 55, 55), 0.0f);
}

TEST_F(WaterColorCommandsTest, DrySettlesWhereThereIsWaterAndIsUndone) {
    water_color_layer* l = DocWithLayer(100, 100);
    Put(l->fd, 55, 55, Dye(100, 0, 0));
    SetWater(l, 55, 55, 0.25f);
    // Near the top of the range on purpose: 1000 + 100 is limited to 1023 instead of running into
    // the next bits.
    Put(l->dd, 55, 55, Dye(1000, 0, 0));
    Put(l->fd, 56, 56, Dye(0, 70, 0));  // no water: stays suspended
    dry_water_color_layer();
    EXPECT_EQ(Get(l->dd, 55, 55), Dye(1023, 0, 0));
    EXPECT_EQ(Get(l->fd, 55, 55), 0u);
    EXPECT_EQ(Water(l, 55, 55), 0.0f);
    EXPECT_EQ(Get(l->fd, 56, 56), Dye(0, 70, 0));
    // Idle depends on water, not dye: the layer rests although (56, 56) still holds suspended dye.
    EXPECT_TRUE(l->idle);
    undo(false);
    EXPECT_EQ(Get(l->fd, 55, 55), Dye(100, 0, 0));
    EXPECT_EQ(Water(l, 55, 55), 0.25f);
}

TEST_F(WaterColorCommandsTest, LockedLayersAreRefused) {
    water_color_layer* l = DocWithLayer(100, 100);
    // Locked while still current, so the commands do find a layer and have to turn it down; the
    // dye left in place shows that they did.
    l->flags |= kCruiserLocked;
    Put(l->dd, 55, 55, Dye(100, 0, 0));
    wet_entire_water_color_layer();
    dry_water_color_layer();
    EXPECT_EQ(Get(l->dd, 55, 55), Dye(100, 0, 0));
    EXPECT_EQ(usable_water_color_layer(), nullptr);
    // The lift makes a layer of its own instead.
    load_background_into_water_color_layer(true);
    ASSERT_NE(usable_water_color_layer(), nullptr);
    // The new layer is the usable one now, not the locked one unlocked.
    EXPECT_NE(usable_water_color_layer(), l);
}

TEST_F(WaterColorCommandsTest, LiftingTheCanvasAddsItsDyeAndUndoRestoresCanvasAndPaper) {
    water_color_layer* l = DocWithLayer(100, 100, 0x00FFFFFF);
    canvas* c = canvas::main_buffer;
    Put(c->pd, 5, 5, 0x00000000);  // black
    Put(c->pd, 5, 6, 0x00FF4000);  // red with some green
    // Dye already on the paper, to show that the lift adds to it.
    Put(l->dd, 55, 56, Dye(10, 10, 10));
    load_background_into_water_color_layer(true);
    const SInt16* a = ColorConverter::GetRGB2CMYTable();
    EXPECT_EQ(Get(l->dd, 55, 55), Dye(1023, 1023, 1023));
    // Red 255 adds no cyan, so 10 stays. Green 0x40 adds 205 to the magenta, giving 215. Blue 0
    // adds 1023 to the yellow, which is limited to 1023.
    EXPECT_EQ(Get(l->dd, 55, 56), Dye(10, 10 + UInt32(a[0x40]), 1023));
    // The colour is moved rather than copied: the canvas is left white.
    EXPECT_EQ(Get(c->pd, 5, 5), 0x00FFFFFFu);
    EXPECT_EQ(Get(c->pd, 5, 6), 0x00FFFFFFu);
    EXPECT_NE(Get(l->pd, 55, 55), 0xFFFFFFFFu);
    undo(false);  // one step: both come back
    EXPECT_EQ(Get(c->pd, 5, 5), 0x00000000u);
    EXPECT_EQ(Get(c->pd, 5, 6), 0x00FF4000u);
    EXPECT_EQ(Get(l->dd, 55, 55), 0u);
    EXPECT_EQ(Get(l->dd, 55, 56), Dye(10, 10, 10));
}

TEST_F(WaterColorCommandsTest, LiftingWithoutRecordingLeavesNoUndo) {
    water_color_layer* l = DocWithLayer(100, 100, 0x00808080);
    canvas* c = canvas::main_buffer;
    // Counted after the layer is made, whose creation has a record of its own.
    const int records = Count(&c->undo_queue);
    load_background_into_water_color_layer(false);
    EXPECT_EQ(Count(&c->undo_queue), records);
    EXPECT_EQ(Get(c->pd, 20, 20), 0x00FFFFFFu);
    // Grey 0x80 has density 102, and canvas pixel (20, 20) is plane pixel (70, 70).
    EXPECT_EQ(Get(l->dd, 70, 70) >> 20, UInt32(ColorConverter::GetRGB2CMYTable()[0x80]));
}

TEST_F(WaterColorCommandsTest, IdleStepsJoinOnlyThePaintingRecordOfTheLayer) {
    water_color_layer* l = DocWithLayer(100, 100);
    canvas* c = canvas::main_buffer;
    SetWater(l, 60, 60, 1.0f);
    Put(l->fd, 60, 60, Dye(500, 0, 0));
    // Awake and wet, so the refusal that follows can only come from the kind of undo record.
    l->wake(Rect{60, 60, 61, 61});
    EXPECT_FALSE(water_color_idle_step());  // the newest record is the layer's creation
    ASSERT_TRUE(init_floating_undo(c, l, false, 1, nullptr));
    invalidated.clear();
    l->delayed = 1;
    l->delay_start = TickCount();
    EXPECT_FALSE(water_color_idle_step());  // still within the delay
    // Set back by one tick more than the delay, so the test need not wait for it.
    l->delay_start = TickCount() - water_color_layer::kDelayTicks - 1;
    EXPECT_TRUE(water_color_idle_step());
    ASSERT_FALSE(invalidated.empty());
    // The wet pixel is on plane row 60, which is canvas row 10; a plane coordinate would fail
    // here.
    EXPECT_LE(invalidated.back().top, 10);  // canvas coordinates
    EXPECT_LT(Water(l, 60, 60), 1.0f);
    // Undo of the painting record takes the step back too.
    undo(false);
    EXPECT_EQ(Water(l, 60, 60), 1.0f);
    EXPECT_EQ(Get(l->fd, 60, 60), Dye(500, 0, 0));
    // Another record opened since: no step.
    init_floating_undo(c, l, false, 41, nullptr);
    // Woken again, so that being idle cannot be the reason for the refusal.
    l->wake(Rect{60, 60, 61, 61});
    EXPECT_FALSE(water_color_idle_step());
}

TEST_F(WaterColorCommandsTest, ScriptCommandsRegisterConvertAndPlay) {
    // Handlers left from elsewhere are dropped, then the watercolour ones are installed before the
    // script tables are built from them.
    clear_script_handlers();
    install_water_color_scripts();
    ASSERT_TRUE(initialize_scripts());
    const std::pair<const char*, short> names[] = {
        {"create_new_water_color_layer", kNewWaterColorLayerToken},
        {"dry_water_color_layer", kDryWaterColorLayerToken},
        {"wet_entire_water_color_layer", kWetEntireWaterColorLayerToken},
        {"load_background_into_water_color_layer", kLiftCanvasToken},
        {"diffuse_water_color_layer", kDiffuseWaterColorLayerToken}};
    for (auto [keyword, token] : names) {
        script_handler h = script_keyword_handler(keyword, nullptr);
        ASSERT_NE(h, nullptr) << keyword;
        EXPECT_EQ(script_token_entry(token)->handler, h);
        char out[64] = {};
        // The handler writes its keyword to ochan. The longest is 38 characters, which with its
        // newline fits the 64 bytes.
        ochan = fmemopen(out, sizeof out, "w");
        h(kScriptTokenToText, nullptr, nullptr, nullptr, false);
        // Closing flushes the text into out, so it must come before the comparison; ochan is then
        // cleared so that nothing writes to the closed stream.
        std::fclose(ochan);
        ochan = nullptr;
        EXPECT_EQ(std::string(out), std::string(keyword) + "\n");
        // These commands take no arguments, so a stray word after the keyword must be refused.
        char bad[] = " x\r";
        char* p = bad;
        session_channel* channel = token_start(0, 1);
        EXPECT_FALSE(h(kScriptTextToToken, channel, nullptr, &p, false));
        // The refusal leaves an error behind, which is cleared before the next keyword.
        clear_script_text_error();
    }
    // Played: a new layer, then a step of it.
    session_channel* rec = token_start(0, 1);
    // The flag makes this channel receive the commands as they are played, which fills the buffer
    // read below.
    rec->flags |= kChannelReceivesBroadcast;
    Doc(100, 100);
    script_keyword_handler("create_new_water_color_layer", nullptr)(kScriptPlay, nullptr, nullptr,
                                                                    nullptr, false);
    water_color_layer* l = usable_water_color_layer();
    ASSERT_NE(l, nullptr);
    SetWater(l, 60, 60, 1.0f);
    l->wake(Rect{60, 60, 61, 61});
    script_keyword_handler("diffuse_water_color_layer", nullptr)(kScriptPlay, nullptr, nullptr,
                                                                 nullptr, false);
    EXPECT_LT(Water(l, 60, 60), 1.0f);
    // Taken only after both commands are recorded: a handle's block may move when it grows.
    const UInt8* bytes = reinterpret_cast<UInt8*>(*rec->buffer);
    ASSERT_EQ(rec->capacity - rec->room, 16);  // token 307, then the step's 324
    // Each command takes 8 bytes and starts with its token, high byte first: 307 is 1 x 256 + 51.
    // The second one starts at byte 8.
    EXPECT_EQ(bytes[0] * 256 + bytes[1], kNewWaterColorLayerToken);
    EXPECT_EQ(bytes[8] * 256 + bytes[9], kDiffuseWaterColorLayerToken);
    kill_all_sessions();
    clear_script_handlers();
    terminate_script_tables();
}

// Fade takes the last painting of the layer back density by density, by its share of the way
// to what the painting found, in both dye planes: at full weight to the very unit, and one Undo
// then takes back the painting and its fade.
TEST_F(WaterColorCommandsTest, FadeTakesEachDyeDensityBackByItsShare) {
    water_color_layer* l = DocWithLayer(20, 20);
    canvas* c = canvas::main_buffer;
    const struct {
        int plane;  // 0 paper, 1 suspended
        UInt32 was, painted;
    } cases[] = {{0, 0, 1000}, {1, 0, 1000}, {0, 0, 4}, {1, 0, 2}, {0, 0, 1},
                 {1, 600, 100}, {0, 100, 601}, {1, 1023, 0}, {0, 7, 7}};
    auto plane = [&](int k) -> picture_database& { return k == 0 ? l->dd : l->fd; };
    // One row with a column for each case: nine cases cover columns 50 to 58.
    const Rect area{55, 50, 56, 50 + short(std::size(cases))};
    for (double fraction : {0.5, 1.0, 0.25}) {
        for (size_t i = 0; i < std::size(cases); ++i)
            Put(plane(cases[i].plane), 55, 50 + int(i), Dye(cases[i].was, 0, cases[i].was));
        // The record is opened and the tiles touched while the planes still hold the old amounts.
        // Painting before that would save the painted values as the ones to go back to.
        ASSERT_TRUE(init_floating_undo(c, l, false, 1, nullptr));
        for (short p : {water_color_layer::kResultPlane, water_color_layer::kPaperDyePlane,
                        water_color_layer::kSusDyePlane})
            l->touch_rect_tiles(area, p);
        for (size_t i = 0; i < std::size(cases); ++i)
            Put(plane(cases[i].plane), 55, 50 + int(i), Dye(cases[i].painted, 0, cases[i].painted));
        l->draw_R(nullptr, false);
        partial_undo(fraction);
        // The share is rounded to 16 bits: 0.5 gives 32768 / 65536, exactly a half, while 1.0
        // gives 65535 / 65536, just short of the whole.
        const double t = std::clamp(int(65535 * fraction + 0.5), 0, 65535) / 65536.0;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto& k = cases[i];
            const UInt32 v = Get(plane(k.plane), 55, 50 + int(i));
            // At a quarter, 600 painted to 100 comes back to 225. At full weight, 0 painted to
            // 1000 leaves 0.015, so the nearest unit is 0.
            const double want = k.painted + (double(k.was) - double(k.painted)) * t;
            EXPECT_LE(std::abs(double(v >> 20) - want), 0.5)
                << fraction << ": " << k.was << " painted " << k.painted << " gave " << (v >> 20);
            EXPECT_EQ(v & 0x3FF, v >> 20) << "each density alike";
            EXPECT_EQ(Get(plane(1 - k.plane), 55, 50 + int(i)), 0u) << "the other plane kept";
        }
        // Puts the old amounts back, which also leaves the layer ready for the next fraction.
        undo(false);
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(Get(plane(cases[i].plane), 55, 50 + int(i)), Dye(cases[i].was, 0, cases[i].was))
                << fraction << ": one undo takes back the painting and its fade";
    }
}

// A drop of three dyes on a grained paper, left to flow and dry, for a person to look at.
TEST_F(WaterColorCommandsTest, ADropFlowsOverThePaperAndDries) {
    Paper(32, 32,
          [](int r, int c) { return 128 + int(120 * std::sin(r * 0.7) * std::cos(c * 0.5)); });
    // The flow, wind and drying effects are all on at small values, so the drop spreads for a
    // while before it dries.
    bdef.capillary_factor = 0.004f;
    bdef.diffuse_direction = float(M_PI / 4);
    bdef.diffuse_direction_amount = 0.01f;
    bdef.evaporation_threshold = 0.002f;
    bdef.grain_soak_in = 0.5f;
    bdef.dry_rate = 0.15f;
    water_color_layer* l = DocWithLayer(140, 140);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Keeps a disc of radius 15 centred on plane pixel (120, 120). Cyan grows to the right
            // and magenta downwards, up to 870 at most, within ten bits.
            const int dx = x - 15, dy = y - 15;
            if (dx * dx + dy * dy > 225) continue;
            SetWater(l, 105 + y, 105 + x, 1.0f);
            Put(l->fd, 105 + y, 105 + x, Dye(UInt32(x * 30), UInt32(y * 30), 300));
        }
    l->wake(Rect{105, 105, 135, 135});
    Rect changed;
    int steps = 0;
    // The limit ends the loop if the water never dries; the idle check then fails instead of the
    // test hanging.
    while (!l->idle && steps < 400) {
        l->suspension_loop(&changed);
        ++steps;
    }
    EXPECT_TRUE(l->idle);
    // Some dye settled beyond the drop's edge.
    long outside = 0;
    // Counts beyond radius 16, one pixel outside the disc that was wetted, so dye found there must
    // have been carried by the water.
    for (int y = 90; y < 150; ++y)
        for (int x = 90; x < 150; ++x)
            if ((y - 120) * (y - 120) + (x - 120) * (x - 120) > 256)
                outside += Get(l->dd, y, x) != 0;
    EXPECT_GT(outside, 0);
    l->draw_R(nullptr, false);
    EXPECT_NE(Get(l->pd, 120, 120), 0xFFFFFFFFu);
    const std::string name = "/watercolour-drop.png";
    // With the variable set the picture is kept in that directory; otherwise it goes to a
    // temporary file that is removed again, so writing is tested either way.
    if (const char* dir = std::getenv("LUMIVAR_STROKE_PNG_DIR")) {
        EXPECT_TRUE(write_plane_png(l->pd, l->height, l->width, (dir + name).c_str()));
    } else {
        // mkstemps fills in the six X characters in place, so the path must be a writable array;
        // the 4 is the length of ".png".
        char path[] = "/tmp/lumivar-watercolour-XXXXXX.png";
        const int fd = mkstemps(path, 4);
        ASSERT_GE(fd, 0);
        // Only the unique name is needed, as write_plane_png takes a path.
        close(fd);
        EXPECT_TRUE(write_plane_png(l->pd, l->height, l->width, path));
        unlink(path);
    }
}

}  // namespace
