/*
 * Keeps the controls of windows as trees of records, draws them, finds the one under a point and
 * follows the mouse over it. A new control enters a set of live controls, its window's list and
 * the tree under the window's root, and disposal undoes these; handlers may dispose of a control,
 * so its address is looked up in that set before it is used. Frames are stored in window
 * coordinates and turned into container coordinates only at the calls' edge. In a compositing
 * window a change marks an area to be drawn from the root at the update; in other windows it draws
 * at once. A click is offered to the control's event handlers first, and what they leave goes to
 * tracking, which tests for the same part again as the mouse moves.
 */
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPictures.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/HIView.h"
#include "platform/ui/WindowsInternal.h"

namespace {
// These share the kind field with the definition numbers that NewControl takes, so a new one must
// differ from the numbers the switches below test. GetControlKind hands them out as they are.
enum : SInt16 {
    kUserPaneKind = 256,  // definition numbers of the kinds made only by their own calls
    kBevelKind = 32,
    kViewKind = -1,
    kRootKind = -2,
};
}  // namespace

// One control, or the root of a window. The record is made by make or root_of and deleted in
// DisposeControl, which first takes it out of the registries; code holding a pointer across a
// callback has to ask valid again.
struct OpaqueControlRef {
    WindowRef owner = nullptr;
    Rect bounds{0, 0, 0, 0};
    SInt16 kind = pushButProc;
    std::string title;
    // The setters end in clamp_value, which keeps min <= value <= max. For a pop-up the value is
    // the menu item's number counted from 1. A viewSize of 0 or less gives a scroll bar the fixed
    // thumb length instead of a proportional one.
    SInt32 value = 0, min = 0, max = 1, viewSize = 0;
    // The part held down, or 0 for none. Being inactive is not stored here but in the active flag;
    // HiliteControl and GetControlHilite translate between the two.
    ControlPartCode hilite = 0;
    // Two separate switches, active and enabled: either one being off dims the control and makes
    // TestControl answer the inactive part. The visible flag is the control's own; a hidden
    // container hides it too without changing it.
    bool active = true, enabled = true, visible = true;
    long reference = 0;
    ControlActionUPP action = nullptr;
    // With autoToggle a release over the control changes its value, with live the action also runs
    // while a thumb is dragged, and with dontTrack a picture calls its action once at the press
    // and does not follow the mouse.
    bool autoToggle = false, live = false, dontTrack = false;
    MenuRef menu = nullptr;
    SInt16 menuID = 0;
    // The space for a pop-up's title at the left of its bounds; the box with the chosen item takes
    // the rest.
    short titleWidth = 0;
    ControlButtonContentInfo content;
    // Not null marks a custom control or a view with a class. It, not the kind, decides that
    // drawing and hits go through events, since a custom control carries the push button's kind.
    HIObjectClassRef objectClass = nullptr;
    // Made with the control and disposed of with it. Its parent target is the window's, or the
    // application's while the control has no window; join_window and leave_window switch it.
    EventTargetRef target = nullptr;
    // Embedding: bounds are always kept local to the window; a control of no window yet keeps
    // them as given until it is embedded.
    ControlRef parent = nullptr;
    // Back to front: drawing walks it forwards and hit testing backwards, so the last child lies
    // on top of its siblings.
    std::vector<ControlRef> children;
    // Read for user panes alone, where the embedding bit decides whether the pane may hold other
    // controls.
    UInt32 features = 0;
    ControlUserPaneDrawProcPtr drawProc = nullptr;
    ControlUserPaneHitTestProcPtr hitProc = nullptr;
    ControlUserPaneTrackingProcPtr trackProc = nullptr;
    ControlBevelButtonBehavior behavior = kControlBehaviorPushbutton;
    ControlButtonGraphicAlignment alignment = kControlBevelButtonAlignSysDirection;
    Point graphicOffset{0, 0};
    ControlSize size = kControlSizeNormal;
    ControlFontStyleRec fontStyle{};
    std::unique_ptr<ControlKind> impl;  // kinds made outside this file
    // Zero means no command; otherwise it is sent after a release over the control, except for
    // scroll bars and sliders.
    UInt32 commandID = 0;
    bool ownsMenu = false;  // the pop-up's menu goes with it
    bool dragTracking = false;
    UInt16 tickMarks = 0;  // a slider's, under its track
};

namespace {

// The controls of each window in making order (roots are kept apart), and every control there
// is, in a window or not yet.
std::map<WindowRef, std::vector<ControlRef>>& lists() {
    // unlink and leave_window drop a window's entry once its vector is empty, so a missing key
    // means no controls. Look a window up with find: indexing would add an empty entry just by
    // asking.
    static std::map<WindowRef, std::vector<ControlRef>> l;
    return l;
}
// Roots are in this set too, so that valid accepts them, although they are not in a window's list.
std::set<ControlRef>& all() {
    static std::set<ControlRef> a;
    return a;
}
std::map<WindowRef, ControlRef>& roots() {
    static std::map<WindowRef, ControlRef> r;
    return r;
}

// Compares the address and does not follow it, so it can be asked about a pointer whose control a
// handler may just have deleted.
bool valid(ControlRef c) { return c && all().count(c); }

// Asks the window afresh at each call. A null window, or one whose attributes cannot be read,
// counts as not compositing.
bool compositing(WindowRef w) {
    WindowAttributes a = 0;
    return w && GetWindowAttributes(w, &a) == noErr && (a & kWindowCompositingAttribute);
}

bool is_root(ControlRef c) { return c->kind == kRootKind; }
bool is_view(ControlRef c) { return c->kind == kViewKind; }
bool is_user_pane(ControlRef c) { return c->kind == kUserPaneKind; }
bool is_bevel(ControlRef c) { return c->kind == kBevelKind; }
// EmbedControl's test for a container. Roots and views hold others unconditionally, a kind with
// its own object answers for itself, and a user pane needs its feature bit.
bool embeds(ControlRef c) {
    return is_root(c) || is_view(c) || (c->impl && c->impl->Embeds()) ||
           (is_user_pane(c) && (c->features & kControlSupportsEmbedding));
}

ControlRef root_of(WindowRef w);

// A control's rectangle in the coordinates its calls use: its container's in a compositing
// window, else the window's.
Point public_origin(ControlRef c) {
    // With a container whose left is 100 and top 50, a control stored at left 110, top 60 is
    // reported as 10, 10 in a compositing window and as 110, 60 elsewhere. GetControlBounds
    // subtracts this origin and SetControlBounds adds it.
    if (c->owner && c->parent && compositing(c->owner))
        return Point{c->parent->bounds.top, c->parent->bounds.left};
    return Point{0, 0};
}

// The whole tree has to shift together, because a child's bounds are relative to the window and
// not to its container.
void shift_tree(ControlRef c, short dh, short dv) {
    OffsetRect(&c->bounds, dh, dv);
    for (ControlRef k : c->children) shift_tree(k, dh, dv);
}

std::string utf8_of(CFStringRef s) {
    if (!s) return std::string();
    // The extra byte is for the terminating zero. A null string or a failed conversion gives an
    // empty string, and text holding a zero character ends there, because the result is built from
    // a C string.
    std::vector<char> buf(size_t(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s),
                                                                   kCFStringEncodingUTF8)) + 1);
    if (!CFStringGetCString(s, buf.data(), CFIndex(buf.size()), kCFStringEncodingUTF8))
        return std::string();
    return buf.data();
}

bool is_scroll_bar(ControlRef c) { return c->kind == scrollBarProc; }
bool is_slider(ControlRef c) { return c->kind == kControlSliderProc; }
bool is_custom(ControlRef c) { return c->objectClass != nullptr; }
// The shape alone tells the direction of a bar or slider; a square one, 20 by 20 say, counts as
// horizontal.
bool vertical(ControlRef c) {
    return c->bounds.bottom - c->bounds.top > c->bounds.right - c->bounds.left;
}

// The maximum is lifted first because std::clamp needs its lower bound not to exceed the upper
// one. With min 5, max 3 and value 0, max becomes 5 and then value 5.
void clamp_value(ControlRef c) {
    if (c->max < c->min) c->max = c->min;
    c->value = std::clamp(c->value, c->min, c->max);
}

// The common start of every kind. It answers null for null bounds or an invalid window, while a
// null window is allowed and leaves the control without parent or list until it is embedded. In a
// window the control becomes the root's last child, in front of the others. Nothing is drawn here;
// the creators fill in title and range afterwards.
ControlRef make(WindowRef window, const Rect* bounds, SInt16 kind) {
    if (!bounds || (window && !IsValidWindowPtr(window))) return nullptr;
    auto* c = new OpaqueControlRef;
    c->owner = window;
    c->bounds = *bounds;
    c->kind = kind;
    c->target =
        NewEventTarget(window ? GetWindowEventTarget(window) : GetApplicationEventTarget(), c);
    all().insert(c);
    if (window) {
        lists()[window].push_back(c);
        ControlRef root = root_of(window);
        c->parent = root;
        root->children.push_back(c);
    }
    return c;
}

// Makes the root on first asking and returns the same one after that. It goes into roots() and
// all() but not into lists(), so CountControls and GetIndexedControl do not see it. Callers pass a
// valid window.
ControlRef root_of(WindowRef w) {
    auto it = roots().find(w);
    if (it != roots().end()) {
        GetWindowPortBounds(w, &it->second->bounds);  // the root follows the window's size
        return it->second;
    }
    auto* r = new OpaqueControlRef;
    r->owner = w;
    r->kind = kRootKind;
    GetWindowPortBounds(w, &r->bounds);
    r->target = NewEventTarget(GetWindowEventTarget(w), r);
    all().insert(r);
    roots()[w] = r;
    return r;
}

// The visible part of a control, local to the window: within its containers; empty when it or
// one of them is hidden.
Rect shown_rect(ControlRef c) {
    // Cuts the bounds by each container on the way up, and gives up at the first hidden one. A
    // control reaching from 0 to 40 down, in a container from 20 to 60, shows 20 to 40. The root
    // is asked for its visibility but does not cut.
    Rect r = c->bounds;
    for (ControlRef p = c; p; p = p->parent) {
        if (!p->visible) return Rect{0, 0, 0, 0};
        if (p != c && !is_root(p) && !SectRect(&r, &p->bounds, &r)) return Rect{0, 0, 0, 0};
    }
    return r;
}

// Along the bar's axis: where the track starts, its length and the thumb's length.
struct Track {
    // start is a window coordinate, like the bounds. A scroll bar's arrows lie before start and
    // from start + length on; a slider's track is its whole length.
    int start, length, thumb;
};

// Measures the bar along its longer side. A scroll bar 16 wide and 200 tall at top 0, with min 0,
// max 150 and viewSize 50, has arrows of 16, a track of 168 from 16 on, and a thumb of 168 * 50 /
// 200 = 42. Drawing, hit testing and dragging use this one result, so they agree on where the
// thumb is.
Track track_of(ControlRef c) {
    const bool v = vertical(c);
    const int lo = v ? c->bounds.top : c->bounds.left, hi = v ? c->bounds.bottom : c->bounds.right;
    const int across = v ? c->bounds.right - c->bounds.left : c->bounds.bottom - c->bounds.top;
    if (is_slider(c)) return Track{lo, hi - lo, std::min(10, hi - lo)};
    // The arrows are as long as the bar is wide but share a short bar between them: at 16 wide and
    // 20 long each gets 10 and the track is 0.
    const int arrow = std::min(std::max(across, 1), (hi - lo) / 2);
    const int length = std::max(0, hi - lo - 2 * arrow);
    int thumb = std::min(16, length);
    // Taken in 64 bits, since the distance between two 32-bit ends may not fit in 32.
    const SInt64 range = SInt64(c->max) - c->min;
    // The thumb stands for the visible share of the content but stays at least 16 long, or as long
    // as the track if that is shorter; the inner min keeps the clamp's bounds in order.
    if (c->viewSize > 0 && range + c->viewSize > 0)
        thumb = std::clamp(int(SInt64(length) * c->viewSize / (range + c->viewSize)),
                           std::min(16, length), length);
    return Track{lo + arrow, length, thumb};
}

