// Place Elements: the sphere points and their spreading, the camera by hand-worked points, the
// fractal growth with and without culling, the far-to-near dabs with their size and opacity
// factors, and the token that carries the elements and refuses a size its length does not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "document/DocumentFixture.h"
#include "effects/elements/PlaceElements.h"
#include "effects/frame/EffectFrame.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

float closest_pair(const std::vector<SpherePoint>& p) {
    float best = 10;
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            best = std::min(best, std::hypot(p[i].x - p[j].x, p[i].y - p[j].y, p[i].z - p[j].z));
    return best;
}

TEST(SpherePoints, SpreadEvenlyAndInAnyOrder) {
    EXPECT_TRUE(create_sphere_points(3, 5).empty());
    std::vector<SpherePoint> p = create_sphere_points(30, 99);
    ASSERT_EQ(p.size(), 30u);
    for (const SpherePoint& s : p) EXPECT_NEAR(std::hypot(s.x, s.y, s.z), 1.0, 1e-5);
    const float before = closest_pair(p);
    std::vector<SpherePoint> reversed(p.rbegin(), p.rend());
    for (int i = 0; i < 60; ++i) {
        iterate_sphere_points(p, 3);
        iterate_sphere_points(reversed, 3);
    }
    for (const SpherePoint& s : p) EXPECT_NEAR(std::hypot(s.x, s.y, s.z), 1.0, 1e-5);
    EXPECT_GT(closest_pair(p), before);
    EXPECT_GT(closest_pair(p), 0.4f) << "thirty points keep well apart once spread";
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].x, reversed[p.size() - 1 - i].x, 1e-5);
        EXPECT_NEAR(p[i].z, reversed[p.size() - 1 - i].z, 1e-5);
    }
}

TEST(ElementView, ProjectsOrthographicallyOntoTheRectangle) {
    const float eye[3] = {3, 4, 2}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    ElementView v;
    ASSERT_TRUE(set_view(&v, eye, target, up, 2.0f, Rect{0, 0, 100, 200}));
    struct Case {
        float p[3];
        float x, y, depth;
    } cases[] = {
        {{0, 0, 0}, 100, 50, 0},                           // the looked-at point: the centre
        {{0, 0, 1}, 100, 50 - 50 * 0.9285f, -0.3714f},     // up on screen, nearer the eye
        {{-0.8f, 0.6f, 0}, 100 + 100, 50, 0},              // the screen's x axis, one world unit
        {{3 / 5.385f, 4 / 5.385f, 2 / 5.385f}, 100, 50, -1},  // towards the eye: nearer
    };
    for (const Case& k : cases) {
        float x, y, d;
        view_transform(v, k.p, &x, &y, &d);
        EXPECT_NEAR(x, k.x, 0.05);
        EXPECT_NEAR(y, k.y, 0.05);
        EXPECT_NEAR(d, k.depth, 0.001);
    }
    // x and y scale separately: a rectangle twice as wide stretches the arrangement across.
    ElementView wide;
    ASSERT_TRUE(set_view(&wide, eye, target, up, 2.0f, Rect{0, 0, 100, 400}));
    float x, y, d;
    view_transform(wide, cases[2].p, &x, &y, &d);
    EXPECT_NEAR(x - 200, 200, 0.05);
    const float flat[3] = {0, 0, 1};
    EXPECT_FALSE(set_view(&wide, flat, target, up, 2.0f, Rect{0, 0, 10, 10})) << "up along the view";
}

// One level paints the main sphere's points; two give n × n without culling and, culled, only
// points outside the main sphere.
TEST(FractalSphere, GrowsLevelsAndCullsInteriors) {
    PlaceElementsSettings s;
    const std::vector<SpherePoint> points = create_sphere_points(12, 3);
    struct Case {
        SInt16 levels;
        bool cull;
        size_t least, most;
    } cases[] = {{1, true, 12, 12}, {1, false, 12, 12}, {2, false, 144, 144}, {2, true, 12, 143},
                 {3, false, 1728, 1728}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.levels << " " << k.cull);
        s.levels = k.levels, s.cull = k.cull;
        size_t n = 0;
        bool outside = true;
        grow_fractal_sphere(s, points, [&](const float* at, const float* normal) {
            ++n;
            EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0, 1e-5);
            if (k.levels == 2 && std::hypot(at[0], at[1], at[2]) <= 1.0f) outside = false;
        });
        EXPECT_GE(n, k.least);
        EXPECT_LE(n, k.most);
        if (k.cull) {
            EXPECT_TRUE(outside);
        }
    }
}

