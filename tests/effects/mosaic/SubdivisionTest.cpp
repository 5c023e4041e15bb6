#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "effects/mosaic/Subdivision.h"
#include "effects/mosaic/VlrTable.h"

namespace {

// The bounding triangle of a picture w by h, counter-clockwise on screen.
std::vector<SubPoint> Bounds(double w, double h) {
    return {{1.7 * w, -0.2 * h}, {-0.7 * w, -0.2 * h}, {0.5 * w, 2.5 * h}};
}

class SubdivisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = init_vlrtab(60000, 300);
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override { term_vlrtab(table); }
    Subdivision* Make(double w, double h) {
        auto b = Bounds(w, h);
        Subdivision* s = init_subdivision(table, b[0], b[1], b[2]);
        EXPECT_NE(s, nullptr);
        return s;
    }
    vlr_tab* table = nullptr;
};

using Segment = std::pair<std::pair<double, double>, std::pair<double, double>>;

// The undirected edges as sorted end-point pairs.
std::set<Segment> Edges(Subdivision* s) {
    std::set<Segment> out;
    for (SubHalf q = FirstEdge(s); q != kNoHalf; q = NextEdge(s, q)) {
        SubPoint o = Org(s, q), d = Dest(s, q);
        auto a = std::make_pair(o.x, o.y), b = std::make_pair(d.x, d.y);
        out.insert(a < b ? Segment{a, b} : Segment{b, a});
    }
    return out;
}

std::vector<SubPoint> Vertices(Subdivision* s) {
    std::set<std::pair<double, double>> seen;
    std::vector<SubPoint> out;
    for (SubHalf q = FirstEdge(s); q != kNoHalf; q = NextEdge(s, q))
        for (SubHalf half : {q, Sym(q)}) {
            SubPoint p = Org(s, half);
            if (seen.insert({p.x, p.y}).second) out.push_back(p);
        }
    return out;
}

// The sites a painter places: uniform, on a grid (many points on edges and on common circles),
// on one circle, and close together along a curving stroke.
std::vector<SubPoint> Sites(int which) {
    std::vector<SubPoint> out;
    std::mt19937 random(1234 + which);
    std::uniform_real_distribution<double> x(0, 300), y(0, 200);
    switch (which) {
        case 0:
            for (int i = 0; i < 400; ++i) out.push_back({x(random), y(random)});
            break;
        case 1:
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 12; ++j) out.push_back({10.0 + 15 * i, 10.0 + 15 * j});
            break;
        case 2:
            for (int i = 0; i < 64; ++i)
                out.push_back(
                    {150 + 80 * std::cos(i * M_PI / 32), 100 + 80 * std::sin(i * M_PI / 32)});
            out.push_back({150, 100});
            break;
        case 3:
            for (int i = 0; i < 300; ++i) {
                double t = i * 0.02;
                out.push_back({20 + 40 * t, 100 + 60 * std::sin(t * 2)});
            }
            break;
    }
    return out;
}

