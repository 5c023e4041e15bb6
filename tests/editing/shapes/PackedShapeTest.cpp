// The packed shape record: the header byte by byte, both chainings written and read back to the
// same bytes, and damaged records refused without keeping half-read shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "editing/shapes/PackedShape.h"
#include "editing/shapes/ShapeMaker.h"
#include "platform/core/MacMemory.h"

namespace {

using namespace shape_maker;

// Reads through unsigned char because a plain char of 0x80 or more could be sign-extended and
// spoil the higher bytes. At least four bytes must follow the given offset.
UInt32 Big32(const std::vector<char>& b, size_t at) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.data() + at);
    return UInt32(u[0]) << 24 | UInt32(u[1]) << 16 | UInt32(u[2]) << 8 | u[3];
}
UInt16 Big16(const std::vector<char>& b, size_t at) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.data() + at);
    return UInt16(u[0] << 8 | u[1]);
}
// Stores the high byte first, whatever the machine's own order: 258 becomes 1, 2.
void SetBig16(std::vector<char>& b, size_t at, UInt16 v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

// Gives the fields distinct and often extreme values, so that a swapped, narrowed or sign-damaged
// field shows up in the bytes. The shape needs at least two points, since the second one is
// written to.
shape* Attributed(shape* s, const char* name) {
    s->name.FromCPtr(name);
    s->flags |= kShapeFilled | kShapeStroked | (5u << 20) | (9u << 26);
    s->nest_level = 3;
    s->selected = 1;
    s->bounds = {-2, 1, 40, 30};
    s->join_cap = 0x21;
    s->shape_aux = 0x5A;
    s->fill_color = 0x00FF8040;
    s->stroke_color = 0x80102030;
    s->stroke_width = 3 * kOne + 7;
    s->miter_limit = -kOne;
    s->flatness = 2;
    s->fixed_bounds = {-5, -6, 0x7FFFFFFF, 123456};
    s->fill_opacity = 0xFFFF;
    s->stroke_opacity = 0x1234;
    shape_points(s)[1].reserved[2] = -77;
    // Has to come after the last change to the points, so that the closing record agrees with
    // them.
    refresh_closing_record(s);
    return s;
}

// Outer square with a hole and a member of its own, and an open outline beside it.
struct Compound {
    Compound() {
        outer = Attributed(Polygon({{0, 0}, {40, 0}, {40, 30}, {0, 30}}), "outer");
        hole = Attributed(Oval(20, 15, 8, 5), "hole");
        hole->note.FromCPtr("abc");
        WithMember(hole, Attributed(Polygon({{19, 14}, {21, 14}, {21, 16}}), "dot"));
        WithMember(outer, hole);
        open = Attributed(Polygon({{5, 5}, {6, 9}, {7, 5}}, true), "open");
        open->note.FromCPtr("four");
        initqueue(&list);
        // Inserting after the list's last element appends, so the order is outer, then open. The
        // links refer to the address of the list head, so a Compound must not be copied or moved.
        insqueue(list.previous, &outer->link);
        insqueue(list.previous, &open->link);
    }
    ~Compound() { Clear(&list); }
    // Unlinks each element before disposing of it, so the queue does not point at freed memory.
    // The head is left empty and can be filled again.
    static void Clear(queue* q) {
        while (!emptyqueue(q)) {
            queue* e = q->next;
            remqueue(e);
            dispose_cruiser(member_shape(e));
        }
    }
    queue list;
    shape *outer, *hole, *open;
};

// Packs count shapes, starting at first and following its siblings. Every use also checks that the
// estimate equals the real size to the byte.
std::vector<char> ListBytes(const shape* first, short count) {
    Handle h = pack_shapes(first, count);
    std::vector<char> b(*h, *h + GetHandleSize(h));
    EXPECT_EQ(long(b.size()), s_pack_estimate(first, count));
    DisposeHandle(h);
    return b;
}

// The caller owns the handle. The empty case skips the copy because an empty vector may have a
// null data pointer.
Handle HandleOf(const std::vector<char>& b) {
    Handle h = NewHandle(Size(b.size()));
    if (!b.empty()) std::memcpy(*h, b.data(), b.size());
    return h;
}

class PackedShapes : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        initqueue(&read);
    }
    // Shapes read by a test are released here, so a failed assertion that leaves the test early
    // does not leak them.
    void TearDown() override {
        Compound::Clear(&read);
        DocumentTest::TearDown();
    }
    int Read() const {
        int n = 0;
        for (queue* q = read.next; q != &read; q = q->next) ++n;
        return n;
    }
    queue read;
};

