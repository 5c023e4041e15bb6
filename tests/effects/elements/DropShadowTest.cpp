// Create Drop Shadow: the elliptical kernel by hand-worked cases, the blur against a direct
// average over the kernel, the shadow layer's offset, opacity and coverage, the grouping with
// its one undo step, a group's members each shadowed, the merge, and the token's text form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SetUpFault.h"
#include "core/CRandom.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "effects/elements/DropShadow.h"
#include "effects/frame/EffectFrame.h"
#include "scripts/ScriptTestSupport.h"

namespace {

TEST(ShadowKernel, GivesTheHandWorkedShapes) {
    struct Case {
        float radius, angle, thinness;
        Rect bearings;
        long total;
    } cases[] = {
        {0, 1, 0.3f, {0, 0, 1, 1}, 1},            // one pixel: the mask itself
        {3, 0, 0.01f, {0, -3, 1, 4}, 7},          // a horizontal smear one row high
        // The disc of radius 2, spans floored: rows of 1, 4, 5, 4 and 1 (the side rows reach
        // one further left than right).
        {2, 0, 1, {-2, -2, 3, 3}, 15},
        {2, 1.3f, 1, {-2, -2, 3, 3}, 15},  // any angle, as round
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.radius << " " << k.angle << " " << k.thinness);
        Rect r{9, 9, 9, 9};
        long total = 0;
        shadow_kernel(k.radius, k.angle, k.thinness, &total);
        EXPECT_EQ(compute_shadow_sidebearing(k.radius, k.angle, k.thinness, &r), k.total);
        EXPECT_EQ(total, k.total);
        EXPECT_EQ(r.top, k.bearings.top);
        EXPECT_EQ(r.left, k.bearings.left);
        EXPECT_EQ(r.bottom, k.bearings.bottom);
        EXPECT_EQ(r.right, k.bearings.right);
    }
    // A thin ellipse at 45 degrees leans: its top row lies to the right (y grows downward).
    long total = 0;
    const std::vector<ShadowSpan> rows = shadow_kernel(6, float(M_PI / 4), 0.2f, &total);
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.front().lo, 0);
    EXPECT_LT(rows.back().lo + rows.back().count, 0);
}

class DropShadow : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        EffectServices e;
        e.stop_alert = [](short, short) -> short { return 1; };
        install_effect_services(&e);
        doc = Doc(60, 80, 0xFFFFFFFF);
        drop_shadow_settings() = DropShadowSettings{};
    }
    void TearDown() override {
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_effect_services(nullptr);
        drop_shadow_settings() = DropShadowSettings{};
        UndoTest::TearDown();
    }
    // An image layer over r of the document, its own mask used: opaque red inside inner (document
    // coordinates), clear elsewhere.
    layer* Square(const Rect& r, const Rect& inner, cruiser_group* into = nullptr) {
        layer* l = make_picture_scrap(short(r.bottom - r.top), short(r.right - r.left), 0xFF000000);
        l->bounds = r;
        l->origin_h = r.left, l->origin_v = r.top;
        l->layer_flags[kLayerOwnMaskUsed] = 1;
        l->opacity = 65535;
        for (int y = inner.top; y < inner.bottom; ++y)
            for (int x = inner.left; x < inner.right; ++x) Put(l->pd, y - r.top, x - r.left, 0x00FF0000);
        (into ? into : static_cast<cruiser_group*>(doc))->AppendChild(l);
        l->nest_level = into ? short(into->nest_level + 1) : 0;
        return l;
    }
    static UInt8 MaskAt(layer* l, int y, int x) {
        return UInt8(Get(l->pd, y - l->origin_v, x - l->origin_h) >> 24);
    }
    static cruiser* First(cruiser_group* g) { return cruiser::FromLink(g->children.next); }
    static cruiser* Last(cruiser_group* g) { return cruiser::FromLink(g->children.previous); }
    canvas* doc = nullptr;
};