TEST_F(SubdivisionTest, EveryTriangleKeepsItsCircumcircleEmptyOfOtherSites) {
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        auto b = Bounds(300, 200);
        term_vlrtab(table);
        table = init_vlrtab(60000, 300);
        Subdivision* s = Make(300, 200);
        ASSERT_NE(s, nullptr);
        int inserted = 0;
        for (SubPoint p : Sites(which)) inserted += InsertSite(s, p);
        EXPECT_EQ(inserted, int(Sites(which).size()));
        // A triangulated triangle with n sites inside has 3 + 3n edges.
        EXPECT_EQ(Edges(s).size(), size_t(3 + 3 * inserted));
        // Locally: no edge between two triangles has the far corner of one inside the
        // circle of the other.
        for (SubHalf q = FirstEdge(s); q != kNoHalf; q = NextEdge(s, q))
            for (SubHalf e : {q, Sym(q)}) {
                SubPoint third = Dest(s, Lnext(s, e)), far = Dest(s, Oprev(s, e));
                if (ccw(Org(s, e), Dest(s, e), third) && RightOf(s, far, e)) {
                    EXPECT_FALSE(InCircle(Org(s, e), Dest(s, e), third, far));
                }
            }
        // Globally, against every site, for each counter-clockwise triangle.
        std::vector<SubPoint> vertices = Vertices(s);
        for (const SubdivisionPiece& tri : subdivision_pieces(s, 1)) {
            ASSERT_EQ(tri.corners.size(), 3u);
            SubPoint c = circumcenter(tri.corners[0], tri.corners[1], tri.corners[2]);
            double r = std::hypot(c.x - tri.corners[0].x, c.y - tri.corners[0].y);
            for (SubPoint corner : tri.corners)
                EXPECT_NEAR(std::hypot(c.x - corner.x, c.y - corner.y), r, 1e-6 * r);
            for (SubPoint v : vertices)
                EXPECT_GE(std::hypot(c.x - v.x, c.y - v.y), r * (1 - 1e-9))
                    << "site " << v.x << "," << v.y << " inside the circle about " << c.x << ","
                    << c.y;
        }
        // The triangles tile the bounding triangle.
        double area = 0;
        for (const SubdivisionPiece& tri : subdivision_pieces(s, 1))
            area += TriArea(tri.corners[0], tri.corners[1], tri.corners[2]);
        EXPECT_NEAR(area, TriArea(b[0], b[1], b[2]), 1e-6 * area);
    }
}

TEST_F(SubdivisionTest, ASiteAlreadyThereIsRefusedAndChangesNothing) {
    Subdivision* s = Make(100, 100);
    ASSERT_TRUE(InsertSite(s, {40, 30}));
    ASSERT_TRUE(InsertSite(s, {70, 60}));
    std::set<Segment> before = Edges(s);
    const SubPoint again[] = {{40, 30}, {40 + 5e-7, 30}, {70, 60 - 4e-7}, Bounds(100, 100)[1]};
    for (SubPoint p : again) {
        EXPECT_FALSE(InsertSite(s, p)) << p.x << "," << p.y;
        EXPECT_EQ(Edges(s), before);
    }
    EXPECT_TRUE(InsertSite(s, {40 + 1e-5, 30}));
}

TEST_F(SubdivisionTest, ASiteOnAnEdgeJoinsTheFourCornersOfItsQuadrilateral) {
    Subdivision* s = Make(100, 100);
    const SubPoint square[] = {{20, 50}, {80, 50}, {50, 20}, {50, 80}};
    for (SubPoint p : square) ASSERT_TRUE(InsertSite(s, p));
    // The four lie on one circle: one of the two diagonals was drawn.
    std::set<Segment> edges = Edges(s);
    Segment across{{20, 50}, {80, 50}}, down{{50, 20}, {50, 80}};
    ASSERT_NE(edges.count(across) + edges.count(down), 0u);
    ASSERT_TRUE(InsertSite(s, {50, 50}));
    edges = Edges(s);
    EXPECT_EQ(edges.count(across) + edges.count(down), 0u);
    for (SubPoint corner : square) {
        auto a = std::make_pair(50.0, 50.0), b = std::make_pair(corner.x, corner.y);
        EXPECT_EQ(edges.count(a < b ? Segment{a, b} : Segment{b, a}), 1u)
            << corner.x << "," << corner.y;
    }
}

TEST_F(SubdivisionTest, EverySiteHasAClosedCellAroundItTheBoundingCornersOpenOnes) {
    Subdivision* s = Make(300, 200);
    std::vector<SubPoint> sites = Sites(0);
    for (SubPoint p : sites) ASSERT_TRUE(InsertSite(s, p));
    for (short kind : {2, 3}) {
        SCOPED_TRACE(kind);
        std::vector<SubdivisionPiece> cells = subdivision_pieces(s, kind);
        size_t closed = 0;
        for (const SubdivisionPiece& cell : cells) {
            if (!cell.closed) {
                bool corner = false;
                for (SubPoint b : Bounds(300, 200)) corner |= points_close(b, cell.sample);
                EXPECT_TRUE(corner) << cell.sample.x << "," << cell.sample.y;
                continue;
            }
            ++closed;
            ASSERT_GE(cell.corners.size(), 3u);
            // Around its site counter-clockwise; a cell through circumcentres is convex about it.
            double area = 0;
            for (size_t i = 0; i < cell.corners.size(); ++i) {
                SubPoint a = cell.corners[i], b = cell.corners[(i + 1) % cell.corners.size()];
                EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
                area += TriArea(cell.sample, a, b);
                if (kind == 2) {
                    EXPECT_GE(TriArea(cell.sample, a, b), -1e-9);
                }
            }
            EXPECT_GT(area, 0);
        }
        EXPECT_EQ(closed, sites.size());
    }
}

