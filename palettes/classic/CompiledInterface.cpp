/*
 * Reads compiled palette resources into live palettes with windows, packs them back, and builds
 * palettes, pages, groups and objects from a document's layers. One table keyed by type code gives
 * a record's tail length and the constructors for both routes. Data runs in a fixed order: the
 * palette record, its groups, its objects, then each page with its own groups and objects. Groups
 * come before objects because grouped classes are handed the queue just filled. Live palettes
 * stand both in the global queue and in CPaletteMgr, and dispose_palette takes them out of both.
 */
#include "palettes/classic/CompiledInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "palettes/classic/Buttons.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/LayerPictures.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/RadioIcons.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "document/layers/Cruiser.h"
#include "platform/events/CarbonEvents.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"
#include "window/display/Monitors.h"
#include "window/document/DocDrop.h"
#include "window/objects/WindowObjects.h"

// The height of the page the toolbox opens with; 0 until restore_new_interface_data has found that
// page.
short gToolboxDefaultHeight = 0;
// While set, restored palettes are built and sized but their windows stay hidden.
bool palettes_hidden = false;

namespace {

// Any hook in here may be null, so each call tests its own first.
ClassicPaletteServices g_services;
// Must be set before palettes are restored: unpack_palette refuses palettes from any other file,
// and -1 stands until then.
short g_application_file = -1;
// When clear, create_floating_palette returns null and palettes live without a window, which is
// why window calls here test for one.
bool g_windows = true;

void report(const char* text) {
    if (g_services.error)
        g_services.error(text);
    else
        std::fprintf(stderr, "%s\n", text);
}

// Whether the palette being read was refused with an alert already.
bool g_alerted = false;

// Notes that an alert was raised, so unpack_palette_data does not raise a second one for the same
// palette. The public classic_palette_stop_alert leaves that note alone.
void stop_alert(short n) {
    g_alerted = true;
    if (g_services.stop_alert) g_services.stop_alert(n);
}

constexpr short kInterfaceObjectAlert = 11;
constexpr long kPaletteSize = sizeof(packed_palette), kStateSize = sizeof(packed_palette_state),
               kGroupSize = sizeof(packed_rb_group), kHeaderSize = sizeof(packed_palette_obj);

// The classes that can be built, by type code: from packed data (its tail's length known
// once the header is read) and from a rectangle and a name.
struct PaletteClass {
    short type;
    // The bytes that must follow the header; a negative length makes unpack_object refuse the
    // record.
    long (*tail_length)(const packed_palette_obj& header);
    // Reads header and tail from the cursor without knowing where the data ends, so the length has
    // to be checked beforehand.
    palette_obj* (*from_packed)(const char*& cursor, palette* p, queue* groups);
    palette_obj* (*from_layer)(short id, palette* p, palette_state* s, rb_group* group,
                               const Rect& r, const unsigned char* name, bool blank, bool option);
};

long no_tail(const packed_palette_obj&) { return 0; }

template <typename T>
palette_obj* packed_line(const char*& cursor, palette*, queue*) {
    // A failed allocation gives null, which unpack_object turns into an alert; the builders from
    // layers leave it to add_object to report.
    return new (std::nothrow) T(cursor);
}
template <typename T>
palette_obj* layer_line(short id, palette* p, palette_state* s, rb_group*, const Rect& r,
                        const unsigned char* name, bool, bool) {
    return new (std::nothrow) T(id, 0, p, s, &r, name);
}

template <long N>
long fixed_tail(const packed_palette_obj&) { return N; }

template <typename T>
palette_obj* grouped_packed_line(const char*& cursor, palette*, queue* groups) {
    // The queue holds the groups of the same palette or page, already read, so that the member can
    // find its own.
    return new (std::nothrow) T(cursor, groups);
}
template <typename T>
palette_obj* palette_packed_line(const char*& cursor, palette* p, queue*) {
    return new (std::nothrow) T(cursor, p);
}
template <typename T>
palette_obj* icon_packed_line(const char*& cursor, palette* p, queue* groups) {
    return new (std::nothrow) T(cursor, p, groups);
}
template <typename T>
palette_obj* grouped_layer_line(short id, palette* p, palette_state* s, rb_group* group, const Rect& r,
                                const unsigned char* name, bool, bool) {
    return new (std::nothrow) T(id, 0, 0, p, s, &r, name, group);
}
template <typename T>
palette_obj* icon_layer_line(short id, palette* p, palette_state* s, rb_group* group, const Rect& r,
                             const unsigned char* name, bool blank, bool) {
    return new (std::nothrow) T(id, 0, 0, p, s, &r, name, blank, group);
}
template <typename T>
palette_obj* button_layer_line(short id, palette* p, palette_state* s, rb_group*, const Rect& r,
                               const unsigned char* name, bool, bool) {
    return new (std::nothrow) T(id, 0, 0, p, s, &r, name);
}

// A slider record marked as an edit field is read as a field in its slider form.
long slider_tail(const packed_palette_obj&) { return 222; }
palette_obj* slider_packed_line(const char*& cursor, palette* p, queue*) {
    // The header is looked at through a copy, leaving the cursor in place, because the constructor
    // chosen reads the header again itself.
    packed_palette_obj header;
    std::memcpy(&header, cursor, sizeof header);
    header.swap();
    if (header.flags & kObjSliderEditField) return new (std::nothrow) edit_text_object(cursor, p, true);
    return new (std::nothrow) slider_object(cursor, p);
}

template <typename T>
palette_obj* titled_layer_line(short id, palette* p, palette_state* s, rb_group*, const Rect& r,
                               const unsigned char* name, bool, bool titled) {
    return new (std::nothrow) T(id, 0, 0, p, s, &r, name, titled);
}

// Each tail length must equal what the class stores after its header; for the push button both
// this table and packsizedeep say 206. The reader moves on by the length given here, so changing a
// class's tail without its entry would put every following record out of step. A new class needs
// an entry before it can be read or built.
const PaletteClass kClasses[] = {
    {kTypeRadioIcon, fixed_tail<140>, icon_packed_line<rect_rb_icon_object>,
     icon_layer_line<rect_rb_icon_object>},
    {kTypeRadioIconX, fixed_tail<142>, icon_packed_line<rect_rb_icon_X_object>,
     icon_layer_line<rect_rb_icon_X_object>},
    {kTypeTwoStateButton, fixed_tail<214>, packed_line<button_2_state_object>,
     button_layer_line<button_2_state_object>},
    {kTypePushButton, fixed_tail<206>, packed_line<push_btn_object>, button_layer_line<push_btn_object>},
    {kTypeMiniButton, fixed_tail<198>, packed_line<mini_btn_object>, button_layer_line<mini_btn_object>},
    {kTypeCheckBox, fixed_tail<202>, packed_line<check_box_object>, button_layer_line<check_box_object>},
    {kTypeRadioButton, fixed_tail<138>, grouped_packed_line<radio_btn_object>,
     grouped_layer_line<radio_btn_object>},
    {kTypeSlider, slider_tail, slider_packed_line, button_layer_line<slider_object>},
    {kTypeNarrowSlider, fixed_tail<208>, packed_line<narrow_slider_object>, button_layer_line<narrow_slider_object>},
    {kTypeScrollBar, fixed_tail<132>, palette_packed_line<scroll_bar_object>, button_layer_line<scroll_bar_object>},
    {kTypeText, fixed_tail<140>, packed_line<text_object>, titled_layer_line<text_object>},
    {kTypeEditText, fixed_tail<200>, palette_packed_line<edit_text_object>, button_layer_line<edit_text_object>},
    {kTypeVerticalDivider, no_tail, packed_line<vertical_divider_object>,
     layer_line<vertical_divider_object>},
    {kTypeHorizontalDivider, no_tail, packed_line<horiz_divider_object>,
     layer_line<horiz_divider_object>},
    {kTypeVerticalRail, no_tail, packed_line<vertical_rail_object>,
     layer_line<vertical_rail_object>},
    {kTypeHorizontalRail, no_tail, packed_line<horizontal_rail_object>,
     layer_line<horizontal_rail_object>},
    {kTypePopup, fixed_tail<220>, packed_line<popup_object>, titled_layer_line<popup_object>},
    {kTypePictureMenu, fixed_tail<132>, packed_line<rect_picture_menu_object>,
     button_layer_line<rect_picture_menu_object>},
    {kTypeMenuBar, fixed_tail<28>, packed_line<menu_bar_object>, button_layer_line<menu_bar_object>},
    {kTypeMasked24, fixed_tail<274>, packed_line<masked_24_bit_object>,
     button_layer_line<masked_24_bit_object>},
    {kTypeShapedShadow, fixed_tail<2>, packed_line<shaped_shadow_object>,
     button_layer_line<shaped_shadow_object>},
    {kTypeRectProgram, fixed_tail<264>, packed_line<rect_program_object>,
     button_layer_line<rect_program_object>},
    {kTypeFlatColor, fixed_tail<138>, packed_line<rect_flat_color_object>,
     button_layer_line<rect_flat_color_object>},
    {kTypeRectPicture, fixed_tail<130>, packed_line<rect_picture_object>,
     button_layer_line<rect_picture_object>},
    {kTypeQDrawRect, fixed_tail<258>, packed_line<quickdraw_rect_object>,
     button_layer_line<quickdraw_rect_object>},
    {kTypeBrowser, no_tail, packed_line<browser_object>, button_layer_line<browser_object>},
};

const PaletteClass* class_of(short type) {
    for (const PaletteClass& c : kClasses)
        if (c.type == type) return &c;
    return nullptr;
}

// Compares the length bytes first, then the characters, with case significant. Neither name may be
// null.
bool same_name(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The whole 64-byte field is cleared first, so no old bytes follow the name when it is stored. A
// 70-character name is cut to 63, and null gives an empty name.
void copy_name(unsigned char* out, const unsigned char* name) {
    std::memset(out, 0, 64);
    if (!name) return;
    out[0] = std::min<unsigned char>(name[0], 63);
    std::memcpy(out + 1, name + 1, out[0]);
}

void free_groups(queue* head) {
    while (!emptyqueue(head)) {
        queue* q = head->next;
        // Unlinked before it is deleted, so the loop can always start again from the head without
        // touching a freed link.
        remqueue(q);
        delete group_of(q);
    }
}

// Takes the first object until the head points at itself, so it does not depend on a next pointer
// read from an object already deleted.
void delete_objects(TQueue* head) {
    while (head->next != head) {
        TQueue* e = head->next;
        TQueue::Remove(e);
        delete static_cast<palette_obj*>(e);
    }
}

// Objects first: a member leaves its group when it goes.
void free_state(palette_state* s) {
    delete_objects(&s->objects);
    free_groups(&s->radio_groups);
    delete s;
}

// Reads the bytes of a resource without trusting its counts: every record must lie within
// the end.
class Reader {
public:
    Reader(const char* data, size_t length) : cursor_(data), end_(data + length) {}
    // Compares the bytes left with the bytes wanted instead of moving the pointer ahead, so a huge
    // count cannot push the pointer past the end. Negative lengths are refused.
    bool has(long n) const { return n >= 0 && end_ - cursor_ >= n; }
    template <typename T>
    bool take(T& out) {
        // On failure neither the cursor nor the output changes.
        if (!has(sizeof out)) return false;
        std::memcpy(&out, cursor_, sizeof out);
        // Records are stored big-endian and are turned to native order here.
        out.swap();
        cursor_ += sizeof out;
        return true;
    }
    // Handed out by reference: unpack_object moves it, and the reader goes on from there.
    const char*& cursor() { return cursor_; }
    const char* end() const { return end_; }

private:
    const char* cursor_;
    const char* end_;
};

bool read_groups(Reader& in, short count, queue* head) {
    // The whole run of groups is checked at once, before the first one is allocated.
    if (count < 0 || !in.has(long(count) * kGroupSize)) return false;
    for (short i = 0; i < count; ++i) {
        packed_rb_group stored;
        if (!in.take(stored)) return false;
        rb_group* g = new (std::nothrow) rb_group;
        if (!g) return false;
        g->from_packed(stored);
        // Inserted before the head, which is the end of the ring, so groups keep their stored
        // order. On a later failure the groups linked so far stay here for the caller to free.
        insqueue(head->previous, &g->link);
    }
    return true;
}

bool read_objects(Reader& in, short count, palette* p, palette_state* s, queue* groups) {
    // Tails vary by class, so this is a lower bound: a count whose headers alone do not fit is
    // refused before any object is built. Ten objects need at least ten headers.
    if (count < 0 || !in.has(long(count) * kHeaderSize)) return false;
    TQueue* head = s ? &s->objects : &p->objects;
    for (short i = 0; i < count; ++i) {
        palette_obj* o = unpack_object(in.cursor(), in.end(), p, groups);
        if (!o) return false;
        // Appended to keep the stored order, unlike add_object, which puts the newest first. Owner
        // and page are filled in here since unpack_object is not told the page.
        head->PushBack(o);
        o->owner = p;
        o->state = s;
    }
    return true;
}

void size_window(palette* p, short width, short height) {
    if (p->window) SizeWindow(p->window, width, height, false);
}

// The start-up places of the fixed palettes until the interface state record keeps them: along
// the right and bottom edges of the main screen, clear of the documents that open at its top
// left.
Point default_place(short number) {
    // Used if the positioning call leaves the rectangle alone; the order is top, left, bottom,
    // right.
    Rect screen{0, 0, 768, 1024};
    GetAvailableWindowPositioningBounds(nullptr, &screen);
    const short right = screen.right, bottom = screen.bottom;
    switch (number) {
        case 1: return Point{short(screen.top + 40), short(right - 64)};
        case 2: return Point{short(screen.top + 40), short(right - 300)};
        case 3: return Point{short(bottom - 44), short(right - 980)};
        case 4: return Point{short(screen.top + 120), short(right - 520)};
        // Steps each place by the number's last digit so that palettes do not cover each other. On
        // a 1024 by 768 screen starting at 0, palette 7 gets top 0 + 80 + 140 = 220 and left 1024
        // - 400 + 140 = 764.
        default: return Point{short(screen.top + 80 + 20 * (number % 10)), short(right - 400 + 20 * (number % 10))};
    }
}

OSStatus palette_window_event(EventHandlerCallRef, EventRef event, void* data) {
    // Anything but a paint is passed on unhandled, so the standard handling of the window still
    // takes place.
    if (GetEventClass(event) != kEventClassWindow || GetEventKind(event) != kEventWindowPaint || !data)
        return eventNotHandledErr;
    draw_palette(static_cast<palette*>(data), nullptr, 0);
    return noErr;
}

// The window redraws its palette whenever the window system asks it to, and takes its events
// through its window object.
void attach_window(palette* p) {
    if (!p->window) return;
    static const EventTypeSpec kPaint[] = {{kEventClassWindow, kEventWindowPaint}};
    // The handler keeps the bare palette pointer, so the palette must outlive its window;
    // dispose_palette keeps to that order.
    InstallEventHandler(GetWindowEventTarget(p->window), palette_window_event, 1, kPaint, p, nullptr);
    // Score cards take layers dragged onto them.
    if (p->flags & kPaletteScoreCard) {
        InstallTrackingHandler(FloaterPalTrackingHandler, p->window, p);
        InstallReceiveHandler(FloaterPalReceiveDropHandler, p->window, p);
    }
    attach_palette_window(p);
}

void detach_window(palette* p) { detach_palette_window(p); }

// Objects read before their palette's window was made build their toolbox parts in it now.
void give_objects_window(palette* p) {
    if (!p->window) return;
    // The palette's own objects come first, then those of each page, including pages that are not
    // showing.
    TPaletteObjectIterator it;
    palette_obj* o = nullptr;
    it.Init(p, nullptr);
    while (it.Next(o)) o->MoveToPalette(p);
    for (queue* q = p->states.next; q != &p->states; q = q->next) {
        it.Init(p, state_of(q));
        while (it.Next(o)) o->MoveToPalette(p);
    }
}

}  // namespace

void install_classic_palette_services(const ClassicPaletteServices* services) {
    // Null puts every hook back to empty, after which errors go to stderr.
    g_services = services ? *services : ClassicPaletteServices{};
}

void classic_palette_error(const char* text) { report(text); }
void classic_palette_stop_alert(short n) {
    if (g_services.stop_alert) g_services.stop_alert(n);
}

void classic_palette_menu_category(short category) {
    if (g_services.update_menu_category) g_services.update_menu_category(category, 0);
}

Point interface_palette_place(short number) {
    // A rectangle of four zeros counts as never saved, and the palette gets its start-up place.
    Rect r{0, 0, 0, 0};
    if (get_interface_palette_rect(number, &r) && (r.top || r.left || r.bottom || r.right)) {
        // A place saved on a screen no longer there comes back into view.
        Monitors::instance().ensureVisible(r, false);
        return Point{r.top, r.left};
    }
    return default_place(number);
}

void attach_palette_window_handlers(palette* p) {
    if (p) attach_window(p);
}

void set_palette_windows_enabled(bool enabled) { g_windows = enabled; }

void set_application_resource_file(short file) { g_application_file = file; }
short application_resource_file() { return g_application_file; }

WindowRef create_floating_palette(const Rect& bounds, bool show, bool, const unsigned char* title, bool side) {
    // Callers must take null as a palette without a window, not as a reason to drop the palette.
    if (!g_windows) return nullptr;
    WindowRef w = nullptr;
    // Drawn by its palette, frame and background included, whenever the window system asks; a
    // close box and no grow box (a palette that resizes has its own). The box that folds a bar
    // stays, as the toolbox and the brush selector bar fold by it; the title names a palette shown
    // in a window of its own.
    WindowAttributes a = (kWindowStandardFloatingAttributes | kWindowCloseBoxAttribute | kWindowHideOnSuspendAttribute |
                          kWindowCompositingAttribute) &
                         ~WindowAttributes(kWindowResizableAttribute);
    if (side) a |= kWindowSideTitlebarAttribute;
    if (CreateNewWindow(kFloatingWindowClass, a, &bounds, &w) != noErr) return nullptr;
    SetThemeWindowBackground(w, kThemeBrushUtilityWindowBackgroundActive, false);
    if (title) SetWTitle(w, title);
    if (show) ShowWindow(w);
    return w;
}

// Builds one object and moves the cursor past it. On null the caller has to give up the palette,
// since the start of the next record is not known.
palette_obj* unpack_object(const char*& cursor, const char* end, palette* p, queue* groups) {
    // No alert is raised here; unpack_palette_data sees that none was given and raises it.
    if (!cursor || end - cursor < kHeaderSize) return nullptr;
    packed_palette_obj header;
    std::memcpy(&header, cursor, sizeof header);
    header.swap();
    const PaletteClass* c = class_of(header.type);
    const long tail = c ? c->tail_length(header) : -1;
    // The tail is checked before construction because the constructors read without an end. A
    // slider, for example, needs the header and 222 bytes more.
    if (!c || tail < 0 || end - cursor - kHeaderSize < tail) {
        stop_alert(kInterfaceObjectAlert);
        return nullptr;
    }
    const char* start = cursor;
    palette_obj* o = c->from_packed(cursor, p, groups);
    if (!o) {
        stop_alert(kInterfaceObjectAlert);
        cursor = start;
        return nullptr;
    }
    // A class reads exactly its header and tail.
    cursor = start + kHeaderSize + tail;
    return o;
}

// Returns a palette owned by the caller, without a window and not yet in the global queue, or null
// after one alert. Whatever was built before a failure is freed again.
palette* unpack_palette_data(const char* data, size_t length, short file) {
    Reader in(data, length);
    packed_palette stored;
    // Cleared for each palette, so an alert for an earlier one does not silence this one.
    g_alerted = false;
    if (!data || !in.take(stored)) {
        stop_alert(kInterfaceObjectAlert);
        return nullptr;
    }
    std::unique_ptr<palette> p(new (std::nothrow) palette);
    if (!p) {
        stop_alert(kInterfaceObjectAlert);
        return nullptr;
    }
    p->from_packed(stored);
    // These fields describe the running program, so whatever the record gave is replaced; the
    // current page is found again by its number below.
    p->flags = 0;
    p->current_state = nullptr;
    p->changed = 0;
    p->resource_file = file;
    // The order matters: objects need the groups already read, and the page count can be checked
    // against the bytes left only once the objects have been passed.
    bool ok = read_groups(in, p->radio_group_count, &p->radio_groups) &&
              read_objects(in, p->object_count, p.get(), nullptr, &p->radio_groups) &&
              p->state_count >= 0 && in.has(long(p->state_count) * kStateSize);
    for (short i = 0; ok && i < p->state_count; ++i) {
        packed_palette_state storedState;
        palette_state* s = in.take(storedState) ? new (std::nothrow) palette_state : nullptr;
        if (!s) {
            ok = false;
            break;
        }
        s->from_packed(storedState);
        s->owner = p.get();
        s->collapsed = 0;
        // Linked before its contents are read, so a page that fails halfway is still found and
        // freed by the clean-up below.
        insqueue(p->states.previous, &s->link);
        // If no page bears the stored number, current_state stays null.
        if (s->number == p->current_state_number) p->current_state = s;
        ok = read_groups(in, s->radio_group_count, &s->radio_groups) &&
             read_objects(in, s->object_count, p.get(), s, &s->radio_groups);
    }
    // Bytes beyond the last page mean the counts do not describe the resource.
    if (!ok || in.has(1)) {
        // Pages and objects are freed by hand before the palette record itself goes.
        while (!emptyqueue(&p->states)) {
            queue* q = p->states.next;
            remqueue(q);
            free_state(state_of(q));
        }
        delete_objects(&p->objects);
        free_groups(&p->radio_groups);
        if (!g_alerted) stop_alert(kInterfaceObjectAlert);
        return nullptr;
    }
    return p.release();
}

palette* unpack_palette(short file, short index) {
    // The current resource file is shared by the whole program, so it is put back before
    // returning.
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    Handle h = Get1IndResource(kPaletteResourceType, index);
    palette* p = nullptr;
    if (h && *h) {
        // The reader holds plain pointers into the block, and allocating objects could otherwise
        // move it.
        HLock(h);
        p = unpack_palette_data(*h, size_t(GetHandleSize(h)), file);
        HUnlock(h);
    }
    // The block goes away here, so no object may keep a pointer into the data it was read from.
    if (h) ReleaseResource(h);
    if (p && file != g_application_file) {
        report("Custom palettes are dead");
        // The palette is not in the queue yet and has no window; dispose_palette copes with both.
        dispose_palette(p);
        p = nullptr;
    }
    if (p) {
        const Point at = interface_palette_place(p->number);
        const Rect r{at.v, at.h, short(at.v + p->height), short(at.h + p->width)};
        const unsigned char empty[1] = {0};
        // Created hidden, as restore_new_interface_data sizes it first and then decides whether it
        // shows. Palettes 2 and 3 get their title bar at the side.
        p->window = create_floating_palette(r, false, false, empty, p->number == 2 || p->number == 3);
        attach_window(p);
        // Needs the window made just above, since the objects were read before it existed.
        give_objects_window(p);
        insqueue(palettes()->previous, &p->link);
        CPaletteMgr::SetAt(p->number, p);
    }
    UseResFile(saved);
    return p;
}

// False only when the file holds no palettes at all; a palette that cannot be read is skipped and
// the others still open.
bool restore_new_interface_data(short file) {
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    const ResourceCount count = Count1Resources(kPaletteResourceType);
    UseResFile(saved);
    if (count <= 0) return false;
    const bool application = file == g_application_file;
    for (ResourceCount index = 1; index <= count; ++index) {
        palette* p = unpack_palette(file, short(index));
        if (!p) continue;
        // Without an entry a palette opens shown and expanded.
        save_palette_state_info saved_state;
        std::memset(&saved_state, 0, sizeof saved_state);
        saved_state.shown = 1;
        get_interface_palette_data(p->number, &saved_state);
        bool shown = saved_state.shown != 0;
        // The application's own palettes open on a fixed page whatever page number was stored: the
        // toolbox on page 1, palettes 2 to 4 on none.
        if (application) {
            switch (p->number) {
                case 1:
                    p->current_state_number = 1;
                    p->collapsed = UInt8(saved_state.collapsed != 0);
                    if (g_services.update_menu_category) g_services.update_menu_category(59, shown);
                    break;
                case 2:
                    p->current_state_number = 0;
                    p->collapsed = UInt8(saved_state.collapsed != 0);
                    if (g_services.update_menu_category) g_services.update_menu_category(60, shown);
                    break;
                case 3:
                    p->current_state_number = 0;
                    if (g_services.set_tool) g_services.set_tool(1);
                    if (g_services.update_menu_category) g_services.update_menu_category(61, shown);
                    break;
                case 4:
                    // Palette 4 starts folded and hidden, whatever the saved entry says.
                    p->collapsed = 1;
                    p->current_state_number = 0;
                    shown = false;
                    break;
                default:
                    break;
            }
        }
        // Looked up afresh because the switch above may have changed the page number since
        // unpacking.
        p->current_state = nullptr;
        if (p->current_state_number != 0) {
            for (queue* q = p->states.next; q != &p->states; q = q->next)
                if (state_of(q)->number == p->current_state_number) p->current_state = state_of(q);
            if (palette_state* s = p->current_state) {
                const bool folded = (p->flags & kPaletteCollapsible) && s->collapsed;
                size_window(p, s->width, folded ? s->collapsed_height : s->height);
                for (TQueue* e = s->objects.next; e != &s->objects; e = e->next)
                    static_cast<palette_obj*>(e)->ShowHide(true);
                if (p->number == 1) gToolboxDefaultHeight = s->height;
            } else {
                // A number without a matching page falls back to the palette's own size and
                // objects.
                p->current_state_number = 0;
            }
        }
        if (!p->current_state) {
            const bool folded = (p->flags & kPaletteCollapsible) && p->collapsed;
            size_window(p, p->width, folded ? p->collapsed_height : p->height);
        }
        // Shown last, when the window already has its final size.
        if (p->window && shown && !palettes_hidden) ShowWindow(p->window);
    }
    // Chosen again now that the file's palettes are all built, since palette 3 may have been read
    // before others.
    if (application && g_services.set_tool) g_services.set_tool(1);
    return true;
}

// Works in two passes: the first refreshes the stored counts from the live queues and adds up the
// size, the second writes into a buffer of just that size. Both must walk the same items. The
// result is empty for a null palette or when the sizes disagree.
std::vector<char> pack_palette_data(palette* p, short mode) {
    std::vector<char> out;
    if (!p) return out;
    p->object_count = short(p->objects.Count());
    p->radio_group_count = short(countqueue(&p->radio_groups));
    p->state_count = short(countqueue(&p->states));
    long size = kPaletteSize + kGroupSize * p->radio_group_count;
    // Each object's pack must write exactly the bytes its packsize promises, since the buffer does
    // not grow later.
    for (TQueue* e = p->objects.next; e != &p->objects; e = e->next)
        size += static_cast<palette_obj*>(e)->packsize();
    for (queue* q = p->states.next; q != &p->states; q = q->next) {
        palette_state* s = state_of(q);
        s->object_count = short(s->objects.Count());
        s->radio_group_count = short(countqueue(&s->radio_groups));
        size += kStateSize + kGroupSize * s->radio_group_count;
        for (TQueue* e = s->objects.next; e != &s->objects; e = e->next)
            size += static_cast<palette_obj*>(e)->packsize();
    }
    out.resize(size_t(size));
    char* cursor = out.data();
    // Modes 1 and 2 store big-endian; any other mode keeps the records of palette, pages and
    // groups in native order.
    const bool big = mode == 1 || mode == 2;
    // Takes the record by value, so swapping changes the copy and not the caller's record.
    auto put = [&](auto record) {
        if (big) record.swap();
        std::memcpy(cursor, &record, sizeof record);
        cursor += sizeof record;
    };
    auto put_groups = [&](queue* head) {
        for (queue* q = head->next; q != head; q = q->next) {
            packed_rb_group g;
            group_of(q)->to_packed(g);
            put(g);
        }
    };
    auto put_objects = [&](TQueue* head) {
        // Each object writes its own header and tail and moves the shared cursor on; it gets the
        // mode itself and deals with byte order.
        for (TQueue* e = head->next; e != head; e = e->next) static_cast<palette_obj*>(e)->pack(cursor, mode);
    };
    packed_palette record;
    p->to_packed(record);
    put(record);
    put_groups(&p->radio_groups);
    put_objects(&p->objects);
    for (queue* q = p->states.next; q != &p->states; q = q->next) {
        palette_state* s = state_of(q);
        packed_palette_state stateRecord;
        s->to_packed(stateRecord);
        put(stateRecord);
        put_groups(&s->radio_groups);
        put_objects(&s->objects);
    }
    // Sizes that disagree would make the resource unreadable, so nothing is returned and
    // pack_palette leaves the file's old resource in place.
    if (cursor != out.data() + size) {
        report("pack_palette mismatch");
        out.clear();
    }
    return out;
}

void pack_palette(palette* p, short file, short mode) {
    if (!p) return;
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    // Packed while the target file is current, because objects may write their pictures as
    // resources of the current file.
    const std::vector<char> bytes = pack_palette_data(p, mode);
    if (bytes.empty()) {
        UseResFile(saved);
        return;
    }
    // The old resource is fetched only to be removed, so its data need not be read. The setting is
    // global and is turned back on at once.
    SetResLoad(false);
    Handle old = Get1Resource(kPaletteResourceType, p->number);
    SetResLoad(true);
    // Removed before the new one is added, so the file does not end up with two palettes under one
    // id.
    if (old) RemoveResource(old);
    Handle h = NewHandle(Size(bytes.size()));
    if (!h) {
        report("pack_palette: no memory");
        UseResFile(saved);
        return;
    }
    std::memcpy(*h, bytes.data(), bytes.size());
    if (!err_addresource(h, kPaletteResourceType, p->number, p->name)) {
        // The handle never became a resource, so it is still ours to free.
        DisposeHandle(h);
        UseResFile(saved);
        return;
    }
    if (WriteAndDetachResource(h) != noErr) report("pack_palette: the palette could not be written");
    // Once written and detached the block is an ordinary handle again and can be disposed of
    // directly.
    DisposeHandle(h);
    UpdateResFile(file);
    UseResFile(saved);
}

// Tries a second time with an empty name, so a name that is refused does not cost the resource
// itself. On false the handle stays with the caller.
bool err_addresource(Handle h, ResType type, short id, const unsigned char* name) {
    AddResource(h, type, id, name);
    if (ResError() == noErr) return true;
    static const unsigned char kNoName[1] = {0};
    AddResource(h, type, id, kNoName);
    if (ResError() == noErr) return true;
    char text[96];
    // The type's four characters are taken from the highest byte down.
    std::snprintf(text, sizeof text, "AddResource error %d\n type '%c%c%c%c', id %d", int(ResError()),
                  char(type >> 24), char(type >> 16), char(type >> 8), char(type), int(id));
    report(text);
    return false;
}

void write_compiled_palette_data(const std::string& folder) {
    // With no palettes loaded an existing file is left untouched.
    if (emptyqueue(palettes())) return;
    const std::string path = folder + "/CompIntf.rsrc";
    // Deleted first, so the new file holds just the palettes packed in this call.
    std::remove(path.c_str());
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.c_str());
    // The Pascal length of "CompIntf.rsrc", 13 characters; it has to change with the name.
    spec.name[0] = 13;
    std::memcpy(spec.name + 1, "CompIntf.rsrc", 13);
    ResFileRefNum file = kResFileNotOpened;
    if (FSpCreateResFile(&spec, 'DED1', 'rsrc', 0) == noErr) file = FSpOpenResFile(&spec, fsRdWrPerm);
    if (file == kResFileNotOpened) {
        report("Error opening Compiled Interfaces for writing");
        return;
    }
    for (queue* q = palettes()->next; q != palettes(); q = q->next) {
        palette* p = palette_of(q);
        if (!p->changed) continue;
        // Each palette's pictures take ids of their own range.
        store_pictures_from(short(p->number * 150));
        // Palette 3 numbers its pictures from 450 and palette 4 from 600, so a palette has room
        // for 150 before it runs into the next range.
        pack_palette(p, file, 1);
        p->changed = 0;
    }
    // Puts pack_pic back to returning a picture's own id; this has to happen before other code
    // packs anything.
    store_pictures_from(-1);
    CloseResFile(file);
}