// Spreads the range over the room the thumb leaves free. On the bar of track 168 and thumb 42,
// value 75 of 150 puts it at 16 + 126 * 75 / 150 = 79. An empty range puts it at the start and
// avoids dividing by zero.
int thumb_start(ControlRef c, const Track& t) {
    const SInt64 range = SInt64(c->max) - c->min;
    if (range <= 0) return t.start;
    return t.start + int(SInt64(t.length - t.thumb) * (SInt64(c->value) - c->min) / range);
}

// The inverse of thumb_start. Without room to move it answers the minimum, which also avoids
// dividing by zero; a position beyond either end counts as that end.
SInt32 value_at(ControlRef c, const Track& t, int thumb_pos) {
    const int room = t.length - t.thumb;
    if (room <= 0) return c->min;
    const SInt64 range = SInt64(c->max) - c->min;
    const SInt64 off = std::clamp(thumb_pos - t.start, 0, room);
    // Adding half the room rounds to the nearest value. With a room of 126 and a range of 3,
    // values are 42 pixels apart and value 1 begins at offset 21: (21 * 3 + 63) / 126 = 1, while
    // offset 20 still gives 0.
    return SInt32(c->min + (off * range + room / 2) / room);
}

// Spans the full width of the bar; only the ends along its direction come from the track.
Rect thumb_rect(ControlRef c) {
    const Track t = track_of(c);
    const int s = thumb_start(c, t);
    Rect r = c->bounds;
    if (vertical(c))
        r.top = short(s), r.bottom = short(s + t.thumb);
    else
        r.left = short(s), r.right = short(s + t.thumb);
    return r;
}

// Sends a control event to the control's target and hands back the handlers' answer through
// status, which may be null. If the event cannot be made the answer is eventNotHandledErr, so the
// caller goes on with its default.
void send_control_event(ControlRef c, UInt32 kind, Point local, EventModifiers mods,
                        OSStatus* status) {
    EventRef e = nullptr;
    // A click has its press's time: a stroke finds the points captured with the press by it.
    if (CreateEvent(nullptr, kEventClassControl, kind, GetCauseEventTime(), 0, &e) != noErr) {
        if (status) *status = eventNotHandledErr;
        return;
    }
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(ControlRef), &c);
    // These events carry the mouse position twice, in global and in window coordinates.
    // LocalToGlobal works on the current port, so the window's port is made current for it and the
    // old one put back.
    if (kind != kEventControlDraw) {
        GrafPtr saved = CurrentPort();
        SetPortWindowPort(c->owner);
        Point global = local;
        LocalToGlobal(&global);
        SetPort(saved);
        // Copied to a UInt32 so that the size matches the parameter type it is sent as.
        const UInt32 m = mods;
        SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof(Point), &global);
        SetEventParameter(e, kEventParamWindowMouseLocation, typeQDPoint, sizeof(Point), &local);
        SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof(UInt32), &m);
    }
    // A handler may dispose of the control during this call, so nothing of c is read after it.
    // Callers that go on using the control check valid.
    const OSStatus s = SendEventToEventTarget(e, c->target);
    if (status) *status = s;
    ReleaseEvent(e);
}

// ---- drawing

struct PortState {
    // Makes the window's port current for the life of the object and remembers what drawing
    // changes there: pen, colours, clip and text settings. Without a port only the previous port
    // is remembered, and callers must test port before they draw.
    explicit PortState(WindowRef w) {
        GetPort(&saved);
        SetPortWindowPort(w);
        port = CurrentPort();
        if (!port) return;
        GetPenState(&pen);
        GetForeColor(&fg);
        GetBackColor(&bg);
        clip = NewRgn();
        GetClip(clip);
        font = port->txFont, size = port->txSize, face = port->txFace, mode = port->txMode;
    }
    // The settings go back before the port does, since the calls that restore them act on the
    // current port. The saved clip region is owned here and disposed of once it is set.
    ~PortState() {
        if (port) {
            SetPenState(&pen);
            RGBForeColor(&fg);
            RGBBackColor(&bg);
            SetClip(clip);
            DisposeRgn(clip);
            port->txFont = font, port->txSize = size, port->txFace = face, port->txMode = mode;
        }
        SetPort(saved);
    }
    GrafPtr saved = nullptr, port = nullptr;
    PenState pen{};
    RGBColor fg{}, bg{};
    RgnHandle clip = nullptr;
    short font = 0, size = 0, mode = 0;
    Style face = 0;
};

const RGBColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF}, kGrey{0x8000, 0x8000, 0x8000};
const RGBColor kFace{0xDDDD, 0xDDDD, 0xDDDD};

// Draws one line of text in the system font at 12, centred between left and right or starting at
// left. It does not shorten the text; what runs over is cut by the clip draw_classic has set.
void draw_title(const std::string& text, short left, short right, const Rect& box, bool centred,
                const RGBColor& colour) {
    TextFont(0);
    TextSize(12);
    TextFace(normal);
    TextMode(srcOr);
    FontInfo fi;
    GetFontInfo(&fi);
    const short w = TextWidth(text.data(), 0, short(text.size()));
    const short x = centred ? short((left + right - w) / 2) : left;
    // Centres the line's ascent and descent in the box. In a box from 0 to 20 with ascent 12 and
    // descent 3 the baseline is (20 + 12 - 3) / 2 = 14, so the text reaches from 2 to 17.
    const short base = short((box.top + box.bottom + fi.ascent - fi.descent) / 2);
    RGBForeColor(&colour);
    MoveTo(x, base);
    DrawText(text.data(), 0, short(text.size()));
}

// Draws one end button of a scroll bar; first means the upper or left one, whose arrow points away
// from the track. The arrow's half size is a quarter of the shorter side, 4 for a 16 by 16 button,
// and at least 1.
void draw_arrow(const Rect& r, bool vertical_bar, bool first, bool dim) {
    EraseRect(&r);
    FrameRect(&r);
    const short cx = short((r.left + r.right) / 2), cy = short((r.top + r.bottom) / 2);
    const short k = short(std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4));
    if (dim) RGBForeColor(&kGrey);
    // While the polygon is open, the moves and lines are recorded rather than drawn; PaintPoly
    // then fills the shape, and the polygon has to be killed afterwards.
    PolyHandle tri = OpenPoly();
    if (vertical_bar) {
        const short tip = first ? short(cy - k) : short(cy + k), base = first ? short(cy + k) : short(cy - k);
        MoveTo(cx, tip);
        LineTo(short(cx + k + 1), base);
        LineTo(short(cx - k), base);
        LineTo(cx, tip);
    } else {
        const short tip = first ? short(cx - k) : short(cx + k), base = first ? short(cx + k) : short(cx - k);
        MoveTo(tip, cy);
        LineTo(base, short(cy + k + 1));
        LineTo(base, short(cy - k));
        LineTo(tip, cy);
    }
    ClosePoly();
    PaintPoly(tri);
    KillPoly(tri);
    // Back to black because draw_bar goes on to draw the next arrow's frame with the colour it
    // finds.
    RGBForeColor(&kBlack);
}

// Draws a slider or a scroll bar in its present state. A range with nothing to move over dims the
// bar just as an inactive or disabled control does.
void draw_bar(ControlRef c) {
    const bool v = vertical(c);
    const bool dim = !c->active || !c->enabled || c->max <= c->min;
    EraseRect(&c->bounds);
    if (is_slider(c)) {
        Rect line = c->bounds;
        const short mid = v ? short((line.left + line.right) / 2) : short((line.top + line.bottom) / 2);
        if (v)
            line.left = short(mid - 2), line.right = short(mid + 2);
        else
            line.top = short(mid - 2), line.bottom = short(mid + 2);
        FrameRect(&line);
        // Tick marks, evenly from the thumb's first centre to its last, under the track.
        if (c->tickMarks > 1 && !v) {
            // Asking for more than one mark keeps the divisor above zero. A slider from 0 to 110
            // with a thumb of 10 and five marks has its first at 5 and a span of 100, so they
            // stand at 5, 30, 55, 80 and 105, where the thumb's centre rests for evenly spaced
            // values.
            const Track t = track_of(c);
            const int first = t.start + t.thumb / 2, span = t.length - t.thumb;
            for (int i = 0; i < c->tickMarks; ++i) {
                const short x = short(first + span * i / (c->tickMarks - 1));
                MoveTo(x, short(line.bottom + 2));
                LineTo(x, short(std::min<int>(line.bottom + 5, c->bounds.bottom - 1)));
            }
        }
        Rect thumb = thumb_rect(c);
        RGBForeColor(c->hilite == kControlIndicatorPart ? &kGrey : &kFace);
        PaintRect(&thumb);
        RGBForeColor(&kBlack);
        if (!dim) FrameRect(&thumb);
        return;
    }
    FrameRect(&c->bounds);
    const Track t = track_of(c);
    Rect first = c->bounds, last = c->bounds;
    if (v) {
        first.bottom = short(t.start);
        last.top = short(t.start + t.length);
    } else {
        first.right = short(t.start);
        last.left = short(t.start + t.length);
    }
    draw_arrow(first, v, true, dim);
    draw_arrow(last, v, false, dim);
    // A dimmed scroll bar ends here with frame and arrows: no grey track and no thumb.
    if (dim) return;
    Rect track = c->bounds;
    if (v)
        track.top = first.bottom, track.bottom = last.top;
    else
        track.left = first.right, track.right = last.left;
    // Drawn one pixel inside so that the pattern leaves the bar's frame standing.
    InsetRect(&track, 1, 1);
    Pattern grey;
    FillRect(&track, GetQDGlobalsLightGray(&grey));
    Rect thumb = thumb_rect(c);
    RGBForeColor(&kFace);
    PaintRect(&thumb);
    RGBForeColor(&kBlack);
    FrameRect(&thumb);
}

void draw_bevel(ControlRef c, GrafPtr port, bool dim);
void draw_image(GrafPtr port, CGImageRef image, const Rect& r);