TEST(SubdivisionGeometry, CircumcentresAndCentroids) {
    struct Case {
        SubPoint a, b, c, centre;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {5, -5}, {5, 0}},
        {{0, 0}, {10, 0}, {5, -20}, {5, -9.375}},
        // Obtuse at c: the centre lies on c's far side of ab.
        {{0, 0}, {10, 0}, {5, -1}, {5, 12}},
        // A right angle at c whose radicand rounding makes slightly negative.
        {{0, 0}, {6, 0}, {3, -3}, {3, 0}},
        {{0, 0}, {26, 0}, {25, -5}, {13, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ccw(c.a, c.b, c.c));
        SubPoint m = circumcenter(c.a, c.b, c.c);
        // A right angle's centre comes through the square root of a difference near 0.
        EXPECT_NEAR(m.x, c.centre.x, 1e-6) << c.c.x << "," << c.c.y;
        EXPECT_NEAR(m.y, c.centre.y, 1e-6) << c.c.x << "," << c.c.y;
    }
    SubPoint g = gravitycenter({0, 0}, {9, 0}, {3, -6});
    EXPECT_DOUBLE_EQ(g.x, 4);
    EXPECT_DOUBLE_EQ(g.y, -2);
}

// What a record of n bytes takes from a chunk, and what a fresh subdivision took from one.
long RecordCut(long n) {
    return kVlrHeaderSize +
           (n + kVlrRecordAlignment - 1) / kVlrRecordAlignment * kVlrRecordAlignment;
}
long FreshSubdivisionCut() {
    constexpr long kRoomy = 60000;
    vlr_tab* table = init_vlrtab(kRoomy, 8);
    auto b = Bounds(100, 100);
    EXPECT_NE(init_subdivision(table, b[0], b[1], b[2]), nullptr);
    long left = 0;
    const auto layout = vlr_layout(table);
    for (const vlr_hole_view& hole : layout.at(0)) left += hole.size;
    term_vlrtab(table);
    return kRoomy - left;
}

TEST(SubdivisionMemory, WithoutRoomForItsThreeEdgesNoSubdivisionIsMadeAndTheTableIsAsItWas) {
    // Room for the subdivision alone; for it and its page of edges but not its vertices'; for
    // all of it but a few bytes. No more chunks.
    const long start = RecordCut(long(sizeof(Subdivision)));
    const long edges = RecordCut(long(kSubEdgesPerPage * sizeof(SubEdge)) + kSubPageAlignment -
                                 kVlrRecordAlignment);
    const long fresh = FreshSubdivisionCut();
    ASSERT_GT(fresh, start + edges + 400);
    for (long chunk : {start + 20, start + edges + 400, fresh}) {
        vlr_tab* table = init_vlrtab(chunk, 8);
        ASSERT_NE(table, nullptr);
        vlr_set_chunks_allowed(table, 0);
        auto layout = vlr_layout(table);
        auto b = Bounds(100, 100);
        EXPECT_EQ(init_subdivision(table, b[0], b[1], b[2]), nullptr) << chunk;
        EXPECT_EQ(vlr_layout(table), layout);
        term_vlrtab(table);
    }
    // The sizes were just short: with a hole's descriptor over, it is made.
    vlr_tab* table = init_vlrtab(fresh + 16, 8);
    vlr_set_chunks_allowed(table, 0);
    auto b = Bounds(100, 100);
    EXPECT_NE(init_subdivision(table, b[0], b[1], b[2]), nullptr);
    term_vlrtab(table);
}

