// The guides of a document: each of its guide record's two lists (vertical guides, horizontal
// guides) holds guides at 16.16 picture positions in ascending order. The same lists serve the
// native 'GUID' record, the guides other formats carry and the rulers that edit them.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

class canvas;
struct guide_info_record;

struct guide_entry {
    queue link{nullptr, nullptr};  // first: the list's links are the guide's
    Fixed position = 0;
    UInt32 colour = 0;  // 0x00RRGGBB
    UInt8 locked = 0;   // a locked guide is not dragged
};

inline guide_entry* guide_of(queue* q) { return reinterpret_cast<guide_entry*>(q); }
inline const guide_entry* guide_of(const queue* q) { return reinterpret_cast<const guide_entry*>(q); }

// The list of one orientation; null without a guide record.
queue* guide_list(canvas* c, bool vertical);

// Adds a guide at position to the vertical (true) or horizontal list, keeping it sorted;
// false when the document has no guide record or memory is short.
bool add_guide_direct(canvas* c, Fixed position, bool vertical);
// Puts an unlinked guide back into its list before the first guide of a greater position.
void insert_guide_sorted(queue* list, guide_entry* g);
// Unlinks and frees one guide.
void delete_guide(guide_entry* g);
// Frees every guide of both lists.
void free_guides(guide_info_record* g);
size_t count_guides(const guide_info_record* g);

// The stored form, in memory order (the file's byte-order flippers make it big-endian): 12
// bytes a guide; vertical guides first, each list from its
// largest position to its smallest.
constexpr size_t kPackedGuideSize = 12;
std::vector<UInt8> pack_guides(const canvas* c);
// Adds the guides of a stored record to the document's lists: every whole 12 bytes; a tail
// shorter than a guide is left and answers false, the guides before it kept.
bool unpack_guides(canvas* c, const UInt8* data, size_t size);

// The ruler and guide settings' stored form, in memory order: 14 bytes (show rulers, snap to ruler
// ticks, units, origin x and y, show guides, snap to guides).
constexpr size_t kPackedRulerSize = 14;
std::vector<UInt8> pack_ruler_guide_prefs(const canvas* c);
// Refuses (false, nothing changed) a record of any other length.
bool unpack_ruler_guide_prefs(canvas* c, const UInt8* data, size_t size);