// Draws the kinds that have a look of their own, at once, into the window's port. Both draw and
// draw_in_context end here for standard controls; custom controls and views draw by their events
// instead. PortState puts the port's settings back on return.
void draw_classic(ControlRef c) {
    PortState state(c->owner);
    if (!state.port) return;
    RgnHandle clip = NewRgn();
    // The control's bounds are cut with the clip already set rather than replacing it, so the
    // narrower clip of draw_in_context still holds while a control draws itself.
    RectRgn(clip, &c->bounds);
    SectRgn(clip, state.clip, clip);
    SetClip(clip);
    DisposeRgn(clip);
    PenNormal();
    // What a control erases shows the window's own background, not a white band over it.
    RGBColor back;
    WMWindowBackground(c->owner, &back);
    RGBBackColor(&back);
    RGBForeColor(&kBlack);
    const bool dim = !c->active || !c->enabled;
    const Rect& b = c->bounds;
    // A kind with its own object draws everything but the background. Its kind number is not
    // looked at, so the switch is for the others.
    if (c->impl) {
        EraseRect(&b);
        c->impl->Draw(c, b, dim);
    } else switch (c->kind) {
        case checkBoxProc:
        case radioButProc: {
            EraseRect(&b);
            const ThemeButtonKind kind =
                c->kind == checkBoxProc ? kThemeSmallCheckBox : kThemeSmallRadioButton;
            // The value is pinned to the three marks the theme knows: 0 off, 1 on, 2 mixed. Dimmed
            // goes before pressed, so a disabled box does not look held down.
            const ThemeButtonDrawInfo info{
                dim ? kThemeStateInactive : c->hilite ? kThemeStatePressed : kThemeStateActive,
                ThemeButtonValue(std::clamp<SInt32>(c->value, 0, 2)), kThemeAdornmentNone};
            DrawThemeButton(&b, kind, &info);
            Rect label;
            GetThemeButtonContentBounds(&b, kind, &info, &label);
            draw_title(c->title, short(label.left + 2), b.right, b, false, dim ? kGrey : kBlack);
            break;
        }
        case scrollBarProc:
        case kControlSliderProc:
            draw_bar(c);
            break;
        case popupMenuProc: {
            EraseRect(&b);
            Rect box = b;
            // The box starts after the title but not beyond the right edge: with a title width of
            // 60 in bounds from 10 to 50 it begins at 50 and is empty.
            box.left = short(std::min<int>(b.right, b.left + c->titleWidth));
            if (c->titleWidth > 0)
                draw_title(c->title, b.left, box.left, b, false, dim ? kGrey : kBlack);
            FrameRect(&box);
            // Starts zeroed, so without a menu or a chosen item its length byte is 0 and the box
            // stays blank.
            Str255 item{};
            if (c->menu && c->value > 0) GetMenuItemText(c->menu, MenuItemIndex(c->value), item);
            draw_title(std::string(reinterpret_cast<const char*>(item + 1), item[0]),
                       short(box.left + 6), box.right, box, false, dim ? kGrey : kBlack);
            Rect arrow{short((box.top + box.bottom) / 2 - 2), short(box.right - 14), 0,
                       short(box.right - 4)};
            arrow.bottom = short(arrow.top + 5);
            PolyHandle tri = OpenPoly();
            MoveTo(arrow.left, arrow.top);
            LineTo(arrow.right, arrow.top);
            LineTo(short((arrow.left + arrow.right) / 2), arrow.bottom);
            LineTo(arrow.left, arrow.top);
            ClosePoly();
            PaintPoly(tri);
            KillPoly(tri);
            // Held down, the box alone is inverted; the title beside it keeps its look.
            if (c->hilite) InvertRect(&box);
            break;
        }
        case kControlPictureProc:
            // Its picture over the whole control; an empty frame without one.
            if (c->content.contentType == kControlContentCGImageRef && c->content.imageRef) {
                draw_image(state.port, c->content.imageRef, b);
            } else if (c->content.contentType == kControlContentPictHandle && c->content.picture) {
                EraseRect(&b);
                DrawPicture(reinterpret_cast<PicHandle>(c->content.picture), &b);
            } else {
                EraseRect(&b);
                FrameRect(&b);
            }
            if (c->hilite) InvertRect(&b);
            break;
        case kUserPaneKind:
            // A pane shows what its procedure draws, nothing of its own.
            if (c->drawProc) c->drawProc(c, kControlEntireControl);
            break;
        case kBevelKind:
            draw_bevel(c, state.port, dim);
            break;
        default: {  // push button
            EraseRect(&b);
            // The corners are 16 across, or the button's height when it is lower, so they do not
            // exceed it.
            const short round = short(std::min(16, (b.bottom - b.top)));
            // Pressed, the face is filled with the black set above and the title is drawn in white
            // over it; otherwise a light face gets a frame and title that turn grey when dimmed.
            if (c->hilite == kControlButtonPart) {
                PaintRoundRect(&b, round, round);
                draw_title(c->title, b.left, b.right, b, true, kWhite);
            } else {
                RGBForeColor(&kFace);
                PaintRoundRect(&b, round, round);
                RGBForeColor(dim ? &kGrey : &kBlack);
                FrameRoundRect(&b, round, round);
                draw_title(c->title, b.left, b.right, b, true, dim ? kGrey : kBlack);
            }
            break;
        }
    }
    RgnHandle shown = NewRgn();
    RectRgn(shown, &b);
    // Hands the control's area of the port's buffer on for display. It has to come after the
    // drawing, and while the port is still the window's.
    QDFlushPortBuffer(state.port, shown);
    DisposeRgn(shown);
}

// The image drawn into the port upright in r (local to the port).
void draw_image(GrafPtr port, CGImageRef image, const Rect& r) {
    CGContextRef cg = nullptr;
    // Without an image or a context nothing is drawn. The y below is the distance from the port's
    // bottom edge to the lower edge of r: with the port's bottom at 300 and that of r at 60 it is
    // 240. The image is scaled to fill r.
    if (!image || QDBeginCGContext(port, &cg) != noErr) return;
    // User space has y up from the port's bottom edge.
    CGContextDrawImage(cg,
                       CGRectMake(r.left - port->portRect.left, port->portRect.bottom - r.bottom,
                                  r.right - r.left, r.bottom - r.top),
                       image);
    QDEndCGContext(port, &cg);
}

// Where a graphic of the size goes in the button by its alignment and offset.
Rect graphic_rect(ControlRef c, short width, short height) {
    // Two passes, one for the horizontal place and one for the vertical, so a corner alignment
    // appears in both switches. A direction the alignment does not name is centred.
    const Rect& b = c->bounds;
    const short dh = c->graphicOffset.h, dv = c->graphicOffset.v;
    short left = short((b.left + b.right - width) / 2),
          top = short((b.top + b.bottom - height) / 2);
    switch (c->alignment) {
        case kControlBevelButtonAlignLeft:
        case kControlBevelButtonAlignTopLeft:
        case kControlBevelButtonAlignBottomLeft:
            left = short(b.left + dh);
            break;
        case kControlBevelButtonAlignRight:
        case kControlBevelButtonAlignTopRight:
        case kControlBevelButtonAlignBottomRight:
            // From the right edge the offset pushes inwards: a graphic 16 wide with offset 4 in a
            // button ending at 100 starts at 80. From the left, and when centred, it pushes to the
            // right. The vertical offset works the same way from the bottom.
            left = short(b.right - width - dh);
            break;
        default:
            left = short(left + dh);
            break;
    }
    switch (c->alignment) {
        case kControlBevelButtonAlignTop:
        case kControlBevelButtonAlignTopLeft:
        case kControlBevelButtonAlignTopRight:
            top = short(b.top + dv);
            break;
        case kControlBevelButtonAlignBottom:
        case kControlBevelButtonAlignBottomLeft:
        case kControlBevelButtonAlignBottomRight:
            top = short(b.bottom - height - dv);
            break;
        default:
            top = short(top + dv);
            break;
    }
    return Rect{top, left, short(top + height), short(left + width)};
}

// A raised face, pressed in while held down or set; its graphic, else its title.
void draw_bevel(ControlRef c, GrafPtr port, bool dim) {
    const Rect& b = c->bounds;
    // Held down shows as pressed, and a value other than 0 as on. A sticky or toggling button
    // therefore keeps its pushed look after the release.
    const ThemeButtonDrawInfo info{dim                                ? kThemeStateInactive
                                   : c->hilite == kControlButtonPart ? kThemeStatePressed
                                                                     : kThemeStateActive,
                                   c->value ? kThemeButtonOn : kThemeButtonOff, kThemeAdornmentNone};
    DrawThemeButton(&b, kThemeBevelButton, &info);
    // Only an image reference is drawn, at its own pixel size and not scaled; with any other
    // content the title is shown instead.
    CGImageRef image =
        c->content.contentType == kControlContentCGImageRef ? c->content.imageRef : nullptr;
    if (image) {
        draw_image(port, image,
                   graphic_rect(c, short(CGImageGetWidth(image)), short(CGImageGetHeight(image))));
    } else if (!c->title.empty()) {
        draw_title(c->title, b.left, b.right, b, true, dim ? kGrey : kBlack);
    }
}

// A view's draw event with its context; its answer.
OSStatus send_draw(ControlRef c, CGContextRef cg) {
    EventRef e = nullptr;
    if (CreateEvent(nullptr, kEventClassControl, kEventControlDraw, GetCurrentEventTime(), 0, &e) !=
        noErr)
        return eventNotHandledErr;
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(ControlRef), &c);
    // The context goes along only in a compositing window. Drawn at once in another window, the
    // handler gets none.
    if (cg) SetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, sizeof cg, &cg);
    const OSStatus s = SendEventToEventTarget(e, c->target);
    ReleaseEvent(e);
    return s;
}

// In a compositing window a view is drawn at the window's update: drawing now marks it.
void draw(ControlRef c) {
    // A control without a window has nowhere to draw, and a root has no look of its own.
    if (!c->owner || is_root(c)) return;
    if (compositing(c->owner)) {
        // Only what shows is marked, so a control hidden by its container, or cut away wholly by
        // it, causes no update.
        const Rect r = shown_rect(c);
        if (!EmptyRect(&r)) InvalWindowRect(c->owner, &r);
        return;
    }
    if (!c->visible) return;
    // Drawn by event; the answer does not matter here because these have no standard look to fall
    // back on.
    if (is_custom(c) || is_view(c)) {
        send_draw(c, nullptr);
        return;
    }
    draw_classic(c);
}

// One view of a compositing window: its draw event with a flipped context at its top-left,
// clipped to what shows of it; a standard control that takes no draw event draws itself.
void draw_in_context(ControlRef v, const Rect& vis) {
    CGrafPtr port = GetWindowPort(v->owner);
    if (!port) return;
    GrafPtr saved = CurrentPort();
    SetPort(port);
    // The clip is narrowed to the visible part before the event is sent, so a handler's drawing
    // cannot spill over its container. The old clip is kept to be put back.
    RgnHandle savedClip = NewRgn(), clip = NewRgn();
    GetClip(savedClip);
    RectRgn(clip, &vis);
    SectRgn(clip, savedClip, clip);
    SetClip(clip);
    OSStatus status = eventNotHandledErr;
    CGContextRef cg = nullptr;
    if (QDBeginFlippedCGContext(port, &cg) == noErr) {
        // Moves the origin to the view's top-left corner, measured from the port's. Handlers thus
        // draw from 0, 0 whatever the view's place in the window.
        CGContextTranslateCTM(cg, v->bounds.left - port->portRect.left,
                              v->bounds.top - port->portRect.top);
        status = send_draw(v, cg);
        QDEndCGContext(port, &cg);
    }
    // The handler may have disposed of the control, hence valid before its kind is read. The
    // context has to be ended first, because draw_classic draws into the same port.
    if (status == eventNotHandledErr && valid(v) && !is_view(v) && !is_custom(v)) draw_classic(v);
    // Drawing code may have left another port current, and the saved clip belongs to this one.
    SetPort(port);
    SetClip(savedClip);
    DisposeRgn(savedClip);
    // Needs the narrowed clip, so the region is disposed of only afterwards.
    QDFlushPortBuffer(port, clip);
    DisposeRgn(clip);
    SetPort(saved);
}

// Draws a view and then its children over it, each cut to what shows of its container. A hidden
// view, or one outside the visible part, ends the walk there, children included.
void draw_composited(ControlRef v, const Rect& within) {
    if (!v->visible) return;
    Rect vis = within;
    if (!is_root(v)) {
        if (!SectRect(&v->bounds, &within, &vis)) return;
        draw_in_context(v, vis);
    }
    // A copy, because a child's draw handler may embed or dispose of controls while the list is
    // walked; valid then passes over those that are gone.
    const std::vector<ControlRef> kids = v->children;
    for (ControlRef k : kids)
        if (valid(k)) draw_composited(k, vis);
}

// For changes of state: a hidden control stays undrawn and will show its new state when it is made
// visible.
void redraw(ControlRef c) {
    if (c && c->visible) draw(c);
}

void call_action(ControlRef c, ControlActionUPP action, ControlPartCode part) {
    if (action) action(c, part);
}

