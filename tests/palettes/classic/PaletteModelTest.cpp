/*
 * Checks the palette model without a window or resources: lists of objects and their iterator, the
 * registry of palettes by number, the stored records' byte order, and the base object's reading,
 * packing and moving. Objects are linked straight into the queues of a palette, a page or a
 * section, so a test that links its own locals has to unlink them again before it ends. The stored
 * form is big-endian, so the tests fill a record in host order, swap it, and then look at its
 * bytes or hand it to the reading constructor.
 */
#include "palettes/classic/PaletteModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/ScoreCards.h"

namespace {

bool Same(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

// Keeps a count outside the object, so the count can still be read once the objects are deleted;
// it must outlive them all.
struct Counted : palette_obj {
    explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
    ~Counted() override { --*alive_; }
    int* alive_;
};

TEST(PaletteObjectIterator, WalksBothWaysAndSurvivesRemovingWhatItReturned) {
    palette p;
    EXPECT_EQ(p.objects.Count(), 0);
    TPaletteObjectIterator empty;
    // Starts as a non-null pointer, so the null found afterwards must have been written by the
    // failing Next.
    palette_obj* out = reinterpret_cast<palette_obj*>(&p);
    empty.Init(&p, nullptr);
    EXPECT_FALSE(empty.Next(out));
    EXPECT_EQ(out, nullptr);

    int alive = 0;
    std::vector<palette_obj*> made;
    for (short i = 0; i < 4; ++i) {
        made.push_back(new Counted(&alive));
        made.back()->id = i;
        p.objects.PushBack(made.back());
    }
    EXPECT_EQ(p.objects.Count(), 4);
    std::vector<short> backwards;
    TPaletteObjectIterator back;
    back.InitBackwards(&p, nullptr);
    for (palette_obj* o; back.Next(o);) backwards.push_back(o->id);
    EXPECT_EQ(backwards, (std::vector<short>{3, 2, 1, 0}));

    // Each object removed and deleted right after it is returned: none is skipped.
    std::vector<short> seen;
    TPaletteObjectIterator it;
    it.Init(&p, nullptr);
    for (palette_obj* o; it.Next(o);) {
        seen.push_back(o->id);
        // Unlinked before the delete, or the list would keep a link into freed memory. The walk
        // goes on afterwards, so the iterator must not depend on the object it just returned.
        it.Remove(o);
        delete o;
    }
    EXPECT_EQ(seen, (std::vector<short>{0, 1, 2, 3}));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(p.objects.Count(), 0);
}

TEST(PaletteObjectIterator, APageWalksItsOwnObjects) {
    palette p;
    palette_state s;
    // One object per list, so whichever comes back tells which list was walked: a for the palette,
    // b for the page and, further down, c for the section.
    palette_obj a, b;
    p.objects.PushBack(&a);
    s.objects.PushBack(&b);
    TPaletteObjectIterator it;
    it.Init(&p, &s);
    palette_obj* o = nullptr;
    ASSERT_TRUE(it.Next(o));
    EXPECT_EQ(o, &b);
    EXPECT_FALSE(it.Next(o));

    // A page outranks a section: only without a page does the section's own list walk.
    Rect header = {0, 0, 10, 10};
    score_card_object card(1, 0, 0, &p, &header, reinterpret_cast<const unsigned char*>("\x01S"), -1, nullptr);
    palette_obj c;
    card.objects.PushBack(&c);
    it.Init(&p, &s, &card);
    ASSERT_TRUE(it.Next(o));
    EXPECT_EQ(o, &b);
    it.InitBackwards(&p, nullptr, &card);
    ASSERT_TRUE(it.Next(o));
    EXPECT_EQ(o, &c);
    TQueue::Remove(&c);
    TQueue::Remove(&a);
    TQueue::Remove(&b);
}

TEST(PaletteRegistry, GrowsWithEmptySlotsAndAddsFromSix) {
    CPaletteMgr::RemoveAll();
    palette a, b, c;
    EXPECT_EQ(CPaletteMgr::GetAt(0), nullptr);
    // SetAt hands back the slot's previous holder: null for a slot just made by growing, and &a
    // when b replaces it below.
    EXPECT_EQ(CPaletteMgr::SetAt(10, &a), nullptr);
    EXPECT_EQ(CPaletteMgr::GetCount(), 11);
    for (long i = 0; i < 10; ++i) EXPECT_EQ(CPaletteMgr::GetAt(i), nullptr);
    EXPECT_EQ(CPaletteMgr::SetAt(10, &b), &a);
    EXPECT_EQ(CPaletteMgr::GetAt(11), nullptr);
    CPaletteMgr::Add(&c);  // above 5 entries: at the end
    EXPECT_EQ(CPaletteMgr::GetAt(11), &c);
    EXPECT_EQ(c.number, 11);
    CPaletteMgr::RemoveAll();
    CPaletteMgr::SetAt(2, &a);
    CPaletteMgr::Add(&c);  // 3 entries: at 6, 3 to 5 empty
    EXPECT_EQ(CPaletteMgr::GetAt(6), &c);
    EXPECT_EQ(CPaletteMgr::GetAt(5), nullptr);
    CPaletteMgr::RemoveAll();
}

// Each stored record filled with distinct bytes: swapped once, the named fields turn around
// and everything else stays; swapped twice, it is as it was.
template <typename Record>
void CheckSwap(const std::vector<size_t>& unswapped) {
    Record r;
    UInt8* bytes = reinterpret_cast<UInt8*>(&r);
    // Since 7 is odd, values repeat only after 256 bytes and nearby bytes always differ, so a
    // field turned around can't look unchanged.
    for (size_t i = 0; i < sizeof r; ++i) bytes[i] = UInt8(i * 7 + 1);
    Record original = r;
    r.swap();
    const UInt8* before = reinterpret_cast<const UInt8*>(&original);
    for (size_t at : unswapped) EXPECT_EQ(bytes[at], before[at]) << "byte " << at;
    r.swap();
    EXPECT_EQ(std::memcmp(&r, &original, sizeof r), 0);
}

// Half open: Range(10, 16) gives offsets 10 to 15.
std::vector<size_t> Range(size_t from, size_t to) {
    std::vector<size_t> v;
    for (size_t i = from; i < to; ++i) v.push_back(i);
    return v;
}

TEST(StoredPaletteRecords, SwapExactlyTheirNamedFields) {
    // These are the offsets that must stay put, not the swapped ones. A change to a record's
    // layout moves them, so the lists must follow it.
    std::vector<size_t> p = Range(10, 16);
    for (auto r : {Range(22, 26), Range(66, 132), Range(138, 144)}) p.insert(p.end(), r.begin(), r.end());
    CheckSwap<packed_palette>(p);
    std::vector<size_t> s = Range(20, 24);
    for (auto r : {Range(38, 104), Range(110, 118)}) s.insert(s.end(), r.begin(), r.end());
    CheckSwap<packed_palette_state>(s);
    CheckSwap<packed_rb_group>(Range(20, 24));

    packed_palette record{};
    record.number = 0x0102;
    record.width = 0x0304;
    record.swap();
    const UInt8* b = reinterpret_cast<const UInt8*>(&record);
    // On a little-endian host 0x0102 lies in memory as 02 01; after the swap the high byte comes
    // first, at offset 8.
    EXPECT_EQ(b[8], 0x01);
    EXPECT_EQ(b[9], 0x02);
    EXPECT_EQ(b[132], 0x03);
}

TEST(PaletteObjectBase, ReadsItsHeaderWithTheAnchorsAndNameMended) {
    struct Case {
        UInt32 stored, read;
    } cases[] = {{0, 0xA00}, {0x500, 0x500}, {0xC00, 0xE00}, {0x8000000, 0x8000A00}};
    for (const Case& c : cases) {
        packed_palette_obj h{};
        h.id = 7;
        h.type = 13;
        h.flags = c.stored;
        h.rect[0] = 1, h.rect[1] = 2, h.rect[2] = 30, h.rect[3] = 40;
        // A name made up of a single carriage return is read as an empty one.
        h.name[0] = 1;
        h.name[1] = 13;
        h.swap();
        const char* cursor = reinterpret_cast<const char*>(&h);
        palette_obj o(cursor);
        // The constructor moves the cursor past the 76 bytes of the header, where a derived type's
        // own data would follow.
        EXPECT_EQ(cursor, reinterpret_cast<const char*>(&h) + 76);
        EXPECT_EQ(o.flags, c.read);
        EXPECT_EQ(o.id, 7);
        EXPECT_EQ(o.rect.right, 40);
        EXPECT_EQ(o.name[0], 0);
        // Packed again it reads the same.
        char out[76];
        char* w = out;
        o.pack(w, 1);
        EXPECT_EQ(w - out, o.packsize());
        const char* again = out;
        palette_obj copy(again);
        EXPECT_EQ(copy.flags, o.flags);
        EXPECT_TRUE(EqualRect(&copy.rect, &o.rect));
    }
}

TEST(PaletteObjectBase, MovesAndFollowsTheResizeByItsAnchors) {
    const Rect r{10, 20, 30, 60};
    palette_obj o(1, 13, 0xE00, nullptr, nullptr, &r, reinterpret_cast<const unsigned char*>("\3abc"));
    o.ro_rect = r;
    o.shadow_rect = r;
    // Across comes first, then down: left 20 + 3 = 23, top 10 - 2 = 8. All four rectangles move
    // together.
    o.translate(3, -2);
    for (const Rect* m : {&o.rect, &o.bounds, &o.ro_rect, &o.shadow_rect})
        EXPECT_TRUE(Same(*m, Rect{8, 23, 28, 63}));
    o.OnParentResize(10, 5);  // stretched across, kept at the top
    EXPECT_TRUE(Same(o.rect, Rect{8, 23, 28, 73}));
    o.flags = 0x500;  // follows the right and the bottom
    // Both edges of each axis shift, so the size is kept: left 23 + 4 = 27, right 73 + 4 = 77, top
    // 8 + 6 = 14, bottom 28 + 6 = 34.
    o.OnParentResize(4, 6);
    EXPECT_TRUE(Same(o.bounds, Rect{14, 27, 34, 77}));

    // -65536 is -1 in 16.16 fixed point, the same "no value" answer GetShort gives.
    EXPECT_EQ(o.GetFixed(), -65536);
    EXPECT_EQ(o.GetShort(), -1);
    // Starts with length 5, so a zero length shows that GetString wrote an empty string.
    unsigned char text[256] = {5};
    o.GetString(text);
    EXPECT_EQ(text[0], 0);
    // Not on the shown page: neither drawn nor marked.
    palette p;
    palette_state s;
    s.number = 2;
    palette_obj onPage(2, 13, 0, &p, &s, &r, nullptr);
    EXPECT_FALSE(onPage.Update(false, r));
}

}  // namespace
