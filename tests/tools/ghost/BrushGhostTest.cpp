#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "tools/ghost/BrushGhost.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// A ghost that logs its XORs and picture builds instead of drawing into a window.
struct LoggingGhost : CBrushGhost {
    std::vector<std::string> log;
    bool onScreen = true;  // whether an XOR lands in the visible region
    int builds = 0;
    LoggingGhost() : CBrushGhost(nullptr) {}
    bool drawXOR(WinPoint p) override {
        log.push_back("xor " + std::to_string(p.x) + "," + std::to_string(p.y) + " pic" + std::to_string(builds));
        return onScreen;
    }
    void computeDab() override {
        ++builds;
        dabPicture.resize(9, 9);
        dabValid = true;
    }
};

struct BrushGhostTest : ::testing::Test {
    BrushDefinition saved = bdef;
    void SetUp() override { bdef.dab_type = 0; }
    void TearDown() override { bdef = saved; }
};

TEST_F(BrushGhostTest, DrawingFollowsThePointerAndErasesWithThePictureOnScreen) {
    LoggingGhost g;
    EXPECT_TRUE(g.draw(WinPoint(10, 10), false));
    EXPECT_TRUE(g.isGhostVisible());
    // The same point again changes nothing.
    EXPECT_TRUE(g.draw(WinPoint(10, 10), false));
    // A move draws the new ghost first, then takes the old one off.
    EXPECT_TRUE(g.draw(WinPoint(20, 10), false));
    EXPECT_EQ(g.log, (std::vector<std::string>{"xor 10,10 pic1", "xor 20,10 pic1", "xor 10,10 pic1"}));
    // After invalidate the same point keeps the old image; another point erases with the old
    // picture before the new one is built.
    g.log.clear();
    g.invalidate();
    EXPECT_TRUE(g.draw(WinPoint(20, 10), false));
    EXPECT_TRUE(g.log.empty());
    EXPECT_TRUE(g.draw(WinPoint(30, 10), false));
    EXPECT_EQ(g.log, (std::vector<std::string>{"xor 20,10 pic1", "xor 30,10 pic2"}));
    // Hiding takes it off and remembers the point.
    g.log.clear();
    EXPECT_TRUE(g.draw(WinPoint(40, 10), true));
    EXPECT_FALSE(g.isGhostVisible());
    EXPECT_EQ(g.where(), WinPoint(40, 10));
    EXPECT_EQ(g.log, (std::vector<std::string>{"xor 30,10 pic2"}));
    g.erase();
    EXPECT_EQ(g.log.size(), 1u);
}

TEST_F(BrushGhostTest, AGhostThatWasNotXoredCountsAsStillShown) {
    LoggingGhost g;
    g.draw(WinPoint(5, 5), false);
    g.onScreen = false;
    g.erase();
    EXPECT_TRUE(g.isGhostVisible());
    g.onScreen = true;
    g.erase();
    EXPECT_FALSE(g.isGhostVisible());
}

TEST_F(BrushGhostTest, APaletteKnifesGhostSitsHalfAPictureAlongItsBearing) {
    LoggingGhost g;
    bdef.dab_type = 7;  // a palette knife
    ASSERT_TRUE(bdef.is_palette_knife());
    bdef.mouse_bearing = 0;
    EXPECT_TRUE(g.draw(WinPoint(50, 50), false));
    EXPECT_EQ(g.where(), WinPoint(46, 50));
    g.log.clear();
    // Invalidated, it is rebuilt at once even at the same point, and the old one is erased.
    g.invalidate();
    bdef.mouse_bearing = 0.25f;
    EXPECT_TRUE(g.draw(WinPoint(50, 50), false));
    EXPECT_EQ(g.where(), WinPoint(50, 54));
    EXPECT_EQ(g.log.front(), "xor 46,50 pic1");
}

TEST_F(BrushGhostTest, ThePictureSideFollowsTheDabType) {
    struct Case {
        SInt32 type;
        long radius;
        short side;
    };
    const Case cases[] = {{1, 10 << 16, 1},   {2, 10 << 16, 22},  {0, 10 << 16, 25}, {3, 0x8000, 5},
                          {27, 1 << 16, 7},   {28, 10 << 16, 0},  {-1, 10 << 16, 0}, {0, 0x7FFFFFFF, 0}};
    for (const Case& c : cases) {
        bdef.dab_type = c.type;
        short w = -1, h = -1;
        CBrushGhost::getDabSize(c.radius, w, h);
        EXPECT_EQ(w, c.side) << c.type << " " << c.radius;
        EXPECT_EQ(h, c.side) << c.type << " " << c.radius;
    }
}

TEST_F(BrushGhostTest, AFlatBrushsGhostIsNineTenthsOfItsRadius) {
    bdef.radius = 10;
    bdef.dab_type = 0;
    EXPECT_EQ(CBrushGhost::screenRadius(bdef), 10L << 16);
    bdef.dab_type = 6;  // flat
    ASSERT_TRUE(bdef.is_flat_brush());
    EXPECT_EQ(CBrushGhost::screenRadius(bdef), long(0.9 * (10 << 16)));
}

GhostPicture picture_of(const std::vector<std::string>& rows) {
    GhostPicture p;
    p.resize(short(rows[0].size()), short(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            p.pixels[y * rows[0].size() + x] = rows[y][x] == '#' ? 0 : 0xFFFFFFFFu;
    return p;
}
std::vector<std::string> rows_of(const GhostPicture& p) {
    std::vector<std::string> out;
    for (int y = 0; y < p.height; ++y) {
        std::string r;
        for (int x = 0; x < p.width; ++x) r += (p.pixels[size_t(y) * p.width + x] & 0xFFFFFF) == 0 ? '#' : '.';
        out.push_back(r);
    }
    return out;
}

TEST_F(BrushGhostTest, TheOutlineRunsJustOutsideTheDabOneColumnToTheRight) {
    const GhostPicture dab = picture_of({
        ".......",
        ".......",
        "...#...",
        "..###..",
        "...#...",
        ".......",
        ".......",
    });
    EXPECT_EQ(rows_of(CBrushGhost::computeOutlineFromPicture(dab)), (std::vector<std::string>{
                                                                         ".......",
                                                                         "...###.",
                                                                         "..##.##",
                                                                         "..#...#",
                                                                         "..##.##",
                                                                         "...###.",
                                                                         ".......",
                                                                     }));
    // An empty dab gives an empty outline; a picture of no size gives one of no size.
    EXPECT_EQ(rows_of(CBrushGhost::computeOutlineFromPicture(picture_of({"...", "..."}))),
              (std::vector<std::string>{"...", "..."}));
    GhostPicture none;
    EXPECT_TRUE(CBrushGhost::computeOutlineFromPicture(none).pixels.empty());
}

}  // namespace