ControlPartCode track_popup(ControlRef c) {
    // NewControl stores the menu's number alone, and CreatePopupButtonControl may have been called
    // before the menu existed, so the menu is looked up at the press if it is still unknown.
    if (!c->menu) c->menu = GetMenuHandle(c->menuID);
    if (!c->menu) return kControlNoPart;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(c->owner);
    // The menu opens at the top-left corner of the box, past the title. The point is made global
    // with the window's port current, and the old port is put back.
    Point corner{c->bounds.top, short(c->bounds.left + c->titleWidth)};
    LocalToGlobal(&corner);
    SetPort(saved);
    c->hilite = kControlMenuPart;
    redraw(c);
    // Returns the menu's number in the high half and the item's in the low half, which is 0 when
    // nothing was picked: 0x00800003 is item 3 of menu 128. The present value goes in as the item
    // to show under the mouse.
    const long pick = PopUpMenuSelect(c->menu, corner.v, corner.h, short(c->value));
    c->hilite = 0;
    // Stored before the command is sent, so a handler that asks for the value gets the new pick.
    // Without a pick the old value stays and no command goes out.
    if (pick & 0xFFFF) c->value = SInt32(pick & 0xFFFF);
    redraw(c);
    if (!(pick & 0xFFFF)) return kControlNoPart;
    // The pick goes to the control's handlers as the item's command.
    HICommand command{};
    command.attributes = kHICommandFromMenu;
    command.menu.menuRef = c->menu;
    command.menu.menuItemIndex = MenuItemIndex(pick & 0xFFFF);
    GetMenuItemCommandID(c->menu, command.menu.menuItemIndex, &command.commandID);
    SendCommandToTarget(command, c->target);
    return kControlMenuPart;
}

ControlPartCode track_thumb(ControlRef c, Point start, ControlActionUPP action) {
    // Measured once at the press and used for the whole drag, so the thumb keeps its length and
    // track while the mouse moves.
    const Track t = track_of(c);
    const bool v = vertical(c);
    const int along = v ? start.v : start.h;
    // Where in the thumb the press fell; keeping that distance stops the thumb from jumping. With
    // the thumb at 79 and a press at 85 it is 6, so a move to 95 puts the thumb at 89, which is
    // value 87 on the bar of track 168, thumb 42 and range 150.
    int grab = along - thumb_start(c, t);
    if (grab < 0 || grab >= t.thumb) grab = t.thumb / 2;  // a slider jumps to the press
    const SInt32 before = c->value;
    c->hilite = kControlIndicatorPart;
    // Redraws, and calls the action when live, only if the value really changed; several pixels
    // can stand for the same value.
    auto follow = [&](Point p) {
        const SInt32 nv = value_at(c, t, (v ? p.v : p.h) - grab);
        if (nv != c->value) {
            c->value = nv;
            redraw(c);
            if (c->live) call_action(c, action, kControlIndicatorPart);
        }
    };
    // A slider takes its value from the press itself, before any movement. A scroll bar comes here
    // only for a press on the thumb, which alone should change nothing.
    if (is_slider(c)) follow(start);
    GrafPtr port = GetWindowPort(c->owner);
    for (;;) {
        Point p;
        MouseTrackingResult r;
        TrackMouseLocation(port, &p, &r);
        // A cancelled drag puts the value from before the press back. At a release the last point
        // is followed first, so the value fits the place where the mouse was let go.
        if (r == kMouseTrackingUserCancelled) {
            c->value = before;
            break;
        }
        follow(p);
        if (r == kMouseTrackingMouseUp) break;
    }
    c->hilite = 0;
    redraw(c);
    return kControlIndicatorPart;
}

}  // namespace

// ---- creation

ControlRef NewControl(WindowRef window, const Rect* bounds, ConstStr255Param title,
                      Boolean visible, SInt16 value, SInt16 min, SInt16 max, SInt16 procID,
                      SInt32 refCon) {
    // The low four bits of a definition number are variations of the same kind.
    SInt16 kind = procID;
    // A number 3 above scrollBarProc, for example, is still a scroll bar, and the variation is
    // dropped. The slider and the pop-up are handled alike, each with a span of 16 numbers.
    if (procID >= scrollBarProc && procID < scrollBarProc + 16) kind = scrollBarProc;
    if (procID >= kControlSliderProc && procID < kControlSliderProc + 16) kind = kControlSliderProc;
    if (procID >= popupMenuProc && procID < popupMenuProc + 16) kind = popupMenuProc;
    // The two lowest bits choose among push button, check box and radio button: 9 leaves 1, a
    // check box, and 7 leaves 3, which is taken as a push button.
    if (procID >= 0 && procID < 16) kind = SInt16(procID & 3) == 3 ? SInt16(pushButProc) : SInt16(procID & 3);
    if (procID == kControlPushButtonProc) kind = pushButProc;
    if (procID >= kControlBevelButtonSmallBevelProc && procID < kControlBevelButtonSmallBevelProc + 16)
        kind = kBevelKind;
    // Kinds drawn by their own objects.
    ControlRef made = nullptr;
    // Within the four tab numbers an odd one asks for the small size.
    if (procID >= kControlTabLargeProc && procID < kControlTabLargeProc + 4)
        CreateTabsControl(window, bounds, (procID & 1) ? kControlSizeSmall : kControlSizeNormal, &made);
    else if (procID == kControlSeparatorLineProc)
        CreateSeparatorControl(window, bounds, &made);
    if (made) {
        if (title) SetControlTitleUTF8(made, std::string(reinterpret_cast<const char*>(title + 1), title[0]));
        SetControlVisibility(made, visible, false);
        SetControlReference(made, refCon);
        // The range goes before the value, since SetControlValue clamps to the range it finds: a
        // value of 50 set while the maximum was still 1 would end as 1.
        SetControlMaximum(made, max);
        SetControlMinimum(made, min);
        SetControlValue(made, value);
        return made;
    }
    ControlRef c = make(window, bounds, kind);
    if (!c) return nullptr;
    // The first byte of a Pascal string is its length and the text follows it.
    if (title) c->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
    c->visible = visible;
    c->reference = refCon;
    if (kind == popupMenuProc) {
        // The old pop-up took its menu id in the maximum and its title width in the minimum.
        c->menuID = max;
        c->titleWidth = min;
        c->min = 1;
        c->max = 0x7FFF;
        // Items count from 1, so 0 or a negative value means the first. The wide range set above
        // lets any item be chosen without asking the menu how many it has.
        c->value = value > 0 ? value : 1;
    } else if (kind == kBevelKind) {
        // The old bevel took its content kind in the minimum and the content's id in the
        // maximum; its value is the button's state.
        c->min = 0;
        c->max = 1;
        c->value = value ? 1 : 0;
        if (min == kControlContentCIconRes && max != 0) {
            c->content.contentType = kControlContentCIconRes;
            c->content.resID = max;
        }
    } else {
        c->min = min;
        c->max = max;
        c->value = value;
    }
    // Brings a value outside the range, or a maximum below the minimum, into order for whichever
    // branch was taken.
    clamp_value(c);
    return c;
}

OSStatus CreatePushButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                 ControlRef* out) {
    // Like the other creators built on make, it writes null to out when the control cannot be
    // made, so the caller does not keep an old pointer.
    if (!out) return paramErr;
    *out = make(window, bounds, pushButProc);
    if (!*out) return paramErr;
    (*out)->title = utf8_of(title);
    return noErr;
}

namespace {
// The shared part of check boxes and radio buttons. A check box may reach 2, the mixed state, and
// a radio button only 1, so a first value of 5 becomes 2 or 1.
OSStatus make_toggle(WindowRef window, const Rect* bounds, CFStringRef title, SInt32 value,
                     Boolean autoToggle, SInt16 kind, ControlRef* out) {
    if (!out) return paramErr;
    *out = make(window, bounds, kind);
    if (!*out) return paramErr;
    (*out)->title = utf8_of(title);
    (*out)->max = kind == checkBoxProc ? 2 : 1;
    (*out)->value = value;
    (*out)->autoToggle = autoToggle;
    clamp_value(*out);
    return noErr;
}
}  // namespace

OSStatus CreateCheckBoxControl(WindowRef window, const Rect* bounds, CFStringRef title,
                               SInt32 value, Boolean autoToggle, ControlRef* out) {
    return make_toggle(window, bounds, title, value, autoToggle, checkBoxProc, out);
}

OSStatus CreateRadioButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  SInt32 value, Boolean autoToggle, ControlRef* out) {
    return make_toggle(window, bounds, title, value, autoToggle, radioButProc, out);
}

namespace {
// The shared part of scroll bars and sliders. The fields are set first and clamped together, so
// their order does not matter. The action is kept in the control and used when TrackControl is
// given -1 for it.
OSStatus make_bar(WindowRef window, const Rect* bounds, SInt32 value, SInt32 min, SInt32 max,
                  SInt32 viewSize, Boolean live, ControlActionUPP action, SInt16 kind,
                  ControlRef* out) {
    if (!out) return paramErr;
    *out = make(window, bounds, kind);
    if (!*out) return paramErr;
    ControlRef c = *out;
    c->min = min;
    c->max = max;
    c->value = value;
    c->viewSize = viewSize;
    c->live = live;
    c->action = action;
    clamp_value(c);
    return noErr;
}
}  // namespace

OSStatus CreateScrollBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 min,
                                SInt32 max, SInt32 viewSize, Boolean liveTracking,
                                ControlActionUPP action, ControlRef* out) {
    return make_bar(window, bounds, value, min, max, viewSize, liveTracking, action, scrollBarProc,
                    out);
}

// A slider has no view size, so its thumb stays fixed. The unnamed orientation is not used: the
// bounds' shape gives the direction.
OSStatus CreateSliderControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 min,
                             SInt32 max, UInt16, UInt16 numTickMarks, Boolean liveTracking,
                             ControlActionUPP action, ControlRef* out) {
    const OSStatus status = make_bar(window, bounds, value, min, max, 0, liveTracking, action,
                                     kControlSliderProc, out);
    if (status == noErr) (*out)->tickMarks = numTickMarks;
    return status;
}

OSStatus CreatePopupButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  SInt16 menuID, Boolean, SInt16 titleWidth, SInt16, Style,
                                  ControlRef* out) {
    if (!out) return paramErr;
    *out = make(window, bounds, popupMenuProc);
    if (!*out) return paramErr;
    ControlRef c = *out;
    c->title = utf8_of(title);
    c->menuID = menuID;
    // May find no menu; track_popup looks again by number at the press.
    c->menu = GetMenuHandle(menuID);
    // A negative width counts as no title space, so the box begins at the left edge.
    c->titleWidth = titleWidth < 0 ? 0 : titleWidth;
    c->min = 1;
    c->max = 0x7FFF;
    c->value = 1;
    return noErr;
}

OSStatus CreatePictureControl(WindowRef window, const Rect* bounds,
                              const ControlButtonContentInfo* content, Boolean dontTrack,
                              ControlRef* out) {
    if (!out) return paramErr;
    *out = make(window, bounds, kControlPictureProc);
    if (!*out) return paramErr;
    // The content record is copied; without one the picture control draws an empty frame.
    if (content) (*out)->content = *content;
    (*out)->dontTrack = dontTrack;
    return noErr;
}

OSStatus CreateCustomControl(WindowRef window, const Rect* bounds, const ControlDefSpec* def,
                             void*, ControlRef* out) {
    if (!out) return paramErr;
    *out = nullptr;
    if (!def || def->defType != kControlDefObjectClass || !def->classRef) return paramErr;
    // The push button's kind is only a stand-by. The class set next is what the drawing, hit and
    // click code asks for first.
    ControlRef c = make(window, bounds, pushButProc);
    if (!c) return paramErr;
    c->objectClass = def->classRef;
    // The class's handlers go onto this control's own target, so they hear the events sent to it.
    HIObjectInstallClassHandler(def->classRef, c->target, c, nullptr);
    *out = c;
    return noErr;
}

OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features,
                               ControlRef* out) {
    // The features are stored after the control is made; without the embedding bit EmbedControl
    // refuses the pane as a container.
    if (!out) return paramErr;
    *out = make(window, bounds, kUserPaneKind);
    if (!*out) return paramErr;
    (*out)->features = features;
    return noErr;
}

OSStatus CreateBevelButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  ControlBevelThickness, ControlBevelButtonBehavior behavior,
                                  const ControlButtonContentInfo* content, SInt16 menuID,
                                  ControlBevelButtonMenuBehavior, ControlBevelButtonMenuPlacement,
                                  ControlRef* out) {
    if (!out) return paramErr;
    *out = make(window, bounds, kBevelKind);
    if (!*out) return paramErr;
    // Thickness and the menu's behaviour and placement have no names here and no effect. The range
    // stays at 0 to 1, the button being up or down.
    ControlRef c = *out;
    c->title = utf8_of(title);
    c->behavior = behavior;
    c->menuID = menuID;
    if (content) c->content = *content;
    return noErr;
}

