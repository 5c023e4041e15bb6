/*
 * Runs a classic toolbox dialog whose items carry extra behaviour: sliders paired with edit
 * fields, picture tools and radio buttons in exclusive sets, tab strips, titled frames and
 * pop-ups. The window's reference constant holds the handler, so user-item procedures can find it;
 * pop-up code needs its own chain there, and StdRefCon and CustRefCon swap the two around such
 * calls. Items are registered first, then DoModal loops over events: handle_event sorts them,
 * OnEvent acts on the item hit, HandleItem redraws. Slider values travel between the fixed-point
 * holder, the parameter behind GetParameter and SetParameter, and the edit text. A result of 1
 * accepts, 2 cancels, and 0 keeps the loop going.
 */
#include "palettes/classic/DialogHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>

#include "commands/menus/MenuUpdate.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogAnswering.h"
#include "platform/ui/MacWindows.h"

// The slider callback takes no arguments, so OnEvent leaves the handler and the slider item in
// these two globals before it starts tracking. The handler's destructor clears the pointer when it
// is its own.
CDialogHandler* gCurrentDialogHandler = nullptr;
short gCurrentSlider = 0;

namespace {

// The Dialog Manager hides an item by moving it 16384 pixels to the right, so a left edge of 8192
// or more marks a hidden item: one at 20 lies at 16404 while hidden. The drawing methods test this
// before they draw.
constexpr short kHiddenLeft = 0x2000;
// Nulls in a row after which a dialog left to injected input that nobody ends is cancelled.
constexpr int kIdleLimit = 300;

// The result is 16.16 fixed point: 1.5 becomes 98304, and dividing by 65536.0 gives 1.5 back.
Fixed to_fixed(double x) { return Fixed(std::trunc(x * 65536.0 + 0.5)); }

// The user-item procedure of every handler item: the handler is the window's reference constant.
void DialogGenericHandler(DialogRef d, DialogItemIndex item) {
    auto* h = reinterpret_cast<CDialogHandler*>(GetWRefCon(GetDialogWindow(d)));
    if (h) h->HandleItem(item);
}

constexpr OSType kPiktType = FOUR_CHAR_CODE("PIKT");

// A picture's size (v height, h width); 0 by 0 for an id of no picture.
Point picture_size(short id) {
    // Stays 0 by 0 when the resource is missing or its block fails the check, which callers take
    // as "nothing to draw".
    Point size{0, 0};
    if (!id) return size;
    Handle h = GetResource(kPiktType, id);
    if (!h) return size;
    // GetResource can hand out a handle that is already loaded and in use elsewhere, so the swap
    // made here for reading is undone below before the handle is released.
    ByteSwapPIKT(h, true);
    if (PictureBlockHolds(h)) {
        Rect r{0, 0, 0, 0};
        std::memcpy(&r, *h, sizeof r);
        size = Point{short(r.bottom - r.top), short(r.right - r.left)};
    }
    ByteSwapPIKT(h, false);
    ReleaseResource(h);
    return size;
}

// The picture at the rectangle's top-left, repeated across its width when it is narrower:
// a tab's middle is stretched so.
void draw_picture_across(short id, const Rect& r, WindowRef w) {
    const Point size = picture_size(id);
    // A width of zero would keep the loop below from advancing, so an unusable picture ends the
    // call here.
    if (size.h <= 0 || size.v <= 0) return;
    for (short x = r.left; x < r.right; x = short(x + size.h)) {
        const Rect at{r.top, x, short(r.top + size.v), short(x + size.h)};
        // The clip cuts the last copy at the right edge: a 10-pixel picture across 25 pixels is
        // drawn at 0, 10 and 20, the third showing 5 pixels. A picture wider than the rectangle is
        // cut the same way.
        const Rect clip{r.top, x, r.bottom, std::min<short>(r.right, at.right)};
        DrawPikt(id, at, clip, w);
    }
}

// Centres the window across the screen and leaves a third of the spare height above it: a window
// 468 high on a screen of 768 has 300 to spare and starts 100 down.
void centre(WindowRef w) {
    Rect screen{0, 0, 768, 1024}, s{0, 0, 0, 0}, c{0, 0, 0, 0};
    GetAvailableWindowPositioningBounds(nullptr, &screen);
    GetWindowBounds(w, kWindowStructureRgn, &s);
    GetWindowBounds(w, kWindowContentRgn, &c);
    const short left = short(screen.left + (screen.right - screen.left - (s.right - s.left)) / 2);
    const short top = short(screen.top + (screen.bottom - screen.top - (s.bottom - s.top)) / 3);
    // The place was worked out for the whole window with its frame, but MoveWindow positions the
    // content area, so the frame's thickness at the left and top is added.
    MoveWindow(w, short(left + c.left - s.left), short(top + c.top - s.top), false);
}

}  // namespace

// Runs while a slider is tracked and passes the new value on at once, so the parameter and the
// edit text follow the drag.
void CDialogSliderChangeCallBack() {
    if (gCurrentDialogHandler) gCurrentDialogHandler->UpdateFromSlider(gCurrentSlider);
}

// The pop-up's own drawing, with the chain put back into the window while it runs.
void PopupCHandler(DialogRef d, DialogItemIndex item) {
    // Between StdRefCon and CustRefCon the window does not lead to the handler, so nothing that
    // looks it up through the reference constant may run there.
    auto* h = reinterpret_cast<CDialogHandler*>(GetWRefCon(GetDialogWindow(d)));
    if (h) h->StdRefCon();
    popup_dialog_update(d, item);
    if (h) h->CustRefCon();
}

// --- Pop-ups ------------------------------------------------------------------------------------

