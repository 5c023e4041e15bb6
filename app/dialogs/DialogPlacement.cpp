/*
 * Places windows and dialogs on the active monitor, reads and writes dialog items, and handles
 * events for dialogs that run in the program's own windows. The dialog openers build on one
 * another: create with item 1 as default, move into place, then, in one variant, show. Event
 * handling goes through myDialogSelect, which switches to the dialog's port, passes the event to
 * the click, key, update or activate code and puts the old port back. Item state is kept in the
 * item's disable bit and the control's highlight, which the drawing, click and key code read again
 * each time.
 */
#include "app/dialogs/DialogPlacement.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "window/display/Monitors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/ui/TextEdit.h"

namespace {
// A drag rectangle with no height counts as not set, and the screen's bounds stand in for it.
Rect drag_limits() {
    if (dragLimitRect.bottom > dragLimitRect.top) return dragLimitRect;
    Rect r;
    GetScreenBounds(&r);
    return r;
}

void window_size(WindowRef window, short* width, short* height) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(window, kWindowContentRgn, &r);
    *width = short(r.right - r.left);
    *height = short(r.bottom - r.top);
}
}  // namespace

// The percent is the share of the spare height left above the window; across, the window is always
// centred. On a monitor 1024 by 768 at 0, 0, a window 400 by 268 has 500 spare rows: 50 puts it at
// 312, 250 and 30 puts it at 312, 150. A window taller than the monitor has negative spare height
// and starts above the monitor's top.
Point position_on_monitor(const Rect& monitor, short width, short height, short percent) {
    Point p;
    p.h = short(monitor.left + ((monitor.right - monitor.left) - width) / 2);
    p.v = short(monitor.top + long(percent) * ((monitor.bottom - monitor.top) - height) / 100);
    return p;
}

void CenterWindow(WindowRef window) {
    if (!window) return;
    short w, h;
    window_size(window, &w, &h);
    const Point p = position_on_monitor(Monitors::instance().getActive(), w, h, 50);
    MoveWindow(window, p.h, p.v, true);
}

void SetWindowPositionClamped(WindowRef window, short h, short v) {
    if (!window) return;
    short w, ht;
    window_size(window, &w, &ht);
    const Rect limit = drag_limits();
    // The lower bound is applied last and so wins: a window wider than the limit starts at 0 and
    // runs off to the right. With a right limit of 1024 and a width of 300, 900 becomes 724 and
    // -20 becomes 0. The lower bounds are 0 and the menu bar's height, whatever the limit's own
    // left and top are.
    h = std::max<short>(0, std::min<short>(h, short(limit.right - w)));
    v = std::max<short>(GetMBarHeight(), std::min<short>(v, short(limit.bottom - ht)));
    MoveWindow(window, h, v, true);
}

void GetMouseScreenCoordinates(long& h, long& v) {
    Point p;
    GetGlobalMouse(&p);
    h = p.h;
    v = p.v;
}

// The index counts from 0. A missing resource or an index outside the list leaves the size at 100
// by 100, so the caller always gets a usable answer.
void get_window_size(short id, short index, short* width, short* height) {
    *width = *height = 100;
    Handle h = GetResource(FOUR_CHAR_CODE("nrct"), id);
    if (!h) return;
    const Size size = GetHandleSize(h);
    // The list is in memory order (its flipper ran on loading). The count is the file's word:
    // the rectangle must lie within the resource as well.
    short count = 0;
    if (size >= 2) std::memcpy(&count, *h, 2);
    // Two bytes of count come first, then eight per rectangle: index 1 takes bytes 10 to 17 and
    // needs a size of at least 18. A negative count admits no index.
    if (index >= 0 && index < count && 2 + Size(index + 1) * 8 <= size) {
        short r[4];
        // The four shorts are top, left, bottom and right, hence height from 2 and 0, width from 3
        // and 1.
        std::memcpy(r, *h + 2 + Size(index) * 8, sizeof r);
        *height = short(r[2] - r[0]);
        *width = short(r[3] - r[1]);
    }
    ReleaseResource(h);
}