namespace {
// Takes a control out of its window's list and tree, keeping what is embedded in it.
void unlink(ControlRef c) {
    if (c->parent) std::erase(c->parent->children, c);
    c->parent = nullptr;
    if (!c->owner) return;
    // A root is found through roots() alone and is not in its window's list, so there is nothing
    // more to remove.
    if (is_root(c)) {
        roots().erase(c->owner);
        return;
    }
    auto it = lists().find(c->owner);
    if (it == lists().end()) return;
    std::erase(it->second, c);
    if (it->second.empty()) lists().erase(it);
}

// A tree taken out of its window keeps its frames relative to where it was embedded.
void leave_window(ControlRef c) {
    // Goes through the whole tree, since each embedded control is in the window's list by itself.
    // It leaves the bounds alone: HIViewRemoveFromSuperview has already shifted them.
    if (c->owner) {
        auto it = lists().find(c->owner);
        if (it != lists().end()) {
            std::erase(it->second, c);
            if (it->second.empty()) lists().erase(it);
        }
    }
    c->owner = nullptr;
    // Events the control leaves unhandled now go on to the application instead of a window it is
    // no longer in.
    SetEventTargetParent(c->target, GetApplicationEventTarget());
    for (ControlRef k : c->children) leave_window(k);
}

// The opposite of leave_window for a whole tree, container before contents. They go to the end of
// the list and so come last in the order GetIndexedControl counts. Bounds are not changed here.
void join_window(ControlRef c, WindowRef w) {
    c->owner = w;
    lists()[w].push_back(c);
    SetEventTargetParent(c->target, GetWindowEventTarget(w));
    for (ControlRef k : c->children) join_window(k, w);
}
}  // namespace

void DisposeControl(ControlRef c) {
    if (!valid(c)) return;
    // A copy, because each child takes itself out of c->children as it goes. Children go first, so
    // none is left pointing to a deleted parent.
    const std::vector<ControlRef> kids = c->children;
    for (ControlRef k : kids) DisposeControl(k);
    // Focus and help are told while the record still exists, so neither is left holding its
    // address.
    if (c->owner) ForgetWindowFocus(c->owner, c);
    ForgetControlHelp(c);
    if (c->ownsMenu && c->menu) DisposeMenu(c->menu);
    if (c->owner && c->visible && !is_root(c)) {
        // The area has to be worked out before unlink, since shown_rect climbs the parents that
        // unlink cuts off.
        const Rect r = shown_rect(c);
        InvalWindowRect(c->owner, &r);
    }
    // Out of the tree and the set before the memory is freed; from here on valid answers false for
    // this address.
    unlink(c);
    all().erase(c);
    DisposeEventTarget(c->target);
    delete c;
}

// Disposing of the root takes along what is embedded in it. The list is looked up after that, as
// its entry may be gone by then, and whatever it still names is disposed of one by one.
void KillControls(WindowRef window) {
    auto r = roots().find(window);
    if (r != roots().end()) DisposeControl(r->second);
    auto it = lists().find(window);
    if (it == lists().end()) return;
    // A copy, since disposal shortens the list. One that went with its container fails valid in
    // DisposeControl and is passed over.
    const std::vector<ControlRef> list = it->second;
    for (ControlRef c : list) DisposeControl(c);
}

// ---- values

SInt16 GetControlValue(ControlRef c) { return valid(c) ? SInt16(std::clamp(c->value, -32768, 32767)) : 0; }
void SetControlValue(ControlRef c, SInt16 v) { SetControl32BitValue(c, v); }
// The 16-bit getters pin what does not fit to the nearest end instead of cutting off bits: 100000
// reads as 32767.
SInt16 GetControlMinimum(ControlRef c) { return valid(c) ? SInt16(std::clamp(c->min, -32768, 32767)) : 0; }
void SetControlMinimum(ControlRef c, SInt16 v) { SetControl32BitMinimum(c, v); }
SInt16 GetControlMaximum(ControlRef c) { return valid(c) ? SInt16(std::clamp(c->max, -32768, 32767)) : 0; }
void SetControlMaximum(ControlRef c, SInt16 v) { SetControl32BitMaximum(c, v); }
SInt32 GetControl32BitValue(ControlRef c) { return valid(c) ? c->value : 0; }
// Redraws only when the clamped value differs from the old one: setting 200 on a control already
// at its maximum of 100 draws nothing. The action is not called for values set this way.
void SetControl32BitValue(ControlRef c, SInt32 v) {
    if (!valid(c)) return;
    const SInt32 old = c->value;
    c->value = v;
    clamp_value(c);
    if (c->value != old) redraw(c);
}
SInt32 GetControl32BitMinimum(ControlRef c) { return valid(c) ? c->min : 0; }
// A minimum above the maximum takes the maximum with it: with 0 to 10, setting 20 gives 20 to 20
// and value 20. SetControl32BitMaximum does the same downwards, so a range moved in two steps may
// pass through an empty one.
void SetControl32BitMinimum(ControlRef c, SInt32 v) {
    if (!valid(c)) return;
    c->min = v;
    if (c->max < v) c->max = v;
    clamp_value(c);
    redraw(c);
}
SInt32 GetControl32BitMaximum(ControlRef c) { return valid(c) ? c->max : 0; }
void SetControl32BitMaximum(ControlRef c, SInt32 v) {
    if (!valid(c)) return;
    c->max = v;
    if (c->min > v) c->min = v;
    clamp_value(c);
    redraw(c);
}
SInt32 GetControlViewSize(ControlRef c) { return valid(c) ? c->viewSize : 0; }
// Affects the thumb's length alone; the value and its range stay.
void SetControlViewSize(ControlRef c, SInt32 size) {
    if (!valid(c)) return;
    c->viewSize = size;
    redraw(c);
}

// A null title empties it. A kind with its own object is told before the redraw, so it can bring
// its state up to date with the new text.
void SetControlTitle(ControlRef c, ConstStr255Param title) {
    if (!valid(c)) return;
    c->title = title ? std::string(reinterpret_cast<const char*>(title + 1), title[0]) : "";
    if (c->impl) c->impl->TitleChanged(c);
    redraw(c);
}
void GetControlTitle(ControlRef c, Str255 title) {
    if (!title) return;
    title[0] = 0;
    if (!valid(c)) return;
    // Counts bytes of the stored text, as a Pascal string holds 255 at most; the rest is left off.
    const size_t n = std::min<size_t>(255, c->title.size());
    title[0] = UInt8(n);
    std::memcpy(title + 1, c->title.data(), n);
}
OSStatus SetControlTitleWithCFString(ControlRef c, CFStringRef title) {
    if (!valid(c)) return errUnknownControl;
    c->title = utf8_of(title);
    if (c->impl) c->impl->TitleChanged(c);
    redraw(c);
    return noErr;
}

// The inactive part switches the control off and clears any held part. Every other part, 0
// included, switches it on, so HiliteControl with 0 also reactivates a dimmed control.
void HiliteControl(ControlRef c, ControlPartCode part) {
    if (!valid(c)) return;
    if (part == kControlInactivePart) {
        c->active = false;
        c->hilite = 0;
    } else {
        c->active = true;
        c->hilite = part;
    }
    redraw(c);
}
ControlPartCode GetControlHilite(ControlRef c) {
    if (!valid(c)) return 0;
    return c->active ? c->hilite : ControlPartCode(kControlInactivePart);
}
// Changes active and leaves enabled alone, so a control that was disabled stays dimmed after this.
OSStatus ActivateControl(ControlRef c) {
    if (!valid(c)) return errUnknownControl;
    c->active = true;
    redraw(c);
    return noErr;
}
OSStatus DeactivateControl(ControlRef c) {
    if (!valid(c)) return errUnknownControl;
    c->active = false;
    redraw(c);
    return noErr;
}
Boolean IsControlActive(ControlRef c) { return valid(c) && c->active; }
OSStatus EnableControl(ControlRef c) {
    if (!valid(c)) return errUnknownControl;
    c->enabled = true;
    redraw(c);
    return noErr;
}
OSStatus DisableControl(ControlRef c) {
    if (!valid(c)) return errUnknownControl;
    c->enabled = false;
    redraw(c);
    return noErr;
}
Boolean IsControlEnabled(ControlRef c) { return valid(c) && c->enabled; }

void ShowControl(ControlRef c) { SetControlVisibility(c, true, true); }
void HideControl(ControlRef c) { SetControlVisibility(c, false, true); }
Boolean IsControlVisible(ControlRef c) { return valid(c) && c->visible; }
// Does nothing when the state is already right, so repeated calls cause no drawing. Showing draws
// only when asked to; hiding marks the area for an update either way.
OSStatus SetControlVisibility(ControlRef c, Boolean visible, Boolean drawNow) {
    if (!valid(c)) return errUnknownControl;
    if (bool(visible) == c->visible) return noErr;
    c->visible = visible;
    if (visible) {
        if (drawNow) draw(c);
    } else {
        // Uses the bounds, because shown_rect is already empty for a control just marked hidden.
        InvalWindowRect(c->owner, &c->bounds);
    }
    return noErr;
}

void MoveControl(ControlRef c, short h, short v) {
    if (!valid(c)) return;
    Rect r;
    // Reads and writes in the coordinates of the public calls, so h and v are relative to the
    // container in a compositing window.
    GetControlBounds(c, &r);
    OffsetRect(&r, short(h - r.left), short(v - r.top));
    SetControlBounds(c, &r);
}
void SizeControl(ControlRef c, short width, short height) {
    if (!valid(c)) return;
    Rect r;
    GetControlBounds(c, &r);
    r.right = short(r.left + width);
    r.bottom = short(r.top + height);
    SetControlBounds(c, &r);
}
Rect* GetControlBounds(ControlRef c, Rect* bounds) {
    if (!bounds) return bounds;
    *bounds = Rect{0, 0, 0, 0};
    // An invalid control leaves the rectangle zeroed above, so the caller does not read old
    // contents.
    if (!valid(c)) return bounds;
    const Point o = public_origin(c);
    *bounds = c->bounds;
    OffsetRect(bounds, short(-o.h), short(-o.v));
    return bounds;
}
void SetControlBounds(ControlRef c, const Rect* bounds) {
    // A root takes its bounds from the window, in root_of, and cannot be moved.
    if (!valid(c) || !bounds || is_root(c)) return;
    const Point o = public_origin(c);
    Rect to = *bounds;
    OffsetRect(&to, o.h, o.v);
    // The old place and, after the change, the new one are both marked, so what was uncovered is
    // painted as well.
    Rect was = shown_rect(c);
    if (!EmptyRect(&was)) InvalWindowRect(c->owner, &was);
    // What is embedded moves with it.
    const short dh = short(to.left - c->bounds.left), dv = short(to.top - c->bounds.top);
    // Moves the contents by the change of the top-left corner alone: from left 10 to left 30 they
    // go 20 to the right, while a new right or bottom edge leaves them in place.
    for (ControlRef k : c->children) shift_tree(k, dh, dv);
    c->bounds = to;
    was = shown_rect(c);
    if (!EmptyRect(&was)) InvalWindowRect(c->owner, &was);
}

void SetControlReference(ControlRef c, long data) {
    if (valid(c)) c->reference = data;
}
long GetControlReference(ControlRef c) { return valid(c) ? c->reference : 0; }
void SetControlAction(ControlRef c, ControlActionUPP action) {
    if (valid(c)) c->action = action;
}
ControlActionUPP GetControlAction(ControlRef c) { return valid(c) ? c->action : nullptr; }
WindowRef GetControlOwner(ControlRef c) { return valid(c) ? c->owner : nullptr; }
EventTargetRef GetControlEventTarget(ControlRef c) { return valid(c) ? c->target : nullptr; }
SInt16 GetControlKind(ControlRef c) { return valid(c) ? c->kind : 0; }