short Popup::Install(short resourceFile, CDialogHandler* handler, short n, short item, short titleItem, short menuId,
                     MenuRef menu, short* value, UserItemUPP drawProc, bool recheck, bool flag) {
    count = 0;
    // Set before the check below: a pop-up without a handler or dialog counts as installed, with
    // no items.
    installed = true;
    if (!handler || !handler->dialog()) return 0;
    handler->StdRefCon();
    popup_install(&record, resourceFile, handler->dialog(), n, item, titleItem, menuId, menu, value,
                  drawProc ? drawProc : PopupCHandler, recheck, flag);
    // Installing may change the head of the pop-up chain in the reference constant; CustRefCon
    // saves whatever it finds there before putting the handler back.
    handler->CustRefCon();
    count = record.menu ? short(CountMenuItems(record.menu)) : 0;
    return count;
}

// Resets the record's id and drawing procedure but does not dispose of the menu, nor take the
// record out of the dialog's chain.
void Popup::Clear() {
    installed = false;
    count = 0;
    record.menu_id = -1;
    record.draw_upp = nullptr;
}

void Popup::Empty() {
    // Deletes from the last item up, so that the indexes of the items still to go do not shift.
    if (record.menu)
        for (short i = short(CountMenuItems(record.menu)); i >= 1; --i) DeleteMenuItem(record.menu, MenuItemIndex(i));
    count = 0;
}

void Popup::Resize(CDialogHandler* handler) {
    if (handler) handler->StdRefCon();
    resize_popup(&record);
    if (handler) handler->CustRefCon();
}

// --- Radio sets ---------------------------------------------------------------------------------

void CRadioSetDialog::RegisterTool(short item) { owner_->AssociateRadio(item, this); }

void CRadioSetDialog::UnregisterTool(short item) {
    // The link is cut only when it leads to this set, so an item since given to another set keeps
    // its new owner.
    if (CDialogControl* c = owner_->FindControl(item); c && c->object == this) c->object = nullptr;
}

// Makes the item the set's one selected member; false, with no redraw and no message, when it
// already was.
bool CRadioSetDialog::SelectTool(short item) {
    if (item == selected_) return false;
    const short old = selected_;
    // Must change before the redraws below: HandleItem asks the set for its selection to choose
    // each tool's border. With the old value still in place the wrong square would be marked.
    selected_ = item;
    // Real radio buttons change through their control value and picture tools through HandleItem;
    // each call passes over items of the other kind. A negative selection means none yet, so there
    // is nothing to turn off.
    if (old >= 0) owner_->SetRadioValue(old, false);
    owner_->SetRadioValue(item, true);
    if (old >= 0) owner_->HandleItem(old);
    owner_->HandleItem(item);
    owner_->SendDialogMessage('chrd', item, this);
    return true;
}

// --- Tab groups ---------------------------------------------------------------------------------

void CTabGroup::Init(short sl, short sm, short sr, short ul, short um, short ur, short extra) {
    // The order matters to Draw: three pictures for the selected tab (left end, middle, right
    // end), then the same three for the others, so an unselected tab's pictures start at index 3.
    const short ids[7] = {sl, sm, sr, ul, um, ur, extra};
    std::copy(ids, ids + 7, pictures_);
    const Point first = picture_size(sl);
    // The first picture decides for the group: if it has no height, tabs are drawn as plain
    // rectangles and the tab height stays as it was.
    pictured_ = first.v > 0;
    if (!pictured_) return;
    tab_height = first.v;
    selected_ends_ = short(first.h + picture_size(sr).h);
    unselected_ends_ = short(picture_size(ul).h + picture_size(ur).h);
}

void CTabGroup::show_items(const TabInfoPlus& t, bool show) {
    for (short i = t.first; i <= t.last; ++i) show ? owner_->Show(i) : owner_->Hide(i);
}

// Adds a page made of the items first to last, where last is the strip itself and the item after
// it holds the tab's name. The first page added becomes the selected one and fixes the place for
// the others.
void CTabGroup::AddTab(short first, short last) {
    TabInfoPlus t;
    t.first = first;
    t.last = last;
    owner_->GetText(short(last + 1), t.name);
    // The name is drawn as part of the tab, so the item it was read from is hidden.
    owner_->Hide(short(last + 1));
    owner_->RegisterTabGroup(last, this);
    const Rect strip = owner_->ItemRect(last);
    if (tabs_.empty()) {
        selected_ = last;
        origin_ = Point{strip.top, strip.left};
        tabs_.push_back(t);
        show_items(t, true);
    } else {
        // The tab's items moved so that its strip lies where the first tab's does.
        const short dh = short(origin_.h - strip.left), dv = short(origin_.v - strip.top);
        DialogRef d = owner_->dialog();
        for (short i = first; i <= last; ++i) {
            DialogItemType type = 0;
            Handle h = nullptr;
            Rect r{0, 0, 0, 0};
            GetDialogItem(d, i, &type, &h, &r);
            OffsetRect(&r, dh, dv);
            SetDialogItem(d, i, type, h, &r);
            ControlRef c = nullptr;
            // SetDialogItem changes the item's rectangle; an embedded control has a position of
            // its own and has to be moved as well.
            if (GetDialogItemAsControl(d, i, &c) == noErr && c) MoveControl(c, r.left, r.top);
        }
        tabs_.push_back(t);
        show_items(t, false);
    }
    RecomputeOffsets();
}

// Gives each tab a width and an offset so that together they fill the strip exactly. Runs again on
// every change of tab, because the selected tab's end pictures can differ in width from the
// others'.
void CTabGroup::RecomputeOffsets() {
    if (tabs_.empty()) return;
    const long n = long(tabs_.size());
    long names = 0;
    for (const TabInfoPlus& t : tabs_) names += TextWidth(t.name + 1, 0, t.name[0]);
    const Rect strip = owner_->ItemRect(selected_);
    long spare = (strip.right - strip.left) - (end_width(true) + (n - 1) * end_width(false) + names);
    long offset = 0, left = n;
    for (TabInfoPlus& t : tabs_) {
        // Dividing what is left by the tabs left puts the rounding in the later shares: 10 spare
        // pixels over 3 tabs go out as 3, 3 and 4. When the names are too wide, the spare is
        // negative and the tabs shrink the same way.
        const long share = spare / left;
        t.width = TextWidth(t.name + 1, 0, t.name[0]) + end_width(t.last == selected_) + share;
        t.offset = offset;
        offset += t.width;
        spare -= share;
        --left;
    }
}

