/*
 * Finds the text for whatever palette object lies under a resting pointer and shows it in a small
 * help window. CPI_update_tooltip times the rest from the events it is given, show_tool_tip walks
 * the palette's objects until one gives a text, and create_tool_tip measures, places and draws it.
 * Texts travel as Pascal strings in 256-byte buffers, and an empty one means no tip. One tip at a
 * time is kept in the globals; set_global_tool_tip takes its text from the last create_tool_tip,
 * so the two calls belong together.
 */
#include "palettes/classic/PaletteToolTips.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/KVStringUTF8.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/RadioIcons.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "window/document/SavePortHelper.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/display/Monitors.h"
#include "window/objects/WindowObjects.h"

namespace {

// Each hook may be null and is tested before use.
PaletteToolTipServices g_services;
WindowRef g_tip = nullptr;
// The text of the tip that is up, and that of the last one create_tool_tip was asked for, which
// may never have been shown.
std::string g_tipText, g_lastText;
bool g_tipsOn = true;  // without services

// The rest timing.
Point g_last{0, 0};
bool g_started = false;
UInt32 g_start = 0;

constexpr short kLineHeight = kToolTipLineHeight;
// Compared with palette_obj::type, so these numbers must agree with those the objects carry.
enum : short {
    kMaskedPicture = 1, kRadioIcon = 2, kButton = 6, kProgram = 7, kSlider = 8, kPopUp = 9, kPush = 12,
    kMini = 17, kDisplayText = 18, kPicture = 19, kDrawn = 20, kNarrowSlider = 22, kCheckBox = 23,
    kRadioButton = 24, kEditText = 27, kPictureMenu = 29, kRadioIconX = 30,
};

void copy(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, size_t(from[0]) + 1); }

// The types object_tool_tip passes on. kDisplayText is not among them, so the walk passes over a
// label, though get_object_tool_tip answers for one when called directly.
bool has_text(short type) {
    switch (type) {
        case kMaskedPicture: case kButton: case kProgram: case kSlider: case kPopUp: case kPush: case kMini:
        case kPicture: case kDrawn: case kNarrowSlider: case kCheckBox: case kRadioButton: case kEditText:
        case kPictureMenu:
            return true;
        default:
            return false;
    }
}

void to_pascal(const TKVStringUTF8& text, unsigned char* out) {
    const std::string s = text;
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

}  // namespace

// Null goes back to no hooks, where g_tipsOn decides whether tips are shown.
void install_palette_tool_tip_services(const PaletteToolTipServices* services) {
    g_services = services ? *services : PaletteToolTipServices{};
}

bool get_tool_tips_on() { return g_services.tool_tips_on ? g_services.tool_tips_on() : g_tipsOn; }

void set_tool_tips_on(bool on) {
    if (g_services.set_tool_tips_on) g_services.set_tool_tips_on(on);
    else g_tipsOn = on;
    if (!on) dispose_global_tool_tip();
}

void toggle_tooltips() { set_tool_tips_on(!get_tool_tips_on()); }

// Three outcomes: an absent or empty candidate returns false and leaves text as it was, usually
// the object's name; "(none)" empties text and returns true; anything else is copied. An author
// can so suppress a tip without removing the object's name.
bool is_valid_tool_tip(unsigned char* text, const unsigned char* candidate) {
    if (!candidate || !candidate[0]) return false;
    static const unsigned char kNone[] = "\x06(none)";
    if (candidate[0] == kNone[0] && std::memcmp(candidate + 1, kNone + 1, kNone[0]) == 0) text[0] = 0;
    else copy(text, candidate);
    return true;
}

void get_object_tool_tip(palette_obj* o, unsigned char* text, Point local) {
    if (!o) return;
    // The name is the answer unless a tip below replaces it.
    copy(text, o->name);
    const auto* authored = dynamic_cast<const authored_object*>(o);
    const unsigned char* tip = authored ? authored->tool_tip_text() : nullptr;
    static const unsigned char kEmpty[1] = {0};
    if (!tip) tip = kEmpty;
    switch (o->type) {
        case kMaskedPicture: case kButton: case kProgram: case kSlider: case kPopUp: case kPush: case kMini:
        case kDisplayText: case kNarrowSlider: case kRadioButton: case kEditText:
            is_valid_tool_tip(text, tip);
            break;
        case kPicture:
            // A custom palette's button speaks for its command, whose text is longer than the
            // button's own field keeps.
            if (auto* custom = dynamic_cast<const Vexlo::Lumivar::Commands::CCustomPalCommand*>(o->command)) {
                const std::string& said = custom->GetToolTip();
                unsigned char own[256];
                own[0] = UInt8(std::min<size_t>(said.size(), 255));
                std::memcpy(own + 1, said.data(), own[0]);
                // A command without a text falls through to the button's own field; one that says
                // "(none)" ends here with no tip.
                if (is_valid_tool_tip(text, own)) break;
            }
            is_valid_tool_tip(text, tip);
            break;
        case kDrawn:
            if (auto* drawn = dynamic_cast<quickdraw_rect_object*>(o); drawn && drawn->buddy) {
                // The helper names what lies under the point: an answer without a text names the
                // object, a refusal leaves nothing whatever it wrote.
                text[0] = 0;
                if (!drawn->buddy->OnToolTip(o->rect, local, text)) text[0] = 0;
                else if (!text[0]) copy(text, o->name);
            } else {
                is_valid_tool_tip(text, tip);
            }
            break;
        case kCheckBox:
            // Unlike the other controls, a check box without a tip shows nothing instead of its
            // name.
            if (tip[0]) copy(text, tip);
            else text[0] = 0;
            break;
        default: break;
    }
}

