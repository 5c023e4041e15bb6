// Colour call-outs kept with a picture (the document or an image layer): a line from the point
// where the colour was sampled to where its label stands. Coordinates are pixels of the owning
// picture. Also their packed form, 40 bytes a record, and what moving, scaling and copying the
// picture does to them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

constexpr size_t kAnnotationRecordSize = 40;
constexpr size_t kAnnotationLabelBytes = 32;

struct Annotation {
    SInt16 src_v = 0, src_h = 0;
    SInt16 dst_v = 0, dst_h = 0;
    char label[kAnnotationLabelBytes + 1] = {};  // always terminated
};

using AnnotationList = std::vector<Annotation>;

// The records in list order, in memory byte order (the file's byte order is the writer's).
std::vector<UInt8> pack_annotations(const AnnotationList& list);
// Appends one annotation per whole record; a remainder is ignored, a label read only within its
// 32 bytes.
void unpack_annotations(AnnotationList& list, const UInt8* data, size_t size);

void translate_annotations(AnnotationList& list, SInt16 dh, SInt16 dv);
// Scales every point by new/old, rounded to nearest; nothing when an old size is 0.
void resize_annotations(AnnotationList& list, SInt16 old_height, SInt16 old_width, SInt16 new_height,
                        SInt16 new_width);
void copy_annotations(AnnotationList& to, const AnnotationList& from);

// A label from a colour's name: its first 31 characters, then "*" when the match is not exact.
std::string annotation_label(const std::string& name, bool exact);
void set_annotation_label(Annotation& a, const std::string& label);

// The label's box beside the destination (window points), for a label w pixels wide.
Rect compute_annotation_text_rect(Point src, Point dst, short w);