palette* find_palette(const unsigned char* name) {
    for (queue* q = palettes()->next; q != palettes(); q = q->next)
        if (same_name(palette_of(q)->name, name)) return palette_of(q);
    return nullptr;
}

palette_state* find_state(palette* p, const unsigned char* name) {
    if (!p) return nullptr;
    for (queue* q = p->states.next; q != &p->states; q = q->next)
        if (same_name(state_of(q)->name, name)) return state_of(q);
    return nullptr;
}

palette* add_palette(const unsigned char* name, const Rect& layer, short number, short stateNumber,
                     short collapsedHeight, bool flag) {
    const short width = short(layer.right - layer.left), height = short(layer.bottom - layer.top);
    // Number 5 is never looked up by name, so each call makes another palette, even under a name
    // already in use.
    palette* p = number != 5 ? find_palette(name) : nullptr;
    if (p) {
        if (p->number != number) {
            report("palette names and numbers don't match");
            return nullptr;
        }
        // Without a page the palette's own contents are being replaced, so they are emptied and
        // its size is taken anew. With a page number the palette stays as it is and add_state
        // empties the page. Objects go before groups, as members leave their group on deletion.
        if (stateNumber == 0) {
            delete_objects(&p->objects);
            free_groups(&p->radio_groups);
            p->height = height;
            p->width = width;
        }
    } else {
        p = new (std::nothrow) palette;
        if (!p) {
            report("no memory for palette record");
            return nullptr;
        }
        const Point at = interface_palette_place(number);
        const Rect r{at.v, at.h, short(at.v + height), short(at.h + width)};
        p->flags = kPaletteCollapsible;
        // Shown at once, unlike a palette read from a file.
        p->window = create_floating_palette(r, true, flag, name, false);
        attach_window(p);
        p->number = number;
        insqueue(palettes()->previous, &p->link);
        copy_name(p->name, name);
        p->width = width;
        p->height = height;
        p->collapsed_height = collapsedHeight;
        CPaletteMgr::SetAt(number, p);
    }
    // Left null even for a page number; the add_state call that follows sets it.
    p->current_state = nullptr;
    p->current_state_number = stateNumber;
    // Marks the palette for write_compiled_palette_data, which skips unchanged ones.
    p->changed = 1;
    return p;
}

