/*
 * Compares a changed brush record with a reference one and checks which parameter calls the
 * encoder makes. Every test starts from two copies of the same baseline record, alters one or
 * both, and runs the encoder through three receivers that append to one call list. Comparing whole
 * lists pins the order, the kind of receiver, the parameter number and the value together. Float
 * and count values travel as long fixed-point numbers with 16 fraction bits, so 0.5 arrives as
 * 32768.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "brushes/BrushDefinition.h"

namespace {

// One call of the encoder's receivers: 'S' short, 'L' long, 'P' string.
struct Call {
    // The receivers fill the fields a kind does not use with 0 or an empty string, so equality can
    // compare all four.
    char kind;
    short number;
    long value;
    std::string text;
    bool operator==(const Call& o) const {
        return kind == o.kind && number == o.number && value == o.value && text == o.text;
    }
};
// GoogleTest finds this by argument lookup and uses it to print calls when a comparison fails.
void PrintTo(const Call& c, std::ostream* os) { *os << c.kind << c.number << "=" << c.value << c.text; }

// The untyped context is the vector whose address encode() passes; all three receivers rely on
// that exact type.
void on_short(void* c, short p, short v) { static_cast<std::vector<Call>*>(c)->push_back({'S', p, v, {}}); }
void on_long(void* c, short p, long v) { static_cast<std::vector<Call>*>(c)->push_back({'L', p, v, {}}); }
void on_string(void* c, short t, unsigned char* s) {
    // The text arrives as a Pascal string: the first byte is the length and the characters follow
    // without a terminator.
    static_cast<std::vector<Call>*>(c)->push_back({'P', t, 0, std::string(reinterpret_cast<char*>(s + 1), s[0])});
}

// The baseline for both sides. Its radius of 12 explains the 12 * 65536 expected below, and its
// animator sources must be in range because an out-of-range one can be sent even when both records
// agree.
BrushDefinition stored() {
    BrushDefinition b;
    b.radius = 12.0f;
    b.min_radius_fraction = 0.2f;
    b.opacity = 0.8f;
    b.grain = 0.6f;
    b.angle_animator = 1;
    b.graduation_animator = 1;
    b.rank1_animator = 1;
    b.pen_type = 2;
    b.njitter = 1;
    b.post_diffuse = 2;
    return b;
}

std::vector<Call> encode(const BrushDefinition& now, const BrushDefinition& ref) {
    std::vector<Call> calls;
    now.encode_modified_fields(&calls, ref, on_short, on_long, on_string);
    return calls;
}

struct Case {
    const char* what;
    // Receives both records, because some rules depend on what the reference holds and not just on
    // the current value.
    std::function<void(BrushDefinition& now, BrushDefinition& ref)> change;
    std::vector<Call> expected;
};

}  // namespace

TEST(EncodeModifiedFields, SendsOnlyWhatDiffersInTableOrderWithTheCurrentValue) {
    const Case cases[] = {
        {"identical records", [](BrushDefinition&, BrushDefinition&) {}, {}},
        {"min fraction alone sends the pair and one rebuild",
         [](BrushDefinition& b, BrushDefinition&) { b.min_radius_fraction = 0.5f; },
         {{'L', 105, 12 * 65536, {}}, {'L', 106, 32768, {}}, {'S', 33, 0, {}}}},
        {"two shape rows still rebuild once",
         [](BrushDefinition& b, BrushDefinition&) {
             // Both rows affect the shape, yet parameter 33 follows once, after the last of them,
             // and not once per row.
             b.thinness = 0.5f;
             b.profile = 3;
         },
         {{'L', 31, 32768, {}}, {'S', 32, 3, {}}, {'S', 33, 0, {}}}},
        {"spread never rebuilds", [](BrushDefinition& b, BrushDefinition&) { b.spread = 0.25f; },
         {{'L', 95, 16384, {}}}},
        {"opacity 0.5", [](BrushDefinition& b, BrushDefinition&) { b.opacity = 0.5f; }, {{'L', 2, 32768, {}}}},
        {"grain 0.3 alone", [](BrushDefinition& b, BrushDefinition&) { b.grain = 0.3f; }, {{'L', 1, 19661, {}}}},
        {"negative floats truncate toward zero after the half",
         [](BrushDefinition& b, BrushDefinition&) { b.jitter = -1.3f; }, {{'L', 8, -85196, {}}}},
        {"njitter 3 as a count", [](BrushDefinition& b, BrushDefinition&) { b.njitter = 3; },
         {{'L', 11, 196608, {}}}},
        {"in-betweens travel as their own parameter",
         [](BrushDefinition& b, BrushDefinition&) { b.ncubicintermediates = -3; }, {{'L', 111, -3 * 65536, {}}}},
        {"post diffuse 4 against 2", [](BrushDefinition& b, BrushDefinition&) { b.post_diffuse = 4; },
         {{'L', 49, 4 * 65536, {}}}},
        {"stored angle source 0 counts as 1",
         [](BrushDefinition& b, BrushDefinition& r) {
             // The two records differ in memory, but 0 is compared as 1, so nothing is sent.
             r.angle_animator = 0;
             b.angle_animator = 1;
         },
         {}},
        {"angle source 3 against a stored 0",
         [](BrushDefinition& b, BrushDefinition& r) {
             // The stored 0 again counts as 1; 3 differs from that and is sent unchanged.
             r.angle_animator = 0;
             b.angle_animator = 3;
         },
         {{'S', 24, 3, {}}}},
        {"rank source 11 is in range",
         [](BrushDefinition& b, BrushDefinition& r) { r.rank1_animator = b.rank1_animator = 11; }, {}},
        {"colour source 11 is not",
         [](BrushDefinition& b, BrushDefinition& r) { r.graduation_animator = b.graduation_animator = 11; },
         {{'S', 23, 11, {}}}},
        {"a flag bit, set and cleared",
         [](BrushDefinition& b, BrushDefinition& r) {
             // The bit set only in the current record sends 1 and the bit set only in the
             // reference sends 0. Parameter 80 precedes 39, so the order is that of the table and
             // not numeric.
             b.behavior_flags |= 0x20;
             r.clone_flags = 0x2;
         },
         {{'S', 80, 0, {}}, {'S', 39, 1, {}}}},
        {"an unrecorded flag bit", [](BrushDefinition& b, BrushDefinition&) { b.behavior_flags |= 0x1; }, {}},
        {"a Boolean as 0 or 1", [](BrushDefinition& b, BrushDefinition&) { b.oil_dirty_mode = 7; },
         {{'S', 177, 1, {}}}},
        {"unrecorded fields", [](BrushDefinition& b, BrushDefinition&) {
             // These fields have no row in the table, so changing them must stay silent.
             b.min_grain = 0.1f;
             b.volume = 3.0f;
             b.foreground_color = 0x123456;
         },
         {}},
        {"a built-in method", [](BrushDefinition& b, BrushDefinition&) { b.pen_type = 22; }, {{'S', 3, 22, {}}}},
        {"a plug-in method without a plug-in brush", [](BrushDefinition& b, BrushDefinition&) { b.pen_type = 120; },
         {{'S', 3, 2, {}}}},
        {"a taper that stops tapering sends none",
         [](BrushDefinition& b, BrushDefinition& r) {
             // With tapering off the distance of 20 is ignored and a fixed 10 is sent: 0xA0000 is
             // 10 * 65536.
             r.resat_taper_dist = 5.0f;
             b.resat_taper_dist = 20.0f;
             b.tapering_resat = false;
         },
         {{'L', 44, 0xA0000, {}}}},
        {"a tapering distance as its logarithm",
         [](BrushDefinition& b, BrushDefinition&) {
             // The natural logarithm of exp(2) is 2, which becomes 2 * 65536 = 131072.
             b.resat_taper_dist = std::exp(2.0f);
             b.tapering_resat = true;
         },
         {{'L', 44, 2 * 65536, {}}}},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case keep one change from leaking into the next.
        BrushDefinition now = stored(), ref = stored();
        c.change(now, ref);
        EXPECT_EQ(encode(now, ref), c.expected) << c.what;
    }
}

TEST(EncodeModifiedFields, ANumberThatIsNoneAlwaysDiffers) {
    BrushDefinition now = stored(), ref = stored();
    // NaN compares unequal even to itself, so identical records still send this row, with 0 as its
    // value.
    now.boost = ref.boost = std::nanf("");
    EXPECT_EQ(encode(now, ref), (std::vector<Call>{{'L', 175, 0, {}}}));
}

TEST(EncodeModifiedFields, APluginMethodAsksTheHostForItsBrush) {
    // The query is installed globally, so it stays in force until it is replaced at the end of
    // this test.
    install_current_plugin_brush_query([](const BrushDefinition& b, unsigned char* id) {
        if (b.pen_type != 121) return false;
        // Builds a Pascal string in the caller's buffer: length 5, then five characters without a
        // terminator.
        id[0] = 5;
        std::memcpy(id + 1, "Relif", 5);
        return true;
    });
    BrushDefinition now = stored(), ref = stored();
    now.pen_type = 121;
    EXPECT_EQ(encode(now, ref), (std::vector<Call>{{'P', 287, 0, "Relif"}}));
    // The query declines 122, so method 2 goes out as a short instead of a name.
    now.pen_type = 122;
    EXPECT_EQ(encode(now, ref), (std::vector<Call>{{'S', 3, 2, {}}}));
    // Removes the query so that later tests run without a plug-in host.
    install_current_plugin_brush_query(nullptr);
}

TEST(EncodeModifiedFields, EveryRecordedParameterReachesTheReceivers) {
    // A brush differing in every bit: each row sends once (the size pair twice, and the
    // rebuild), and no two rows share a parameter.
    BrushDefinition ref = stored(), now = stored();
    unsigned char* a = reinterpret_cast<unsigned char*>(&now);
    // Inverting raw bytes reaches fields without naming them, so the test needs no list of its
    // own. A float of 0.0 becomes all ones, a NaN, which also counts as different.
    for (size_t i = 0; i < sizeof now; ++i) a[i] = static_cast<unsigned char>(~a[i]);
    // The inverted pointer would be a meaningless address.
    now.parser = nullptr;
    // Inverting 2 would give -3; a fixed number keeps this row to a single short call.
    now.pen_type = 50;
    std::vector<Call> calls = encode(now, ref);
    std::set<short> numbers;
    for (const Call& c : calls) numbers.insert(c.number);
    // Adding or removing a table row changes this total, so it has to be updated along with the
    // table.
    EXPECT_EQ(calls.size(), 133u);
    EXPECT_EQ(numbers.size(), calls.size());
}