// Far to near; the nearest at full size, the farthest at none; a downward normal gets the
// ambient factor; elements all at one depth paint at full size.
TEST(ElementDabs, GoFarToNearSizedByDepthAndLitFromAbove) {
    const std::vector<PlacedElement> e = {
        {10, 20, 0.5f, 0, 0, 1},   // halfway, facing up
        {11, 21, -1.0f, 0, 0, -1},  // nearest, facing down
        {12, 22, 2.0f, 1, 0, 0},   // farthest, sideways
    };
    const std::vector<ElementDab> d = element_dabs(e, 0.25f);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].v, 12 << 16);
    EXPECT_EQ(d[0].h, 22 << 16);
    EXPECT_EQ(d[0].size, 0);
    EXPECT_EQ(d[0].opacity, 16384);
    EXPECT_EQ(d[1].size, 32768);
    EXPECT_EQ(d[1].opacity, 65536);
    EXPECT_EQ(d[2].size, 65536);
    EXPECT_EQ(d[2].opacity, 16384);
    const std::vector<ElementDab> one = element_dabs({e[0]}, 0.25f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size, 65536);
}

std::vector<std::pair<SInt32, SInt32>> gPlaced;

class PlaceElementsToken : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        install_place_elements();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        place_elements_settings() = PlaceElementsSettings{};
        ScriptLibraryFile::TearDown();
    }
public:
    // The token of a first line whose data lines follow it, read from a stream as an imported
    // script is.
    static std::vector<UInt8> Read(const std::string& first, std::string rest) {
        FILE* f = fmemopen(rest.data(), rest.size(), "r");
        init_scriptin_stream(f);
        session_channel* c = token_start(0, 1);
        std::string line = first + "\r";
        char* p = line.data() + std::strlen("place_elements");
        std::vector<UInt8> out;
        if (proc_place_elements(kScriptTextToToken, c, nullptr, &p, false)) out = written_bytes(c);
        clear_script_text_error();
        token_end(c);
        session_free(c);
        term_scriptin_stream();
        std::fclose(f);
        return out;
    }
};

const std::string kFirst =
    "place_elements niterations 100 npoints 53 nlevels 2 \t\t\t\t\t\t\t\t\t\t radius_fraction  1.00000 "
    "win_oversizing  2.50000 ambient_amt  0.70000 dot_power 3 \t\t\t\t\t\t\t\t\t\t display_iterations 1 delay_time 2 "
    "cull_interiors 1 size 40";
const std::string kData =
    "  hex_data  000A0014400000000000000000000000"
    "3F800000FFF5001E3F80000000000000000000003F800000\n";

TEST_F(PlaceElementsToken, CarriesItsElementsAndRefusesAWrongSize) {
    const std::vector<UInt8> token = Read(kFirst, kData);
    ASSERT_EQ(token.size(), 62u + 40u);
    EXPECT_EQ(ToText(token), kFirst + "\n" + kData);
    std::vector<PlacedElement> e;
    ASSERT_TRUE(unpack_elements(token.data() + 62, 40, &e));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].v, 10);
    EXPECT_EQ(e[0].h, 20);
    EXPECT_EQ(e[0].depth, 2.0f);
    EXPECT_EQ(e[1].v, -11);
    EXPECT_EQ(e[1].nx, 0.0f);
    EXPECT_EQ(pack_elements(e), std::vector<UInt8>(token.begin() + 62, token.end()));
    EXPECT_TRUE(Run(token, kScriptListElements)) << "the script list's editors";
    // A size that is not whole elements, or that the token's length does not hold, is refused.
    std::vector<UInt8> odd = token;
    odd[61] = 39;
    EXPECT_EQ(ToText(odd), "(failed)");
    std::vector<UInt8> longer = token;
    longer.insert(longer.end(), {0, 0, 0, 0});
    longer[7] = UInt8(longer.size());
    EXPECT_EQ(ToText(longer), "(failed)");
    std::string short_size = kFirst;
    short_size.replace(short_size.size() - 2, 2, "39");
    EXPECT_TRUE(Read(short_size, kData).empty());
    EXPECT_TRUE(Read(kFirst, "  hex_data  000A\n").empty()) << "the data cut short";
}

class PlaceElementsRun : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(100, 200, 0xFFFFFFFF);
        gPlaced.clear();
        PlaceElementsServices s;
        s.set_drawing_buffer = [] { return true; };
        s.dab = [](SInt32* loc, Rect*, SInt32, SInt32, SInt32, SInt32, SInt32, SInt32) {
            gPlaced.emplace_back(loc[0], loc[1]);
        };
        install_place_elements_services(&s);
        scripts.Up();
    }
    void TearDown() override {
        scripts.Down();
        install_place_elements_services(nullptr);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    struct Scripts : PlaceElementsToken {
        void TestBody() override {}
        void Up() { SetUp(); }
        void Down() { TearDown(); }
        static bool Play(const std::vector<UInt8>& token) { return Run(token, kScriptPlay); }
    } scripts;
    canvas* doc = nullptr;
};

// Play-back paints the token's elements, far first, whatever its settings would grow.
TEST_F(PlaceElementsRun, PlaybackRepeatsTheStoredElements) {
    ASSERT_TRUE(Scripts::Play(PlaceElementsToken::Read(kFirst, kData)));
    ASSERT_EQ(gPlaced.size(), 2u);
    EXPECT_EQ(gPlaced[0], std::make_pair(SInt32(20) << 16, SInt32(10) << 16));
    EXPECT_EQ(gPlaced[1], std::make_pair(SInt32(30) << 16, SInt32(-11) << 16));
}

}  // namespace