// Leaving text empty tells the walk in show_tool_tip to go on to the next object under the point.
void object_tool_tip(palette_obj* o, unsigned char* text, Point local) {
    if (!o) return;
    if (o->type == kRadioIcon || o->type == kRadioIconX) {
        // A stack's members share one place: the one shown there is named, the others give
        // nothing so that the walk reaches it. Naming the group's choice instead would name
        // the current tool over every icon of the toolbox.
        if (auto* icon = dynamic_cast<rect_rb_icon_object*>(o)) {
            if (icon->shown()) copy(text, o->name);
            return;
        }
        // Radio icons of another class are named by their group's selected member, or by
        // themselves when there is no group or no selection.
        rb_member* m = member_of(o);
        rb_group* g = m ? m->member_group() : nullptr;
        const palette_obj* shown = g && g->selected ? g->selected : o;
        copy(text, shown->name);
        return;
    }
    if (o->type == kMaskedPicture)
        if (auto* masked = dynamic_cast<masked_24_bit_object*>(o);
            masked && masked->main_picture && load_palette_pic(o->owner, masked->main_picture)) {
            // Over a transparent pixel of its picture the object is not there.
            const short x = short(local.h - o->rect.left), y = short(local.v - o->rect.top);
            if (x >= 0 && y >= 0 && x < pic_width(masked->main_picture) && y < pic_height(masked->main_picture) &&
                (pic_pixels(masked->main_picture)[long(y) * pic_width(masked->main_picture) + x] >> 24) == 0xFF)
                return;
        }
    if (has_text(o->type)) get_object_tool_tip(o, text, local);
}

WindowRef show_tool_tip(palette* p, Point local) {
    if (!p || !p->window) return nullptr;
    unsigned char text[256] = {0};
    // The last object asked. The walk stops at the first text, so when there is one this is the
    // object that gave it.
    palette_obj* named = nullptr;
    auto walk = [&](TQueue* head, bool byHit) {
        // Runs from the tail of the ring towards its head. The head is no object, so reaching it
        // ends the walk before the cast.
        for (TQueue* e = head->prev; e != head && !text[0]; e = e->prev) {
            auto* o = static_cast<palette_obj*>(e);
            if (byHit ? !o->PtInside(local) : !PtInRect(local, &o->rect)) continue;
            object_tool_tip(o, text, local);
            named = o;
        }
    };
    // On a score card only the first section found under the point is searched, and a closed one
    // gives nothing. Elsewhere the shown page's objects are searched instead of the palette's own.
    if (p->flags & kPaletteScoreCard) {
        for (TQueue* e = p->objects.prev; e != &p->objects; e = e->prev) {
            auto* o = static_cast<palette_obj*>(e);
            auto* section = dynamic_cast<score_card_object*>(o);
            if (!section || !o->PtInside(local)) continue;
            if (!section->closed) walk(&section->objects, true);
            break;
        }
    } else {
        walk(p->current_state ? &p->current_state->objects : &p->objects, false);
    }
    if (!text[0]) return nullptr;
    // The hook may rewrite the text in place or empty it, hence the second test after it.
    if (g_services.display_name) g_services.display_name(text);
    if (!text[0]) return nullptr;
    // A helper may set the tip beside what it names (a list's row), off the rows below it.
    short below = kToolTipBelowPointer, beside = kToolTipBesidePointer;
    Point at{0, 0};
    auto* drawn = dynamic_cast<quickdraw_rect_object*>(named);
    if (drawn && drawn->buddy && CountLines(text) == 1 && drawn->buddy->ToolTipPlace(drawn->rect, local, &at)) {
        // create_tool_tip wants distances from the pointer: a place at 60 with the pointer at 48
        // gives 12.
        below = short(at.v - local.v);
        beside = short(at.h - local.h);
    }
    return create_tool_tip(TKVStringUTF8(std::string(reinterpret_cast<char*>(text + 1), text[0])), local, p->window,
                           below, beside);
}

// Null and empty text count as one line, and a return at the end adds an empty one.
short CountLines(const unsigned char* text) {
    if (!text) return 1;
    return short(1 + std::count(text + 1, text + 1 + text[0], '\r'));
}

void MultiLineString(unsigned char* line, const unsigned char* text, short n) {
    line[0] = 0;
    if (!text || n < 1) return;
    short at = 1;
    const unsigned char* p = text + 1;
    const unsigned char* end = text + 1 + text[0];
    while (at < n && p < end) {
        if (*p++ == '\r') ++at;
    }
    if (at < n) return;
    const unsigned char* stop = std::find(p, end, '\r');
    line[0] = UInt8(stop - p);
    std::memcpy(line + 1, p, line[0]);
}