void CTabGroup::Draw() {
    DialogRef d = owner_->dialog();
    if (!d || tabs_.empty()) return;
    SetPortDialogPort(d);
    const Rect strip = owner_->ItemRect(selected_);
    // The whole group may be hidden, as when it lies on a hidden page of another group; nothing is
    // drawn then.
    if (strip.left >= kHiddenLeft) return;
    WindowRef w = GetDialogWindow(d);
    ForeColor(blackColor);
    // The base line goes down before the tabs, which are painted over it.
    MoveTo(strip.left, short(strip.bottom - 1));
    LineTo(short(strip.right - 1), short(strip.bottom - 1));
    for (const TabInfoPlus& t : tabs_) {
        const bool on = t.last == selected_;
        const short left = short(strip.left + t.offset), right = short(strip.left + t.offset + t.width);
        if (pictured_) {
            const short* look = pictures_ + (on ? 0 : 3);
            const short lw = picture_size(look[0]).h, rw = picture_size(look[2]).h;
            const short top = short(strip.bottom - tab_height);
            draw_picture_across(look[0], Rect{top, left, strip.bottom, short(left + lw)}, w);
            draw_picture_across(look[1], Rect{top, short(left + lw), strip.bottom, short(right - rw)}, w);
            draw_picture_across(look[2], Rect{top, short(right - rw), strip.bottom, right}, w);
            // The name below has to go to the dialog's port, whichever port the picture drawing
            // left current.
            SetPortDialogPort(d);
        } else {
            // An unselected tab starts two pixels lower and ends one pixel higher, clear of the
            // base line. With the strip's bottom at 100 and a tab height of 20 the selected tab
            // spans 80 to 100, another 82 to 99.
            Rect r{short(strip.bottom - tab_height - (on ? 0 : -2)), left, strip.bottom, right};
            if (!on) r.bottom = short(r.bottom - 1);
            RGBColor face = on ? RGBColor{0xFFFF, 0xFFFF, 0xFFFF} : RGBColor{0xD000, 0xD000, 0xD000};
            RGBForeColor(&face);
            PaintRect(&r);
            ForeColor(blackColor);
            FrameRect(&r);
        }
        ForeColor(blackColor);
        const short nw = TextWidth(t.name + 1, 0, t.name[0]);
        const short lw = pictured_ ? picture_size(pictures_[on ? 0 : 3]).h : 0;
        const short rw = pictured_ ? picture_size(pictures_[on ? 2 : 5]).h : 0;
        // The name is centred between the end pictures: for a tab from 50 to 130 with ends of 8,
        // the middle is 64 wide and a 40-pixel name starts at 50 + 8 + 12 = 70.
        const short middle = short(right - rw - (left + lw));
        MoveTo(short(left + lw + (middle - nw) / 2), short(strip.bottom - 4));
        DrawString(t.name);
    }
}

// Takes a point local to the dialog; one lower than the row of tabs is ignored.
void CTabGroup::Click(Point p) {
    if (p.v > origin_.v + tab_height) return;
    const long x = p.h - origin_.h;
    for (const TabInfoPlus& t : tabs_)
        if (t.offset + t.width > x) {
            SelectTab(t.last);
            return;
        }
}

bool CTabGroup::SelectTab(short item) {
    if (item == selected_) return false;
    // Both pages are looked up before anything changes, so an item that is no tab of this group
    // leaves the selection and the visible page untouched.
    auto old = std::find_if(tabs_.begin(), tabs_.end(), [&](const TabInfoPlus& t) { return t.last == selected_; });
    auto now = std::find_if(tabs_.begin(), tabs_.end(), [&](const TabInfoPlus& t) { return t.last == item; });
    if (now == tabs_.end()) return false;
    if (old != tabs_.end()) show_items(*old, false);
    selected_ = item;
    show_items(*now, true);
    // Needs the new selection, and has to come before the redraw, which uses the offsets.
    RecomputeOffsets();
    owner_->InvalidRectangle(item);
    owner_->HandleItem(item);
    owner_->SendDialogMessage('chtb', item, this);
    return true;
}

// --- The handler --------------------------------------------------------------------------------

CDialogHandler::CDialogHandler(short id, WindowRef editWindow, const Point* location, WindowRef behind)
    : edit_window(editWindow), dialog_id_(id) {
    // Without a window to go behind, -1 asks the Dialog Manager to put the dialog in front of all
    // others.
    dialog_ = GetNewDialog(id, nullptr, behind ? behind : reinterpret_cast<WindowRef>(-1));
    if (!dialog_) return;
    WindowRef w = GetDialogWindow(dialog_);
    if (location) MoveWindow(w, location->h, location->v, false);
    else centre(w);
    SetDialogDefaultItem(dialog_, 1);
    // The pop-up code sets itself up in the reference constant first; that value is saved and only
    // then replaced by the handler. In another order the pop-ups would lose their chain.
    popup_initialize(dialog_);
    std_refcon_ = GetWRefCon(w);
    SetWRefCon(w, long(reinterpret_cast<intptr_t>(this)));
}

CDialogHandler::~CDialogHandler() {
    for (CDialogControl& c : controls_)
        if (c.kind == CDialogControl::kSlider && c.object) {
            auto* s = static_cast<CSlider*>(c.object);
            dispose_slider(s->legacy);
            s->legacy = nullptr;
        }
    // Keeps the slider callback from reaching a handler that is gone.
    if (gCurrentDialogHandler == this) gCurrentDialogHandler = nullptr;
    if (dialog_ && std_refcon_) {
        // popup_terminate finds the pop-ups through the reference constant, so the chain goes back
        // in before it runs, and the dialog is disposed of after that.
        StdRefCon();
        popup_terminate(dialog_);
    }
    if (dialog_) DisposeDialog(dialog_);
}

Rect CDialogHandler::ItemRect(short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r{0, 0, 0, 0};
    if (dialog_) GetDialogItem(dialog_, item, &type, &h, &r);
    return r;
}