// The blur equals the direct rounded average of the mask bytes over the kernel, outside the
// picture counting as clear, colour bytes kept, for a round, a leaning and a flat kernel; on
// pictures wider than the blur's vector blocks, and with the largest kernel over fully clear
// runs, where the spans' sums come nearest to overflowing their 16 bits.
TEST_F(DropShadow, BlurIsTheAverageOverTheKernel) {
    struct Case {
        float radius, angle, thinness;
        short height, width;
        Rect rect;
        bool clear_runs;  // the brightest blocks fully clear (255) rather than near it
    } cases[] = {
        {3, 0, 1, 17, 23, {2, 3, 15, 20}, false},
        {4, 0.7f, 0.3f, 17, 23, {2, 3, 15, 20}, false},
        {5, 0, 0.01f, 17, 23, {2, 3, 15, 20}, false},
        {2.5f, 2.0f, 0.45f, 17, 23, {2, 3, 15, 20}, false},
        {9, 0.6f, 0.5f, 17, 23, {2, 3, 15, 20}, false},
        {9, 0.6f, 0.5f, 12, 131, {1, 0, 11, 131}, true},
        {50, 0.6f, 0.5f, 6, 150, {0, 5, 6, 141}, true},
        {100, 0, 1, 3, 90, {0, 0, 3, 90}, true},
        {100, 2.0f, 0.7f, 4, 70, {1, 2, 3, 69}, true},
    };
    set_rnd_seed(77);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.radius << " " << k.angle << " " << k.thinness << " " << k.width);
        const int h = k.height, w = k.width;
        layer* p = make_picture_scrap(k.height, k.width, 0);
        std::vector<UInt32> before(size_t(h * w));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Flat runs and edges both: blocks of mask values with random colours; the
                // brightest blocks clear where the case asks.
                const UInt32 level = UInt32((x / 5 + y / 4) % 3);
                const UInt32 mask =
                    level == 2 && k.clear_runs ? 255u : level * 120u + UInt32(rnd() & 7);
                before[size_t(y * w + x)] = mask << 24 | (UInt32(rnd()) & 0xFFFFFF);
                Put(p->pd, y, x, before[size_t(y * w + x)]);
            }
        const Rect& rect = k.rect;
        ASSERT_TRUE(motion_blur_mask(p, rect, k.radius, k.angle, k.thinness));
        long total = 0;
        const std::vector<ShadowSpan> spans = shadow_kernel(k.radius, k.angle, k.thinness, &total);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const UInt32 was = before[size_t(y * w + x)];
                UInt32 want = was;
                if (y >= rect.top && y < rect.bottom && x >= rect.left && x < rect.right) {
                    long sum = 0;
                    for (const ShadowSpan& s : spans)
                        for (int i = 0; i < s.count; ++i) {
                            const int yy = std::clamp(y + s.u, 0, h - 1), xx = x + s.lo + i;
                            sum +=
                                xx < 0 || xx >= w ? 255 : long(before[size_t(yy * w + xx)] >> 24);
                        }
                    want = (was & 0xFFFFFF) | UInt32((sum + total / 2) / total) << 24;
                }
                ASSERT_EQ(Get(p->pd, y, x), want) << y << "," << x;
            }
        dispose_picture_scrap(p);
    }
}