void SetControlPopupMenuHandle(ControlRef c, MenuRef menu) {
    if (valid(c)) c->menu = menu;
}
MenuRef GetControlPopupMenuHandle(ControlRef c) { return valid(c) ? c->menu : nullptr; }
void SetControlPictureContent(ControlRef c, const ControlButtonContentInfo* content) {
    if (!valid(c) || !content) return;
    c->content = *content;
    redraw(c);
}

void DrawControls(WindowRef window) {
    if (compositing(window)) {
        // The whole tree is drawn from the root, containers before contents. Other windows draw
        // their list in making order, so a later control lies over an earlier one.
        Rect all_of;
        GetWindowPortBounds(window, &all_of);
        draw_composited(root_of(window), all_of);
        return;
    }
    auto it = lists().find(window);
    if (it == lists().end()) return;
    const std::vector<ControlRef> list = it->second;
    for (ControlRef c : list) draw(c);
}

void Draw1Control(ControlRef c) {
    if (valid(c)) draw(c);
}

void UpdateControls(WindowRef window, RgnHandle region) {
    // The region is not used here; the tree is drawn whole.
    if (compositing(window)) {
        DrawControls(window);
        return;
    }
    auto it = lists().find(window);
    if (it == lists().end()) return;
    // A copy, since a control's drawing procedure may change the window's list meanwhile. A null
    // region draws them all.
    const std::vector<ControlRef> list = it->second;
    for (ControlRef c : list)
        if (!region || RectInRgn(&c->bounds, region)) draw(c);
}

// ---- hit testing and tracking

ControlPartCode TestControl(ControlRef c, Point where) {
    if (!valid(c) || is_root(c)) return kControlNoPart;
    const Rect shown = shown_rect(c);
    if (!PtInRect(where, &shown)) return kControlNoPart;
    if (!c->active || !c->enabled) return kControlInactivePart;
    if (c->impl) return c->impl->Hit(c, c->bounds, where);
    if (is_user_pane(c)) {
        if (!c->hitProc) return kControlNoPart;
        // The pane's own coordinates.
        const Point o = compositing(c->owner) ? Point{c->bounds.top, c->bounds.left} : Point{0, 0};
        // In a compositing window a pane at left 100, top 50 gets the window point 110, 60 as 10,
        // 10. In other windows the point goes through unchanged.
        return c->hitProc(c, Point{short(where.v - o.v), short(where.h - o.h)});
    }
    // A plain view, or one made from a class, is not hit itself, so find_in goes on to what lies
    // behind it.
    if (is_view(c)) return kControlNoPart;
    if (is_custom(c)) {
        // The class may answer which part is hit; a click anywhere else is a button's.
        EventRef e = nullptr;
        // Stays the answer when the event cannot be made, is not handled or brings no part.
        ControlPartCode part = kControlButtonPart;
        if (CreateEvent(nullptr, kEventClassControl, kEventControlHitTest, GetCurrentEventTime(), 0,
                        &e) == noErr) {
            SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(ControlRef), &c);
            // Relative to the control's own top-left corner, as in its flipped drawing context.
            const HIPoint at{double(where.h - c->bounds.left), double(where.v - c->bounds.top)};
            SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof at, &at);
            if (SendEventToEventTarget(e, c->target) == noErr)
                GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr,
                                  sizeof part, nullptr, &part);
            ReleaseEvent(e);
        }
        return part;
    }
    switch (c->kind) {
        case checkBoxProc:
        case radioButProc:
            return kControlCheckBoxPart;
        case popupMenuProc:
            return kControlMenuPart;
        case kControlPictureProc:
            return kControlPicturePart;
        case kControlSliderProc:
            // A slider has one part: a press anywhere on it moves the thumb there.
            return c->max > c->min ? kControlIndicatorPart : kControlInactivePart;
        case scrollBarProc: {
            if (c->max <= c->min) return kControlInactivePart;
            // On a bar with arrows of 16, a track of 168 and a thumb of 42 starting at 79, a press
            // at 10 is the up arrow, 50 is page up, 100 the thumb, 130 page down and 190 the down
            // arrow.
            const Track t = track_of(c);
            const int along = vertical(c) ? where.v : where.h;
            const int thumb = thumb_start(c, t);
            if (along < t.start) return kControlUpButtonPart;
            if (along >= t.start + t.length) return kControlDownButtonPart;
            if (along < thumb) return kControlPageUpPart;
            if (along >= thumb + t.thumb) return kControlPageDownPart;
            return kControlIndicatorPart;
        }
        default:
            return kControlButtonPart;
    }
}

namespace {
// The frontmost, innermost view at the point in a compositing window.
bool find_in(ControlRef v, Point where, ControlRef* out, ControlPartCode* part) {
    // Outside a container's bounds its contents are not hit either, as they do not show there.
    if (!v->visible || (!is_root(v) && !PtInRect(where, &v->bounds))) return false;
    // Children are asked before the view itself, last one first, which is the reverse of the
    // drawing order. The topmost and innermost one therefore wins.
    for (auto k = v->children.rbegin(); k != v->children.rend(); ++k)
        if (find_in(*k, where, out, part)) return true;
    if (is_root(v)) return false;
    const ControlPartCode p = TestControl(v, where);
    // The inactive part counts as found, so a dimmed control shields what lies under it from the
    // click.
    if (p == kControlNoPart) return false;
    *out = v;
    *part = p;
    return true;
}
}  // namespace

// Returns the part and, through control, whose it is. A dimmed control comes back with no part:
// callers must look at the part, not just at the pointer, before they act on a press.
ControlPartCode FindControl(Point where, WindowRef window, ControlRef* control) {
    if (control) *control = nullptr;
    if (compositing(window) && IsValidWindowPtr(window)) {
        ControlRef found = nullptr;
        ControlPartCode part = kControlNoPart;
        if (!find_in(root_of(window), where, &found, &part)) return kControlNoPart;
        if (control) *control = found;
        return part == kControlInactivePart ? ControlPartCode(kControlNoPart) : part;
    }
    auto it = lists().find(window);
    if (it == lists().end()) return kControlNoPart;
    // From the last made to the first, since the later ones are drawn on top.
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) {
        const ControlPartCode part = TestControl(*c, where);
        if (part == kControlNoPart) continue;
        if (control) *control = *c;
        return part == kControlInactivePart ? ControlPartCode(kControlNoPart) : part;
    }
    return kControlNoPart;
}

ControlRef FindControlUnderMouse(Point where, WindowRef window, ControlPartCode* part) {
    ControlRef c = nullptr;
    const ControlPartCode p = FindControl(where, window, &c);
    if (part) *part = p;
    return c;
}

// Counts embedded controls as well, but not the root.
UInt16 CountControls(WindowRef window) {
    auto it = lists().find(window);
    return it == lists().end() ? 0 : UInt16(it->second.size());
}

ControlRef GetIndexedControl(WindowRef window, UInt16 index) {
    auto it = lists().find(window);
    // The index starts at 1 in making order; 0 or one past the count gives null.
    if (it == lists().end() || index < 1 || index > it->second.size()) return nullptr;
    return it->second[index - 1];
}

// Follows a press from start to release and returns the part if the mouse was let go over it, else
// no part. Kinds with objects, pop-ups, user panes with a procedure and thumbs each have their own
// way of tracking; the loop below is for buttons, boxes, arrows and page areas. A caller should
// check the control again afterwards, as handlers run in here.
ControlPartCode TrackControl(ControlRef c, Point start, ControlActionUPP action) {
    if (!valid(c)) return kControlNoPart;
    // The value -1 stands for the action stored in the control, which may be null; call_action
    // then does nothing.
    if (action == reinterpret_cast<ControlActionUPP>(-1)) action = c->action;
    const ControlPartCode part = TestControl(c, start);
    if (part == kControlNoPart || part == kControlInactivePart) return kControlNoPart;
    if (c->impl) return c->impl->Track(c, c->bounds, start, 0);
    if (c->kind == popupMenuProc) return track_popup(c);
    if (is_user_pane(c) && c->trackProc) return c->trackProc(c, start, action);
    if (part == kControlIndicatorPart) return track_thumb(c, start, action);
    if (c->kind == kControlPictureProc && c->dontTrack) {
        call_action(c, action, part);
        return part;
    }
    // Buttons, boxes and the arrow and page parts: pressed while the mouse is over the part.
    const bool repeats = is_scroll_bar(c);
    GrafPtr port = GetWindowPort(c->owner);
    bool inside = true;
    c->hilite = part;
    redraw(c);
    // Called once for the press itself, so a short click on an arrow scrolls even if the mouse is
    // up before the first report.
    call_action(c, action, part);
    for (;;) {
        Point p;
        MouseTrackingResult r;
        TrackMouseLocation(port, &p, &r);
        if (r == kMouseTrackingUserCancelled) {
            inside = false;
            break;
        }
        // Tested afresh at each report. For a page area this also ends the paging: once the thumb
        // has come under the mouse the part is the thumb's and no longer the one pressed.
        const bool now = TestControl(c, p) == part;
        if (r == kMouseTrackingMouseUp) {
            inside = now;
            break;
        }
        if (now != inside) {
            inside = now;
            // Sliding off lifts the button and sliding back presses it again; only where the mouse
            // is released decides.
            c->hilite = inside ? part : 0;
            redraw(c);
        }
        if (inside && (repeats || !is_scroll_bar(c))) call_action(c, action, part);
    }
    c->hilite = 0;
    if (inside && c->autoToggle) {
        // The check box's handler may keep the value itself (a data source behind it does);
        // a radio button's hears of the pick, and the button is checked whatever it answers.
        OSStatus kept = eventNotHandledErr;
        if (c->kind == checkBoxProc || c->kind == radioButProc)
            send_control_event(c, kEventControlGetAutoToggleValue, start, 0, &kept);
        // The event's handler may have disposed of the control.
        if (!valid(c)) return kControlNoPart;
        // Unless a handler answered noErr, 1 goes to 0 and any other value to 1, so a box in the
        // mixed state becomes checked.
        if (c->kind == checkBoxProc && kept != noErr) c->value = c->value == 1 ? 0 : 1;
        if (c->kind == radioButProc) c->value = 1;
    }
    if (inside && is_bevel(c)) {
        // Sticky is asked first: such a button stays down, and a second click does not lift it.
        // Without either behaviour the value does not change.
        if (c->behavior & kControlBehaviorSticky)
            c->value = 1;
        else if (c->behavior & kControlBehaviorToggles)
            c->value = c->value ? 0 : 1;
    }
    // After the new value is set, so the released look and the new mark appear in one drawing. The
    // command follows it, and its handlers find the finished state.
    redraw(c);
    // A button with a command says so to its handlers once released over it.
    if (inside && c->commandID && !is_scroll_bar(c) && !is_slider(c)) {
        SendControlCommand(c);
        if (!valid(c)) return part;
    }
    return inside ? part : ControlPartCode(kControlNoPart);
}

ControlPartCode HandleControlClick(ControlRef c, Point where, EventModifiers modifiers,
                                   ControlActionUPP action) {
    (void)modifiers;
    if (!valid(c)) return kControlNoPart;
    // Standard kinds are tracked in full. What follows is for custom controls, which have no
    // standard value or pressed look to keep.
    if (!is_custom(c)) return TrackControl(c, where, action);
    // A custom control had its click event already; the press is followed to the release, the
    // action called at the start and at every move.
    if (action == reinterpret_cast<ControlActionUPP>(-1)) action = c->action;
    const ControlPartCode part = TestControl(c, where);
    if (part == kControlNoPart || part == kControlInactivePart) return kControlNoPart;
    GrafPtr port = GetWindowPort(c->owner);
    call_action(c, action, part);
    for (;;) {
        Point p;
        MouseTrackingResult r;
        TrackMouseLocation(port, &p, &r);
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) break;
        // The action may have disposed of the control, so this is asked before it is called again.
        if (!valid(c)) return kControlNoPart;
        call_action(c, action, part);
    }
    return part;
}

