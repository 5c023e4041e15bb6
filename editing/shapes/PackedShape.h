// A shape as it travels in documents and scripts: a 108-byte big-endian header, the n + 1 control
// points (ten big-endian words each), a note block (an int16 length L, 0 for no note, then the
// note as a Pascal string of L bytes padded to even) and its compound members, chained one of
// two ways:
// - the document form: each record followed directly by its members' records, as many as its
//   header's child count says;
// - the list form of scripts: an int16 count and that many records, each followed by the list of
//   its members.
// Readers are told how many bytes remain and refuse whatever does not fit in them.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"

constexpr short kPackedShapeHeaderSize = 108;
constexpr short kPackedShapeVersion = 2;
// Members nested deeper than this are taken for damaged data.
constexpr int kPackedShapeMaxDepth = 32;
// Stop alerts: not enough memory for the control points; damaged or unreadable shape data.
constexpr short kShapePointsMemoryAlert = 548;
constexpr short kShapeDataDamagedAlert = 549;

// The shape's header, into 108 bytes of buffer; 108 into size_out.
void externalize_shape(char* buffer, const shape* s, long* size_out);
// Reads the 108 bytes of a header into s (whose members are disposed of). size_out and
// child_count_out (either may be null) get the header's size and child count, also when the
// header is refused: another version or size, or a name longer than its field.
Boolean input_shape(shape* s, const char* buffer, short* size_out, long* child_count_out);

// The document form of a shape with its members: its size, and writing it (to the end, which
// is returned).
long externalized_shape_size(const shape* s);
char* externalize_shape_tree(char* buffer, const shape* s);
// A new shape with its members read from the document form, the cursor and remaining moved
// past it; null for damaged or short data, or when memory runs out.
shape* internalize_shape_tree(const char*& data, long& remaining);

// The list form of count shapes from first on in their list order (each with its members).
long s_pack_estimate(const shape* first, short count);
char* pack_shapes_inner(char* buffer, const shape* first, short count);
// A new block of exactly that size, or null when memory runs out.
Handle pack_shapes(const shape* first, short count);
// Reads a list-form block into new shapes appended to the list; the callback (may be null) sees
// every top-level shape once it is appended. False, after stop alert 549, for damaged data or
// memory running out; the shapes appended before stay.
Boolean unpack_shapes(Handle h, queue* list, void (*callback)(shape*));
// The end of what was read, remaining lessened by it; null on failure.
const char* unpack_shapes_inner(const char* data, long* remaining, queue* list,
                                void (*callback)(shape*));
