// The base of every classic palette object: its id and type, its flags, the palette and page
// that hold it, its rectangles and name, and the operations each class may replace. The base
// holds no value and draws nothing. Every object begins in the compiled interface data with a
// 76-byte header of its own layout (packed_palette_obj), followed by its class's tail.
//
// Every operation here is inline so that code below the palettes (the command tables, which
// only keep and pass objects) can hold one without linking the palettes.
#pragma once

#include <algorithm>
#include <cstring>

#include "commands/objects/Command.h"
#include "palettes/classic/PaletteModel.h"
#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/qd/QDRects.h"

// Flags every class shares.
enum : UInt32 {
    kObjFollowBottom = 0x100,
    kObjAnchorTop = 0x200,
    kObjFollowRight = 0x400,
    kObjAnchorLeft = 0x800,
    kObjSliderEditField = 0x1000,
    kObjNoGapAfter = 0x4000,
    kObjRegistered = 0x10000,
    kObjHighlighted = 0x200000,
    kObjTakesClicks = 0x8000000,
};

#pragma pack(push, 2)
// The stored header of an object; big-endian when stored.
struct packed_palette_obj {
    SInt16 id;
    SInt16 type;
    UInt32 flags;
    SInt16 state_number;
    SInt16 highlight_number;
    SInt16 rect[4];
    SInt16 bounds[4];
    SInt16 ro_rect[4];
    SInt16 shadow_rect[4];
    UInt8 name[32];
    void swap() {
        id = SInt16(__builtin_bswap16(UInt16(id)));
        type = SInt16(__builtin_bswap16(UInt16(type)));
        flags = __builtin_bswap32(flags);
        state_number = SInt16(__builtin_bswap16(UInt16(state_number)));
        highlight_number = SInt16(__builtin_bswap16(UInt16(highlight_number)));
        for (SInt16* four : {rect, bounds, ro_rect, shadow_rect})
            for (int i = 0; i < 4; ++i) four[i] = SInt16(__builtin_bswap16(UInt16(four[i])));
    }
};
#pragma pack(pop)
static_assert(sizeof(packed_palette_obj) == 76 && offsetof(packed_palette_obj, name) == 44);

// The pass of a palette's drawing: shadows, the offscreen picture, straight into the window.
enum : short { kDrawShadows = 1, kDrawOffscreen = 2, kDrawWindow = 3 };

struct palette_obj;
// How an object redraws an area of its palette at once; installed with the palette drawing
// (without it the area is invalidated instead).
inline void (*g_draw_palette_area)(palette* p, const Rect& area) = nullptr;

struct palette_obj : TQueue {
    palette_obj() = default;
    palette_obj(short objectId, short objectType, UInt32 objectFlags, palette* p, palette_state* s,
                const Rect* r, const unsigned char* objectName)
        : id(objectId), type(objectType), flags(objectFlags), owner(p), state(s),
          state_number(s ? s->number : 0) {
        if (r) rect = bounds = *r;
        set_name(objectName);
    }
    // From packed data: reads the header at the cursor and moves past it.
    explicit palette_obj(const char*& cursor) {
        packed_palette_obj h;
        std::memcpy(&h, cursor, sizeof h);
        h.swap();
        cursor += sizeof h;
        id = h.id;
        type = h.type;
        flags = h.flags;
        state_number = h.state_number;
        highlight_number = h.highlight_number;
        rect = ToRect(h.rect);
        bounds = ToRect(h.bounds);
        ro_rect = ToRect(h.ro_rect);
        shadow_rect = ToRect(h.shadow_rect);
        // A lone carriage return stands for no name.
        if (h.name[0] == 1 && h.name[1] == 13) h.name[0] = 0;
        set_name(h.name);
        if (!(flags & (kObjFollowRight | kObjAnchorLeft))) flags |= kObjAnchorLeft;
        if (!(flags & (kObjFollowBottom | kObjAnchorTop))) flags |= kObjAnchorTop;
    }
    // A copy never shares the other's command.
    explicit palette_obj(const palette_obj* other)
        : id(other->id), type(other->type), flags(other->flags), owner(other->owner),
          state(other->state), score_card(other->score_card), state_number(other->state_number),
          highlight_number(other->highlight_number), rect(other->rect), bounds(other->bounds),
          ro_rect(other->ro_rect) {
        set_name(other->name);
    }
    palette_obj(const palette_obj&) = delete;
    palette_obj& operator=(const palette_obj&) = delete;
    ~palette_obj() override { delete command; }

    // pic: the palette's offscreen picture; area: the area redrawn; pass: kDraw...
    virtual bool draw(char** /*pic*/, Rect* /*area*/, short /*pass*/) { return false; }
    virtual bool hit(EventRecord*) { return false; }
    virtual void packdeep(char*& /*cursor*/, short /*mode*/) {}
    virtual bool keydown(EventRecord*) { return false; }
    virtual long packsizedeep() { return 0; }
    virtual void translatedeep(short, short) {}
    virtual bool HasRORect() const { return false; }
    virtual bool PtInside(const Point& p) const {
        return PtInRect(p, &rect) || (HasRORect() && PtInRect(p, &ro_rect));
    }
    virtual palette_obj* FindObject(const Point& p) { return PtInside(p) ? this : nullptr; }
    virtual void ShowHide(bool) {}
    virtual void IdealResize() {}
    // Moves the edges the anchoring flags let follow the palette's change of size.
    virtual void OnParentResize(short dh, short dv) {
        if (flags & kObjFollowRight) rect.right += dh, bounds.right += dh;
        if (!(flags & kObjAnchorLeft)) rect.left += dh, bounds.left += dh;
        if (flags & kObjFollowBottom) rect.bottom += dv, bounds.bottom += dv;
        if (!(flags & kObjAnchorTop)) rect.top += dv, bounds.top += dv;
    }