namespace {
// The control under a global point, with the point made local to its window.
ControlRef control_at(WindowRef window, Point global, Point* local, ControlPartCode* part) {
    // GlobalToLocal works on the current port, so the window's port is made current just for the
    // conversion.
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(window);
    *local = global;
    GlobalToLocal(local);
    SetPort(saved);
    return FindControlUnderMouse(*local, window, part);
}
}  // namespace

// Entry for a press in a window's content, given in global coordinates. It answers
// eventNotHandledErr when no usable control is there, so the press can go on to others.
OSStatus ControlContentClick(WindowRef window, Point global, UInt32 modifiers) {
    Point local;
    ControlPartCode part = kControlNoPart;
    ControlRef c = control_at(window, global, &local, &part);
    if (!c || part == kControlNoPart || part == kControlInactivePart || !c->enabled)
        return eventNotHandledErr;
    OSStatus status = eventNotHandledErr;
    send_control_event(c, kEventControlClick, local, EventModifiers(modifiers), &status);
    // For a custom control the handlers' answer is final: it has no standard tracking to fall back
    // on here.
    if (is_custom(c)) return status;
    // A standard control's own handlers hear the click first; what they leave is tracked.
    if (status == noErr || !valid(c)) return noErr;
    // Tracks with the control's own action. The click counts as handled even when the mouse is
    // released elsewhere.
    TrackControl(c, local, reinterpret_cast<ControlActionUPP>(-1));
    return noErr;
}

bool ControlWindowWheel(WindowRef window, Point global, SInt32 delta) {
    Point local;
    // The part is not asked for, so a dimmed control is found as well and its container can still
    // be scrolled with the mouse over it.
    ControlRef c = control_at(window, global, &local, nullptr);
    // The wheel scrolls the innermost control under it that scrolls at all.
    for (; c; c = c->parent)
        if (c->impl && c->impl->Wheel(c, c->bounds, delta)) return true;
    return false;
}

bool ControlSetCursorAt(WindowRef window, Point global, UInt32 modifiers) {
    Point local;
    ControlRef c = control_at(window, global, &local, nullptr);
    Boolean set = false;
    // Without a control under the point, or with a standard one, the flag stays false and the
    // caller is left to choose the cursor.
    if (c && HandleControlSetCursor(c, local, EventModifiers(modifiers), &set) != noErr)
        return false;
    return set;
}

OSStatus HandleControlSetCursor(ControlRef c, Point where, EventModifiers modifiers,
                                Boolean* cursorWasSet) {
    if (cursorWasSet) *cursorWasSet = false;
    if (!valid(c)) return errUnknownControl;
    // Only custom controls are asked. The result says whether the call went well; whether a cursor
    // was set is told by the flag, which is true when a handler answered noErr.
    if (!is_custom(c)) return noErr;
    OSStatus status = eventNotHandledErr;
    send_control_event(c, kEventControlSetCursor, where, modifiers, &status);
    if (cursorWasSet) *cursorWasSet = status == noErr;
    return noErr;
}

// ---- control data

namespace {
// Where a tag's data lives in the control, and its size; null for a tag it has not.
void* data_of(ControlRef c, ResType tag, Size* size) {
    // Takes address and size from the same field, so the two cannot disagree if a field's type
    // changes.
    auto at = [&](auto* field) -> void* {
        *size = Size(sizeof(*field));
        return field;
    };
    // Size and font style belong to every kind; the others only to user panes or bevel buttons,
    // and asking another kind for them gives null, which the callers turn into
    // errDataNotSupported.
    switch (tag) {
        case kControlSizeTag:
            return at(&c->size);
        case kControlFontStyleTag:
            return at(&c->fontStyle);
        case kControlUserPaneDrawProcTag:
            return is_user_pane(c) ? at(&c->drawProc) : nullptr;
        case kControlUserPaneHitTestProcTag:
            return is_user_pane(c) ? at(&c->hitProc) : nullptr;
        case kControlUserPaneTrackingProcTag:
            return is_user_pane(c) ? at(&c->trackProc) : nullptr;
        case kControlBevelButtonContentTag:
            return is_bevel(c) ? at(&c->content) : nullptr;
        case kControlBevelButtonGraphicAlignTag:
            return is_bevel(c) ? at(&c->alignment) : nullptr;
        case kControlBevelButtonGraphicOffsetTag:
            return is_bevel(c) ? at(&c->graphicOffset) : nullptr;
        default:
            return nullptr;
    }
}
}  // namespace

OSErr SetControlData(ControlRef c, ControlPartCode part, ResType tag, Size size, const void* data) {
    if (!valid(c)) return errUnknownControl;
    if (c->impl) {
        // The object's SetData has no parameter for the part, so the part is told just before. An
        // errDataNotSupported from it lets the tag go on to the fields shared by all kinds.
        c->impl->DataPart(part);
        const OSErr err = c->impl->SetData(c, tag, size, data);
        if (err != errDataNotSupported) {
            if (err == noErr) redraw(c);
            return err;
        }
    }
    // Handled apart from data_of because setting a menu also changes who disposes of it and the
    // menu's number.
    if (c->kind == popupMenuProc &&
        (tag == kControlPopupButtonOwnedMenuRefTag || tag == kControlPopupButtonMenuRefTag)) {
        if (!data || size != Size(sizeof(MenuRef))) return paramErr;
        MenuRef menu = nullptr;
        std::memcpy(&menu, data, sizeof menu);
        // An owned menu replaced goes with the control's ownership of it.
        if (c->ownsMenu && c->menu && c->menu != menu) DisposeMenu(c->menu);
        c->menu = menu;
        // A menu given by the owned tag goes with the control in DisposeControl; one given by the
        // plain tag stays the caller's.
        c->ownsMenu = tag == kControlPopupButtonOwnedMenuRefTag && menu;
        if (menu) c->menuID = GetMenuID(menu);
        redraw(c);
        return noErr;
    }
    Size need = 0;
    void* field = data_of(c, tag, &need);
    if (!field) return errDataNotSupported;
    // The size must match exactly, since that many bytes are copied over the field.
    if (!data || size != need) return paramErr;
    std::memcpy(field, data, size_t(need));
    redraw(c);
    return noErr;
}

// Unlike setting, reading accepts a larger buffer. actualSize is filled in before the buffer is
// checked, so a call with none answers paramErr but still tells the size; GetControlDataSize
// relies on that order.
OSErr GetControlData(ControlRef c, ControlPartCode part, ResType tag, Size bufferSize, void* buffer,
                     Size* actualSize) {
    if (!valid(c)) return errUnknownControl;
    if (c->impl) {
        c->impl->DataPart(part);
        const OSErr err = c->impl->GetData(c, tag, bufferSize, buffer, actualSize);
        if (err != errDataNotSupported) return err;
    }
    if (c->kind == popupMenuProc &&
        (tag == kControlPopupButtonOwnedMenuRefTag || tag == kControlPopupButtonMenuRefTag)) {
        if (actualSize) *actualSize = Size(sizeof(MenuRef));
        if (!buffer || bufferSize < Size(sizeof(MenuRef))) return paramErr;
        std::memcpy(buffer, &c->menu, sizeof(MenuRef));
        return noErr;
    }
    Size need = 0;
    const void* field = data_of(c, tag, &need);
    if (!field) return errDataNotSupported;
    if (actualSize) *actualSize = need;
    if (!buffer || bufferSize < need) return paramErr;
    std::memcpy(buffer, field, size_t(need));
    return noErr;
}

OSErr GetControlDataSize(ControlRef c, ControlPartCode part, ResType tag, Size* size) {
    if (!valid(c)) return errUnknownControl;
    if (c->impl || c->kind == popupMenuProc) {
        Size need = 0;
        // Asks with no buffer on purpose: paramErr then means that the tag exists and its size has
        // arrived in need.
        const OSErr err = GetControlData(c, part, tag, 0, nullptr, &need);
        if (err == noErr || err == paramErr) {
            if (size) *size = need;
            return noErr;
        }
        if (err != errDataNotSupported) return err;
    }
    Size need = 0;
    if (!data_of(c, tag, &need)) return errDataNotSupported;
    if (size) *size = need;
    return noErr;
}

OSErr SetControlFontStyle(ControlRef c, const ControlFontStyleRec* style) {
    // An invalid control is reported before a missing style, so the error names the control
    // whenever both are wrong.
    if (!valid(c) || !style) return valid(c) ? paramErr : errUnknownControl;
    return SetControlData(c, kControlEntireControl, kControlFontStyleTag, sizeof *style, style);
}

OSErr GetControlFontStyle(ControlRef c, ControlFontStyleRec* style) {
    if (!valid(c) || !style) return valid(c) ? paramErr : errUnknownControl;
    *style = c->fontStyle;
    return noErr;
}

OSErr GetBestControlRect(ControlRef c, Rect* best, SInt16* baseline) {
    if (!valid(c) || !best) return valid(c) ? paramErr : errUnknownControl;
    // Starts from the present bounds, and a kind that is not measured below keeps them. Only right
    // and bottom are ever changed after this for the standard kinds.
    GetControlBounds(c, best);
    if (baseline) *baseline = 0;
    if (c->impl) {
        c->impl->Best(c, best, baseline);
        return noErr;
    }
    // The title's font: the control's own, else the system font of the control's size.
    ThemeFontID font = c->size == kControlSizeSmall  ? kThemeSmallSystemFont
                       : c->size == kControlSizeMini ? kThemeMiniSystemFont
                                                     : kThemeSystemFont;
    // A small or mini font set in the style is used for measuring in place of the one for the
    // control's size; the height further down still follows the size.
    if ((c->fontStyle.flags & kControlUseFontMask) &&
        c->fontStyle.font == kControlFontSmallSystemFont)
        font = kThemeSmallSystemFont;
    if ((c->fontStyle.flags & kControlUseFontMask) &&
        c->fontStyle.font == kControlFontMiniSystemFont)
        font = kThemeMiniSystemFont;
    const short text = ThemeFontTextWidth(font, c->title);
    const short height = c->size == kControlSizeSmall ? 17 : c->size == kControlSizeMini ? 15 : 20;
    switch (c->kind) {
        case pushButProc:
        case kBevelKind:
            // Custom controls carry the push button's kind, and a button's size would be wrong for
            // them.
            if (is_custom(c)) return noErr;
            // Room for the title and its margins, but at least twice the height: at normal size a
            // title 40 wide gives 68, and one 5 wide gives 40 rather than 33.
            best->right = short(best->left + std::max<int>(text + 28, 2 * height));
            best->bottom = short(best->top + height);
            break;
        case checkBoxProc:
        case radioButProc:
            best->right = short(best->left + text + 22);
            best->bottom = short(best->top + height - 2);
            break;
        case popupMenuProc:
            best->bottom = short(best->top + height);
            break;
        default:
            return noErr;
    }
    // Given as a distance up from the bottom, hence negative: -6 for the height of 20, -5 for 17
    // and -4 for 15.
    if (baseline) *baseline = SInt16(-(height / 4 + 1));
    return noErr;
}

// ---- embedding and views

OSErr GetRootControl(WindowRef window, ControlRef* root) {
    if (!root) return paramErr;
    *root = IsValidWindowPtr(window) ? root_of(window) : nullptr;
    return *root ? noErr : errInvalidWindowRef;
}

// Roots are made on demand, so creating one gives the root the window already has, if any, and is
// no error.
OSErr CreateRootControl(WindowRef window, ControlRef* root) { return GetRootControl(window, root); }

