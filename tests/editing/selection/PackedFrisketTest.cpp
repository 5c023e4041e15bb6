#include "editing/selection/PackedFrisket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt32 F(double v) { return SInt32(v * 65536); }

frisket* Square(double l, double t, double r, double b, const char* name = "") {
    const BPoint p[4] = {{F(l), F(t)}, {F(r), F(t)}, {F(r), F(b)}, {F(l), F(b)}};
    frisket* f = make_polygon_frisket(p, 4);
    f->name[0] = UInt8(std::strlen(name));
    std::memcpy(f->name + 1, name, f->name[0]);
    return f;
}

void SetCpts(frisket* f, std::vector<cpt> c) {
    if (f->cpts) DisposeHandle(f->cpts);
    f->cpts = NewHandle(Size(c.size() * sizeof(cpt)));
    std::memcpy(*f->cpts, c.data(), c.size() * sizeof(cpt));
    f->cpt_count = short(c.size());
}

std::vector<char> Bytes(Handle h) {
    std::vector<char> v(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return v;
}

UInt32 Word(const std::vector<char>& b, long at) { return ReadBigEndian32(b.data() + at); }

std::string NameOf(const frisket* f) {
    return std::string(reinterpret_cast<const char*>(f->name + 1), f->name[0]);
}

struct List {
    List() { initqueue(&q); }
    ~List() { free_frisket_queue(&q); }
    void Add(frisket* f) { insqueue(q.previous, &f->link); }
    frisket* At(int i) {
        queue* e = q.next;
        while (i--) e = e->next;
        return frisket_of(e);
    }
    queue q;
};

// A list of a named path with a hole and control points, a group of two and an inverted
// winding path with a feather.
void Sample(List& l) {
    frisket* a = Square(0, 0, 10, 10, "outer");
    add_frisket_hole(a, Square(2, 2, 8, 8));
    SetCpts(a, {{0x10000, F(0), F(0), F(3), F(0), F(7), F(0)},
                {0, F(10), F(0), F(10), F(3), F(10), F(7)}});
    a->flags = kFrisketRendered | kFrisketSelected | kFrisketBezierClosed | kFrisketKept0200;
    a->opacity = 0x8000;
    frisket* g = new_frisket_group();
    g->open = 1;
    g->grouplevel = -1;
    add_frisket_hole(g, Square(20, 20, 30, 30, "m1"));
    add_frisket_hole(g, Square(40, 20, 50, 30, "m2"));
    frisket* c = Square(1.5, 2.5, 3.5, 4.5, "abcd");
    c->flags = kFrisketInverted | kFrisketWinding | kFrisketNoHit | kFrisketRepresentative;
    c->feather_radius = F(2.75);
    l.Add(a);
    l.Add(g);
    l.Add(c);
    frisket_bounds_queue(&l.q, false);
}

TEST(PackedFriskets, RecordsAreLaidOutWordByWord) {
    List l;
    Sample(l);
    const std::vector<char> b = Bytes(pack_frisket_queue(&l.q, 0, false));
    EXPECT_EQ(Word(b, 0), 0x46534B54u);
    EXPECT_EQ(Word(b, 4), 3u);
    const long R = long(Word(b, 8));
    EXPECT_EQ(R, 20);
    // P, the points' offset (28 + 4 C + n + 28 K past R), C with its flags.
    EXPECT_EQ(Word(b, R), 5u);
    EXPECT_EQ(Word(b, R + 4), UInt32(R + 28 + 4 + 8 + 56));
    EXPECT_EQ(Word(b, R + 8), 0x40000000u | 0x08000000u | 0x02000000u | 0x00200000u | 1u);
    const long G = R + 16;
    EXPECT_EQ(Word(b, G + 4), 0x8000u);
    EXPECT_EQ(Word(b, G + 12), 2u);
    EXPECT_EQ(std::string(b.data() + G + 16, 8), std::string("\5outer\0\0", 8));
    EXPECT_EQ(Word(b, G + 24), 0x10000u);  // the first control point's flags
    // The hole follows its parent's points.
    EXPECT_EQ(Word(b, R + 12), Word(b, R + 4) + 5 * 8);

    const long group = long(Word(b, 12));
    EXPECT_EQ(Word(b, group), 0u);
    EXPECT_EQ(Word(b, group + 8), 0x30000000u | 2u);
    EXPECT_EQ(Word(b, group + 20), 0xFFFFFFFFu);  // grouplevel sign-extended
    EXPECT_EQ(Word(b, group + 24), 0x0000FFFFu);  // opacity not set

    const long last = long(Word(b, 16));
    EXPECT_EQ(Word(b, last + 8), 0x80000000u | 0x40000000u | 0x01000000u | 0x00800000u | 0x00400000u);
    EXPECT_EQ(Word(b, last + 20), UInt32(F(2.75)));
    EXPECT_EQ(long(b.size()), last + 28 + 8 + 5 * 8);  // "abcd" takes 8 bytes
}

TEST(PackedFriskets, NamesTakeWholeWords) {
    for (auto [name, area] : {std::pair{"", 0}, {"a", 4}, {"abc", 4}, {"abcd", 8}}) {
        frisket* f = Square(0, 0, 1, 1, name);
        EXPECT_EQ(calculate_packed_frisket_size(f, false), 28 + area + 5 * 8) << name;
        freefrisket(f);
    }
}

TEST(PackedFriskets, PackUnpackPackGivesTheSameBytes) {
    List l;
    Sample(l);
    Handle h = pack_frisket_queue(&l.q, 0, false);
    const std::vector<char> once(*h, *h + GetHandleSize(h));
    List read;
    read.Add(Square(0, 0, 1, 1, "kept"));
    ASSERT_TRUE(unpack_frisket_queue(&read.q, h, false, nullptr));
    DisposeHandle(h);
    ASSERT_EQ(countqueue(&read.q), 4);
    EXPECT_EQ(NameOf(read.At(0)), "kept");
    frisket* g = read.At(2);
    EXPECT_TRUE(g->group);
    EXPECT_TRUE(g->open);
    EXPECT_EQ(g->points, nullptr);
    ASSERT_EQ(countqueue(&g->holes), 2);
    EXPECT_EQ(NameOf(frisket_of(g->holes.next)), "m1");
    EXPECT_EQ(NameOf(frisket_of(g->holes.previous)), "m2");
    EXPECT_EQ(g->opacity, 0xFFFF);
    EXPECT_EQ(g->grouplevel, -1);
    EXPECT_EQ(read.At(1)->cpt_count, 2);
    EXPECT_EQ(read.At(1)->bounds.max_x, F(10));
    EXPECT_EQ(read.At(3)->feather_radius, F(2.75));
    frisket* kept = read.At(0);  // packs only what was read
    remqueue(&kept->link);
    freefrisket(kept);
    EXPECT_EQ(Bytes(pack_frisket_queue(&read.q, 0, false)), once);
}

TEST(PackedFriskets, MasksOmittedPointsAndRenderedReading) {
    List l;
    Sample(l);
    const std::vector<char> selected = Bytes(pack_frisket_queue(&l.q, 2, false));
    EXPECT_EQ(Word(selected, 4), 1u);

    // Without points a path with control points is rebuilt from them.
    frisket* curve = l.At(0);
    curve->flags |= kFrisketControlPoints;
    SetCpts(curve, {{0, F(0), F(0), F(0), F(0), F(4), F(0)},
                    {0, F(4), F(0), F(4), F(0), F(4), F(4)},
                    {0, F(4), F(4), F(4), F(4), F(0), F(0)}});
    Handle h = pack_a_frisket(curve, true);
    EXPECT_EQ(ReadBigEndian32(*h + 12), 0u);
    frisket* back = unpack_a_frisket(h);
    DisposeHandle(h);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->point_count, 3);  // a triangle of three straight segments
    EXPECT_EQ(frisket_points(back)[2].y, F(4));
    freefrisket(back);

    h = pack_frisket_queue(&l.q, 0, false);
    List rendered;
    ASSERT_TRUE(unpack_frisket_queue(&rendered.q, h, true, nullptr));
    DisposeHandle(h);
    const UInt16 flags = rendered.At(2)->flags;
    EXPECT_TRUE(flags & kFrisketRendered);
    EXPECT_TRUE(flags & kFrisketSelected);
    EXPECT_FALSE(flags & kFrisketRepresentative);
    EXPECT_FALSE(rendered.At(0)->flags & kFrisketControlPoints);
}