void CDialogHandler::Move(Point g) {
    if (dialog_) MoveWindow(GetDialogWindow(dialog_), g.h, g.v, false);
}
void CDialogHandler::SetTitle(const unsigned char* text) {
    if (dialog_) SetWTitle(GetDialogWindow(dialog_), text);
}
void CDialogHandler::Hide(short item) { HideDialogItem(dialog_, item); }
void CDialogHandler::Show(short item) { ShowDialogItem(dialog_, item); }
void CDialogHandler::Enable(short item) {
    ControlRef c = nullptr;
    // A highlight of 0 makes a control active; Disable uses 255, which greys it and stops it from
    // responding.
    if (GetDialogItemAsControl(dialog_, item, &c) == noErr && c) HiliteControl(c, 0);
}
void CDialogHandler::Disable(short item) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(dialog_, item, &c) == noErr && c) HiliteControl(c, 255);
}
// The flag does more than avoid a needless redraw: DoModal tests it too, since Return or Enter can
// ask to accept without a click on the button.
void CDialogHandler::EnableOk() {
    if (ok_enabled) return;
    ok_enabled = true;
    Enable(1);
}
void CDialogHandler::DisableOk() {
    if (!ok_enabled) return;
    ok_enabled = false;
    Disable(1);
}
// The end lies past any text the 255-character getters and setters here deal with, so the whole
// field is selected.
void CDialogHandler::SelectText(short item) { SelectDialogItemText(dialog_, item, 0, 30000); }
// The buffer needs room for a full Pascal string, 256 bytes. It is made empty first, so an item
// without a handle gives an empty string.
void CDialogHandler::GetText(short item, unsigned char* text) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    text[0] = 0;
    GetDialogItem(dialog_, item, &type, &h, &r);
    if (h) GetDialogItemText(h, text);
}
void CDialogHandler::SetText(short item, const unsigned char* text) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(dialog_, item, &type, &h, &r);
    if (h) SetDialogItemText(h, text);
}
void CDialogHandler::PutLong(short item, long n) {
    char s[32];
    const int len = std::snprintf(s, sizeof s, "%ld", n);
    unsigned char p[33];
    p[0] = UInt8(len);
    std::memcpy(p + 1, s, size_t(len));
    SetText(item, p);
}
// Reads a whole number, passing over spaces anywhere, so "1 000" gives 1000. A minus sign counts
// once and before the digits, so "12-3" is refused. On failure n is 0.
bool CDialogHandler::GetLong(short item, long& n) {
    n = 0;
    unsigned char t[256];
    GetText(item, t);
    bool digits = false, negative = false;
    long v = 0;
    for (int i = 1; i <= t[0]; ++i) {
        const unsigned char ch = t[i];
        if (ch == ' ') continue;
        if (ch == '-' && !digits && !negative) {
            negative = true;
            continue;
        }
        if (ch < '0' || ch > '9') return false;
        digits = true;
        v = v * 10 + (ch - '0');
        // Tested after the digit is added, so the largest size accepted is 214748364, with either
        // sign.
        if (v > 0x7FFFFFFF / 10) return false;
    }
    if (!digits) return false;
    n = negative ? -v : v;
    return true;
}
void CDialogHandler::SetControlValue(short item, short value) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(dialog_, item, &c) == noErr && c) ::SetControlValue(c, value);
}
void CDialogHandler::InvalidRectangle(short item) {
    if (!dialog_) return;
    Rect r = ItemRect(item);
    InvalWindowRect(GetDialogWindow(dialog_), &r);
}
// Moves an item by an amount, unlike the toolbox call of the same name, which takes a position.
// The item's rectangle, its control and the slider's own rectangles are separate copies and have
// to move together, or drawing and clicks would part.
void CDialogHandler::MoveControl(short item, Point delta) {
    if (!dialog_) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r{0, 0, 0, 0};
    GetDialogItem(dialog_, item, &type, &h, &r);
    OffsetRect(&r, delta.h, delta.v);
    SetDialogItem(dialog_, item, type, h, &r);
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(dialog_, item, &c) == noErr && c) {
        Rect b{0, 0, 0, 0};
        GetControlBounds(c, &b);
        ::MoveControl(c, short(b.left + delta.h), short(b.top + delta.v));
    }
    CDialogControl* k = FindControl(item);
    if (k && k->kind == CDialogControl::kSlider)
        if (auto* s = static_cast<CSlider*>(k->object); s && s->legacy) {
            OffsetRect(&s->legacy->bar_rect, delta.h, delta.v);
            OffsetRect(&s->legacy->frame_rect, delta.h, delta.v);
            OffsetRect(&s->legacy->indicator_rect, delta.h, delta.v);
        }
}

// Puts the pop-up chain into the window. It does nothing when the handler is not there, so a
// second call in a row is harmless. The pair keeps no count: the first CustRefCon ends the swap,
// even inside an outer pair.
void CDialogHandler::StdRefCon() {
    if (!dialog_) return;
    WindowRef w = GetDialogWindow(dialog_);
    if (GetWRefCon(w) == long(reinterpret_cast<intptr_t>(this))) SetWRefCon(w, std_refcon_);
}

void CDialogHandler::CustRefCon() {
    if (!dialog_) return;
    WindowRef w = GetDialogWindow(dialog_);
    const long self = long(reinterpret_cast<intptr_t>(this));
    // Without this test a second call would save the handler itself as the pop-up chain, and the
    // chain would be lost.
    if (GetWRefCon(w) == self) return;
    std_refcon_ = GetWRefCon(w);
    SetWRefCon(w, self);
}