// The blur's running sums and span sums give the same bytes in every width they have (32 lanes
// where the processor has AVX-512, 16 with AVX2, the plain form), on widths either side of the
// vector blocks and with the largest kernel over fully clear runs, so that the widest form changes
// no pixel.
TEST_F(DropShadow, BlurIsTheSameInEveryVectorWidth) {
    const int widest = gShadowLanes;
    if (LUMIVAR_SHADOW_WIDE && widest < 32)
        SKIP_OR_FAIL_UNDER_CI("the processor lacks AVX-512 (F and BW) for the 32-lane form");
    std::vector<int> widths = {0};
    for (int lanes : {16, 32})
        if (lanes <= widest) widths.push_back(lanes);
    struct Case {
        float radius, angle, thinness;
        short height, width;
    } cases[] = {
        {9, 0.6f, 0.5f, 9, 1},   {9, 0.6f, 0.5f, 9, 31}, {4, 0.7f, 0.3f, 9, 33},
        {50, 0.6f, 0.5f, 5, 97}, {100, 0, 1, 3, 129},    {100, 2.0f, 0.7f, 4, 70},
    };
    set_rnd_seed(91);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.radius << " " << k.angle << " " << k.thinness << " " << k.width);
        std::vector<UInt32> start;
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x) {
                const UInt32 level = UInt32((x / 3 + y) % 4);
                const UInt32 mask = level == 3 ? 255u : level * 80u + UInt32(rnd() & 15);
                start.push_back(mask << 24 | (UInt32(rnd()) & 0xFFFFFF));
            }
        std::vector<UInt32> first;
        for (int lanes : widths) {
            SCOPED_TRACE(lanes);
            layer* p = make_picture_scrap(k.height, k.width, 0);
            for (int y = 0; y < k.height; ++y)
                for (int x = 0; x < k.width; ++x) Put(p->pd, y, x, start[size_t(y * k.width + x)]);
            gShadowLanes = lanes;
            const bool done =
                motion_blur_mask(p, Rect{0, 0, k.height, k.width}, k.radius, k.angle, k.thinness);
            gShadowLanes = widest;
            ASSERT_TRUE(done);
            std::vector<UInt32> got;
            for (int y = 0; y < k.height; ++y)
                for (int x = 0; x < k.width; ++x) got.push_back(Get(p->pd, y, x));
            dispose_picture_scrap(p);
            if (first.empty())
                first = got;
            else
                ASSERT_EQ(got, first);
        }
    }
}

// The shadow of an unblurred square is the square's coverage moved by the offsets, black, at
// the settings' opacity; a layer without its own mask casts its whole rectangle.
TEST_F(DropShadow, ShadowLayerIsTheCoverageOffsetAndShaded) {
    DropShadowSettings s;
    s.radius = 0, s.dx = 5, s.dy = -3, s.opacity = 30000;
    layer* l = Square({10, 10, 40, 50}, {20, 20, 30, 30});
    for (bool own : {true, false}) {
        SCOPED_TRACE(own);
        l->layer_flags[kLayerOwnMaskUsed] = own ? 1 : 0;
        layer* sh = make_shadow_layer(l, s);
        ASSERT_NE(sh, nullptr);
        EXPECT_EQ(sh->bounds.top, 7);
        EXPECT_EQ(sh->bounds.left, 15);
        // The one-pixel kernel's side-bearings add a row and a column.
        EXPECT_EQ(sh->bounds.bottom, 38);
        EXPECT_EQ(sh->bounds.right, 56);
        EXPECT_EQ(sh->opacity, 30000);
        EXPECT_TRUE(sh->layer_flags[kLayerOwnMaskUsed]);
        for (int y = 7; y < 38; ++y)
            for (int x = 15; x < 56; ++x) {
                const bool inside = (y < 37 && x < 55) && (!own || (y >= 17 && y < 27 && x >= 25 && x < 35));
                ASSERT_EQ(Get(sh->pd, y - sh->origin_v, x - sh->origin_h), inside ? 0u : 0xFF000000u) << y << "," << x;
            }
        dispose_picture_scrap(sh);
    }
    // Blurred, the shadow grows by the kernel and softens at the square's edge.
    s.radius = 4, s.thinness = 1, s.dx = 0, s.dy = 0;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    layer* sh = make_shadow_layer(l, s);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->bounds.top, 6);
    EXPECT_EQ(sh->bounds.right, 55);
    EXPECT_EQ(MaskAt(sh, 25, 25), 0);
    EXPECT_EQ(MaskAt(sh, 25, 5 + 10), 255);
    const UInt8 edge = MaskAt(sh, 25, 20);
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    dispose_picture_scrap(sh);
}

