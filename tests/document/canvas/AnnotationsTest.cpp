/*
 * Checks annotation lists as plain data, with no document or fixture: packing into fixed-size
 * records and back, moving, scaling and appending, making labels from colour names, and placing a
 * label's rectangle beside its line. Each test builds its own small list and compares exact
 * numbers, so a change in record size, rounding or margins shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/canvas/Annotations.h"

namespace {

// Takes vertical before horizontal, as Point does, while translate_annotations takes the
// horizontal distance first.
Annotation at(SInt16 sv, SInt16 sh, SInt16 dv, SInt16 dh, const std::string& label = "") {
    Annotation a;
    a.src_v = sv, a.src_h = sh, a.dst_v = dv, a.dst_h = dh;
    set_annotation_label(a, label);
    return a;
}

TEST(Annotations, PackedRecordsAreWholeAndBounded) {
    const AnnotationList two = {at(1, 2, 3, 4, "Cadmium Red"), at(-5, 6, -7, 8, std::string(32, 'x'))};
    const std::vector<UInt8> packed = pack_annotations(two);
    // Two records of 40 bytes each.
    ASSERT_EQ(packed.size(), 80u);
    // 95 bytes: two whole records, the rest ignored.
    std::vector<UInt8> longer = packed;
    longer.resize(95, 'z');
    AnnotationList back;
    unpack_annotations(back, longer.data(), longer.size());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(pack_annotations(back), packed);
    EXPECT_EQ(std::string(back[0].label), "Cadmium Red");
    // A full 32-byte label has no terminator in the record; the list's copy stops at 32.
    EXPECT_EQ(std::string(back[1].label), std::string(32, 'x'));
    EXPECT_EQ(back[1].src_v, -5);
    EXPECT_EQ(back[1].dst_h, 8);
    AnnotationList none;
    // One byte short of a record, so nothing is unpacked.
    unpack_annotations(none, packed.data(), 39);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(pack_annotations({}).empty());
}

TEST(Annotations, MovingScalingAndCopying) {
    AnnotationList list = {at(10, 20, 30, 40)};
    translate_annotations(list, 5, -3);
    EXPECT_EQ(list[0].src_h, 25);
    EXPECT_EQ(list[0].src_v, 7);
    EXPECT_EQ(list[0].dst_h, 45);
    EXPECT_EQ(list[0].dst_v, 27);

    AnnotationList scaled = {at(11, 11, -11, 199)};
    // Old height and width, then new height and width. Half the old size is added before dividing:
    // 11 becomes (550 + 50) / 100 = 6 vertically and (1100 + 100) / 200 = 6 horizontally.
    resize_annotations(scaled, 100, 200, 50, 100);
    EXPECT_EQ(scaled[0].src_v, 6);
    EXPECT_EQ(scaled[0].src_h, 6);
    EXPECT_EQ(scaled[0].dst_v, -5);  // (−550 + 50) / 100, truncated towards zero
    EXPECT_EQ(scaled[0].dst_h, 100);
    resize_annotations(scaled, 0, 200, 50, 100);  // an old size of 0 changes nothing
    EXPECT_EQ(scaled[0].src_v, 6);

    AnnotationList to = {at(1, 1, 1, 1, "a")};
    copy_annotations(to, list);
    ASSERT_EQ(to.size(), 2u);
    EXPECT_EQ(to[1].src_h, 25);
    // The source is also the destination: its two entries are appended once, giving four, so the
    // copy must not chase the list's growing end.
    copy_annotations(to, to);
    EXPECT_EQ(to.size(), 4u);
}

TEST(Annotations, LabelsFromColourNames) {
    const std::string forty(40, 'n');
    struct Case {
        std::string name;
        bool exact;
        std::string label;
    } cases[] = {
        {"Ultramarine", true, "Ultramarine"},
        {"Ultramarine", false, "Ultramarine*"},
        {forty, true, std::string(31, 'n')},
        {forty, false, std::string(31, 'n') + "*"},
        {"", false, "*"},
    };
    // An inexact match is marked with an asterisk. The name is cut to 31 characters in either
    // case, so the marked label can fill all 32 bytes and must still read back whole.
    for (const Case& c : cases) {
        EXPECT_EQ(annotation_label(c.name, c.exact), c.label) << c.name << " " << c.exact;
        Annotation a;
        set_annotation_label(a, c.label);
        EXPECT_EQ(std::string(a.label), c.label);
    }
}

TEST(Annotations, LabelStandsBesideTheDestination) {
    // Mostly horizontal to the right: the label starts at the destination.
    Rect r = compute_annotation_text_rect(Point{10, 10}, Point{20, 100}, 30);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 11);
    // The text width of 30 plus 4 pixels of margin.
    EXPECT_EQ(r.right, 134);
    EXPECT_EQ(r.bottom, 23);
    // To the left it ends there.
    r = compute_annotation_text_rect(Point{10, 100}, Point{20, 10}, 30);
    EXPECT_EQ(r.right, 10);
    // Mostly vertical downwards: centred below, its top 2 pixels under the destination.
    r = compute_annotation_text_rect(Point{10, 50}, Point{90, 55}, 31);
    EXPECT_EQ(r.top, 92);
    // Half of 31 is truncated to 15, then the 2-pixel margin is taken off, giving 38.
    EXPECT_EQ(r.left, 55 - 15 - 2);
    // Upwards: above it.
    r = compute_annotation_text_rect(Point{90, 50}, Point{10, 55}, 31);
    // The bottom stays 2 pixels above the destination at 10, and the 12-pixel height carries the
    // top past zero without clamping.
    EXPECT_EQ(r.top, -4);
    EXPECT_EQ(r.bottom, 8);
}

}  // namespace