void CDialogHandler::AddHandler(short item) { AddHandler(item, DialogGenericHandler); }
void CDialogHandler::AddHandler(short item, UserItemUPP procedure) {
    if (!dialog_) return;
    if (!procedure) procedure = DialogGenericHandler;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(dialog_, item, &type, &h, &r);
    // A user item keeps its drawing procedure where other items keep their handle. The type is
    // replaced too, so this is meant for user items: a control or text item would lose its handle.
    // With no disable bit set, clicks on it are reported.
    SetDialogItem(dialog_, item, userItem, reinterpret_cast<Handle>(procedure), &r);
}
void CDialogHandler::EnableDItem(short item) { set_item_disabled(item, false); }
void CDialogHandler::DisableDItem(short item) { set_item_disabled(item, true); }
void CDialogHandler::set_item_disabled(short item, bool disabled) {
    if (!dialog_) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(dialog_, item, &type, &h, &r);
    // The bit governs whether the Dialog Manager reports clicks on the item; it does not grey a
    // control, which Disable does.
    type = DialogItemType(disabled ? type | itemDisable : type & ~itemDisable);
    SetDialogItem(dialog_, item, type, h, &r);
}
Handle CDialogHandler::GetHandle(short item) {
    if (!dialog_) return nullptr;
    ControlRef c = nullptr;
    // An item that has a control gives the control itself; the plain item handle is the fallback.
    if (GetDialogItemAsControl(dialog_, item, &c) == noErr && c) return reinterpret_cast<Handle>(c);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(dialog_, item, &type, &h, &r);
    return h;
}
CDialogControl* CDialogHandler::FindControl(short item) {
    for (CDialogControl& c : controls_)
        if (c.item == item) return &c;
    return nullptr;
}
void CDialogHandler::SetRadioValue(short item, bool on) {
    CDialogControl* c = FindControl(item);
    if (c && c->kind == CDialogControl::kRadio) SetControlValue(item, on ? 1 : 0);
}
// Accepts either item of the pair, the slider or its edit field, and gives the holder they share;
// null for items of other kinds.
CSlider* CDialogHandler::slider_of(short item) {
    CDialogControl* c = FindControl(item);
    return c && (c->kind == CDialogControl::kSlider || c->kind == CDialogControl::kEdit)
               ? static_cast<CSlider*>(c->object)
               : nullptr;
}

slider* CDialogHandler::MakeSlider(short item, double min, double max, double value, const char* title,
                                   double increment) {
    CSlider* s = slider_of(item);
    if (!s || !dialog_) return nullptr;
    s->value = to_fixed(value);
    const Rect r = ItemRect(item);
    // The slider is given the address of the holder's value, which UpdateFromSlider reads back
    // after tracking, so the holder must not move while the slider exists.
    return make_slider(&r, to_fixed(min), to_fixed(max), &s->value, dialog_, CDialogSliderChangeCallBack, title,
                       nullptr, to_fixed(increment));
}

// Ties a slider item and an edit field to one holder. The handler keeps just a pointer and writes
// through it in its destructor too, so the holder has to live as long as the handler.
void CDialogHandler::RegisterSlider(short sliderItem, short editItem, CSlider* holder, double min, double max,
                                    const char* title, double increment) {
    if (!holder || !dialog_) return;
    holder->slider_item = sliderItem;
    holder->edit_item = editItem;
    CDialogControl s;
    s.item = sliderItem;
    s.kind = CDialogControl::kSlider;
    s.object = holder;
    controls_.push_back(s);
    CDialogControl e;
    e.item = editItem;
    e.kind = CDialogControl::kEdit;
    e.object = holder;
    controls_.push_back(e);
    // Both entries must be in the list by now, because MakeSlider finds the holder through them.
    // It also reads the item's rectangle, so the widening below has to come afterwards or the bar
    // would grow with it.
    holder->legacy = MakeSlider(sliderItem, min, max, GetParameter(sliderItem), title, increment);
    // The item's area takes in the title at the left and the indicator's overhang.
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(dialog_, sliderItem, &type, &h, &r);
    short titleWidth = 0;
    if (title) titleWidth = TextWidth(title, 0, short(std::strlen(title)));
    r.top = short(r.top - 2);
    r.right = short(r.right + 2);
    // With a title 40 pixels wide, an item whose left edge is at 100 now starts at 60.
    r.left = short(r.left - titleWidth);
    SetDialogItem(dialog_, sliderItem, type, h, &r);
    AddHandler(sliderItem);
    UpdateSliderValue(sliderItem);
    UpdateEditSlider(editItem);
}

void CDialogHandler::RegisterFrame(short item, const char* title) {
    CDialogControl c;
    c.item = item;
    c.kind = CDialogControl::kFrame;
    // A title too long for the entry's buffer is cut to fit.
    std::snprintf(c.data, sizeof c.data, "%s", title ? title : "");
    controls_.push_back(c);
}

// Takes the title from the item that follows the frame, then moves that item 2000 pixels down, out
// of view, because the frame draws the title itself.
void CDialogHandler::RegisterFrame(short item) {
    unsigned char title[256];
    GetText(short(item + 1), title);
    const std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
    RegisterFrame(item, text.c_str());
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(dialog_, short(item + 1), &type, &h, &r);
    OffsetRect(&r, 0, 2000);
    r.top = short(r.top - 3);
    SetDialogItem(dialog_, short(item + 1), type, h, &r);
}

// Records the item and its name; HandleItem and OnEvent have no case for this kind, so it is
// neither drawn nor clicked through them.
void CDialogHandler::RegisterDisplayGroup(short item, const char* name) {
    CDialogControl c;
    c.item = item;
    c.kind = CDialogControl::kDisplayGroup;
    if (name) std::snprintf(c.data, sizeof c.data, "%s", name);
    controls_.push_back(c);
}

void CDialogHandler::RegisterTool(short item, short pictureId) {
    CDialogControl c;
    c.item = item;
    c.kind = CDialogControl::kTool;
    // For a tool the entry's buffer holds the picture id as raw bytes, not text; HandleItem copies
    // it out the same way.
    std::memcpy(c.data, &pictureId, sizeof pictureId);
    controls_.push_back(c);
    AddHandler(item);
}

// No drawing procedure is added: a radio button is a real control, and AddHandler would turn it
// into a user item.
void CDialogHandler::RegisterRadio(short item) {
    CDialogControl c;
    c.item = item;
    c.kind = CDialogControl::kRadio;
    controls_.push_back(c);
}