palette_state* add_state(palette* p, const unsigned char* name, const Rect& layer, short number,
                         short collapsedHeight) {
    if (!p) return nullptr;
    palette_state* s = find_state(p, name);
    // A page found by name must also bear the same number. It is emptied but keeps its place, size
    // and folded height; the layer's size counts for a new page only.
    if (s) {
        if (s->number != number) {
            report("state replacement number does not match");
            return nullptr;
        }
        delete_objects(&s->objects);
        free_groups(&s->radio_groups);
    } else {
        s = new (std::nothrow) palette_state;
        if (!s) {
            report("no memory for state record");
            return nullptr;
        }
        insqueue(p->states.previous, &s->link);
        s->number = number;
        s->width = short(layer.right - layer.left);
        s->height = short(layer.bottom - layer.top);
        s->collapsed_height = collapsedHeight;
        copy_name(s->name, name);
    }
    s->owner = p;
    // The page just added or replaced becomes the current one.
    p->current_state = s;
    p->current_state_number = s->number;
    return s;
}

rb_group* add_rb_group(palette* p, palette_state* s, short updateCategory, bool) {
    if (!p) return nullptr;
    rb_group* g = new (std::nothrow) rb_group;
    if (!g) {
        report("insufficient memory for radio button group");
        return nullptr;
    }
    g->update_category = updateCategory;
    // The group belongs to the page, or to the palette without one, and is freed with it.
    queue* head = s ? &s->radio_groups : &p->radio_groups;
    insqueue(head->previous, &g->link);
    return g;
}