TEST_F(PackedShapes, HeaderFieldsAreBigEndianAtTheirOffsets) {
    Compound c;
    std::vector<char> h(kPackedShapeHeaderSize);
    long size = 0;
    externalize_shape(h.data(), c.outer, &size);
    EXPECT_EQ(size, 108);
    EXPECT_EQ(Big16(h, 0), 108);
    EXPECT_EQ(Big16(h, 2), 2);
    EXPECT_EQ(Big32(h, 4), 1u);  // one member
    EXPECT_EQ(Big16(h, 8), kCruiserShape);
    EXPECT_EQ(Big16(h, 10), 3);
    EXPECT_EQ(h[12], 0);
    EXPECT_EQ(h[13], 1);
    // The bounds are stored as top, left, bottom, right in two bytes each, so top is at 14 and
    // right at 20.
    EXPECT_EQ(SInt16(Big16(h, 14)), -2);  // top
    EXPECT_EQ(Big16(h, 20), 30);          // right
    EXPECT_EQ(Big32(h, 22), c.outer->flags);
    // The name is a length byte followed by its text, in a field with room for 32 characters:
    // offsets 26 to 58.
    EXPECT_EQ(std::string(h.data() + 26, 6), "\x05outer");
    EXPECT_EQ(Big16(h, 64), kShapeDrawn);
    EXPECT_EQ(UInt8(h[66]), 0x21);
    EXPECT_EQ(UInt8(h[67]), 0x5A);
    EXPECT_EQ(Big32(h, 68), 0x00FF8040u);
    EXPECT_EQ(Big32(h, 76), UInt32(3 * kOne + 7));
    EXPECT_EQ(Big16(h, 84), 2);
    EXPECT_EQ(Big16(h, 86), 4);
    EXPECT_EQ(Big32(h, 96), 0x7FFFFFFFu);
    EXPECT_EQ(Big16(h, 106), 0x1234);
    // 27 + 5 is the first byte after the text of "outer"; 59 and 63 lie between the name field and
    // the next value at 64.
    for (size_t i : {27 + 5u, 59u, 63u}) EXPECT_EQ(h[i], 0) << i;

    // A name of 40 characters is cut to the 32 that fit, and the length byte says 32 too, so the
    // reader gets a consistent string.
    c.outer->name.FromCPtr(std::string(40, 'n').c_str());
    externalize_shape(h.data(), c.outer, &size);
    EXPECT_EQ(UInt8(h[26]), 32);
    shape* back = allocate_shape(0, 0);
    long children = -1;
    short header = 0;
    // Besides filling the shape, the call reports the header's length and the member count, which
    // tell a caller where the points begin and how many members to expect. The origin it sets
    // matches the stored left and top.
    ASSERT_TRUE(input_shape(back, h.data(), &header, &children));
    EXPECT_EQ(header, 108);
    EXPECT_EQ(children, 1);
    EXPECT_EQ(std::string(back->name), std::string(32, 'n'));
    EXPECT_EQ(back->origin_h, 1);
    EXPECT_EQ(back->origin_v, -2);
    EXPECT_EQ(back->stroke_opacity, 0x1234);
    EXPECT_EQ(back->fixed_bounds.min_y, -6);
    dispose_cruiser(back);
}

TEST_F(PackedShapes, AFourPointShapeWithoutNoteOrMembersTakes314Bytes) {
    shape* s = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // 2 for the list count, 108 for the header, 5 * 40 for the four points and the closing record,
    // 2 for the note length and 2 for the member count make 314.
    EXPECT_EQ(ListBytes(s, 1).size(), 314u);
    EXPECT_EQ(s_pack_estimate(nullptr, 0), 2);
    s->note.FromCPtr("abc");  // L = 4, no pad byte
    // L counts the note's length byte as well as its text, so "abc" adds 4 bytes. "abcd" makes L
    // odd, and the pad byte brings the addition to 6, giving 320.
    EXPECT_EQ(ListBytes(s, 1).size(), 318u);
    s->note.FromCPtr("abcd");  // L = 5 and a pad byte
    const std::vector<char> b = ListBytes(s, 1);
    EXPECT_EQ(b.size(), 320u);
    // The stored length is 5, without the pad byte, so a reader has to skip the pad by itself.
    EXPECT_EQ(Big16(b, 2 + 108 + 200), 5);
    dispose_cruiser(s);
}