void CDialogHandler::AssociateRadio(short item, CRadioSetDialog* set) {
    if (CDialogControl* c = FindControl(item); c && (c->kind == CDialogControl::kTool || c->kind == CDialogControl::kRadio))
        c->object = set;
}

void CDialogHandler::RegisterTabGroup(short item, CTabGroup* group) {
    CDialogControl c;
    c.item = item;
    c.kind = CDialogControl::kTabStrip;
    c.object = group;
    controls_.push_back(c);
    AddHandler(item);
}

// The path from slider to parameter to text, used during a drag and after it.
void CDialogHandler::UpdateFromSlider(short sliderItem) {
    CSlider* s = slider_of(sliderItem);
    if (!s) return;
    SetParameter(sliderItem, s->value / 65536.0);
    UpdateEditSlider(short(s->edit_item));
}

// The opposite path, from parameter to slider. It leaves the edit text alone, so
// UpdateFromEditSlider can call it without disturbing what is being typed.
void CDialogHandler::UpdateSliderValue(short sliderItem) {
    CSlider* s = slider_of(sliderItem);
    if (!s) return;
    s->value = to_fixed(GetParameter(sliderItem));
    if (s->legacy) set_slider_value(s->legacy, s->value);
    HandleItem(sliderItem);
}

bool CDialogHandler::EditSliderIsPercentage(short editItem) {
    CSlider* s = slider_of(editItem);
    // A maximum below 10 means the text shows percent: a slider from 0 to 1 at 0.5 reads 50.0,
    // while one from 1 to 100 shows its values as they are.
    return s && s->legacy && s->legacy->max_value / 65536.0f < 10.0f;
}

void CDialogHandler::UpdateEditSlider(short editItem) {
    CSlider* s = slider_of(editItem);
    if (!s) return;
    double v = s->value / 65536.0;
    if (EditSliderIsPercentage(editItem)) v *= 100.0;
    unsigned char text[256];
    fixed_decimal_text(v, "%4.1f", text);
    SetText(editItem, text);
}

// Reads a Pascal string with blanks around it, an optional minus and a point or comma. With
// percentage set, "-12,5 " gives 12.5, then -12.5, then -0.125. A digit is needed before the
// point, so "5." passes and ".5" does not. On failure the value may hold a partial number and
// should not be used.
bool CDialogHandler::ParseEditValue(const unsigned char* t, bool percentage, double& value) {
    value = 0;
    int i = 1;
    const int n = t ? t[0] : 0;
    auto blank = [&](int at) { return t[at] == ' ' || t[at] == '\t'; };
    while (i <= n && blank(i)) ++i;
    bool negative = false, valid = false, point = false;
    if (i <= n && t[i] == '-') negative = true, ++i;
    double scale = 0.1;
    for (; i <= n; ++i) {
        const unsigned char ch = t[i];
        if (ch >= '0' && ch <= '9') {
            if (point) {
                value += (ch - '0') * scale;
                scale /= 10;
            } else {
                value = value * 10 + (ch - '0');
                valid = true;
            }
        } else if (ch == '.' || ch == ',') {
            if (point) return false;
            point = true;
        } else {
            break;
        }
    }
    while (i <= n && blank(i)) ++i;
    // Anything but blanks after the number, such as a unit, makes the text invalid.
    if (i <= n || !valid) return false;
    if (negative) value = -value;
    if (percentage) value /= 100.0;
    return true;
}

bool CDialogHandler::GetEditSliderValue(short editItem, double& value) {
    unsigned char text[256];
    GetText(editItem, text);
    return ParseEditValue(text, EditSliderIsPercentage(editItem), value);
}

// Takes the typed text over into the parameter and slider. Text that is invalid changes nothing,
// and with rewrite set the field goes back to the slider's value.
void CDialogHandler::UpdateFromEditSlider(short editItem, bool rewrite) {
    CSlider* s = slider_of(editItem);
    if (!s || !s->legacy) return;
    double v = 0;
    const bool valid = GetEditSliderValue(editItem, v);
    // Clamped to the slider's range: 150 typed for a slider up to 1.0 gives 1.5, then 1.0. While
    // typing, the text still reads 150; on leaving the field it is rewritten as 100.0.
    v = std::clamp(v, s->legacy->min_value / 65536.0, s->legacy->max_value / 65536.0);
    const short sliderItem = short(s->slider_item);
    if (valid && v != GetParameter(sliderItem)) {
        SetParameter(sliderItem, v);
        UpdateSliderValue(sliderItem);
    }
    if (rewrite) UpdateEditSlider(editItem);
}

void CDialogHandler::DrawSquare(short item, short pictureId, bool selected, bool inset) {
    if (dialog_) DrawPictureSquare(dialog_, ItemRect(item), pictureId, selected, inset);
}

void save_window_location(WindowRef window, short& h, short& v) {
    Rect c{0, 0, 0, 0};
    if (window) GetWindowBounds(window, kWindowContentRgn, &c);
    h = c.left;
    v = c.top;
}

void restore_window_location(short hDefault, short vDefault, short& h, short& v, bool) {
    h = hDefault;
    v = vDefault;
}

void DrawPictureSquare(DialogRef dialog, const Rect& r, short pictureId, bool selected,
                       bool inset) {
    if (!dialog) return;
    SetPortDialogPort(dialog);
    Rect face = r;
    // Leaves room for the two-pixel border, which is drawn on the outer rectangle.
    if (inset) InsetRect(&face, 2, 2);
    RGBColor grey{0xC000, 0xC000, 0xC000};
    RGBForeColor(&grey);
    PaintRect(&face);
    if (pictureId) {
        DrawPikt(pictureId, face, face, GetDialogWindow(dialog));
        SetPortDialogPort(dialog);
    }
    RGBColor border = selected ? RGBColor{0xFFFF, 0, 0} : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&border);
    PenSize(2, 2);
    FrameRect(&r);
    // Pen size and colour belong to the port and would carry over into whatever is drawn next in
    // the dialog.
    PenSize(1, 1);
    ForeColor(blackColor);
}

