/*
 * Checks which copies of a dab are stored on a picture that repeats as a pattern. The enumerators
 * call back once for the dab itself and, under a known layout, once more for each of eight
 * neighbouring tiles. The tests collect the calls in a vector and compare their order and
 * positions.
 */
#include <vector>

#include "brushes/engine/output/PatternSymmetries.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

struct Call {
    SInt16 h, v;
    SInt32 loc_h, loc_v;
};

void record(picture*, Point pt, SInt32* loc, void* data) {
    static_cast<std::vector<Call>*>(data)->push_back({pt.h, pt.v, loc[0], loc[1]});
}

class Symmetries : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host.picture_height = 300;
        host.picture_width = 400;
    }
    std::vector<Call> run(SInt16 h, SInt16 v) {
        std::vector<Call> calls;
        // 0x4000 is a quarter pixel in 16.16, added so that a fraction lost on the way to a copy
        // would show.
        SInt32 loc[2] = {h * 65536 + 0x4000, v * 65536};
        enumerate_pattern_symmetries(pic, Point{v, h}, loc, &calls, record);
        return calls;
    }
    picture* pic = reinterpret_cast<picture*>(&host);
};

TEST_F(Symmetries, WithoutAPatternTheDabIsStoredOnce) {
    EXPECT_EQ(run(10, 20).size(), 1u);
    host.pattern_on = true;
    host.pattern_mode = 4;  // no such layout
    EXPECT_EQ(run(10, 20).size(), 1u);
}

TEST_F(Symmetries, AliasesFollowEachLayoutInOrder) {
    host.pattern_on = true;
    host.pattern_shift = 50;
    const SInt32 W = 400, H = 300, S = 50;
    struct Layout {
        SInt16 mode;
        // Mode 2 moves a copy sideways by S for each step of H, and mode 3 moves it down by S for
        // each step of W. In mode 2 the second alias of (10, 20) is (10 + 450, 20 + 300) = (460,
        // 320).
        SInt32 offsets[8][2];
    } layouts[] = {
        {1, {{W, 0}, {W, H}, {0, H}, {-W, H}, {-W, 0}, {-W, -H}, {0, -H}, {W, -H}}},
        {2,
         {{W, 0}, {W + S, H}, {S, H}, {-W + S, H}, {-W, 0}, {-W - S, -H}, {-S, -H}, {W - S, -H}}},
        {3,
         {{0, H}, {W, H + S}, {W, S}, {W, -H + S}, {0, -H}, {-W, -H - S}, {-W, -S}, {-W, H - S}}},
    };
    for (const Layout& l : layouts) {
        host.pattern_mode = l.mode;
        const std::vector<Call> calls = run(10, 20);
        // ASSERT and not EXPECT, since the loop below reads up to calls[8].
        ASSERT_EQ(calls.size(), 9u);
        EXPECT_EQ(calls[0].h, 10);
        for (int i = 0; i < 8; ++i) {
            const Call& c = calls[i + 1];
            EXPECT_EQ(c.h, 10 + l.offsets[i][0]) << "mode " << l.mode << " alias " << i + 1;
            EXPECT_EQ(c.v, 20 + l.offsets[i][1]) << "mode " << l.mode << " alias " << i + 1;
            EXPECT_EQ(c.loc_h, c.h * 65536 + 0x4000);  // the sub-pixel part moves along
            EXPECT_EQ(c.loc_v, c.v * 65536);
        }
    }
}

TEST_F(Symmetries, ADabOverTheRightEdgeShowsAgainAtTheLeft) {
    host.pattern_on = true;
    const std::vector<Call> calls = run(398, 100);
    int inside = 0;
    // Over the nine calls h is 398, 798 or -2 and v is 100, 400 or -200, so only v = 100 with h =
    // 398 or -2 falls in the window.
    for (const Call& c : calls)
        if (c.h > -10 && c.h < 400 && c.v >= 0 && c.v < 300) ++inside;
    EXPECT_EQ(inside, 2);  // itself and its copy at h = -2
    EXPECT_EQ(calls[5].h, -2);
    EXPECT_EQ(calls[5].v, 100);
}

TEST_F(Symmetries, TheDrawingPictureUsesTheBuffersLayout) {
    host.pattern_on = true;
    int other = 0;
    host.main_drawing_picture = reinterpret_cast<picture*>(&other);
    host.main_drawing_buffer = pic;
    std::vector<Call> calls;
    SInt32 loc[2] = {0, 0};
    // The lambda captures nothing: it finds the host through EngineTestHost::current and the
    // vector through data. This variant passes no Point, so h and v are stored as 0.
    enumerate_pattern_symmetries_fixed(
        host.main_drawing_picture, loc, &calls, [](picture* p, SInt32* l, void* data) {
            EXPECT_EQ(p, EngineTestHost::current->main_drawing_picture);
            static_cast<std::vector<Call>*>(data)->push_back({0, 0, l[0], l[1]});
        });
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[1].loc_h, 400 * 65536);
}

}  // namespace
