#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/creator/BrushAttributeEnumerator.h"
#include "BrushLab/creator/BrushEngines.h"
#include "brushes/library/CurrentBrush.h"

namespace {

// A plain rake variant (dab type 0, stroke type Rake) on which most rows are mutable.
BrushDefinition Rake() {
    BrushDefinition b;
    b.radius = 20.0f;
    b.dab_type = 0;
    b.stroke_type = 2;
    b.pen_type = 4;
    b.profile = 2;
    b.opacity = 0.5f;
    b.color_variability_type = 2;  // gradient: the colour jitters are not mutable
    b.z_drawing_mask = 2;
    b.behavior_flags = 0x21;
    b.njitter = 10;
    b.pressure_radius = 1;
    // Defaults that lie outside their ranges.
    b.grain = 0.5f;
    b.radius_log = 1.5f;
    b.min_advance = 1.0f;
    b.thinness = 0.5f;
    b.min_angle = 0.5f;
    b.factor = 0.5f;
    b.speckle_scale = 2.0f;
    b.spread = 0.5f;
    b.dry_rate = 0.5f;
    return b;
}

// Every counted attribute of the variant that lies outside its range, by index.
std::vector<int> OutOfRange(BrushDefinition b) {
    Enumerator e(b);
    std::vector<int> out;
    for (int i = 0; i < e.GetAttributeCount(); ++i) {
        EnumeratorPtrValue v, lo, hi;
        e.GetAttribute(i, v.Out());
        e.GetAttributeMinMax(i, lo.Out(), hi.Out());
        if (v < lo || hi < v) out.push_back(i);
    }
    return out;
}

template <typename T>
T Value(Enumerator& e, int index) {
    EnumeratorPtrValue v;
    e.GetAttribute(index, v.Out());
    T out{};
    EnumeratorCValue_Get(v.Get(), out);
    return out;
}

template <typename T>
void Set(Enumerator& e, int index, T value) {
    std::unique_ptr<EnumeratorValue> v(EnumeratorCValue_Create(value));
    e.SetAttribute(index, v.get());
}

TEST(BrushAttributeEnumerator, ValueArithmeticFollowsEachType) {
    EnumeratorCValue<std::int32_t> l(3);
    l.Mult(0.5f);
    EXPECT_EQ(l.value(), 2);
    EnumeratorCValue<std::int32_t> m(-3);
    m.Mult(0.5f);
    EXPECT_EQ(m.value(), -1);
    EnumeratorCValue<std::uint8_t> u(0);
    u.Sub(EnumeratorCValue<std::uint8_t>(1));
    EXPECT_EQ(u.value(), 255);
    EnumeratorCValue<std::int16_t> s(32767);
    s.Add(EnumeratorCValue<std::int16_t>(1));
    EXPECT_EQ(s.value(), -32768);
    EnumeratorCValue<bool> f(true);
    f.Sub(EnumeratorCValue<bool>(true));
    EXPECT_FALSE(f.value());
    f.Add(EnumeratorCValue<bool>(true));
    EXPECT_TRUE(f.value());
    // A value of another attribute's type changes nothing and compares false.
    EnumeratorCValue<float> x(1.5f);
    x.Add(EnumeratorCValue<std::int32_t>(4));
    EXPECT_EQ(x.value(), 1.5f);
    EXPECT_FALSE(x.IsLess(EnumeratorCValue<std::int32_t>(4)));
    // Get never converts.
    float out = 7.0f;
    EnumeratorCValue_Get(&l, out);
    EXPECT_EQ(out, 7.0f);
    EnumeratorCValue_Get<float>(nullptr, out);
    EXPECT_EQ(out, 7.0f);
    // Handles: empty operands give empty results.
    EnumeratorPtrValue empty, one(EnumeratorCValue_Create(1.0f));
    EXPECT_EQ((empty + one).Get(), nullptr);
    EXPECT_FALSE(empty == empty);
    EXPECT_TRUE(one == EnumeratorPtrValue(one));
}

TEST(BrushAttributeEnumerator, RowsReadWriteAndReportTheVariant) {
    BrushDefinition b = Rake();
    Enumerator e(b);
    EXPECT_EQ(e.GetAttributeCount(), 59);
    // Each row's field and type, by the variant's own fields.
    EXPECT_EQ(Value<float>(e, 0), 0.5f);
    EXPECT_EQ(Value<std::int32_t>(e, 2), 2);
    EXPECT_EQ(Value<std::int16_t>(e, 26), 10);
    EXPECT_EQ(Value<std::uint8_t>(e, 27), 1);
    EXPECT_TRUE(Value<bool>(e, 28));
    Set(e, 61, 0.25f);
    EXPECT_EQ(b.dm_fanness, 0.25f);  // uncounted rows answer direct queries
    // Bounds come as the row's type; a float's are 32-bit floats.
    EnumeratorPtrValue lo, hi;
    e.GetAttributeMinMax(9, lo.Out(), hi.Out());
    float l = 0, h = 0;
    EnumeratorCValue_Get(lo.Get(), l);
    EnumeratorCValue_Get(hi.Get(), h);
    EXPECT_EQ(l, float(0.17452777777777778));
    EXPECT_EQ(h, 6.283f);
    // Flag rows touch their own bit only; writing is never clamped nor refused by range.
    Set(e, 28, false);
    EXPECT_EQ(b.behavior_flags, 0x01u);
    Set(e, 60, true);
    EXPECT_EQ(b.behavior_flags, 0x400001u);
    Set(e, 14, true);
    Set(e, 15, true);
    EXPECT_EQ(b.z_drawing_mask, 0xEu);
    Set(e, 14, false);
    EXPECT_EQ(b.z_drawing_mask, 0x6u);
    EXPECT_TRUE(e.IsAttributeMutable(16));  // DrawDepth untouched
    Set(e, 0, 7.0f);
    EXPECT_EQ(b.opacity, 7.0f);
    // A value of the wrong type, none, or a bad index writes nothing.
    Set(e, 0, std::int32_t(1));
    e.SetAttribute(0, nullptr);
    EXPECT_EQ(b.opacity, 7.0f);
    EnumeratorValue* untouched = nullptr;
    e.GetAttribute(68, untouched);
    e.GetAttribute(-1, untouched);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_FALSE(e.IsAttributeMutable(68));
    EXPECT_FALSE(e.IsAttributeEnumeration(-1));
    // A combined call reports on the variant after the write.
    bool mut = false;
    std::unique_ptr<EnumeratorValue> hsv(EnumeratorCValue_Create(std::int16_t(0)));
    EXPECT_FALSE(e.IsAttributeMutable(49));
    e.ProcessAttribute(52, &mut, nullptr, nullptr, nullptr, nullptr, hsv.get());
    EXPECT_TRUE(e.IsAttributeMutable(49));
    EXPECT_TRUE(mut);
}

TEST(BrushAttributeEnumerator, MutabilityFollowsTheVariant) {
    BrushDefinition b = Rake();
    Enumerator e(b);
    EXPECT_FALSE(e.IsAttributeMutable(10));
    b.dab_type = 2;  // static bristle
    for (int i = 10; i <= 13; ++i) EXPECT_TRUE(e.IsAttributeMutable(i)) << i;
    b.stroke_type = 3;  // image hose
    b.color_variability_type = 0;
    EXPECT_FALSE(e.IsAttributeMutable(49));
    EXPECT_FALSE(e.IsAttributeMutable(52));
    EXPECT_TRUE(e.IsAttributeEnumeration(2));
    EXPECT_FALSE(e.IsAttributeEnumeration(0));
}

TEST(TransposerEngine, BlendsCountedAttributesWithinTheirRanges) {
    BrushDefinition a = Rake(), b = Rake();
    b.opacity = 1.0f;
    b.profile = 5;
    b.behavior_flags = 0x01;
    b.pressure_radius = 0;
    b.njitter = 2;
    b.oil_wetness = 0.9f;  // uncounted
    b.dm_length = 4.0f;    // uncounted
    b.dab_type = 2;        // not an attribute: stays the first's
    b.color_variability_type = 0;
    b.h_jitter = 0.4f;
    TransposerEngine engine(a, b);
    BrushDefinition out;
    engine.DoTranspose(0.0f, out);
    EXPECT_TRUE(out == a);
    engine.DoTranspose(0.25f, out);
    EXPECT_FLOAT_EQ(out.opacity, 0.625f);
    EXPECT_EQ(out.profile, 2);  // categories switch only from 0.5 on
    EXPECT_EQ(out.njitter, 8);
    engine.DoTranspose(0.5f, out);
    EXPECT_EQ(out.profile, 5);
    EXPECT_EQ(out.behavior_flags, 0x01u);
    // A downward blend of the unsigned attribute takes its difference signed: no wrap to 129.
    EXPECT_EQ(out.pressure_radius, 0);
    // Switching to HSV in the first pass makes the hue jitter blend in the second.
    EXPECT_EQ(out.color_variability_type, 0);
    EXPECT_FLOAT_EQ(out.h_jitter, 0.2f);
    engine.DoTranspose(1.0f, out);
    EXPECT_FLOAT_EQ(out.opacity, 1.0f);
    EXPECT_EQ(out.njitter, 2);
    EXPECT_EQ(out.dab_type, 0);
    EXPECT_EQ(out.oil_wetness, a.oil_wetness);
    EXPECT_EQ(out.dm_length, a.dm_length);
    // Beyond the ends every blended value stays in its row's range.
    engine.DoTranspose(3.0f, out);
    EXPECT_EQ(out.opacity, 1.0f);
    EXPECT_EQ(out.njitter, 2);
    engine.DoTranspose(-3.0f, out);
    EXPECT_EQ(out.njitter, 30);
    EXPECT_EQ(out.opacity, 0.05f);
    // A variant's own value outside its range survives the ends.
    a.thinness = 0.0f;
    engine.DoTranspose(0.0f, out);
    EXPECT_TRUE(out == a);
}

TEST(RandomizerEngine, MakesTheAskedChangesWithinTheWindow) {
    RandomizerEngine::sRand().SetSeed(12345);
    const BrushDefinition base = Rake();
    ASSERT_EQ(OutOfRange(base), std::vector<int>{});
    const BrushDefinition copy = base;
    // Count 0 and amount 0 draw 5..16 changes and 0.1..0.5 of the range, once per engine.
    for (int round = 0; round < 20; ++round) {
        RandomizerEngine engine(base, 0, 0.0f);
        EXPECT_GE(engine.count(), 5);
        EXPECT_LE(engine.count(), 16);
        EXPECT_GE(engine.amount(), 0.1f);
        EXPECT_LE(engine.amount(), 0.5f);
        BrushDefinition out = base;
        engine.DoRandomize(out);
        BrushDefinition b = base, o = out;
        Enumerator eb(b), eo(o);
        int changes = 0;
        for (int i = 0; i < eb.GetAttributeCount(); ++i) {
            EnumeratorPtrValue x, y, lo, hi;
            eb.GetAttribute(i, x.Out());
            eo.GetAttribute(i, y.Out());
            eo.GetAttributeMinMax(i, lo.Out(), hi.Out());
            if (x != y) {
                ++changes;
                EXPECT_FALSE(y < lo) << i;
                EXPECT_FALSE(hi < y) << i;
            }
        }
        EXPECT_LE(changes, engine.count());
        EXPECT_GE(changes, 1);
    }
    // Count 3 makes exactly 3 changes when enough attributes can change.
    RandomizerEngine three(base, 3, 0.3f);
    BrushDefinition out;
    three.DoRandomize(out);
    BrushDefinition b = base;
    Enumerator eb(b), eo(out);
    int changes = 0;
    for (int i = 0; i < 59; ++i) {
        EnumeratorPtrValue x, y;
        eb.GetAttribute(i, x.Out());
        eo.GetAttribute(i, y.Out());
        changes += x != y;
    }
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(base == copy);  // the base is never modified
    // More changes asked than attributes exist: the pool runs out and the engine stops.
    RandomizerEngine many(base, 1000, 0.3f);
    many.DoRandomize(out);
    EXPECT_EQ(out.dab_type, base.dab_type);
}

class Listener : public BLListener {
public:
    void listenToMessage(int message, void*) override { messages.push_back(message); }
    std::vector<int> messages;
};

class BrushController : public ::testing::Test {
protected:
    void SetUp() override {
        BLBrushController::finalize();
        bdef = Rake();
        bdef.radius = 12.0f;
        BLBrushController::instance().addListener(&listener);
    }
    void TearDown() override { BLBrushController::finalize(); }
    Listener listener;
};

TEST_F(BrushController, SetsSizesAndTellsListenersOutsideScopes) {
    BrushDefinition v = Rake();
    v.radius = 20.0f;
    auto& c = BLBrushController::instance();
    c.setCurrentBrush(v, false, 7.0f);
    EXPECT_EQ(bdef.radius, 7.0f);
    v.radius = 5.0f;
    c.setCurrentBrush(v, false, 7.0f);
    EXPECT_EQ(bdef.radius, 5.0f);
    bdef.radius = 30.0f;
    v.radius = 2.0f;
    c.setCurrentBrush(v, true, 7.0f);
    EXPECT_EQ(bdef.radius, 30.0f);
    EXPECT_EQ(listener.messages.size(), 3u);
    c.currentBrushChanged();
    EXPECT_EQ(listener.messages, (std::vector<int>{3, 3, 3, 3}));
    // A finalised controller forgets its listeners; a new one starts with none.
    BLBrushController::finalize();
    BLBrushController::instance().currentBrushChanged();
    EXPECT_EQ(listener.messages.size(), 4u);
}

TEST_F(BrushController, NestedScopesRestoreTheUsersVariantQuietly) {
    const BrushDefinition user = bdef;
    BrushDefinition preview = Rake();
    preview.opacity = 0.9f;
    preview.radius = 40.0f;
    {
        BLStBrushState outer;
        {
            BLStBrushState inner;
            BLBrushController::instance().setCurrentBrush(preview, false, 14.0f);
            EXPECT_EQ(bdef.opacity, 0.9f);
            EXPECT_EQ(bdef.radius, 14.0f);
            BLBrushController::instance().currentBrushChanged();
        }
        EXPECT_EQ(bdef.opacity, 0.9f);  // only the outermost close restores
    }
    EXPECT_TRUE(bdef == user);
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_EQ(BLBrushController::instance().saveDepth(), 0);
    // A scope that changes nothing restores nothing.
    bdef.opacity = 0.3f;
    { BLStBrushState quiet; }
    EXPECT_EQ(bdef.opacity, 0.3f);
    // An unbalanced close does not open the depth below zero.
    BLBrushController::instance().restoreBrush();
    EXPECT_EQ(BLBrushController::instance().saveDepth(), 0);
}

}  // namespace