// Measures in the current port's font, so the caller must set the port and the label font first.
short MultiLineStringWidth(const unsigned char* text, short count) {
    short widest = 0;
    unsigned char line[256];
    for (short i = 1; i <= count; ++i) {
        MultiLineString(line, text, i);
        widest = std::max(widest, TextWidth(line + 1, 0, line[0]));
    }
    return widest;
}

Rect tool_tip_rect(const unsigned char* text, Point global, short below, short beside) {
    const short n = CountLines(text);
    Rect r;
    r.top = short(global.v + below);
    r.left = short(global.h + beside);
    // The text is drawn 2 from the left edge, so the extra 4 leaves the same margin on the right
    // of the widest line.
    r.right = short(r.left + MultiLineStringWidth(text, n) + 4);
    r.bottom = short(r.top + kLineHeight * n);
    Monitors::instance().fitRectToScreen(r);
    return r;
}

// Returns null for no window, while modal menus are up, or when the window cannot be made. The
// window returned is the caller's to dispose of unless handed to set_global_tool_tip.
WindowRef create_tool_tip(const TKVStringUTF8& utf8, Point local, WindowRef window, short below, short beside) {
    if (!window || (g_services.modal_menus && g_services.modal_menus())) return nullptr;
    unsigned char text[256];
    to_pascal(utf8, text);
    g_lastText = std::string(reinterpret_cast<char*>(text + 1), text[0]);
    Rect r{0, 0, 0, 0};
    {
        // The palette's port must be current for LocalToGlobal to convert its point. The scope
        // ends before the new window's port is set.
        SavePortHelper port(window);
        set_9pt_label_font();
        Point global = local;
        LocalToGlobal(&global);
        r = tool_tip_rect(text, global, below, beside);
    }
    WindowRef w = nullptr;
    if (CreateNewWindow(kHelpWindowClass, kWindowNoAttributes, &r, &w) != noErr || !w) return nullptr;
    // Shown first, then drawn into directly; the text is painted just this once, so the flush at
    // the end is what brings it to the screen.
    ShowWindow(w);
    SavePortHelper port(w);
    Rect all{0, 0, short(r.bottom - r.top), short(r.right - r.left)};
    EraseRect(&all);
    set_9pt_label_font();
    ForeColor(blackColor);
    const short n = CountLines(text);
    unsigned char line[256];
    for (short i = 1; i <= n; ++i) {
        MultiLineString(line, text, i);
        MoveTo(2, short(11 + kLineHeight * (i - 1)));
        DrawString(line);
    }
    QDFlushPortBuffer(GetWindowPort(w), nullptr);
    return w;
}

WindowRef get_global_tool_tip() { return g_tip; }

// Does nothing while a tip is up, so the caller must check first or keep hold of its new window.
void set_global_tool_tip(WindowRef w) {
    if (g_tip) return;
    g_tip = w;
    g_tipText = w ? g_lastText : std::string();
}

const std::string& global_tool_tip_text() { return g_tipText; }

void dispose_global_tool_tip() {
    if (g_tip) DisposeWindow(g_tip);
    g_tip = nullptr;
    g_tipText.clear();
}

bool tool_tip_timing() { return g_started; }

// Strictly less than 5 on both axes: 4 away is still close, 5 is not.
bool mouse_position_is_close(Point a, Point b) { return std::abs(a.h - b.h) < 5 && std::abs(a.v - b.v) < 5; }

// The event's point must already be local to the palette's window, since it goes to show_tool_tip
// unchanged.
void CPI_update_tooltip(palette* p, EventRecord* event) {
    if (!p || !event || !get_tool_tips_on() || in_moveable_modal) return;
    // A selector's list is up beside the control that opened it: a tooltip of that control
    // would lie across the list's first row.
    if (glSelectorWindow && IsWindowVisible(glSelectorWindow)) {
        dispose_global_tool_tip();
        g_started = false;
        g_start = 0;
        return;
    }
    const Point mouse = event->where;
    const bool close = mouse_position_is_close(mouse, g_last);
    // The first event near the last position only starts the clock; a later one must find the time
    // run out before a tip is shown.
    if (close && !g_started && event->what != mouseDown) {
        g_started = true;
        g_start = TickCount();
        g_last = mouse;
    } else if (close && g_started && event->what != mouseDown) {
        // More than 10 ticks, about a sixth of a second. The unsigned difference stays right when
        // the tick count wraps.
        if (g_start && TickCount() - g_start > 10 && !g_tip && p->window) {
            set_global_tool_tip(show_tool_tip(p, mouse));
            // Cleared whether or not a tip came up, so a place that gave none is timed and asked
            // again while the pointer rests.
            g_started = false;
            g_start = 0;
        }
    } else {
        // A move or a press takes the tip down and makes this point the one the next event is
        // compared with.
        dispose_global_tool_tip();
        g_last = mouse;
        g_started = false;
        g_start = 0;
    }
}
