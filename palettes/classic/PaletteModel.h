// The classic palette records: a palette with its pages (states) and radio groups, the list
// element every palette object is, the registry of palettes by number, the list of all
// palettes and the walk over the objects of a palette, a page or a collapsible section.
//
// The records live in memory with pointers; in the compiled interface resources they are
// stored in packed, big-endian layouts of their own (the packed_ records below), converted
// field by field, so the stored form does not depend on the size of a pointer.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Queue.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

// The list element of the palette objects: a circular doubly linked list whose head points to
// itself when empty. It owns nothing.
struct TQueue {
    TQueue() { Init(); }
    TQueue(const TQueue& other) = default;
    TQueue& operator=(const TQueue& other) = default;
    virtual ~TQueue() = default;
    virtual void Dummy() {}

    void Init() { next = prev = this; }
    TQueue* PushFront(TQueue* e) { Insert(this, e); return this; }
    TQueue* PushBack(TQueue* e) { Insert(prev, e); return this; }
    static void Insert(TQueue* after, TQueue* e) {
        e->next = after->next;
        e->prev = after;
        after->next->prev = e;
        after->next = e;
    }
    // Unlinks e; its own links stay as they were.
    static void Remove(TQueue* e) {
        e->prev->next = e->next;
        e->next->prev = e->prev;
    }
    long Count() const {
        long n = 0;
        for (const TQueue* e = next; e != this; e = e->next) ++n;
        return n;
    }
    TQueue* Begin() { return next; }
    TQueue* RBegin() { return prev; }
    TQueue* End() { return this; }
    TQueue* REnd() { return this; }
    static TQueue* Next(TQueue* e) { return e->next; }
    static TQueue* Prev(TQueue* e) { return e->prev; }

    TQueue* next;
    TQueue* prev;
};

#pragma pack(push, 2)
// A list head as stored: two 32-bit links (0 when stored).
struct packed_queue {
    UInt32 next, prev;
};
// An object list head as stored: the dispatch word, then the two links.
struct packed_tqueue {
    UInt32 dispatch;
    UInt32 next, prev;
};

// The stored palette record, 146 bytes. swap() reverses the fields the stored form keeps
// big-endian; the bytes it does not name (reserved bytes, the collapsed width, the moved-up
// distance) are copied as they are.
struct packed_palette {
    UInt32 next, prev;
    SInt16 number;
    UInt8 changed;
    UInt8 reserved11[2];
    UInt8 shown_mark;
    UInt8 collapsed;
    UInt8 reserved15;
    SInt16 reserved16;
    UInt32 flags;
    packed_tqueue objects;
    SInt16 object_count;
    packed_queue states;
    SInt16 state_count;
    packed_queue radio_groups;
    SInt16 radio_group_count;
    SInt16 current_state_number;
    UInt32 current_state;
    UInt32 window;
    UInt8 name[64];
    SInt16 collapsed_width;
    SInt16 width;
    SInt16 collapsed_height;
    SInt16 height;
    UInt8 reserved138[4];
    SInt16 moved_up;
    SInt16 resource_file;
    void swap();
};

// The stored page record, 120 bytes.
struct packed_palette_state {
    UInt32 next, prev;
    SInt16 number;
    packed_queue radio_groups;
    SInt16 radio_group_count;
    packed_tqueue objects;
    SInt16 object_count;
    UInt32 owner;
    UInt8 name[64];
    SInt16 collapsed_width;
    SInt16 width;
    SInt16 collapsed_height;
    SInt16 height;
    UInt8 reserved110[4];
    UInt8 reserved114[2];
    UInt8 collapsed;
    UInt8 reserved117;
    SInt16 reserved118;
    void swap();
};

// The stored radio group, 154 bytes.
struct packed_rb_group {
    UInt32 next, prev;
    SInt16 value;
    SInt16 base_id;
    SInt16 member_count;
    UInt16 flags;
    UInt32 selected;
    UInt8 reserved20[4];
    SInt16 update_category;
    UInt8 command_name[64];
    UInt8 dblclick_name[64];
    void swap();
};
#pragma pack(pop)
static_assert(sizeof(packed_palette) == 146 && offsetof(packed_palette, name) == 66 &&
              offsetof(packed_palette, resource_file) == 144);
static_assert(sizeof(packed_palette_state) == 120 && offsetof(packed_palette_state, name) == 38 &&
              offsetof(packed_palette_state, collapsed) == 116);
static_assert(sizeof(packed_rb_group) == 154 && offsetof(packed_rb_group, command_name) == 26);

struct palette;
struct palette_state;
struct palette_obj;
struct score_card_object;