TEST_F(PackedShapes, BothChainingsReadBackToTheSameBytes) {
    Compound c;
    const std::vector<char> list = ListBytes(c.outer, 2);
    Handle h = HandleOf(list);
    static std::vector<std::string> called;
    called.clear();
    // The callback runs for the top-level shapes, in list order; the hole and its dot are read but
    // not announced.
    ASSERT_TRUE(unpack_shapes(h, &read, [](shape* s) { called.push_back(std::string(s->name)); }));
    DisposeHandle(h);
    EXPECT_EQ(called, (std::vector<std::string>{"outer", "open"}));
    ASSERT_EQ(Read(), 2);
    shape* again = member_shape(read.next);
    // Packing the shapes just read and comparing bytes covers the stored fields at once, including
    // those without a check of their own.
    EXPECT_EQ(ListBytes(again, 2), list);
    shape* hole = member_shape(again->members.next);
    EXPECT_EQ(std::string(hole->note), "abc");
    // Five records are compared: the oval's four points and the closing one.
    EXPECT_EQ(std::memcmp(shape_points(hole), shape_points(c.hole), 5 * sizeof(control_point)),
              0);
    EXPECT_EQ(shape_points(again)[1].reserved[2], -77);
    EXPECT_EQ(again->bounds.bottom, 40);

    // The document form: each record followed by its members, counted in its header.
    std::vector<char> doc(size_t(externalized_shape_size(c.outer)));
    // The writer returns the position after its last byte, which must be the end of a buffer sized
    // by externalized_shape_size.
    EXPECT_EQ(externalize_shape_tree(doc.data(), c.outer), doc.data() + doc.size());
    const char* cursor = doc.data();
    long remaining = long(doc.size());
    // The cursor and the remaining length are both advanced by the reader; zero remaining shows
    // that the whole tree was consumed.
    shape* tree = internalize_shape_tree(cursor, remaining);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(remaining, 0);
    std::vector<char> redone(doc.size());
    externalize_shape_tree(redone.data(), tree);
    EXPECT_EQ(redone, doc);
    dispose_cruiser(tree);
}

// A list of the compound shape, damaged in one place.
struct Damage {
    const char* what;
    void (*apply)(std::vector<char>& b);
    int appended;  // top-level shapes that stay
};