    // The mouse wheel over the object, delta steps (positive away from the user); true when it
    // took them.
    virtual bool wheel(long) { return false; }

    virtual bool HasFixed() const { return false; }
    virtual bool HasShort() const { return false; }
    virtual bool HasBool() const { return false; }
    virtual bool HasString() const { return false; }
    virtual long GetFixed() const { return -65536; }
    virtual short GetShort() const { return -1; }
    virtual bool GetBool() const { return false; }
    // Fills a 256-byte Pascal string.
    virtual void GetString(unsigned char* out) const { out[0] = 0; }
    virtual void AddRemoveUpdateTable(bool) {}
    virtual void Update(bool redraw) { Update(redraw, bounds); }
    // Redraws the area at once or marks it for the next update; nothing (false) while the
    // object's page is not the one shown.
    virtual bool Update(bool redraw, const Rect& area) {
        if (!owner || state_number != owner->current_state_number) return false;
        if (redraw && g_draw_palette_area) {
            g_draw_palette_area(owner, area);
            return true;
        }
        if (!owner->window || !IsWindowVisible(owner->window)) return false;
        InvalWindowRect(owner->window, &area);
        return true;
    }
    virtual void Enable(bool, bool) {}
    // The values the update dispatchers send to the object's category; the flag is the
    // dispatcher's.
    virtual void SetBool(bool, bool) {}
    virtual void SetShort(short, bool) {}
    virtual void SetFixed(long, bool) {}
    virtual void SetPixel(UInt32, bool) {}
    virtual void SetString(const unsigned char*, bool) {}
    virtual void SetPicId(short, bool) {}
    virtual short GetCursor(EventRecord*) { return -1; }
    virtual void MoveToPalette(palette* p) { owner = p; }
    virtual bool HandlesOptionKey(EventRecord*) const { return false; }
    virtual void OnPaletteVisibilityChange(bool) {}
    virtual void GetLimits(short&, short&, short&, short&) {}
    virtual void Constrain(short&, short&) {}

    // Where reading laid an object out differently from its record, turns its class and
    // rectangles back into the record's, so that a palette packs back as it was read.
    virtual void stored_header(short& /*type*/, Rect& /*rect*/, Rect& /*bounds*/, Rect& /*box*/) const {}
    long packsize() { return long(sizeof(packed_palette_obj)) + packsizedeep(); }
    // Writes the header (big-endian with mode 1 or 2, the machine's order with 0), then the tail.
    void pack(char*& cursor, short mode) {
        packed_palette_obj h{};
        short storedType = type;
        Rect storedRect = rect, storedBounds = bounds, storedBox = ro_rect;
        stored_header(storedType, storedRect, storedBounds, storedBox);
        h.id = id;
        h.type = storedType;
        // Registration in the update table is the reader's to make, never stored.
        h.flags = flags & ~UInt32(kObjRegistered);
        h.state_number = state_number;
        h.highlight_number = highlight_number;
        FromRect(storedRect, h.rect);
        FromRect(storedBounds, h.bounds);
        FromRect(storedBox, h.ro_rect);
        FromRect(shadow_rect, h.shadow_rect);
        std::memcpy(h.name, name, sizeof h.name);
        if (mode == 1 || mode == 2) h.swap();
        std::memcpy(cursor, &h, sizeof h);
        cursor += sizeof h;
        packdeep(cursor, mode);
    }
    void translate(short dh, short dv) {
        for (Rect* r : {&rect, &bounds, &ro_rect, &shadow_rect}) OffsetRect(r, dh, dv);
        translatedeep(dh, dv);
    }
    // The name, cut to 31 characters.
    void set_name(const unsigned char* text) {
        std::memset(name, 0, sizeof name);
        if (!text) return;
        name[0] = std::min<unsigned char>(text[0], 31);
        std::memcpy(name + 1, text + 1, name[0]);
    }

    short id = 0;
    short type = 0;
    UInt32 flags = 0;
    palette* owner = nullptr;  // the palette that holds the object
    palette_state* state = nullptr;
    score_card_object* score_card = nullptr;
    short state_number = 0;
    short highlight_number = 0;
    Rect rect{0, 0, 0, 0};
    Rect bounds{0, 0, 0, 0};
    Rect ro_rect{0, 0, 0, 0};
    Rect shadow_rect{0, 0, 0, 0};
    unsigned char name[32] = {0};  // Pascal string
    // A label a command table gives the control (Pascal string).
    unsigned char caption[64] = {0};
    // The command of a custom-palette button ("Use Command"); owned.
    Vexlo::Lumivar::Commands::CCommand* command = nullptr;

private:
    static Rect ToRect(const SInt16* v) { return Rect{v[0], v[1], v[2], v[3]}; }
    static void FromRect(const Rect& r, SInt16* v) {
        v[0] = r.top, v[1] = r.left, v[2] = r.bottom, v[3] = r.right;
    }
};