#include "app/resources/ToolboxUtilities.h"
#include "platform/core/PascalStrings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplates.h"

// Item 1 becomes the default button, the same item modal_event_filter picks for Return, so a
// dialog's confirming button belongs at number 1.
DialogRef GetCarbonDialog(short id, void* storage, WindowRef behind) {
    DialogRef d = GetNewDialog(id, storage, behind);
    if (d) SetDialogDefaultItem(d, 1);
    return d;
}

DialogRef GetPositionDialogNoShow(short id, void* storage, WindowRef behind, short percent) {
    DialogRef d = GetCarbonDialog(id, storage, behind);
    if (!d) return nullptr;
    WindowRef w = GetDialogWindow(d);
    short width, height;
    window_size(w, &width, &height);
    const Point p = position_on_monitor(Monitors::instance().getActive(), width, height, percent);
    MoveWindow(w, p.h, p.v, true);
    return d;
}

DialogRef GetCenterDialogNoShow(short id, void* storage, WindowRef behind) {
    return GetPositionDialogNoShow(id, storage, behind, 50);
}

DialogRef GetCenterDialog(short id, void* storage, WindowRef behind) {
    DialogRef d = GetCenterDialogNoShow(id, storage, behind);
    if (!d) return nullptr;
    // The window is already in place when it is shown, so it does not jump on the screen.
    ShowWindow(GetDialogWindow(d));
    HiliteDefault(d);
    return d;
}

// Gives 0, 0 for no dialog. The values are the content area's top left corner, the same point
// SetDialogPosition takes, though that one clamps it.
void GetDialogPosition(DialogRef dialog, short* h, short* v) {
    Rect r{0, 0, 0, 0};
    if (dialog) GetWindowBounds(GetDialogWindow(dialog), kWindowContentRgn, &r);
    *h = r.left;
    *v = r.top;
}

void SetDialogPosition(DialogRef dialog, short h, short v) {
    if (dialog) SetWindowPositionClamped(GetDialogWindow(dialog), h, v);
}

// Picks item 1 or 2 for a key, and writes the item just when it returns true. Only keyDown counts,
// so holding Return down does not press the button again and again.
Boolean modal_event_filter(EventRecord* event, DialogRef dialog, short* item) {
    if (!event || event->what != keyDown) return false;
    const UInt8 ch = UInt8(event->message & charCodeMask);
    short chosen = 0;
    if (ch == 0x0D) chosen = 1;
    // Control-C yields the same character as Enter, 0x03, so the Control key rules it out.
    if (ch == 0x03 && !(event->modifiers & controlKey)) chosen = 1;
    // Both key code 0x35 and character 0x1B must match, because the Clear key gives 0x1B too,
    // under another key code.
    if ((event->message & 0xFFFF) == 0x351B) chosen = 2;
    if (!chosen) return false;
    DialogItemType type = 0;
    Handle handle = nullptr;
    GetDialogItem(dialog, chosen, &type, &handle, nullptr);
    // The comparison takes in the disable bit, so a disabled button fails here as well as an item
    // of another kind.
    if (type != kButtonDialogItem || !handle) return false;
    if (GetControlHilite(reinterpret_cast<ControlRef>(handle)) == kControlInactivePart) return false;
    *item = chosen;
    return true;
}

// Lets the caller pass null for the kind or the handle, and narrows the item type to a short.
void EmbeddedGetDialogItem(DialogRef dialog, short item, short* kind, Handle* handle, Rect* box) {
    DialogItemType type = 0;
    Handle h = nullptr;
    GetDialogItem(dialog, item, &type, &h, box);
    if (kind) *kind = type;
    if (handle) *handle = h;
}

void PutItemText(DialogRef dialog, short item, const char* text) {
    Str255 p;
    c2pstrcpy(p, text);
    DialogItemType type = 0;
    Handle h = nullptr;
    GetDialogItem(dialog, item, &type, &h, nullptr);
    // An item that gives no handle is left alone, so a wrong item number writes nothing.
    if (h) SetDialogItemText(h, p);
}