palette_obj* add_object(palette* p, palette_state* s, rb_group* group, short type, short id,
                        const Rect& layer, const unsigned char* name, bool blank, bool option) {
    const PaletteClass* c = class_of(type);
    // Null stands for an unknown type, a missing palette or a failed allocation, and all three get
    // the same report.
    palette_obj* o = c && p ? c->from_layer(id, p, s, group, layer, name, blank, option) : nullptr;
    if (!o) {
        report("no memory for object record");
        return nullptr;
    }
    (s ? &s->objects : &p->objects)->PushFront(o);
    return o;
}

namespace {

// The pictures an object made from a document's layer takes from that layer; false when one it
// needs cannot be made.
bool take_layer_pictures(palette_obj* o, const picture* l, bool blank, bool option) {
    // The type decides the cast, so an object's type field must match its real class.
    switch (o->type) {
    case kTypeMiniButton:
        return (static_cast<mini_btn_object*>(o)->picture = buffer_to_pic(l)) != nullptr;
    case kTypeRadioIcon:
    case kTypeRadioIconX: {
        auto* icon = static_cast<rect_rb_icon_object*>(o);
        // A blank icon has no use for the layer's pixels; its constructor was already told that it
        // is blank.
        if (!blank && !(icon->picture = buffer_to_pic(l))) return false;
        if (o->type != kTypeRadioIconX) return true;
        // The second picture is made from the same layer by its own call, so the two can be
        // changed and freed separately.
        auto* x = static_cast<rect_rb_icon_X_object*>(o);
        // A blank icon is made with both its blank pictures.
        if (!blank) x->second_picture = buffer_to_pic(l);
        return x->second_picture != nullptr;
    }
    case kTypePictureMenu:
        return (static_cast<rect_picture_menu_object*>(o)->picture = buffer_to_pic(l)) != nullptr;
    case kTypeMasked24: {
        auto* m = static_cast<masked_24_bit_object*>(o);
        m->has_draw_procedure = option ? 1 : 0;
        return (m->main_picture = buffer_to_pic(l)) != nullptr;
    }
    case kTypeShapedShadow: {
        auto* shadow = static_cast<shaped_shadow_object*>(o);
        // With option the shadow gets a new 8-bit picture of the layer's size, height given first;
        // otherwise it is made from the layer's mask.
        shadow->picture = option ? make_new_pic8(short(l->bounds.bottom - l->bounds.top),
                                                 short(l->bounds.right - l->bounds.left))
                                 : mask_to_pic8(l);
        return shadow->picture != nullptr;
    }
    case kTypeRectProgram: {
        // Made blank at the layer's size with the object; its procedures draw it.
        return static_cast<rect_program_object*>(o)->picture != nullptr;
    }
    case kTypeFlatColor: {
        pic_handle pixels = buffer_to_pic(l);
        if (!pixels) return false;
        auto* flat = static_cast<rect_flat_color_object*>(o);
        // Only the layer's first pixel counts, as the object is one flat colour; the picture made
        // to read it is thrown away again.
        flat->colour = pic_pixels(pixels)[0];
        flat->second_colour = 0;
        flat->split = 0;
        dispose_pic(pixels);
        return true;
    }
    case kTypeRectPicture:
        return (static_cast<rect_picture_object*>(o)->picture = buffer_to_pic(l)) != nullptr;
    // The remaining classes take no picture from the layer, so there is nothing that can fail.
    default:
        return true;
    }
}

}  // namespace