TEST(SubdivisionMemory, AnInsertionWithoutRoomForItsEdgesChangesNothing) {
    // Room for the fresh subdivision's records and no more: sites go in until its page of
    // edges has no room for the four an insertion reserves.
    vlr_tab* table = init_vlrtab(FreshSubdivisionCut() + 16, 8);
    ASSERT_NE(table, nullptr);
    vlr_set_chunks_allowed(table, 0);
    auto b = Bounds(100, 100);
    Subdivision* s = init_subdivision(table, b[0], b[1], b[2]);
    ASSERT_NE(s, nullptr);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0, 100), y(0, 100);
    int inserted = 0;
    SubPoint p{x(random), y(random)};
    std::set<Segment> before = Edges(s);
    auto layout = vlr_layout(table);
    for (; InsertSite(s, p); p = {x(random), y(random)}) {
        ++inserted;
        before = Edges(s);
        layout = vlr_layout(table);
    }
    // The one that failed changed nothing. A page holds 1,024 edges; a site takes three.
    EXPECT_EQ(Edges(s), before);
    EXPECT_EQ(vlr_layout(table), layout);
    EXPECT_GT(inserted, int(kSubEdgesPerPage / 3) - 5);
    EXPECT_FALSE(InsertSite(s, p));
    // The failure was for memory alone: with a chunk more the same site goes in.
    vlr_set_chunks_allowed(table, 1);
    EXPECT_TRUE(InsertSite(s, p));
    EXPECT_EQ(Edges(s).size(), size_t(3 + 3 * (inserted + 1)));
    term_vlrtab(table);
}

}  // namespace