void PutLongIText(DialogRef dialog, short item, long value) {
    char t[256];
    long_itext(t, value);
    PutItemText(dialog, item, t);
}
void PutShortIText(DialogRef dialog, short item, short value) {
    char t[256];
    short_itext(t, value);
    PutItemText(dialog, item, t);
}
void PutFloatIText(DialogRef dialog, short item, float value, short decimals) {
    char t[256];
    float_itext(t, value, decimals);
    PutItemText(dialog, item, t);
}
void PutDoubleITextPrec(DialogRef dialog, short item, double value, short decimals) {
    char t[256];
    double_itext_prec(t, value, decimals);
    PutItemText(dialog, item, t);
}
void PutDoubleIText(DialogRef dialog, short item, double value) {
    char t[256];
    double_itext(t, value);
    PutItemText(dialog, item, t);
}

// ---- dialogs in the program's own windows ----

namespace {

// Covers buttons, check boxes, radio buttons and resource controls, which are numbered in a row.
// The disable bit must be masked off first, or a disabled control falls outside the range.
bool is_control_item(short kind) { return kind >= ctrlItem && kind <= ctrlItem + resCtrl; }

// The next enabled, visible edit item after `from`, wrapping once to item 1; 0 when none.
short next_edit_item(DialogRef dialog, short from) {
    const short count = CountDITL(dialog);
    for (short step = 1; step <= count; ++step) {
        // With 5 items and from 4, the steps give 5, 1, 2, 3 and at last 4 itself, so a lone edit
        // field is its own successor.
        const short i = short((from - 1 + step) % count + 1);
        DialogItemType type = 0;
        Rect box;
        GetDialogItem(dialog, i, &type, nullptr, &box);
        // A disabled field has an extra bit in its type and fails the comparison. Hidden items are
        // recognised by their box, which the Dialog Manager moves 16384 to the right.
        if (type == editText && box.left < 8192) return i;
    }
    return 0;
}

// The point is compared with the item boxes as it stands, so event.where must already be in the
// dialog's local coordinates. The item number can be written even when the answer is false; read
// it only on true.
Boolean dialog_click(const EventRecord& event, DialogRef dialog, short* item) {
    Boolean hit = false;
    const short count = CountDITL(dialog);
    for (short i = 1; i <= count; ++i) {
        DialogItemType type = 0;
        Handle handle = nullptr;
        Rect box;
        GetDialogItem(dialog, i, &type, &handle, &box);
        if (!PtInRect(event.where, &box)) continue;
        // A disabled item ends the search, so what lies under it with a higher number gets no
        // click.
        if (type & itemDisable) break;
        *item = i;
        const short kind = type & 0x7F;
        if (is_control_item(kind)) {
            ControlRef control = reinterpret_cast<ControlRef>(handle);
            if (!control || GetControlHilite(control) == kControlInactivePart) return hit;
            // Releasing the mouse outside the control gives no part and so no hit.
            return TrackControl(control, event.where, nullptr) != kControlNoPart;
        }
        if (kind == editText) {
            // One TextEdit record serves whichever field has the focus, so the focus must move
            // before the click is passed on; otherwise the click would land in the field that had
            // it.
            if (GetDialogKeyboardFocusItem(dialog) != i) SelectDialogItemText(dialog, i, 0, 0);
            if (TEHandle te = GetDialogTextEditHandle(dialog))
                TEClick(event.where, (event.modifiers & shiftKey) != 0, te);
        }
        // The search goes on after a hit, so a later item over this one takes the click: with user
        // item 3 behind button 5, a press on the button reports 5 and the button's own result.
        hit = true;
    }
    return hit;
}

}  // namespace