void CDialogHandler::FrameTitledBox(short item, bool erase) {
    CDialogControl* c = FindControl(item);
    if (!c || !dialog_) return;
    SetPortDialogPort(dialog_);
    const Rect r = ItemRect(item);
    if (r.left >= kHiddenLeft) return;
    if (erase) {
        Rect all{short(r.top - 12), r.left, r.bottom, r.right};
        EraseRect(&all);
    }
    ForeColor(blackColor);
    FrameRect(&r);
    // The title sits on the frame's top edge, so the line is drawn first, then a gap is erased in
    // it, then the text goes in. The gap runs from 8 to 12 plus the text's width and the text
    // starts at 10, which leaves two pixels on either side.
    unsigned char title[256];
    title[0] = UInt8(std::strlen(c->data));
    std::memcpy(title + 1, c->data, title[0]);
    FontInfo info{};
    GetFontInfo(&info);
    Rect behind{short(r.top - info.ascent), short(r.left + 8), short(r.top + info.descent),
                short(r.left + 12 + TextWidth(title + 1, 0, title[0]))};
    EraseRect(&behind);
    MoveTo(short(r.left + 10), short(r.top + info.ascent / 2));
    DrawString(title);
}

bool CDialogHandler::IsDblClicked(short item) {
    const UInt32 now = TickCount();
    if (click_item_ == item && now - click_time_ <= GetDblTime()) {
        // Forgetting the click makes a third quick one start afresh instead of counting as another
        // double click.
        click_item_ = 0;
        click_time_ = 0;
        return true;
    }
    click_item_ = item;
    click_time_ = now;
    return false;
}

void CDialogHandler::HandleItem(short item) {
    CDialogControl* c = FindControl(item);
    // Items that are not registered or are hidden are skipped, so callers such as SelectTool need
    // not check.
    if (!c || !dialog_ || ItemRect(item).left >= kHiddenLeft) return;
    SetPortDialogPort(dialog_);
    switch (c->kind) {
        case CDialogControl::kTool: {
            short picture = 0;
            std::memcpy(&picture, c->data, sizeof picture);
            auto* set = static_cast<CRadioSetDialog*>(c->object);
            // A tool that belongs to no set is drawn unselected.
            DrawSquare(item, picture, set && set->GetSelected() == item, true);
            break;
        }
        case CDialogControl::kSlider:
            if (auto* s = static_cast<CSlider*>(c->object); s && s->legacy) draw_slider(s->legacy);
            break;
        case CDialogControl::kTabStrip:
            if (c->object) static_cast<CTabGroup*>(c->object)->Draw();
            break;
        default: break;
    }
}

void CDialogHandler::OnUpdateEvent() {
    if (!dialog_) return;
    SetPortDialogPort(dialog_);
    // The frame titles are measured and drawn in the port's font, so the system font at 12 points,
    // plain, is set first.
    TextFont(0);
    TextSize(12);
    TextFace(0);
    for (CDialogControl& c : controls_)
        if (c.kind == CDialogControl::kFrame) FrameTitledBox(short(c.item), true);
}

short CDialogHandler::OnEvent(short item, EventRecord* event) {
    // Moving from an edit field to another item finishes the edit: the value is taken over and the
    // text rewritten in its standard form. This comes before the new item is handled, so that item
    // sees the finished value.
    if (last_item_ >= 0 && last_item_ != item)
        if (CDialogControl* prev = FindControl(short(last_item_)); prev && prev->kind == CDialogControl::kEdit)
            UpdateFromEditSlider(short(last_item_), true);
    last_item_ = item;
    CDialogControl* c = FindControl(item);
    if (!c || !event) return 0;
    switch (c->kind) {
        case CDialogControl::kTool: {
            auto* set = static_cast<CRadioSetDialog*>(c->object);
            // The first click of a pair has already selected the tool; the second sends its
            // message and leaves the selection alone.
            if (IsDblClicked(item)) SendDialogMessage('dbck', item, set);
            else if (set) set->SelectTool(item);
            break;
        }
        case CDialogControl::kRadio:
            if (auto* set = static_cast<CRadioSetDialog*>(c->object)) set->SelectTool(item);
            break;
        case CDialogControl::kSlider: {
            auto* s = static_cast<CSlider*>(c->object);
            SetPortDialogPort(dialog_);
            Point p = event->where;
            GlobalToLocal(&p);
            // The event's point is global and the slider's rectangles are local to the dialog,
            // hence the conversion above.
            if (s && s->legacy && pt_in_slider(p, s->legacy) && !s->legacy->disabled) {
                gCurrentDialogHandler = this;
                gCurrentSlider = item;
                HideCursor();
                // SetParameter, called through the callback during the drag, can see this flag
                // set; the UpdateFromSlider call after the drag delivers the final value with it
                // cleared.
                tracking = true;
                track_slider(s->legacy, &p);
                tracking = false;
                ShowCursor();
            }
            UpdateFromSlider(item);
            break;
        }
        case CDialogControl::kEdit:
            // DialogSelect has already put the character into the field by now, so the text read
            // includes it. It is not rewritten, which would disturb the typing.
            if (event->what == keyDown || event->what == autoKey) UpdateFromEditSlider(item, false);
            break;
        case CDialogControl::kTabStrip: {
            SetPortDialogPort(dialog_);
            Point p = event->where;
            GlobalToLocal(&p);
            static_cast<CTabGroup*>(c->object)->Click(p);
            break;
        }
        default: break;
    }
    return 0;
}