namespace {

// FNV-1a over the exact bits of what the tessellation draws from a subdivision: every edge in
// list order and direction, and the pieces of each kind in their order, corners, samples and
// closedness. Any change to the walk, the insertion or the record handling that moves one
// edge, renumbers the list or reorders a cell's corners changes it.
struct Fnv {
    UInt64 h = 1469598103934665603ull;
    void Add(const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void Add(SubPoint p) {
        Add(&p.x, sizeof p.x);
        Add(&p.y, sizeof p.y);
    }
};

UInt64 DrawnHash(Subdivision* s, int inserted) {
    Fnv f;
    f.Add(&inserted, sizeof inserted);
    for (SubHalf q = FirstEdge(s); q != kNoHalf; q = NextEdge(s, q)) {
        f.Add(Org(s, q));
        f.Add(Dest(s, q));
    }
    for (short kind = 1; kind <= 3; ++kind)
        for (const SubdivisionPiece& piece : subdivision_pieces(s, kind)) {
            for (SubPoint c : piece.corners) f.Add(c);
            f.Add(piece.sample);
            const char closed = piece.closed;
            f.Add(&closed, 1);
        }
    return f.h;
}

// Site sets beyond the painter's: many sites uniform over a large picture (long walks), and a
// set with exact and near duplicates (within the tolerance and just outside it) of earlier
// sites and collinear runs.
std::vector<SubPoint> MoreSites(int which) {
    std::vector<SubPoint> out;
    std::mt19937 random(77 + which);
    std::uniform_real_distribution<double> x(0, 300), y(0, 200);
    if (which == 0) {
        for (int i = 0; i < 20000; ++i) out.push_back({x(random), y(random)});
    } else {
        for (int i = 0; i < 300; ++i) {
            SubPoint p{x(random), y(random)};
            out.push_back(p);
            if (i % 3 == 0) out.push_back(p);
            if (i % 5 == 0) out.push_back({p.x + 4e-7, p.y - 3e-7});
            if (i % 7 == 0) out.push_back({p.x + 2e-6, p.y});
        }
        for (int i = 0; i < 50; ++i) out.push_back({5.0 + 5 * i, 150});
        for (int i = 0; i < 40; ++i) out.push_back({7.0 + 6 * i, 7.0 + 4 * i});
    }
    return out;
}

}  // namespace

constexpr UInt64 kDrawnHashOfTheFirstSites = 0x982264bfdcbd0714ull;

// The edges and the pieces the tool draws, for site sets with duplicates, collinear and
// cocircular sites, are exactly those of the plain walk and insertion the subdivision was
// first built with (their hashes recorded from it).
TEST_F(SubdivisionTest, TheDrawnEdgesAndPiecesStayExactlyThoseOfThePlainInsertion) {
    struct Case {
        int set;  // 0..3 the painter's sites, 4.. MoreSites(set - 4)
        UInt64 hash;
    };
    const Case cases[] = {
        {0, kDrawnHashOfTheFirstSites}, {1, 0x9f52c23f269fbdb6ull}, {2, 0xeeb82fbbdb5ea62eull},
        {3, 0xc0cc77f709134ae2ull},     {4, 0xe4e7e12e7829c5eeull}, {5, 0x8f6d7910e1bebb75ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        term_vlrtab(table);
        table = init_vlrtab(60000, 300);
        Subdivision* s = Make(300, 200);
        ASSERT_NE(s, nullptr);
        int inserted = 0;
        for (SubPoint p : c.set < 4 ? Sites(c.set) : MoreSites(c.set - 4))
            inserted += InsertSite(s, p);
        EXPECT_EQ(DrawnHash(s, inserted), c.hash) << std::hex << DrawnHash(s, inserted);
    }
}

TEST(SubdivisionMemory, EdgesPastTheFirstPageTableAreKeptInListOrderReusedAndWalked) {
    // More edges than the first page table's pages hold, from chunks of a megabyte; each new
    // edge ends at two of the triangle's corners, by its number.
    vlr_tab* table = init_vlrtab(1 << 20, 64);
    ASSERT_NE(table, nullptr);
    auto b = Bounds(300, 200);
    Subdivision* s = init_subdivision(table, b[0], b[1], b[2]);
    ASSERT_NE(s, nullptr);
    const uint32_t count = kSubPagesPerTable * kSubEdgesPerPage + 3 * kSubEdgesPerPage;
    std::vector<SubHalf> made(count);
    for (uint32_t i = 0; i < count; ++i) {
        made[i] = MakeEdge(s);
        if (made[i] == kNoHalf) FAIL() << i;
        EndPoints(s, made[i], i % 3, (i + 1) % 3);
    }
    EXPECT_GT(s->edge_page_count, kSubPagesPerTable);
    // The list: the triangle's three, then every one made, with its ends and alone in its
    // rings (halves 0 and 2 by themselves, the dual halves together).
    SubHalf q = FirstEdge(s);
    for (int i = 0; i < 3; ++i) q = NextEdge(s, q);
    for (uint32_t i = 0; i < count; ++i, q = NextEdge(s, q)) {
        const bool kept = q == made[i] && points_close(Org(s, q), b[i % 3]) &&
                          points_close(Dest(s, q), b[(i + 1) % 3]) && Onext(s, q) == q &&
                          Onext(s, Sym(q)) == Sym(q) && Onext(s, Rot(q)) == invRot(q);
        if (!kept) FAIL() << i;
    }
    EXPECT_EQ(q, kNoHalf);
    // Slots given back in the first table and in a later one come back newest first, the
    // edges made of them appended.
    DeleteEdge(s, made[5]);
    DeleteEdge(s, made.back());
    EXPECT_EQ(MakeEdge(s), made.back());
    EXPECT_EQ(MakeEdge(s), made[5]);
    EXPECT_EQ(NextEdge(s, made.back()), made[5]);
    EXPECT_EQ(NextEdge(s, made[4]), made[6]);
    // With all of them given back the painter's sites go in on slots of the later tables, and
    // the walks through the directory draw what they drew in the first pages.
    for (SubHalf e : made) DeleteEdge(s, e);
    ASSERT_EQ(NextEdge(s, NextEdge(s, NextEdge(s, FirstEdge(s)))), kNoHalf);
    int inserted = 0;
    for (SubPoint p : Sites(0)) inserted += InsertSite(s, p);
    EXPECT_GE(s->tail >> kSubEdgePageShift, kSubPagesPerTable);
    EXPECT_EQ(DrawnHash(s, inserted), kDrawnHashOfTheFirstSites);
    term_vlrtab(table);
}