// A layer ends in a group in its place holding its shadow beneath it, the group current; one
// undo puts the stack back; with collapse one merged layer stands there and nothing is current.
TEST_F(DropShadow, GroupsTheShadowBeneathTheLayerInOneUndoStep) {
    for (bool collapse : {false, true}) {
        SCOPED_TRACE(collapse);
        drop_shadow_settings().collapse = collapse;
        layer* below = Square({0, 0, 10, 10}, {0, 0, 10, 10});
        layer* l = Square({10, 10, 40, 50}, {20, 20, 30, 30});
        layer* above = Square({0, 0, 10, 10}, {0, 0, 10, 10});
        l->name = TKVStringUTF8("Red");
        l->selected = 1;
        set_floating_picture(doc, l);
        ASSERT_TRUE(drop_shadow_proc(doc, l, false));
        cruiser* made = cruiser::FromLink(below->link.next);
        EXPECT_EQ(cruiser::FromLink(made->link.next), above);
        if (!collapse) {
            ASSERT_EQ(made->kind, kCruiserGroup);
            auto* g = static_cast<cruiser_group*>(made);
            EXPECT_EQ(Last(g), l);
            ASSERT_NE(First(g), l);
            EXPECT_EQ(static_cast<layer*>(First(g))->opacity, drop_shadow_settings().opacity);
            EXPECT_EQ(doc->floating_picture, g);
            // The group spans both; the shadow, offset down and right, reaches past the layer.
            const Rect& sb = First(g)->bounds;
            EXPECT_GT(sb.bottom, 40);
            EXPECT_GT(sb.right, 50);
            EXPECT_EQ(g->bounds.top, std::min<short>(10, sb.top));
            EXPECT_EQ(g->bounds.bottom, sb.bottom);
            EXPECT_EQ(g->bounds.right, sb.right);
        } else {
            EXPECT_EQ(made->kind, kCruiserPicture);
            EXPECT_EQ(made->name, l->name);
            EXPECT_EQ(doc->floating_picture, nullptr);
            // The merge holds the layer's red over its shadow, and the shadow's black beside it.
            const UInt32 red = Get(static_cast<layer*>(made)->pd, 25 - made->origin_v, 25 - made->origin_h);
            EXPECT_GE(red & 0xFF0000, 0xF00000u);
            EXPECT_EQ(red & 0xFFFF, 0u);
            EXPECT_LT(Get(static_cast<layer*>(made)->pd, 34 - made->origin_v, 34 - made->origin_h) >> 24, 200u);
        }
        undo(false);
        EXPECT_EQ(cruiser::FromLink(below->link.next), l);
        EXPECT_EQ(cruiser::FromLink(l->link.next), above);
        EXPECT_EQ(countqueue(&doc->children), 3);
        dispose_undo_queue(&doc->redo_queue);
        for (cruiser* c : {static_cast<cruiser*>(below), static_cast<cruiser*>(l), static_cast<cruiser*>(above)}) {
            remqueue(&c->link);
            c->link = {nullptr, nullptr};
            dispose_cruiser(c);
        }
        set_floating_picture(doc, nullptr);
    }
}

// A selected group of three layers ends with three groups inside it, each holding a shadow
// beneath its layer, all undone at once.
TEST_F(DropShadow, EachLayerOfAGroupGetsItsShadow) {
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
    doc->AppendChild(group);
    layer* members[3];
    for (int i = 0; i < 3; ++i) members[i] = Square({short(i * 10), 0, short(i * 10 + 10), 20}, {short(i * 10), 0, short(i * 10 + 5), 10}, group);
    set_floating_picture(doc, group);
    ASSERT_TRUE(drop_shadow_proc(doc, group, false));
    ASSERT_EQ(countqueue(&group->children), 3);
    int i = 0;
    for (queue* q = group->children.next; q != &group->children; q = q->next, ++i) {
        cruiser* c = cruiser::FromLink(q);
        ASSERT_EQ(c->kind, kCruiserGroup);
        EXPECT_EQ(Last(static_cast<cruiser_group*>(c)), members[i]);
        EXPECT_EQ(countqueue(&static_cast<cruiser_group*>(c)->children), 2);
    }
    undo(false);
    i = 0;
    for (queue* q = group->children.next; q != &group->children; q = q->next, ++i)
        EXPECT_EQ(cruiser::FromLink(q), members[i]);
    EXPECT_EQ(i, 3);
}