// True means that item holds the item hit. With an edit field in focus each key counts as a hit on
// that field, so the caller can check the text after every stroke. Updates, activation and idling
// are handled but return false.
Boolean myDialogSelect(EventRecord* event, DialogRef dialog, short* item) {
    if (!event || !dialog || !item) return false;
    GrafPtr saved = CurrentPort();
    SetPortDialogPort(dialog);
    const short focus = GetDialogKeyboardFocusItem(dialog);
    TEHandle te = GetDialogTextEditHandle(dialog);
    Boolean result = false;
    switch (event->what) {
        case mouseDown:
            result = dialog_click(*event, dialog, item);
            break;
        case keyDown:
        case autoKey: {
            if (!focus || !te) break;
            const char ch = char(event->message & charCodeMask);
            if (ch == '\t') {
                const short next = next_edit_item(dialog, focus);
                // The end of 32767 selects the whole text. The item is read again below, so a Tab
                // reports the field it moved to.
                if (next) SelectDialogItemText(dialog, next, 0, 32767);
            } else {
                TEKeyWithModifiers(UInt8(ch), event->modifiers, te);
            }
            *item = GetDialogKeyboardFocusItem(dialog);
            result = true;
            break;
        }
        case updateEvt: {
            WindowRef w = GetDialogWindow(dialog);
            // BeginUpdate empties the window's update region; without the pair the same update
            // event would keep coming back.
            BeginUpdate(w);
            DrawDialog(dialog);
            EndUpdate(w);
            break;
        }
        case activateEvt:
            if (focus && te) {
                if (event->modifiers & activeFlag)
                    TEActivate(te);
                else
                    TEDeactivate(te);
            }
            break;
        default:
            // Every other event, null events included, gives TextEdit time to blink the caret.
            if (focus && te) TEIdle(te);
            break;
    }
    SetPort(saved);
    return result;
}

void draw_titled_box_item(DialogRef dialog, DialogItemIndex item) {
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(dialog, item, &type, &h, &box);
    frame_the_titled_box(dialog, box, item, true);
}

// A box at most 2 high is drawn as a rule, with the title's baseline on its bottom edge instead of
// its top. The title is the text of the item right after this one, so the two must stay next to
// each other in the item list.
void frame_the_titled_box(DialogRef dialog, Rect box, short item, bool titled) {
    GrafPtr saved = CurrentPort();
    SetPortDialogPort(dialog);
    // A group box frames items drawn before it: only the title's row above its top edge is
    // cleared (a shorter title leaves nothing of a longer one), never what lies inside.
    const bool line = box.bottom - box.top <= 2;
    const short edge = line ? box.bottom : box.top;
    Rect cleared{short(box.top - 12), box.left, edge, box.right};
    EraseRect(&cleared);
    set_draw_color(0);
    FrameRect(&box);
    if (titled) {
        const std::string title = GetDialogItemString(dialog, short(item + 1));
        const short width = TextWidth(title.data(), 0, short(title.size()));
        // Opens a gap in the frame for the title. With top 100, left 20 and a title 60 wide, rows
        // 88 to 100 are cleared from 20 to 84: the extra row breaks the frame's top line and the
        // extra 4 leave space after the text.
        Rect under{short(box.top - 12), box.left, short(line ? edge : edge + 1),
                   short(box.left + width + 4)};
        EraseRect(&under);
        set_draw_color(0);
        MoveTo(box.left, edge);
        DrawText(title.data(), 0, short(title.size()));
    }
    QDFlushPortBuffer(GetDialogPort(dialog), nullptr);
    SetPort(saved);
}

// Changes just the disable bit and writes the item's handle and box back as read. A control is
// also highlighted 255, the inactive part that dialog_click and modal_event_filter test for; the
// bit alone would not dim it.
void set_item_choosable(DialogRef dialog, short item, bool on) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(dialog, item, &type, &h, &box);
    SetDialogItem(dialog, item, DialogItemType(on ? type & ~itemDisable : type | itemDisable), h, &box);
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(dialog, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

// Fills local for a press in the dialog's window and other for a press elsewhere, never both;
// other is null when no window was hit. The press must be in global coordinates.
bool dialog_press_at(DialogRef dialog, const EventRecord& press, Point* local, WindowRef* other) {
    WindowRef w = nullptr;
    FindWindow(press.where, &w);
    if (w != GetDialogWindow(dialog)) {
        if (other) *other = w;
        return false;
    }
    // GlobalToLocal converts for the current port, so the dialog's port has to be set first. It
    // stays current after the return.
    SetPortDialogPort(dialog);
    *local = press.where;
    GlobalToLocal(local);
    return true;
}
