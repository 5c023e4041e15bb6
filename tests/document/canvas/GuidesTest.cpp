/*
 * Checks that a document's guides and ruler settings survive being packed to bytes and unpacked
 * again. The fixture gives each test a fresh document, whose guides are kept in one circular list
 * for each direction. Positions are 16.16 fixed point, so 25 << 16 stands for 25.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "document/DocumentFixture.h"
#include "document/canvas/Guides.h"

namespace {

class Guides : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = make_picture(200, 300, "/tmp/guides.lmv", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        // The document goes before the base fixture is torn down, the reverse of SetUp.
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    std::vector<Fixed> Positions(bool vertical) {
        std::vector<Fixed> out;
        queue* list = guide_list(doc, vertical);
        // The head carries no guide and ends the walk when it comes round again. Positions are
        // returned in list order, so comparing them also checks the sorting.
        for (queue* q = list->next; q != list; q = q->next) out.push_back(guide_of(q)->position);
        return out;
    }
    canvas* doc = nullptr;
};

TEST_F(Guides, StoredLargestFirstAndReadBackAscending) {
    for (int x : {25, 10, 40}) ASSERT_TRUE(add_guide_direct(doc, x << 16, true));
    ASSERT_TRUE(add_guide_direct(doc, -(3 << 16), false));
    // The first entry is the lowest guide, 10, so the colour must come back on that same guide
    // after the round trip.
    guide_of(guide_list(doc, true)->next)->colour = 0x00123456;
    guide_of(guide_list(doc, false)->next)->locked = 1;
    const std::vector<UInt8> packed = pack_guides(doc);
    ASSERT_EQ(packed.size(), 4 * kPackedGuideSize);
    std::vector<Fixed> stored;
    for (size_t at = 0; at < packed.size(); at += kPackedGuideSize) {
        Fixed f;
        // The position starts at byte 2 of a record, which is not aligned for a four-byte read,
        // hence the copy. Byte 0 is 1 for a vertical guide, and the vertical guides come first.
        std::memcpy(&f, &packed[at + 2], 4);
        stored.push_back(f);
        EXPECT_EQ(packed[at], at < 3 * kPackedGuideSize ? 1 : 0);
    }
    EXPECT_EQ(stored, (std::vector<Fixed>{40 << 16, 25 << 16, 10 << 16, -(3 << 16)}));
    // Emptied first, so that the guides found afterwards can only have come from the bytes.
    free_guides(doc->guide_info);
    ASSERT_TRUE(unpack_guides(doc, packed.data(), packed.size()));
    EXPECT_EQ(Positions(true), (std::vector<Fixed>{10 << 16, 25 << 16, 40 << 16}));
    EXPECT_EQ(guide_of(guide_list(doc, true)->next)->colour, 0x00123456u);
    EXPECT_EQ(guide_of(guide_list(doc, false)->next)->locked, 1);
    EXPECT_EQ(pack_guides(doc), packed);
}

TEST_F(Guides, AStrayTailAfterTheRecordsIsToldOfAndTheWholeRecordsKept) {
    std::vector<UInt8> two(2 * kPackedGuideSize + 1, 0);
    // One vertical and one horizontal guide, so the count below has to cover both lists.
    two[0] = 1;
    EXPECT_FALSE(unpack_guides(doc, two.data(), two.size()));  // 25 bytes: a stray byte
    EXPECT_EQ(count_guides(doc->guide_info), 2u);
    free_guides(doc->guide_info);
    EXPECT_TRUE(unpack_guides(doc, nullptr, 0));  // none is a good record
    EXPECT_EQ(count_guides(doc->guide_info), 0u);
    // Out of order still reads sorted.
    std::vector<UInt8> rising(2 * kPackedGuideSize, 0);
    const Fixed a = 5 << 16, b = 9 << 16;
    std::memcpy(&rising[2], &a, 4);
    std::memcpy(&rising[kPackedGuideSize + 2], &b, 4);
    ASSERT_TRUE(unpack_guides(doc, rising.data(), rising.size()));
    EXPECT_EQ(Positions(false), (std::vector<Fixed>{a, b}));

    // The buffers are filled with ones, so a record of the wrong length that was applied even in
    // part could replace this 5.
    doc->ruler_info->unit = 5;
    for (size_t n : {0, 12, 13, 15}) {
        const std::vector<UInt8> r(n, 1);
        EXPECT_FALSE(unpack_ruler_guide_prefs(doc, r.data(), r.size())) << n;
        EXPECT_EQ(doc->ruler_info->unit, 5) << n;
    }
}

TEST_F(Guides, RulerSettingsRoundTripAtTheirOffsets) {
    doc->ruler_info->shown = 1;
    doc->ruler_info->option = 1;  // snap to ticks
    doc->ruler_info->unit = 3;
    doc->ruler_info->values[0] = 0x00050006;
    // A negative value shows that the sign survives the packing.
    doc->ruler_info->values[1] = -0x20000;
    doc->guide_info->shown = 1;
    doc->guide_info->option = 0;
    const std::vector<UInt8> r = pack_ruler_guide_prefs(doc);
    ASSERT_EQ(r.size(), kPackedRulerSize);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[12], 1);
    EXPECT_EQ(r[13], 0);
    // A second document starts with settings of its own, so equal bytes afterwards show that
    // unpacking carried the settings over.
    canvas* other = make_picture(10, 10, "/tmp/other.lmv", 0x00FFFFFF, false);
    ASSERT_TRUE(unpack_ruler_guide_prefs(other, r.data(), r.size()));
    EXPECT_EQ(pack_ruler_guide_prefs(other), r);
    EXPECT_EQ(other->ruler_info->values[1], -0x20000);
    dispose_picture(other);
}

}  // namespace
