// Selection paths packed into one flat block of big-endian 32-bit words, code 'FSKT', for
// documents, path libraries, scripts and undo records:
//
//   0  'FSKT'   4  N, the number of top-level records   8  N record offsets (bytes from 0)
//
// Record at R, with C children, K control points, a name area of n bytes and P points
// (G = R + 12 + 4C):
//   R+0 P (point_count + 1, or 0)   R+4 offset of the points   R+8 C | flag bits
//   R+12 C child offsets   G grouplevel   G+4 opacity   G+8 feather radius   G+12 K
//   G+16 the name as a Pascal string padded to a multiple of 4 (n = 0 without a name)
//   G+16+n K control points of seven words   then the P points (x, y); then the children,
//   each complete before the next.
// A record whose points start right after its child offsets is an older short record: it has
// no grouplevel, opacity, feather, control points or name of its own.
//
// The readers trust nothing in a block: every offset, count and length is checked against it,
// records and their children must follow each other without overlapping, and a block that
// fails any check is refused (with a beep) leaving the destination as it was.
#pragma once

#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"

constexpr UInt32 kPackedFrisketCode = 0x46534B54;  // 'FSKT'
// Records nested deeper than this are taken for damaged data.
constexpr int kPackedFrisketMaxDepth = 64;

// Flag bits of the word at R + 8.
enum : UInt32 {
    kPackedInverted = 0x80000000,
    kPackedNamed = 0x40000000,
    kPackedOpen = 0x20000000,
    kPackedGroup = 0x10000000,
    kPackedBezierClosed = 0x08000000,
    kPackedControlPoints = 0x04000000,
    kPackedRendered = 0x02000000,
    kPackedRepresentative = 0x01000000,
    kPackedWinding = 0x00800000,
    kPackedNoHit = 0x00400000,
    kPacked0200 = 0x00200000,
};

// The paths of the list whose flags share a bit with mask (all when mask is 0); paths whose
// curve is current are flattened first (with mask 0 they keep their control_points bit). With
// omit_points, paths with control points are stored without their polygon. Paths with neither
// points nor control points are left out. Null when memory runs out.
Handle pack_frisket_queue(queue* paths, short mask, bool omit_points);
// A block of the one path (flattened first when its curve is current).
Handle pack_a_frisket(frisket* f, bool omit_points);
// Bytes of the record and all its children.
long calculate_packed_frisket_size(const frisket* f, bool omit_points);
// Writes the record and its children at destination, which lies offset bytes into the block;
// the bytes written.
long pack_frisket(const frisket* f, char* destination, long offset, bool omit_points);

// Appends the block's top-level paths, in order, to the list; name names short records. False
// for a damaged block or when memory runs out; the list is then unchanged.
bool unpack_frisket_queue(queue* paths, Handle block, bool as_rendered, const unsigned char* name);
bool unpack_frisket_block(queue* paths, const char* block, long size, bool as_rendered,
                          const unsigned char* name);
// The path of a block of exactly one path; null when refused.
frisket* unpack_a_frisket(Handle block);
// The record at offset of the block, with its children; null when refused.
frisket* unpack_frisket(const char* block, long size, long offset, const unsigned char* name,
                        bool as_rendered);