// Handles one event and gives 1 to accept, 2 to cancel, 0 to go on.
short CDialogHandler::handle_event(EventRecord& e) {
    WindowRef w = GetDialogWindow(dialog_);
    bool belongs = true;
    if (e.what == nullEvent || e.what == mouseDown || e.what == mouseUp) {
        WindowRef under = nullptr;
        FindWindow(e.where, &under);
        // Mouse and null events go to the dialog only with the pointer over it; elsewhere they may
        // be meant for the edit window. Other kinds count as the dialog's, apart from updates of
        // the edit window.
        belongs = under == w;
    }
    if (e.what == nullEvent) OnNullEvent(&e);
    if (e.what == updateEvt && edit_window && reinterpret_cast<WindowRef>(e.message) == edit_window) belongs = false;
    if (belongs) {
        if (e.what == osEvt) return OnDeactivate(&e);
        if (IsDialogEvent(&e)) {
            if (e.what == keyDown || e.what == autoKey) {
                const char ch = char(e.message & charCodeMask);
                // OnKey comes before the standard keys, so it can claim even Return or Escape by
                // giving true.
                if (OnKey(ch, &e)) return 0;
                if (ch == '\r' && return_accepts) return 1;
                // Character 3 is the Enter key, which accepts whatever return_accepts says; 0x1B
                // is Escape, and 0x7F, forward delete, is swallowed.
                if (ch == 3) return 1;
                if (ch == 0x1B) return 2;
                if (ch == 0x7F) return 0;
            }
            if (e.what == nullEvent) InitCursor();
            DialogRef which = nullptr;
            DialogItemIndex item = 0;
            // A Return the dialog does not accept on is a key for it like any other: the toolbox
            // would otherwise take it for the default button.
            const bool plainReturn = (e.what == keyDown || e.what == autoKey) &&
                                     char(e.message & charCodeMask) == '\r' && !return_accepts;
            const DialogItemIndex defaultItem = plainReturn ? GetDialogDefaultItem(dialog_) : 0;
            if (plainReturn) SetDialogDefaultItem(dialog_, 0);
            const bool chosen = DialogSelect(&e, &which, &item);
            // The default item is put back right after the call, so Enter and the button's look
            // are affected for this one event only.
            if (plainReturn) SetDialogDefaultItem(dialog_, defaultItem);
            if (e.what == updateEvt) OnUpdateEvent();
            if (!chosen || which != dialog_) return 0;
            // OK and Cancel end the round without passing through OnEvent.
            if (item == 1 || item == 2) return item;
            const short r = OnEvent(item, &e);
            return r == 1 || r == 2 ? r : 0;
        }
    }
    if (e.what == nullEvent) {
        WindowRef under = nullptr;
        if (edit_window && FindWindow(e.where, &under) == inContent && under == edit_window) {
            SetPortWindowPort(edit_window);
            // The point is converted in the edit window's port, then the dialog's port is made
            // current again before the hook runs.
            Point local = e.where;
            GlobalToLocal(&local);
            SetPortDialogPort(dialog_);
            NullEventEditWindow(&e, local);
        } else {
            InitCursor();
        }
        return 0;
    }
    if (e.what == mouseDown && edit_window) {
        WindowRef under = nullptr;
        if (FindWindow(e.where, &under) == inContent && under == edit_window) {
            SetPortWindowPort(edit_window);
            Point local = e.where;
            GlobalToLocal(&local);
            SetPortDialogPort(dialog_);
            OnEventEditWindow(&e, local);
            return 0;
        }
    }
    const short r = OnDeactivate(&e);
    // Results other than 1 and 2 count as "go on".
    return r == 1 || r == 2 ? r : 0;
}

short CDialogHandler::run_answered() {
    // The test's script chooses the items one by one, each a round of the loop, as clicks would.
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 1 || hit == 2) return hit;
        // No item chosen counts as Cancel, so a script that has run out cannot keep the loop
        // going.
        if (hit <= 0) return 2;
        EventRecord e{};
        e.what = mouseDown;
        e.when = TickCount();
        const Rect r = ItemRect(hit);
        // The middle of the item, made global like a real click, because OnEvent converts it back
        // for sliders and tab strips.
        Point p{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
        SetPortDialogPort(dialog_);
        LocalToGlobal(&p);
        e.where = p;
        const short result = OnEvent(hit, &e);
        if (result == 1 || result == 2) return result;
    }
}

// Shows the dialog and runs it until it is accepted or cancelled; true when accepted. The window
// is hidden at the end, not disposed of, so its items can still be read until the handler goes.
bool CDialogHandler::DoModal(bool keepMenus) {
    if (!dialog_) return false;
    WindowRef w = GetDialogWindow(dialog_);
    InitCursor();
    ShowWindow(w);
    SetPortDialogPort(dialog_);
    if (!keepMenus) modal_menu_state(true);
    DialogAnswering* answerer = DialogAnswering::Current();
    const Answer* next = answerer ? answerer->Peek() : nullptr;
    const bool byInput = next && next->kind == AskKind::Dialog && next->byInput;
    if (byInput) {
        Asked q;
        q.kind = AskKind::Dialog;
        Str255 title;
        GetWTitle(w, title);
        q.title = std::string(reinterpret_cast<const char*>(title + 1), title[0]);
        q.lines = DescribeDialogItems(dialog_);
        Answer taken;
        // Taking the answer uses it up, so the next dialog to ask gets the one after it.
        answerer->Take(q, &taken);
        answerer->Note("left to the injected input");
    }
    bool accepted = false;
    int idle = 0;
    for (;;) {
        short result = 0;
        if (answerer && !byInput) {
            result = run_answered();
        } else {
            SetPortDialogPort(dialog_);
            EventRecord e;
            const bool got = WaitNextEvent(everyEvent, &e, 6, nullptr);
            // Any real event starts the count again. With waits of at most 6 ticks, a tenth of a
            // second, the limit is reached after about 30 seconds of silence.
            idle = got ? 0 : idle + 1;
            // Left to input that never comes, the dialog does not wait on nobody.
            if (byInput && idle > kIdleLimit) {
                answerer->Fail("the dialog was left waiting for input");
                result = 2;
            } else {
                result = handle_event(e);
            }
        }
        if (result == 1) {
            // OnOk can refuse by giving false; the dialog then stays open and the loop goes on, as
            // it does while OK is disabled.
            if (ok_enabled && OnOk()) {
                accepted = true;
                break;
            }
            continue;
        }
        if (result == 2) {
            OnCancel();
            break;
        }
    }
    if (!keepMenus) modal_menu_state(false);
    HideWindow(w);
    return accepted;
}
