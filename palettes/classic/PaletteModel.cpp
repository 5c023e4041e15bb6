/*
 * Converts palettes, their pages and radio groups between in-memory records and packed stored
 * records, keeps the registry of palettes by number, and walks object lists. to_packed and
 * from_packed copy values in the machine's own byte order, and swap() reverses the stored fields
 * in place. On a little-endian machine a record is therefore swapped after to_packed when writing
 * and before from_packed when reading. Links and pointers never cross over, so lists, owners and
 * windows have to be connected separately. The registry and the list of palettes are independent:
 * changing one leaves the other as it was.
 */
#include "palettes/classic/PaletteModel.h"

#include <cstring>
#include <utility>

#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/ScoreCards.h"

namespace {

// Reverses a field's bytes in place; stored fields may sit at any even address.
void reverse(void* at, size_t size) {
    // Works bytewise because of those addresses: 01 02 03 04 becomes 04 03 02 01, and a one-byte
    // field stays unchanged.
    char* b = static_cast<char*>(at);
    for (size_t i = 0; i < size / 2; ++i) std::swap(b[i], b[size - 1 - i]);
}

}  // namespace

// The field of the record at `this`, named.
#define SWAP(Record, field) \
    reverse(reinterpret_cast<char*>(this) + offsetof(Record, field), sizeof(Record::field))
// A list head's two links (an object list head's dispatch word means nothing stored).
#define SWAP_LINKS(Record, head)                                                   \
    do {                                                                           \
        reverse(reinterpret_cast<char*>(this) + offsetof(Record, head.next), 4);   \
        reverse(reinterpret_cast<char*>(this) + offsetof(Record, head.prev), 4);   \
    } while (0)

// Reversing twice gives the first bytes back, so the same call serves reading and writing; calling
// it once too often leaves the record in the wrong order. A multi-byte field added to the record
// must be named here too, or it keeps the machine's order.
void packed_palette::swap() {
    SWAP(packed_palette, next);
    SWAP(packed_palette, prev);
    SWAP(packed_palette, number);
    SWAP(packed_palette, reserved16);
    SWAP(packed_palette, flags);
    SWAP_LINKS(packed_palette, objects);
    SWAP(packed_palette, object_count);
    SWAP_LINKS(packed_palette, states);
    SWAP(packed_palette, state_count);
    SWAP_LINKS(packed_palette, radio_groups);
    SWAP(packed_palette, radio_group_count);
    SWAP(packed_palette, current_state_number);
    SWAP(packed_palette, current_state);
    SWAP(packed_palette, window);
    SWAP(packed_palette, width);
    SWAP(packed_palette, collapsed_height);
    SWAP(packed_palette, height);
    SWAP(packed_palette, resource_file);
}

// As in the palette record, collapsed_width is not named here, so its bytes stay as to_packed put
// them. Naming it would change how existing records read.
void packed_palette_state::swap() {
    SWAP(packed_palette_state, next);
    SWAP(packed_palette_state, prev);
    SWAP(packed_palette_state, number);
    SWAP_LINKS(packed_palette_state, radio_groups);
    SWAP(packed_palette_state, radio_group_count);
    SWAP_LINKS(packed_palette_state, objects);
    SWAP(packed_palette_state, object_count);
    SWAP(packed_palette_state, owner);
    SWAP(packed_palette_state, width);
    SWAP(packed_palette_state, collapsed_height);
    SWAP(packed_palette_state, height);
    SWAP(packed_palette_state, reserved118);
}

void packed_rb_group::swap() {
    SWAP(packed_rb_group, next);
    SWAP(packed_rb_group, prev);
    SWAP(packed_rb_group, value);
    SWAP(packed_rb_group, base_id);
    SWAP(packed_rb_group, member_count);
    SWAP(packed_rb_group, flags);
    SWAP(packed_rb_group, selected);
    SWAP(packed_rb_group, update_category);
}

#undef SWAP
#undef SWAP_LINKS

void rb_group::to_packed(packed_rb_group& out) const {
    // Clearing first gives zeros to every field not assigned below, so no stale memory reaches the
    // stored record.
    std::memset(&out, 0, sizeof out);
    out.value = value;
    out.base_id = base_id;
    out.member_count = member_count;
    out.flags = flags;
    std::memcpy(out.reserved20, reserved20, sizeof reserved20);
    out.update_category = update_category;
    std::memcpy(out.command_name, command_name, sizeof command_name);
    std::memcpy(out.dblclick_name, dblclick_name, sizeof dblclick_name);
}

void rb_group::from_packed(const packed_rb_group& in) {
    value = in.value;
    base_id = in.base_id;
    member_count = in.member_count;
    flags = in.flags;
    // A stored pointer means nothing in this run; value is what survives of the selection.
    selected = nullptr;
    std::memcpy(reserved20, in.reserved20, sizeof reserved20);
    update_category = in.update_category;
    std::memcpy(command_name, in.command_name, sizeof command_name);
    std::memcpy(dblclick_name, in.dblclick_name, sizeof dblclick_name);
}

void palette_state::to_packed(packed_palette_state& out) const {
    std::memset(&out, 0, sizeof out);
    out.number = number;
    out.radio_group_count = radio_group_count;
    out.object_count = object_count;
    std::memcpy(out.name, name, sizeof name);
    out.collapsed_width = collapsed_width;
    out.width = width;
    out.collapsed_height = collapsed_height;
    out.height = height;
    // The six reserved bytes are one array in memory but two stored fields, bytes 0 to 3 and then
    // 4 to 5; from_packed joins them the same way.
    std::memcpy(out.reserved110, reserved110, 4);
    std::memcpy(out.reserved114, reserved110 + 4, 2);
    out.collapsed = collapsed;
    out.reserved117 = reserved117;
    out.reserved118 = reserved118;
}