// The offsets start with 2 for the list count. The first shape's header follows, its points start
// at 2 + 108, and its note length is at 2 + 108 + 200. A refusal does not take back top-level
// shapes already read: with a count of three, both good ones stay.
TEST_F(PackedShapes, DamagedListsAreRefusedWithTheirAlert) {
    Compound c;
    const std::vector<char> good = ListBytes(c.outer, 2);
    const Damage cases[] = {
        {"empty", [](std::vector<char>& b) { b.clear(); }, 0},
        {"one byte", [](std::vector<char>& b) { b.resize(1); }, 0},
        {"version 3", [](std::vector<char>& b) { SetBig16(b, 2 + 2, 3); }, 0},
        {"size 112", [](std::vector<char>& b) { SetBig16(b, 2, 112); }, 0},
        {"name longer than its field", [](std::vector<char>& b) { b[2 + 26] = 33; }, 0},
        {"negative point count", [](std::vector<char>& b) { SetBig16(b, 2 + 86, 0xFFFF); }, 0},
        {"points past the block", [](std::vector<char>& b) { SetBig16(b, 2 + 86, 30000); }, 0},
        {"negative note length",
         [](std::vector<char>& b) { SetBig16(b, 2 + 108 + 200, 0x8000); }, 0},
        {"note longer than a string", [](std::vector<char>& b) { SetBig16(b, 2 + 108 + 200, 258); },
         0},
        {"note string longer than its block",
         [](std::vector<char>& b) {
             // The note block claims 2 bytes, a length byte and one character, while the string
             // inside claims 9 characters. Trusting the inner length would read past the block.
             SetBig16(b, 2 + 108 + 200, 2);
             b[2 + 108 + 200 + 2] = 9;
         },
         0},
        {"second shape cut short", [](std::vector<char>& b) { b.resize(b.size() - 3); }, 1},
        {"count says three", [](std::vector<char>& b) { SetBig16(b, 0, 3); }, 2},
    };
    for (const Damage& d : cases) {
        std::vector<char> b = good;
        d.apply(b);
        // Cleared for each case, so the comparison below shows that one refusal raises exactly one
        // alert.
        calls.alerts.clear();
        Handle h = HandleOf(b);
        EXPECT_FALSE(unpack_shapes(h, &read, nullptr)) << d.what;
        DisposeHandle(h);
        EXPECT_EQ(calls.alerts, std::vector<short>{kShapeDataDamagedAlert}) << d.what;
        EXPECT_EQ(Read(), d.appended) << d.what;
        Compound::Clear(&read);
    }
    // A note of odd length whose pad byte is missing, at the very end.
    shape* s = Polygon({{0, 0}, {1, 0}, {1, 1}});
    s->note.FromCPtr("abcd");
    std::vector<char> b = ListBytes(s, 1);
    dispose_cruiser(s);
    // The full list takes 2 + 108 + 160 + 2 + 6 + 2 = 280 bytes. Cutting 3 ends it right after the
    // note's 5 bytes, where a reader that skips the pad unchecked would step past the end.
    b.resize(b.size() - 3);  // the members' count and the pad byte
    long remaining = long(b.size());
    EXPECT_EQ(unpack_shapes_inner(b.data(), &remaining, &read, nullptr), nullptr);
    EXPECT_EQ(Read(), 0);
    // An empty or negative count is an empty list.
    for (UInt16 count : {UInt16(0), UInt16(0xFFFF)}) {
        std::vector<char> none(2);
        SetBig16(none, 0, count);
        remaining = 2;
        // Success returns the position after the list, even an empty one, so null is left to mean
        // refusal.
        EXPECT_EQ(unpack_shapes_inner(none.data(), &remaining, &read, nullptr), none.data() + 2);
        EXPECT_EQ(remaining, 0);
    }
}

TEST_F(PackedShapes, DocumentFormRefusesDeepNestingAndMissingMembers) {
    // A chain of members deeper than any document holds.
    shape* top = Polygon({{0, 0}, {1, 0}, {1, 1}});
    shape* at = top;
    // Hangs each new shape under the previous one, which gives kPackedShapeMaxDepth + 1 levels
    // below the top. Writing such a chain works; reading it is what the limit stops.
    for (int i = 0; i < kPackedShapeMaxDepth + 1; ++i) {
        shape* next = Polygon({{0, 0}, {1, 0}, {1, 1}});
        WithMember(at, next);
        at = next;
    }
    std::vector<char> doc(size_t(externalized_shape_size(top)));
    externalize_shape_tree(doc.data(), top);
    dispose_cruiser(top);
    const char* cursor = doc.data();
    long remaining = long(doc.size());
    EXPECT_EQ(internalize_shape_tree(cursor, remaining), nullptr);
    // A refusal leaves the cursor and the remaining length where they were, so the caller does not
    // end up in the middle of a record.
    EXPECT_EQ(cursor, doc.data());
    EXPECT_EQ(remaining, long(doc.size()));

    Compound c;
    std::vector<char> one(size_t(externalized_shape_size(c.outer)));
    externalize_shape_tree(one.data(), c.outer);
    // The bytes stay intact and just the stated length shrinks, so the reader must go by that
    // length. The cuts drop the last byte, a larger piece of the tail, and everything but the
    // first byte.
    for (long cut : {1L, 150L, long(one.size()) - 1}) {
        cursor = one.data();
        remaining = long(one.size()) - cut;
        EXPECT_EQ(internalize_shape_tree(cursor, remaining), nullptr) << cut;
    }
    // The document form has no list count in front, so the member count is at offset 4. Its value
    // 1 becomes 0x80000001, which is negative as a signed number.
    one[4] = char(0x80);  // a negative member count
    cursor = one.data();
    remaining = long(one.size());
    EXPECT_EQ(internalize_shape_tree(cursor, remaining), nullptr);
}

}  // namespace
