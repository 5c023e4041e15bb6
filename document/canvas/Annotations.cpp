/*
 * Packs annotations into fixed-size records and back, and moves, scales, copies, labels and places
 * them. A record holds four 16-bit coordinates in the machine's own byte order, v before h, with
 * the label from byte 8 on. Packing and unpacking must keep to that same layout.
 */
#include "document/canvas/Annotations.h"

#include <cstdlib>
#include <cstring>

std::vector<UInt8> pack_annotations(const AnnotationList& list) {
    std::vector<UInt8> out(list.size() * kAnnotationRecordSize, 0);
    UInt8* p = out.data();
    for (const Annotation& a : list) {
        const SInt16 points[4] = {a.src_v, a.src_h, a.dst_v, a.dst_h};
        std::memcpy(p, points, sizeof points);
        // A label may fill all its bytes without a terminator, so its length is bounded; the rest
        // of the record is already zero.
        std::memcpy(p + 8, a.label, strnlen(a.label, kAnnotationLabelBytes));
        p += kAnnotationRecordSize;
    }
    return out;
}

// Adds to what the list holds. An incomplete record at the end is ignored.
void unpack_annotations(AnnotationList& list, const UInt8* data, size_t size) {
    if (!data) return;
    for (size_t at = 0; at + kAnnotationRecordSize <= size; at += kAnnotationRecordSize) {
        Annotation a;
        SInt16 points[4];
        std::memcpy(points, data + at, sizeof points);
        a.src_v = points[0], a.src_h = points[1], a.dst_v = points[2], a.dst_h = points[3];
        const char* label = reinterpret_cast<const char*>(data + at + 8);
        std::memcpy(a.label, label, strnlen(label, kAnnotationLabelBytes));
        list.push_back(a);
    }
}

void translate_annotations(AnnotationList& list, SInt16 dh, SInt16 dv) {
    for (Annotation& a : list) {
        a.src_h = SInt16(a.src_h + dh), a.dst_h = SInt16(a.dst_h + dh);
        a.src_v = SInt16(a.src_v + dv), a.dst_v = SInt16(a.dst_v + dv);
    }
}

void resize_annotations(AnnotationList& list, SInt16 old_height, SInt16 old_width, SInt16 new_height,
                        SInt16 new_width) {
    // The old sizes are divisors below.
    if (old_height == 0 || old_width == 0) return;
    // C++ division truncates towards zero, the halves included.
    auto scale = [](SInt16 c, int from, int to) { return SInt16((int(c) * to + from / 2) / from); };
    for (Annotation& a : list) {
        a.src_v = scale(a.src_v, old_height, new_height), a.dst_v = scale(a.dst_v, old_height, new_height);
        a.src_h = scale(a.src_h, old_width, new_width), a.dst_h = scale(a.dst_h, old_width, new_width);
    }
}

void copy_annotations(AnnotationList& to, const AnnotationList& from) {
    if (&to == &from) {
        // insert must not be given a range of the list it is growing, so a copy is taken first; 3
        // annotations become 6.
        const AnnotationList same = from;
        to.insert(to.end(), same.begin(), same.end());
        return;
    }
    to.insert(to.end(), from.begin(), from.end());
}

std::string annotation_label(const std::string& name, bool exact) {
    // One byte is kept free for the star that marks an inexact name.
    std::string label = name.substr(0, kAnnotationLabelBytes - 1);
    if (!exact) label += '*';
    return label;
}

void set_annotation_label(Annotation& a, const std::string& label) {
    // Clears the tail of a longer earlier label, since the copy adds no terminator.
    std::memset(a.label, 0, sizeof a.label);
    std::memcpy(a.label, label.data(), std::min(label.size(), kAnnotationLabelBytes));
}

Rect compute_annotation_text_rect(Point src, Point dst, short w) {
    const int dh = dst.h - src.h, dv = dst.v - src.v;
    int top = 0, left = 0;
    // The text goes beyond the end of the line: beside it when the line is mostly horizontal,
    // otherwise centred above or below. From h 10, v 10 to h 50, v 20 with w 30, top is 11, left
    // 50, bottom 23 and right 84. Equal distances, a line of no length included, take the second
    // branch, and dv of 0 puts the text above.
    if (std::abs(dh) > std::abs(dv)) {
        top = dst.v - 9;
        left = dh > 0 ? dst.h : dst.h - w - 4;
    } else {
        left = dst.h - w / 2 - 2;
        top = dv > 0 ? dst.v + 2 : dst.v - 14;
    }
    return Rect{SInt16(top), SInt16(left), SInt16(top + 12), SInt16(left + w + 4)};
}