// Palette flags.
enum : UInt32 {
    kPaletteScoreCard = 1,
    kPaletteSectionLayout = 2,
    kPaletteResizable = 4,
    kPaletteCollapsible = 8,
    kPaletteSectionOpen = 0x10,
    kPaletteMovedUp = 0x20,
};
// Radio group flags: the members are radio buttons; a member is found by its id equal to the
// value.
enum : UInt16 { kGroupRadioButtons = 0x8000, kGroupIdIsValue = 0x2000 };

// A radio group: one of its members is selected; its value is the selected member's number.
// The first field is its link in the owner's list of groups.
struct rb_group {
    queue link{nullptr, nullptr};
    short value = -1;
    short base_id = -1;
    short member_count = 0;
    UInt16 flags = 1;
    palette_obj* selected = nullptr;
    UInt8 reserved20[4] = {0};
    short update_category = 0;
    unsigned char command_name[64] = {0};
    unsigned char dblclick_name[64] = {0};

    void to_packed(packed_rb_group& out) const;  // links and member pointer written 0
    void from_packed(const packed_rb_group& in);  // links left alone, selected null
};

// One page of a palette: its own radio groups and objects.
struct palette_state {
    queue link{nullptr, nullptr};
    short number = 0;
    queue radio_groups{nullptr, nullptr};
    short radio_group_count = 0;
    TQueue objects;
    short object_count = 0;
    palette* owner = nullptr;
    unsigned char name[64] = {0};
    short collapsed_width = 0;
    short width = 0;
    short collapsed_height = 0;
    short height = 0;
    UInt8 reserved110[6] = {0};
    UInt8 collapsed = 0;
    UInt8 reserved117 = 0;
    short reserved118 = 0;

    palette_state() { initqueue(&radio_groups); }
    palette_state(const palette_state&) = delete;
    palette_state& operator=(const palette_state&) = delete;
    void to_packed(packed_palette_state& out) const;
    void from_packed(const packed_palette_state& in);
};

struct palette {
    queue link{nullptr, nullptr};  // in `palettes`
    short number = 0;
    UInt8 changed = 0;
    UInt8 reserved11[2] = {0};
    UInt8 shown_mark = 0;
    UInt8 collapsed = 0;
    UInt8 reserved15 = 0;
    short reserved16 = 0;
    UInt32 flags = 0;
    TQueue objects;
    short object_count = 0;
    queue states{nullptr, nullptr};
    short state_count = 0;
    queue radio_groups{nullptr, nullptr};
    short radio_group_count = 0;
    short current_state_number = 0;
    palette_state* current_state = nullptr;
    WindowRef window = nullptr;
    unsigned char name[64] = {0};
    short collapsed_width = 0;
    short width = 0;
    short collapsed_height = 0;
    short height = 0;
    UInt8 reserved138[4] = {0};
    short moved_up = 0;
    short resource_file = -1;

    palette() {
        initqueue(&states);
        initqueue(&radio_groups);
    }
    palette(const palette&) = delete;
    palette& operator=(const palette&) = delete;
    void to_packed(packed_palette& out) const;
    void from_packed(const packed_palette& in);
};

// The element of a record list from its link (the link is each record's first field).
inline rb_group* group_of(queue* q) { return reinterpret_cast<rb_group*>(q); }
inline palette_state* state_of(queue* q) { return reinterpret_cast<palette_state*>(q); }
inline palette* palette_of(queue* q) { return reinterpret_cast<palette*>(q); }

// Every palette, in the order it was read or made. The list owns nothing.
queue* palettes();

// Palettes by number. Numbers 0 to 5 are kept for the fixed palettes.
class CPaletteMgr {
public:
    static palette* GetAt(long index);
    // Returns the palette that was at the index.
    static palette* SetAt(long index, palette* p);
    static void Add(palette* p);
    static long GetCount();
    // Forgets every palette (deleting none).
    static void RemoveAll();

private:
    static std::vector<palette*> m_arData;
};

// Walks the objects of a page, of a collapsible section or of the palette itself. The object
// just returned may be removed (and deleted): the walk has already moved past it.
struct TPaletteObjectIterator {
    bool forward = true;
    TQueue* list = nullptr;
    TQueue* current = nullptr;
    palette* owner = nullptr;
    palette_state* state = nullptr;
    score_card_object* score_card = nullptr;

    void Init(palette* p, palette_state* s) { Init(p, s, nullptr); }
    void Init(palette* p, palette_state* s, score_card_object* card);
    void InitBackwards(palette* p, palette_state* s) { InitBackwards(p, s, nullptr); }
    void InitBackwards(palette* p, palette_state* s, score_card_object* card);
    bool Next(palette_obj*& out);
    void Remove(palette_obj* object);
};