// On a group holding a reference layer the user is asked once: No changes nothing; Yes commits
// the members unasked in list order and shadows them, and a member that stays as it was ends the
// run there, the shadows before it staying and those after it not made.
TEST_F(DropShadow, AGroupIsAskedOnceAndStopsAtTheFirstMemberThatFails) {
    static int asked, commits;
    static bool yes, commit_works;
    struct Case {
        bool ask, yes, commit_works, result;
        int asked, commits;
        std::vector<bool> shadowed;  // each member in list order
    } cases[] = {
        {true, false, true, false, 1, 0, {false, false, false}},
        {true, true, true, true, 1, 1, {true, true, true}},
        {true, true, false, false, 1, 1, {true, false, false}},
        {false, false, true, true, 0, 1, {true, true, true}},  // played back: not asked
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.ask << k.yes << k.commit_works);
        asked = commits = 0, yes = k.yes, commit_works = k.commit_works;
        EffectServices e;
        e.stop_alert = [](short, short) -> short { return 1; };
        e.commit_all = [](cruiser*) { return ++asked, yes; };
        e.commit_layer = [](cruiser* c, bool ask) {
            EXPECT_FALSE(ask) << "a member is committed unasked";
            ++commits;
            if (!commit_works) return false;
            static_cast<layer*>(c)->ref_kind = 0;
            return true;
        };
        install_effect_services(&e);
        cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
        doc->AppendChild(group);
        layer* members[3];
        for (int i = 0; i < 3; ++i)
            members[i] = Square({short(i * 10), 0, short(i * 10 + 10), 20}, {short(i * 10), 0, short(i * 10 + 5), 10}, group);
        members[1]->ref_kind = 1;  // taken for a reference layer
        set_floating_picture(doc, group);
        EXPECT_EQ(drop_shadow_proc(doc, group, k.ask), k.result);
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(commits, k.commits);
        int i = 0;
        for (queue* q = group->children.next; q != &group->children; q = q->next, ++i) {
            cruiser* c = cruiser::FromLink(q);
            const bool shadowed = c->kind == kCruiserGroup;
            EXPECT_EQ(shadowed, k.shadowed[size_t(i)]) << i;
            EXPECT_EQ(shadowed ? Last(static_cast<cruiser_group*>(c)) : c, members[i]) << i;
        }
        EXPECT_EQ(i, 3);
        members[1]->ref_kind = 0;
        if (k.result || k.commits) {
            undo(false);
            dispose_undo_queue(&doc->redo_queue);
        }
        set_floating_picture(doc, nullptr);
        remqueue(&group->link);
        group->link = {nullptr, nullptr};
        dispose_cruiser(group);
    }
}

class DropShadowToken : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        install_drop_shadow();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        drop_shadow_settings() = DropShadowSettings{};
        ScriptLibraryFile::TearDown();
    }
};

// The starting values print as their line and read back to the same token; a script radius
// above the dialog's range plays as the largest the blur is sized for.
TEST_F(DropShadowToken, ReadsAndPrintsItsLine) {
    const char* start =
        "create_drop_shadow dx 5 dy 7 collapse 0 opacity 0.625 radius 10.000 angle    2.00 thinness 0.450\n";
    const std::vector<UInt8> token = ToToken(start);
    ASSERT_EQ(token.size(), 28u);
    EXPECT_EQ(ToText(token), start);
    EXPECT_EQ(ToText(ToToken("create_drop_shadow dx -3 dy 4 collapse 1 opacity 1 radius 500 angle 1 thinness 0.5")),
              "create_drop_shadow dx -3 dy 4 collapse 1 opacity 1.000 radius 500.000 angle    1.00 thinness 0.500\n");
    EXPECT_TRUE(Run(token, kScriptListElements)) << "the script list's editors";
    EXPECT_TRUE(ToToken("create_drop_shadow dx 5 dy 7").empty());
    ASSERT_TRUE(Run(ToToken("create_drop_shadow dx -3 dy 4 collapse 1 opacity 1 radius 500 angle 1 thinness 0.5"),
                    kScriptPlay));
    const DropShadowSettings& s = drop_shadow_settings();
    EXPECT_EQ(s.dx, -3);
    EXPECT_EQ(s.opacity, 65535);
    EXPECT_TRUE(s.collapse);
    EXPECT_EQ(s.radius, kMostShadowRadius);
}

}  // namespace