void palette_state::from_packed(const packed_palette_state& in) {
    // The counts come from the record while the lists are left alone, so until the objects and
    // groups are linked in, count and list can disagree. The owner is not set either.
    number = in.number;
    radio_group_count = in.radio_group_count;
    object_count = in.object_count;
    std::memcpy(name, in.name, sizeof name);
    collapsed_width = in.collapsed_width;
    width = in.width;
    collapsed_height = in.collapsed_height;
    height = in.height;
    std::memcpy(reserved110, in.reserved110, 4);
    std::memcpy(reserved110 + 4, in.reserved114, 2);
    collapsed = in.collapsed;
    reserved117 = in.reserved117;
    reserved118 = in.reserved118;
}

void palette::to_packed(packed_palette& out) const {
    std::memset(&out, 0, sizeof out);
    out.number = number;
    out.changed = changed;
    std::memcpy(out.reserved11, reserved11, 2);
    out.shown_mark = shown_mark;
    out.collapsed = collapsed;
    out.reserved15 = reserved15;
    out.reserved16 = reserved16;
    out.flags = flags;
    out.object_count = object_count;
    out.state_count = state_count;
    out.radio_group_count = radio_group_count;
    out.current_state_number = current_state_number;
    std::memcpy(out.name, name, sizeof name);
    out.collapsed_width = collapsed_width;
    out.width = width;
    out.collapsed_height = collapsed_height;
    out.height = height;
    std::memcpy(out.reserved138, reserved138, 4);
    out.moved_up = moved_up;
    // The palette's own resource_file is not written: the stored value is -1 whatever file it
    // holds.
    out.resource_file = -1;
}

void palette::from_packed(const packed_palette& in) {
    number = in.number;
    changed = in.changed;
    std::memcpy(reserved11, in.reserved11, 2);
    shown_mark = in.shown_mark;
    collapsed = in.collapsed;
    reserved15 = in.reserved15;
    reserved16 = in.reserved16;
    flags = in.flags;
    object_count = in.object_count;
    state_count = in.state_count;
    radio_group_count = in.radio_group_count;
    // Only the page's number is restored; current_state and window keep the values they had.
    current_state_number = in.current_state_number;
    std::memcpy(name, in.name, sizeof name);
    collapsed_width = in.collapsed_width;
    width = in.width;
    collapsed_height = in.collapsed_height;
    height = in.height;
    std::memcpy(reserved138, in.reserved138, 4);
    moved_up = in.moved_up;
    resource_file = in.resource_file;
}

queue* palettes() {
    // The head starts linked to itself, which is the empty list, and is built on the first call,
    // so it is ready however early that comes.
    static queue head{&head, &head};
    return &head;
}

std::vector<palette*> CPaletteMgr::m_arData;

palette* CPaletteMgr::GetAt(long index) {
    // A negative index, one past the end and an empty slot all give null.
    return index >= 0 && index < long(m_arData.size()) ? m_arData[size_t(index)] : nullptr;
}

// Grows the registry with null slots up to the index: setting 8 in an empty registry makes nine
// slots. Null is returned for a negative index, where nothing is stored, and also when the slot
// was empty. The replaced palette is not deleted.
palette* CPaletteMgr::SetAt(long index, palette* p) {
    if (index < 0) return nullptr;
    while (long(m_arData.size()) <= index) m_arData.push_back(nullptr);
    palette* old = m_arData[size_t(index)];
    m_arData[size_t(index)] = p;
    return old;
}

void CPaletteMgr::Add(palette* p) {
    // With 0 to 6 slots the new palette gets 6, with 7 it gets 7, so it never lands on a fixed
    // number and empty slots are not filled again.
    const long n = GetCount() > 5 ? GetCount() : 6;
    SetAt(n, p);
    if (p) p->number = short(n);
}

// Counts slots, empty ones included, so it can exceed the number of palettes.
long CPaletteMgr::GetCount() { return long(m_arData.size()); }

void CPaletteMgr::RemoveAll() { m_arData.clear(); }

void TPaletteObjectIterator::Init(palette* p, palette_state* s, score_card_object* card) {
    forward = true;
    owner = p;
    state = s;
    score_card = card;
    // The page wins over the section, and the section over the palette. With all three null there
    // is no list, and Next returns false at once.
    list = s ? &s->objects : card ? &card->objects : p ? &p->objects : nullptr;
    current = list ? list->Begin() : nullptr;
}

void TPaletteObjectIterator::InitBackwards(palette* p, palette_state* s, score_card_object* card) {
    // Init must run first, since it sets the forward direction and start that are replaced here.
    Init(p, s, card);
    forward = false;
    current = list ? list->RBegin() : nullptr;
}

bool TPaletteObjectIterator::Next(palette_obj*& out) {
    if (!current) return false;
    // Back at the head, the walk is over; an empty list starts here. current stays put, so further
    // calls return false too.
    if (current == list) {
        out = nullptr;
        return false;
    }
    out = static_cast<palette_obj*>(current);
    // Stepping before returning is what lets the caller remove the returned object. Removing the
    // object that follows it instead would leave current on an unlinked element.
    current = forward ? current->next : current->prev;
    return true;
}

void TPaletteObjectIterator::Remove(palette_obj* object) {
    // Only unlinks: the owner's object_count is not lowered and the object is not deleted.
    if (object) TQueue::Remove(object);
}