OSErr EmbedControl(ControlRef child, ControlRef container) {
    if (!valid(child) || !valid(container)) return errUnknownControl;
    if (is_root(child)) return errCantEmbedRoot;
    // Climbs from the new container to the top. Finding the child there would close a ring, and
    // shown_rect and the other walks up the parents would not end.
    for (ControlRef p = container; p; p = p->parent)
        if (p == child) return errCantEmbedIntoSelf;
    if (!embeds(container)) return errControlIsNotEmbedder;
    if (child->owner && container->owner && child->owner != container->owner) return paramErr;
    const Rect was = child->owner ? shown_rect(child) : Rect{0, 0, 0, 0};
    // The old place is marked before the parent changes, while shown_rect can still work it out.
    if (!EmptyRect(&was)) InvalWindowRect(child->owner, &was);
    if (child->parent) std::erase(child->parent->children, child);
    child->parent = container;
    // At the end, so it lies in front of its new siblings. Within one window its bounds stay as
    // they are, so it keeps its place on the screen.
    container->children.push_back(child);
    // A tree that had no window joins the container's. In a compositing window its frame of 10, 10
    // in a container at left 100, top 50 is now stored as 110, 60.
    if (!child->owner && container->owner) {
        join_window(child, container->owner);
        // Frames given before it had a window were its container's.
        if (compositing(container->owner))
            shift_tree(child, container->bounds.left, container->bounds.top);
    }
    draw(child);
    return noErr;
}

OSErr GetSuperControl(ControlRef c, ControlRef* parent) {
    if (!parent) return paramErr;
    *parent = valid(c) ? c->parent : nullptr;
    // A control without a parent, such as a root, gives null and an error, although the control
    // itself is valid.
    return valid(c) ? (c->parent ? noErr : OSErr(errControlIsNotEmbedder)) : errUnknownControl;
}

OSErr CountSubControls(ControlRef c, UInt16* count) {
    if (!valid(c) || !count) return valid(c) ? paramErr : errUnknownControl;
    *count = UInt16(c->children.size());
    return noErr;
}

OSErr GetIndexedSubControl(ControlRef c, UInt16 index, ControlRef* sub) {
    if (!valid(c) || !sub) return valid(c) ? paramErr : errUnknownControl;
    if (index < 1 || index > c->children.size()) return paramErr;
    *sub = c->children[index - 1];
    return noErr;
}

OSStatus HIObjectCreate(const char* classID, EventRef initEvent, HIObjectRef* out) {
    if (!out) return paramErr;
    *out = nullptr;
    if (!classID) return paramErr;
    HIObjectClassRef cls = nullptr;
    // The plain view class is built in and gets no class object; any other name has to be
    // registered already.
    if (std::strcmp(classID, kHIViewClassID) != 0 && !(cls = HIObjectFindClass(classID)))
        return paramErr;
    if (initEvent && (GetEventClass(initEvent) != kEventClassHIObject ||
                      GetEventKind(initEvent) != kEventHIObjectInitialize))
        return paramErr;
    const Rect none{0, 0, 0, 0};
    // Made without a window and with an empty frame; it gets its place by HIViewSetFrame and its
    // window by EmbedControl.
    ControlRef v = make(nullptr, &none, kViewKind);
    if (cls) {
        v->objectClass = cls;
        // Installed before the initialize event is sent, so that the class hears it.
        HIObjectInstallClassHandler(cls, v->target, v, nullptr);
    }
    if (initEvent) {
        const OSStatus s = SendEventToEventTarget(initEvent, v->target);
        // A class that ignores the event is accepted. Any other error disposes of the new object,
        // and out stays null.
        if (s != noErr && s != eventNotHandledErr) {
            DisposeControl(v);
            return s;
        }
    }
    *out = v;
    return noErr;
}

HIViewRef HIViewGetRoot(WindowRef window) {
    return IsValidWindowPtr(window) ? root_of(window) : nullptr;
}

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child) { return EmbedControl(child, parent); }

OSStatus HIViewRemoveFromSuperview(HIViewRef v) {
    if (!valid(v)) return errUnknownControl;
    if (!v->parent) return paramErr;
    if (v->owner) {
        const Rect was = shown_rect(v);
        if (!EmptyRect(&was)) InvalWindowRect(v->owner, &was);
        // Needs the parent, so it is taken before the view is cut loose. In a compositing window
        // the tree's frames become relative to the old container, the form EmbedControl expects
        // when it joins a window again.
        const Point o = public_origin(v);
        shift_tree(v, short(-o.h), short(-o.v));
    }
    std::erase(v->parent->children, v);
    v->parent = nullptr;
    leave_window(v);
    return noErr;
}

HIViewRef HIViewGetSuperview(HIViewRef v) { return valid(v) ? v->parent : nullptr; }

HIViewRef HIViewGetFirstSubview(HIViewRef v) {
    // The first child is the one furthest back.
    return valid(v) && !v->children.empty() ? v->children.front() : nullptr;
}

// Steps to the next sibling towards the front; null after the frontmost one or for a view without
// a parent.
HIViewRef HIViewGetNextView(HIViewRef v) {
    if (!valid(v) || !v->parent) return nullptr;
    const auto& kids = v->parent->children;
    auto it = std::find(kids.begin(), kids.end(), v);
    return it == kids.end() || it + 1 == kids.end() ? nullptr : *(it + 1);
}

OSStatus HIViewSetFrame(HIViewRef v, const HIRect* frame) {
    if (!valid(v)) return errUnknownControl;
    if (!frame) return paramErr;
    // Turns a negative width or height into a positive one with the origin moved, so right and
    // bottom do not come before left and top.
    const CGRect f = CGRectStandardize(*frame);
    // Rounds the edges and not the size, so neighbouring frames that share an edge still meet: x
    // 0.4 with width 10.2 becomes left 0 and right 11. Values beyond the range of a short are
    // pinned to its ends.
    auto whole = [](CGFloat x) { return short(std::clamp<long>(std::lround(x), -32767, 32767)); };
    const Rect r{whole(f.origin.y), whole(f.origin.x), whole(f.origin.y + f.size.height),
                 whole(f.origin.x + f.size.width)};
    SetControlBounds(v, &r);
    return noErr;
}

OSStatus HIViewGetFrame(HIViewRef v, HIRect* frame) {
    if (!valid(v)) return errUnknownControl;
    if (!frame) return paramErr;
    Rect r;
    GetControlBounds(v, &r);
    *frame = CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return noErr;
}

OSStatus HIViewGetBounds(HIViewRef v, HIRect* bounds) {
    const OSStatus s = HIViewGetFrame(v, bounds);
    // The same size, but in the view's own coordinates, which begin at 0, 0.
    if (s == noErr) bounds->origin = CGPointZero;
    return s;
}

OSStatus HIViewSetVisible(HIViewRef v, Boolean visible) {
    return SetControlVisibility(v, visible, true);
}

Boolean HIViewIsVisible(HIViewRef v) {
    if (!valid(v)) return false;
    // Climbs to the top, unlike IsControlVisible, which tells the view's own flag only.
    for (ControlRef p = v; p; p = p->parent)
        if (!p->visible) return false;
    return true;
}

OSStatus HIViewSetNeedsDisplay(HIViewRef v, Boolean needs) {
    if (!valid(v)) return errUnknownControl;
    // Without a window there is nothing to mark, and that is no error. A view that is hidden or
    // cut away wholly is treated the same way below.
    if (!v->owner) return noErr;
    const Rect r = is_root(v) ? v->bounds : shown_rect(v);
    if (EmptyRect(&r)) return noErr;
    if (needs)
        InvalWindowRect(v->owner, &r);
    else
        ValidWindowRect(v->owner, &r);
    return noErr;
}

Boolean HIViewGetNeedsDisplay(HIViewRef v) {
    if (!valid(v) || !v->owner) return false;
    const Rect r = is_root(v) ? v->bounds : shown_rect(v);
    RgnHandle update = NewRgn();
    // The update region is in global coordinates and the view's rectangle in the window's, so the
    // region is shifted by the content's corner: with the content at left 200, global 210 becomes
    // 10. Any overlap counts as needing display.
    GetWindowRegion(v->owner, kWindowUpdateRgn, update);
    Rect content;
    GetWindowBounds(v->owner, kWindowContentRgn, &content);
    OffsetRgn(update, short(-content.left), short(-content.top));
    const bool needs = !EmptyRect(&r) && RectInRgn(&r, update);
    DisposeRgn(update);
    return needs;
}

OSStatus HIViewConvertPoint(HIPoint* point, HIViewRef from, HIViewRef to) {
    if (!point) return paramErr;
    if ((from && !valid(from)) || (to && !valid(to))) return errUnknownControl;
    // Through the window's coordinates, where bounds are kept.
    if (from) point->x += from->bounds.left, point->y += from->bounds.top;
    // A null view stands for the window itself. The point 5, 5 of a view at left 100, top 50 is
    // 105, 55 in the window and 15, 15 in a view at left 90, top 40.
    if (to) point->x -= to->bounds.left, point->y -= to->bounds.top;
    return noErr;
}

// ---- commands and drag tracking

OSStatus SetControlCommandID(ControlRef c, UInt32 commandID) {
    if (!valid(c)) return errUnknownControl;
    c->commandID = commandID;
    return noErr;
}

OSStatus GetControlCommandID(ControlRef c, UInt32* commandID) {
    if (!valid(c) || !commandID) return valid(c) ? paramErr : errUnknownControl;
    *commandID = c->commandID;
    return noErr;
}

OSStatus SetControlDragTrackingEnabled(ControlRef c, Boolean tracks) {
    if (!valid(c)) return errUnknownControl;
    // Read by DragTrackingControlAt, which passes over controls without it.
    c->dragTracking = tracks;
    return noErr;
}

OSStatus IsControlDragTrackingEnabled(ControlRef c, Boolean* tracks) {
    if (!valid(c) || !tracks) return valid(c) ? paramErr : errUnknownControl;
    *tracks = c->dragTracking;
    return noErr;
}

// ---- for the kinds made elsewhere

ControlRef MakeKindControl(WindowRef window, const Rect* bounds, SInt16 kind,
                           std::unique_ptr<ControlKind> impl) {
    ControlRef c = make(window, bounds, kind);
    // The object is handed over after make, so the control has none while it is being entered in
    // the registries. If no control was made, the object is destroyed on return.
    if (c) c->impl = std::move(impl);
    return c;
}

// The control keeps owning the object; the pointer is good only as long as the control lives.
ControlKind* KindOf(ControlRef c) { return valid(c) ? c->impl.get() : nullptr; }
// In window coordinates even in a compositing window, where GetControlBounds would answer relative
// to the container.
Rect ControlWindowRect(ControlRef c) { return valid(c) ? c->bounds : Rect{0, 0, 0, 0}; }
void RedrawControl(ControlRef c) {
    if (valid(c)) redraw(c);
}
// A copy, so the caller may dispose of controls while walking it, but must then check each one
// before using it.
std::vector<ControlRef> WindowControls(WindowRef window) {
    auto it = lists().find(window);
    return it == lists().end() ? std::vector<ControlRef>() : it->second;
}
std::string ControlTitleUTF8(ControlRef c) { return valid(c) ? c->title : std::string(); }
// Only stores the text: unlike SetControlTitle it neither tells the kind's object nor redraws,
// which leaves both to the caller.
void SetControlTitleUTF8(ControlRef c, const std::string& title) {
    if (valid(c)) c->title = title;
}
std::string UTF8OfCFString(CFStringRef s) { return utf8_of(s); }

void DrawImageInPort(GrafPtr port, CGImageRef image, const Rect& r) { draw_image(port, image, r); }

ControlRef DragTrackingControlAt(WindowRef window, Point local) {
    auto it = lists().find(window);
    if (it == lists().end()) return nullptr;
    ControlRef best = nullptr;
    int bestDepth = -1;
    // Takes the deepest control that tracks drags and shows at the point. Walking from the last
    // made and replacing only for a greater depth lets the later one win among equals. Dimmed
    // controls count too, as only the drag flag and the visible area are asked.
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) {
        if (!(*c)->dragTracking) continue;
        const Rect shown = shown_rect(*c);
        if (!PtInRect(local, &shown)) continue;
        // Counts the parents: 1 directly under the root, 2 inside a container there. An embedded
        // control therefore beats its container.
        int depth = 0;
        for (ControlRef p = (*c)->parent; p; p = p->parent) ++depth;
        if (depth > bestDepth) best = *c, bestDepth = depth;
    }
    return best;
}