palette_obj* add_layer_object(palette* p, palette_state* s, rb_group* group, short type, short id, const picture* l,
                              bool blank, bool option) {
    if (!l) return nullptr;
    Str255 name{0};
    const std::string text = l->name;
    // Layer names longer than 63 characters are cut to fit a name field.
    name[0] = UInt8(std::min<size_t>(text.size(), 63));
    std::memcpy(name + 1, text.data(), name[0]);
    palette_obj* o = add_object(p, s, group, type, id, l->bounds, name, blank, option);
    // An object whose picture cannot be made keeps none (it draws nothing) after the alert.
    if (o && !take_layer_pictures(o, l, blank, option)) stop_alert(kInterfaceObjectAlert);
    return o;
}

bool palette_class_exists(short type) { return class_of(type) != nullptr; }

void dispose_palette(palette* p) {
    if (!p) return;
    // A palette refused by unpack_palette was never queued, so its link is still null.
    if (p->link.next) remqueue(&p->link);
    // The slot is cleared only if it still points here: a later palette with the same number, as
    // happens with number 5, may have taken it.
    if (CPaletteMgr::GetAt(p->number) == p) CPaletteMgr::SetAt(p->number, nullptr);
    while (!emptyqueue(&p->states)) {
        queue* q = p->states.next;
        remqueue(q);
        free_state(state_of(q));
    }
    delete_objects(&p->objects);
    free_groups(&p->radio_groups);
    // Runs after the objects are gone but while the window still exists. The window is disposed of
    // before the palette is deleted, so no paint event can arrive with a pointer to freed memory.
    detach_window(p);
    if (p->window) DisposeWindow(p->window);
    delete p;
}

void dispose_all_palettes() {
    while (!emptyqueue(palettes())) dispose_palette(palette_of(palettes()->next));
    // Empties the manager's table after the queue has been worked off.
    CPaletteMgr::RemoveAll();
}