TEST(PackedFriskets, ShortRecordsTakeTheCallersName) {
    // 'FSKT', 1, 12; P = 4, points right after the C word, no children.
    std::vector<char> b(12 + 12 + 32);
    const UInt32 head[] = {0x46534B54, 1, 12, 4, 24, 0};
    for (int i = 0; i < 6; ++i) WriteBigEndian32(b.data() + 4 * i, head[i]);
    const SInt32 pts[8] = {0, 0, F(5), 0, F(5), F(5), 0, 0};
    for (int i = 0; i < 8; ++i) WriteBigEndian32(b.data() + 24 + 4 * i, UInt32(pts[i]));
    const unsigned char name[] = "\4bird";
    List l;
    ASSERT_TRUE(unpack_frisket_block(&l.q, b.data(), long(b.size()), false, name));
    frisket* f = l.At(0);
    EXPECT_EQ(NameOf(f), "bird");
    EXPECT_EQ(f->opacity, 0);
    EXPECT_EQ(f->feather_radius, 0);
    EXPECT_EQ(f->point_count, 3);
}

TEST(PackedFriskets, DamagedBlocksAreRefusedAndChangeNothing) {
    List l;
    Sample(l);
    const std::vector<char> good = Bytes(pack_frisket_queue(&l.q, 0, false));
    const long R = long(Word(good, 8));
    auto with = [&](long at, UInt32 v) {
        std::vector<char> b = good;
        WriteBigEndian32(b.data() + at, v);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<char> block;
    } cases[] = {
        {"another code", with(0, 0x46534B55)},
        {"truncated", std::vector<char>(good.begin(), good.end() - 4)},
        {"header cut", std::vector<char>(good.begin(), good.begin() + 10)},
        {"count past the block", with(4, 0x7000)},
        {"count beyond its field", with(4, 0x10003)},
        {"record past the end", with(8, UInt32(good.size()))},
        {"record inside the header", with(8, 4)},
        {"child pointing at itself", with(R + 12, UInt32(R))},
        {"child before its parent's points end", with(R + 12, Word(good, R + 4))},
        {"points past the end", with(R + 4, UInt32(good.size() - 8))},
        {"points into the child offsets", with(R + 4, UInt32(R + 12))},
        {"too many children", with(R + 8, Word(good, R + 8) + 40)},
        {"unused flag bits", with(R + 8, Word(good, R + 8) | 0x00010000)},
        {"huge point count", with(R, 0x80000000)},
        {"control points past the points", with(R + 16 + 12, 0x7000)},
        {"control point count beyond its field", with(R + 16 + 12, 0x10002)},
        {"name past the points", with(R + 16 + 16, 0xFF000000 | (Word(good, R + 32) & 0xFFFFFF))},
    };
    for (const Case& c : cases) {
        List out;
        out.Add(Square(0, 0, 1, 1, "mine"));
        EXPECT_FALSE(unpack_frisket_block(&out.q, c.block.data(), long(c.block.size()), false,
                                          nullptr))
            << c.what;
        EXPECT_EQ(countqueue(&out.q), 1) << c.what;
        EXPECT_EQ(NameOf(out.At(0)), "mine");
    }
    List ok;
    EXPECT_TRUE(unpack_frisket_block(&ok.q, good.data(), long(good.size()), false, nullptr));
}

}  // namespace
