/*
 * Builds dialogs and alerts from item lists, draws them and runs their modal loops. The creation
 * calls turn templates into item records through make_dialog, which puts each new dialog in one
 * shared list; the public calls check a reference against that list before using it. ModalDialog
 * either plays out a test's script or fetches events, which pass through the caller's filter and
 * then handle_event, where keys and clicks become item numbers. The focused edit field has a live
 * text-edit record beside its stored text handle, and sync_focus and set_focus keep the two in
 * step. Parameter texts and the alert stage are shared by all dialogs, and the drawing code
 * expects the dialog's port to be set first.
 */
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/dnd/Scrap.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/system/PlatformApp.h"
#include "platform/system/Sound.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/DialogAnswering.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// Pascal strings, length byte first, empty until ParamText fills them. They are looked up when a
// text is drawn, so a change shows in an open dialog at its next drawing.
Str255 gParamTexts[4];

// One dialog item; its number is its place in the vector plus one. Which of text, control and user
// is set depends on the kind, and the text handle belongs to the dialog, which disposes of it.
struct Item {
    DialogItemType type = userItem;  // with itemDisable
    Rect box{0, 0, 0, 0};
    Handle text = nullptr;           // text items
    ControlRef control = nullptr;    // control items
    UserItemUPP user = nullptr;      // user items given a procedure
    bool hidden = false;
    // Drops the disable flag: a disabled static text has type 136, and 136 & 0x7F gives 8,
    // statText.
    short kind() const { return type & 0x7F; }
    bool enabled() const { return !(type & itemDisable); }
};

// Set after make_dialog returns; besides naming the alert for tests, any value but kNotAlert
// changes which item cancel_answer falls back to.
enum AlertKind { kNotAlert, kPlainAlert, kStopAlert, kNoteAlert, kCautionAlert };

}  // namespace

// The record behind a DialogRef. It is allocated in make_dialog and freed in DisposeDialog, and is
// in use just as long as it is in the dialogs() list.
struct OpaqueDialogPtr {
    WindowRef window = nullptr;
    std::vector<Item> items;
    // Item numbers count from 1, so 0 means there is none: no default ring, no cancel key, no
    // field being typed in.
    DialogItemIndex defaultItem = 1, cancelItem = 0, focus = 0;
    // Exists while focus names an edit item; set_focus makes and disposes of it together with that
    // number.
    TEHandle te = nullptr;
    std::string title;
    AlertKind alert = kNotAlert;
    short templateID = 0;
    // A standard alert's texts are shown as given: "^0" to "^3" stay.
    bool literalTexts = false;
    // Answered from a test's script: the answer being played out over rounds of the loop.
    bool asked = false;
    // The answer and nextClick carry a script from one ModalDialog call to the next and mean
    // something only while asked is true.
    Answer answer;
    size_t nextClick = 0;
    // The answer left the dialog to the input the test injects: the real loop runs.
    bool byInput = false;
};

namespace {

// Kept in order of creation, which front_dialog relies on when it takes the last one.
std::vector<DialogRef>& dialogs() {
    static std::vector<DialogRef> d;
    return d;
}

// The pointer is compared and never followed, so a reference that has left the list is refused
// without touching its freed record.
bool valid(DialogRef d) {
    return d && std::find(dialogs().begin(), dialogs().end(), d) != dialogs().end();
}

// Turns an item number into its record: item 1 is items[0]. Zero, a negative number, one past the
// end or an unknown dialog gives null, so callers can pass a "none" index without testing it
// first.
Item* item_of(DialogRef d, DialogItemIndex i) {
    if (!valid(d) || i < 1 || size_t(i) > d->items.size()) return nullptr;
    return &d->items[size_t(i - 1)];
}

// The text's length is the handle's size; there is no length byte and no terminator in the block.
std::string handle_text(Handle h) {
    if (!h || !*h) return std::string();
    return std::string(*h, size_t(GetHandleSize(h)));
}

// The block is looked up again after the resize, because SetHandleSize may move it. An empty text
// leaves a block of size 0.
void set_handle_text(Handle h, const std::string& s) {
    if (!h) return;
    SetHandleSize(h, Size(s.size()));
    if (!s.empty() && *h) std::memcpy(*h, s.data(), s.size());
}

bool is_text(short kind) { return kind == statText || kind == editText; }
// Covers 4 to 7: button, check box, radio button and resource control.
bool is_control(short kind) { return kind >= ctrlItem && kind <= kResourceControlDialogItem; }

// The focused edit item's typing, kept in its handle.
void sync_focus(DialogRef d) {
    // With focus 0 there is no item and nothing is written. Anything that reads an item's handle
    // directly depends on this having run since the last change.
    Item* it = item_of(d, d->focus);
    if (it && d->te) set_handle_text(it->text, (*d->te)->text);
}

void set_focus(DialogRef d, DialogItemIndex i) {
    // The field that already has the focus is left alone, so its selection and insertion point
    // survive a repeated call.
    if (d->focus == i && d->te) return;
    // Has to come before TEDispose, since the typed text would go with the record.
    sync_focus(d);
    if (d->te) {
        TEDeactivate(d->te);
        TEDispose(d->te);
        d->te = nullptr;
    }
    // Cleared before the new item is looked at, so an index that is no edit text, such as 0,
    // simply leaves the dialog without a focus.
    d->focus = 0;
    Item* it = item_of(d, i);
    if (!it || it->kind() != editText) return;
    d->focus = i;
    GrafPtr saved = CurrentPort();
    // TENew takes its port, font and size from the current port, so these are set before it is
    // called; the caller's port is put back at the end.
    SetPortWindowPort(d->window);
    TextFont(0);
    TextSize(12);
    d->te = TENew(&it->box, &it->box);
    const std::string text = handle_text(it->text);
    TESetText(text.data(), long(text.size()), d->te);
    // Selects the whole text, so that the first key typed replaces it.
    TESetSelect(0, 32767, d->te);
    // A field in a window not yet shown stays inactive; make_dialog activates it once the window
    // is up.
    if (IsWindowVisible(d->window)) TEActivate(d->te);
    SetPort(saved);
}

// The default covers the push button; a resource control takes its definition from its own 'CNTL'
// instead.
SInt16 control_proc(short kind) {
    switch (kind) {
        case kCheckBoxDialogItem: return checkBoxProc;
        case kRadioButtonDialogItem: return radioButProc;
        default: return pushButProc;
    }
}

// 'CNTL': bounds, value, visible, filler, maximum, minimum, definition, reference, title.
ControlRef control_from_resource(WindowRef w, short id, const Rect& box) {
    // 22 bytes is the fixed part up to the title's length byte. A shorter resource gives no
    // control, and the item then keeps its number but has nothing to draw or press.
    Handle h = GetResource(FOUR_CHAR_CODE("CNTL"), id);
    if (!h || !*h || GetHandleSize(h) < 22) return nullptr;
    const UInt8* b = reinterpret_cast<const UInt8*>(*h);
    // Joins two big-endian bytes and reads them as signed: 0x01 0x2C gives 300, 0xFF 0xFF gives
    // -1.
    auto s16 = [b](int at) { return SInt16(UInt16((b[at] << 8) | b[at + 1])); };
    const size_t size = size_t(GetHandleSize(h));
    // The title cannot run past the resource: with 30 bytes in all and a length byte of 20,
    // min(20, 30 - 23) keeps 7 characters.
    const size_t titleLength = size > 22 ? std::min<size_t>(b[22], size - 23) : 0;
    Str255 title;
    title[0] = UInt8(titleLength);
    if (titleLength) std::memcpy(title + 1, b + 23, titleLength);
    // The item's box takes the place of the bounds stored in the resource. The minimum (at 14) is
    // passed before the maximum (at 12), the reverse of their order in the bytes.
    return NewControl(w, &box, title, b[10] != 0, s16(8), s16(14), s16(12), s16(16),
                      SInt32((UInt32(b[18]) << 24) | (UInt32(b[19]) << 16) | (UInt32(b[20]) << 8) | b[21]));
}

// Window definitions not named here, documentProc among them, become document windows, the one
// class for which make_dialog looks at the close box and resizing.
WindowClass class_of(SInt16 procID) {
    switch (procID) {
        case dBoxProc: return kModalWindowClass;
        case plainDBox: return kPlainWindowClass;
        case altDBoxProc: return kModalWindowClass;
        case movableDBoxProc: return kMovableModalWindowClass;
        case floatProc: return kFloatingWindowClass;
        default: return kDocumentWindowClass;
    }
}

// The one place where dialogs come into being. It opens the window, registers the dialog, makes
// the items, gives the first edit field the focus and, if asked to, shows and draws the result.
// Null is returned when the window cannot be made, before anything else is allocated.
DialogRef make_dialog(const Rect& bounds, const std::string& title, SInt16 procID,
                      WindowClass cls, bool goAway, SInt32 refCon,
                      const std::vector<DialogItemTemplate>& items, bool visible) {
    WindowAttributes attrs = kWindowNoAttributes;
    if (cls == kDocumentWindowClass) {
        if (goAway) attrs |= kWindowCloseBoxAttribute;
        if (procID == documentProc) attrs |= kWindowResizableAttribute;
    }
    WindowRef w = nullptr;
    if (CreateNewWindow(cls, attrs, &bounds, &w) != noErr || !w) return nullptr;
    auto* d = new OpaqueDialogPtr;
    d->window = w;
    d->title = title;
    // Registered before the items are made: set_focus below finds its item through item_of, which
    // refuses a dialog that is not in the list.
    dialogs().push_back(d);
    Str255 t;
    // The window's title holds at most 255 bytes, while d->title keeps the whole string.
    t[0] = UInt8(std::min<size_t>(255, title.size()));
    std::memcpy(t + 1, title.data(), t[0]);
    SetWTitle(w, t);
    SetWindowKind(w, kDialogWindowKind);
    SetWRefCon(w, refCon);
    // Each template yields exactly one item, even when its control could not be made, so item
    // numbers match the list's order.
    for (const DialogItemTemplate& tpl : items) {
        Item it;
        it.type = tpl.type;
        it.box = tpl.bounds;
        const short kind = it.kind();
        if (kind == kResourceControlDialogItem) {
            it.control = control_from_resource(w, tpl.resourceID, tpl.bounds);
        } else if (is_control(kind)) {
            Str255 ct;
            ct[0] = UInt8(std::min<size_t>(255, tpl.text.size()));
            std::memcpy(ct + 1, tpl.text.data(), ct[0]);
            // The value starts at 0 in a range of 0 to 1, which is what check boxes and radio
            // buttons need to be off or on.
            it.control = NewControl(w, &tpl.bounds, ct, true, 0, 0, 1, control_proc(kind), 0);
        } else if (is_text(kind)) {
            it.text = NewHandle(0);
            set_handle_text(it.text, tpl.text);
        }
        d->items.push_back(it);
    }
    for (size_t i = 0; i < d->items.size(); ++i)
        if (d->items[i].kind() == editText) {
            // The loop counts from 0 and items from 1: an edit text at i = 2 is given the focus as
            // item 3.
            set_focus(d, DialogItemIndex(i + 1));
            break;
        }
    // Callers that still have to set the alert kind, default item or hidden items pass false and
    // show the window themselves afterwards.
    if (visible) {
        ShowWindow(w);
        SelectWindow(w);
        if (d->te) TEActivate(d->te);
        DrawDialog(d);
    }
    return d;
}

// The item that stands for giving up: the cancel item if one is set, else item 2 of an alert with
// two or more items, else an alert's item 1, else a dialog's default item. An alert with three
// items and no cancel item answers 2.
DialogItemIndex cancel_answer(DialogRef d) {
    if (d->cancelItem) return d->cancelItem;
    if (d->alert != kNotAlert) return d->items.size() >= 2 ? 2 : 1;
    return d->defaultItem;
}

const char* alert_name(AlertKind k) {
    switch (k) {
        case kStopAlert: return "stop alert";
        case kNoteAlert: return "note alert";
        case kCautionAlert: return "caution alert";
        default: return "alert";
    }
}

// One round of the modal loop answered from the test's script.
DialogItemIndex answered_round(DialogRef d, DialogAnswering* answerer) {
    // The question is put once, on the first round. Later ModalDialog calls find asked set and go
    // on with the answer already taken.
    if (!d->asked) {
        Asked q;
        q.kind = d->alert != kNotAlert ? AskKind::Alert : AskKind::Dialog;
        // A dialog shows the title its window has now, which may have been set since.
        Str255 shown{};
        if (d->window) GetWTitle(d->window, shown);
        const std::string window_title(reinterpret_cast<const char*>(shown + 1), shown[0]);
        // An alert from template 128 is titled "stop alert 128" or the like; one without a
        // template becomes, for example, "standard note alert".
        q.title = d->alert == kNotAlert ? (window_title.empty() ? d->title : window_title)
                  : d->templateID
                      ? std::string(alert_name(d->alert)) + " " + std::to_string(d->templateID)
                      : std::string("standard ") + alert_name(d->alert);
        if (d->templateID && d->alert == kNotAlert) q.detail = "dialog " + std::to_string(d->templateID);
        q.lines = DescribeDialogItems(d);
        d->answer = Answer();
        d->nextClick = 0;
        // Without an answer the dialog is cancelled, and as asked stays false the next ModalDialog
        // call puts the question again.
        if (!answerer->Take(q, &d->answer)) {
            d->asked = false;
            return cancel_answer(d);
        }
        if (d->answer.byInput) {
            answerer->Note("left to the injected input");
            // Stays set for the dialog's life, so this and later ModalDialog calls run the real
            // loop without asking again.
            d->byInput = true;
            return kNoItem;
        }
        d->asked = true;
        // Texts go in before any click is played. An item that cannot take one is reported and
        // skipped, and the rest are still set.
        for (const auto& [item, text] : d->answer.itemTexts) {
            const Item* it = item_of(d, item);
            if (!it || it->kind() != editText) {
                answerer->Fail("item " + std::to_string(item) + " is no edit text");
                continue;
            }
            SetDialogItemString(d, item, text);
        }
    }
    // Each click ends one ModalDialog call, as a user's would. Clicks 3 and 4 with button 1 take
    // three calls, returning 3, 4 and then 1. A click on an item that cannot be chosen is reported
    // but still returned.
    if (d->nextClick < d->answer.clicks.size()) {
        const DialogItemIndex item = d->answer.clicks[d->nextClick++];
        const Item* it = item_of(d, item);
        if (!it || !it->enabled() || it->hidden)
            answerer->Fail("item " + std::to_string(item) + " cannot be chosen");
        return item;
    }
    // The script ends with this round, so if the caller runs the dialog once more a new question
    // is put.
    d->asked = false;
    if (d->answer.cancel) {
        answerer->Note("cancelled: item " + std::to_string(cancel_answer(d)));
        return cancel_answer(d);
    }
    const Item* it = item_of(d, d->answer.button);
    // Unlike a click, a final button that cannot be chosen is replaced by the cancel answer, so
    // that the caller's loop can end.
    if (!it || !it->enabled() || it->hidden) {
        answerer->Fail("item " + std::to_string(d->answer.button) + " cannot be chosen");
        return cancel_answer(d);
    }
    answerer->Note("item " + std::to_string(d->answer.button));
    return d->answer.button;
}

// A button shown pressed for a moment, as a key that chooses it does.
void flash(Item* it) {
    // An item without a control has nothing to highlight. The 8 ticks are about an eighth of a
    // second, during which the call blocks.
    if (!it || !it->control) return;
    HiliteControl(it->control, kControlButtonPart);
    UInt32 ignored;
    Delay(8, &ignored);
    HiliteControl(it->control, 0);
}

// Decides whether a key may press the item. Index 0 finds no item and so gives false, which is how
// "no default" and "no cancel item" are handled.
bool choosable_button(DialogRef d, DialogItemIndex i) {
    const Item* it = item_of(d, i);
    return it && !it->hidden && it->enabled() && it->control && IsControlActive(it->control);
}

// Moves the focus to the next edit field in item order, wrapping at the end. With 5 items and
// focus 2, the steps look at items 3, 4, 5, 1 and finally 2 itself, so a lone field is just
// selected anew. With no focus the search starts at item 1, and with no items the loop never
// reaches the modulo.
void next_edit_item(DialogRef d) {
    const size_t n = d->items.size();
    for (size_t step = 1; step <= n; ++step) {
        const size_t i = (size_t(std::max<DialogItemIndex>(d->focus, 0)) + step - 1) % n;
        const Item& it = d->items[i];
        // Passes over hidden fields and any whose box was pushed far to the right, as
        // HideDialogItem does by adding 16384.
        if (it.kind() == editText && !it.hidden && it.box.left < 8192) {
            set_focus(d, DialogItemIndex(i + 1));
            TESetSelect(0, 32767, d->te);
            return;
        }
    }
}

// Copy in a dialog without a field to type in puts its messages (its shown static texts, one a
// line) on the clipboard: what an alert said can be kept or passed on.
void copy_messages(DialogRef d) {
    std::string text;
    for (const Item& it : d->items) {
        if (it.kind() != statText || it.hidden) continue;
        // The same choice draw_item makes, so the copied words are those on the screen, parameters
        // filled in.
        const std::string shown =
            d->literalTexts ? handle_text(it.text) : SubstituteParamText(handle_text(it.text));
        if (shown.empty()) continue;
        if (!text.empty()) text += '\n';
        text += shown;
    }
    ScrapRef scrap = nullptr;
    // With no text to copy the clipboard keeps what it had. It is cleared before the scrap is
    // fetched, since clearing starts a new scrap and an earlier reference would be out of date.
    if (text.empty() || ClearCurrentScrap() != noErr || GetCurrentScrap(&scrap) != noErr) return;
    PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(text.size()),
                   text.data());
}

// The Dialog Manager's handling of one event for the dialog; true with the item when an
// enabled item was chosen.
bool handle_event(DialogRef d, const EventRecord& e, DialogItemIndex* hit) {
    // The hit is written only where true is returned. A false result covers both events that were
    // not used and events that were handled without choosing an item.
    switch (e.what) {
        case keyDown:
        case autoKey: {
            const UInt8 ch = UInt8(e.message & charCodeMask);
            // Return (0x0D) and Enter (0x03) press the default item. They end here even when it
            // cannot be pressed, so neither reaches an edit field.
            if (ch == 0x0D || ch == 0x03) {
                if (choosable_button(d, d->defaultItem)) {
                    flash(item_of(d, d->defaultItem));
                    *hit = d->defaultItem;
                    return true;
                }
                return false;
            }
            // Escape or Command-period needs a cancel item that was set explicitly; the fallbacks
            // of cancel_answer do not apply to keys.
            if (ch == 0x1B || ((e.modifiers & cmdKey) && ch == '.')) {
                if (d->cancelItem && choosable_button(d, d->cancelItem)) {
                    flash(item_of(d, d->cancelItem));
                    *hit = d->cancelItem;
                    return true;
                }
                return false;
            }
            // With a field in focus Command-C falls through to the next test instead, where text
            // editing may claim it.
            if ((e.modifiers & cmdKey) && (ch == 'c' || ch == 'C') && !d->te) {
                copy_messages(d);
                return false;
            }
            // Other command keys are dropped unless the focused field takes them, so that they are
            // not typed as letters.
            if ((e.modifiers & cmdKey) && !(d->te && TETakesCommandKey(ch, e.modifiers)))
                return false;
            if (ch == '\t') {
                next_edit_item(d);
                return false;
            }
            if (!d->te) return false;
            GrafPtr saved = CurrentPort();
            SetPortWindowPort(d->window);
            TEKeyWithModifiers(ch, e.modifiers, d->te);
            SetPort(saved);
            // Writes each key's result to the handle at once, so a caller that reads the handle
            // after this hit gets the current text.
            sync_focus(d);
            const Item* it = item_of(d, d->focus);
            // An enabled edit field reports a hit for every key it is given, which lets callers
            // check input as it is typed; a disabled one takes the key silently.
            if (it && it->enabled()) {
                *hit = d->focus;
                return true;
            }
            return false;
        }
        case mouseDown: {
            WindowRef w = nullptr;
            // Clicks in the title bar, in other windows or outside any window are not item clicks.
            if (FindWindow(e.where, &w) != inContent || w != d->window) return false;
            GrafPtr saved = CurrentPort();
            SetPortWindowPort(d->window);
            Point local = e.where;
            GlobalToLocal(&local);
            bool chosen = false;
            // The first item in list order whose box holds the point gets the click, and the break
            // at the end stops the search. An item overlapping it later in the list gets nothing,
            // even if the first one is disabled.
            for (size_t i = 0; i < d->items.size(); ++i) {
                Item& it = d->items[i];
                if (it.hidden || !PtInRect(local, &it.box)) continue;
                const DialogItemIndex index = DialogItemIndex(i + 1);
                if (it.control) {
                    // An inactive control swallows the click without being tracked.
                    if (TestControl(it.control, local) == kControlInactivePart) break;
                    // The action value -1 asks the control to use its own action procedure while
                    // the mouse is held. A disabled item's control still tracks and reacts, but no
                    // hit is reported.
                    if (TrackControl(it.control, local, reinterpret_cast<ControlActionUPP>(-1)) &&
                        it.enabled())
                        *hit = index, chosen = true;
                } else if (it.kind() == editText) {
                    // The focus moves first, because the click has to go to the text record of
                    // this field and not of the one left behind.
                    set_focus(d, index);
                    if (d->te) TEClick(local, (e.modifiers & shiftKey) != 0, d->te);
                    if (it.enabled()) *hit = index, chosen = true;
                } else if (it.enabled()) {
                    *hit = index, chosen = true;
                }
                break;
            }
            SetPort(saved);
            return chosen;
        }
        case updateEvt:
            if (reinterpret_cast<WindowRef>(e.message) == d->window) {
                // The pair limits drawing to the part that needs it and empties the update region;
                // without it the same update would keep coming back.
                BeginUpdate(d->window);
                DrawDialog(d);
                EndUpdate(d->window);
            }
            return false;
        case activateEvt:
            if (d->te) {
                if (e.modifiers & activeFlag)
                    TEActivate(d->te);
                else
                    TEDeactivate(d->te);
            }
            return false;
        default:
            // Lets the insertion point blink, which depends on events, null events included,
            // arriving regularly.
            if (d->te) TEIdle(d->te);
            return false;
    }
}

// Prefers the dialog that owns the front window. Failing that the newest dialog is taken, whatever
// window is in front, and null comes back only when there are no dialogs.
DialogRef front_dialog() {
    WindowRef w = FrontNonFloatingWindow();
    DialogRef d = GetDialogFromWindow(w);
    if (d) return d;
    // A dialog that is not shown yet still runs its loop.
    return dialogs().empty() ? nullptr : dialogs().back();
}

// Draws into the current port, so callers set the dialog's port first. Hidden items are skipped
// here and need no test in the callers.
void draw_item(DialogRef d, Item& it, DialogItemIndex index) {
    if (it.hidden) return;
    switch (it.kind()) {
        case statText: {
            // Parameters are put in on the way to the screen; the stored text keeps its "^0".
            const std::string text = d->literalTexts ? handle_text(it.text)
                                                     : SubstituteParamText(handle_text(it.text));
            TETextBox(text.data(), long(text.size()), &it.box, 0);
            break;
        }
        case editText: {
            Rect frame = it.box;
            // A negative inset enlarges the frame by 3 on each side, so it lies around the text
            // box and not over it.
            InsetRect(&frame, -3, -3);
            FrameRect(&frame);
            // The focused field is drawn from its live record, with its selection; other fields
            // are drawn from their handles.
            if (d->focus == index && d->te) {
                TEUpdate(&it.box, d->te);
            } else {
                const std::string text = handle_text(it.text);
                TETextBox(text.data(), long(text.size()), &it.box, 0);
            }
            break;
        }
        case userItem:
            if (it.user) it.user(d, index);
            break;
        default:
            if (it.control) Draw1Control(it.control);
            break;
    }
}

// The id of the last alert and how often it has come up in a row, from 0 to 3. Any alert from a
// template updates both.
short gLastAlert = 0;
SInt16 gAlertStage = 0;

// The height a text takes in a box of the width in the dialogs' font, wrapped as drawn: at least
// a line, at most 30 lines.
short text_box_height(const std::string& text, short width) {
    // The "X" measured in a wide box gives the height of one line, used as the lower limit for an
    // empty text. If a line is 16 high, the result stays between 16 and 480. Font 0 at size 12
    // matches what UpdateDialog sets, so measured and drawn lines agree.
    const short line = TETextBoxHeight("X", 1, 1000, 0, 12, normal);
    const short h = TETextBoxHeight(text.data(), long(text.size()), width, 0, 12, normal);
    return short(std::clamp<int>(h, line, 30 * line));
}

// An alert's static texts, their parameters put in, get boxes tall enough for all their lines:
// what lies below a grown box moves down by as much, and the alert grows by it.
void fit_alert_texts(Rect& bounds, std::vector<DialogItemTemplate>& items) {
    for (DialogItemTemplate& it : items) {
        if ((it.type & ~itemDisable) != statText) continue;
        // Measured with the parameter texts as they are now, so ParamText has to be called before
        // the alert.
        const short need = text_box_height(SubstituteParamText(it.text),
                                           short(it.bounds.right - it.bounds.left));
        const short grow = short(need - (it.bounds.bottom - it.bounds.top));
        if (grow <= 0) continue;
        // Runs before the text's own bottom is changed, as the test needs the old edge. A text
        // from 10 to 26 that needs 48 grows by 32: a button at 40 moves to 72 and the alert
        // becomes 32 taller, while items beside the text stay put.
        for (DialogItemTemplate& other : items)
            if (&other != &it && other.bounds.top >= it.bounds.bottom) OffsetRect(&other.bounds, 0, grow);
        it.bounds.bottom = short(it.bounds.bottom + grow);
        bounds.bottom = short(bounds.bottom + grow);
    }
    // Still wholly on the screen where it can be.
    Rect screen;
    GetAvailableWindowPositioningBounds(nullptr, &screen);
    // Moves the alert up by what hangs over the bottom, but not past the top. With screen.top 40,
    // bounds.top 100 and 20 too much below, max(-60, -20) moves it up 20; a very tall alert stops
    // at the top edge and still runs off below.
    if (bounds.bottom > screen.bottom)
        OffsetRect(&bounds, 0, short(std::max(screen.top - bounds.top, screen.bottom - bounds.bottom)));
}

// Shared by the four alert calls. It returns -1, without changing the stage or beeping, when the
// 'ALRT' or 'DITL' is missing or refused by its parser.
DialogItemIndex run_alert(SInt16 id, ModalFilterUPP filter, AlertKind kind) {
    Handle ah = GetResource(FOUR_CHAR_CODE("ALRT"), id);
    AlertTemplate tpl;
    if (!ah || !*ah || !ParseAlertTemplate(reinterpret_cast<const UInt8*>(*ah), size_t(GetHandleSize(ah)), tpl))
        return -1;
    Handle ih = GetResource(FOUR_CHAR_CODE("DITL"), tpl.itemsID);
    std::vector<DialogItemTemplate> items;
    if (!ih || !*ih || !ParseItemList(reinterpret_cast<const UInt8*>(*ih), size_t(GetHandleSize(ih)), items))
        return -1;
    // The same id again goes one stage up, stopping at 3; a different id starts over at 0.
    gAlertStage = id == gLastAlert ? SInt16(std::min(3, gAlertStage + 1)) : SInt16(0);
    gLastAlert = id;
    // Picks the four bits of this stage. With stages 0x5541, the third showing in a row is stage 2
    // and gives (0x5541 >> 8) & 0xF = 5: one beep from the low two bits, and item 1 as default
    // because bit 8 is clear.
    const UInt16 stage = UInt16((tpl.stages >> (4 * gAlertStage)) & 0xF);
    for (int i = 0; i < (stage & 3); ++i) SysBeep(30);
    fit_alert_texts(tpl.bounds, items);
    // Made hidden so that the kind and default item are set before the first drawing, which puts
    // the ring around the right button.
    DialogRef d = make_dialog(tpl.bounds, std::string(), altDBoxProc, kAlertWindowClass, false, 0,
                              items, false);
    if (!d) return -1;
    d->alert = kind;
    d->templateID = id;
    d->defaultItem = (stage & 8) ? 2 : 1;
    ShowWindow(d->window);
    SelectWindow(d->window);
    DrawDialog(d);
    DialogItemIndex hit = 0;
    ModalDialog(filter, &hit);
    DisposeDialog(d);
    return hit;
}

}  // namespace

// ---- parameter texts

void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3) {
    // A null argument leaves that text as it was, so callers can change one of the four alone. The
    // copy takes the length byte and that many characters.
    ConstStr255Param texts[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i)
        if (texts[i]) std::memcpy(gParamTexts[i], texts[i], size_t(texts[i][0]) + 1);
}

// A number outside 0 to 3 gives an empty string rather than reading beside the array.
void GetParamText(short n, Str255 out) {
    if (n < 0 || n > 3) {
        out[0] = 0;
        return;
    }
    std::memcpy(out, gParamTexts[n], size_t(gParamTexts[n][0]) + 1);
}

// With text 0 set to "Notes", "Save ^0?" becomes "Save Notes?". Text put in is not searched again,
// so a "^1" inside it stays, as do "^4" and a "^" at the very end.
std::string SubstituteParamText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            const unsigned char* p = gParamTexts[text[i + 1] - '0'];
            out.append(reinterpret_cast<const char*>(p + 1), p[0]);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---- creation

DialogRef GetNewDialog(SInt16 dialogID, void*, WindowRef) {
    // Both resources are read and parsed before a window is made, so a failure leaves nothing to
    // clean up. The unnamed storage and window arguments are ignored.
    Handle dh = GetResource(FOUR_CHAR_CODE("DLOG"), dialogID);
    DialogTemplate tpl;
    if (!dh || !*dh ||
        !ParseDialogTemplate(reinterpret_cast<const UInt8*>(*dh), size_t(GetHandleSize(dh)), tpl))
        return nullptr;
    Handle ih = GetResource(FOUR_CHAR_CODE("DITL"), tpl.itemsID);
    std::vector<DialogItemTemplate> items;
    if (!ih || !*ih ||
        !ParseItemList(reinterpret_cast<const UInt8*>(*ih), size_t(GetHandleSize(ih)), items))
        return nullptr;
    DialogRef d = make_dialog(tpl.bounds, tpl.title, tpl.procID, class_of(tpl.procID), tpl.goAway,
                              tpl.refCon, items, tpl.visible);
    if (d) d->templateID = dialogID;
    return d;
}

// The item list is parsed into records of its own; the handle is neither kept nor disposed of
// here. Missing bounds or a list the parser refuses gives null.
DialogRef NewDialog(void*, const Rect* bounds, ConstStr255Param title, Boolean visible,
                    SInt16 procID, WindowRef, Boolean goAwayFlag, SInt32 refCon, Handle items) {
    std::vector<DialogItemTemplate> list;
    if (!bounds || !items || !*items ||
        !ParseItemList(reinterpret_cast<const UInt8*>(*items), size_t(GetHandleSize(items)), list))
        return nullptr;
    const std::string t = title ? std::string(reinterpret_cast<const char*>(title + 1), title[0]) : "";
    return make_dialog(*bounds, t, procID, class_of(procID), goAwayFlag, refCon, list, visible);
}

// Takes item records directly, without the byte form. Such a dialog has no close box, a reference
// value of 0 and no template id.
DialogRef NewDialogWithItems(const Rect* bounds, const std::string& title, SInt16 procID,
                             const std::vector<DialogItemTemplate>& items, Boolean visible) {
    if (!bounds) return nullptr;
    return make_dialog(*bounds, title, procID, class_of(procID), false, 0, items, visible);
}

// Frees the text record and item texts first, then the window's controls, including any that
// belong to no item, then the window. The dialog leaves the list before its record is deleted, so
// a second call with the same reference returns at once.
void DisposeDialog(DialogRef d) {
    if (!valid(d)) return;
    if (d->te) TEDispose(d->te);
    for (Item& it : d->items) DisposeHandle(it.text);
    KillControls(d->window);
    DisposeWindow(d->window);
    dialogs().erase(std::find(dialogs().begin(), dialogs().end(), d));
    delete d;
}

WindowRef GetDialogWindow(DialogRef d) { return valid(d) ? d->window : nullptr; }
// Also serves as the test for whether a window is a dialog at all: null for other windows and for
// a null one.
DialogRef GetDialogFromWindow(WindowRef w) {
    if (!w) return nullptr;
    for (DialogRef d : dialogs())
        if (d->window == w) return d;
    return nullptr;
}
CGrafPtr GetDialogPort(DialogRef d) { return valid(d) ? GetWindowPort(d->window) : nullptr; }
void SetPortDialogPort(DialogRef d) {
    if (valid(d)) SetPortWindowPort(d->window);
}

// ---- items

DialogItemIndex CountDITL(DialogRef d) { return valid(d) ? DialogItemIndex(d->items.size()) : 0; }

// The handle given back is the control, the user procedure or the text, whichever the item has, so
// callers must go by the type before using it. A missing item gives type 0, a null handle and an
// empty box. Each output may be left out by passing null.
void GetDialogItem(DialogRef d, DialogItemIndex i, DialogItemType* type, Handle* handle, Rect* box) {
    const Item* it = item_of(d, i);
    if (type) *type = it ? it->type : 0;
    if (handle)
        *handle = !it ? nullptr
                  : it->control ? reinterpret_cast<Handle>(it->control)
                  : it->user    ? reinterpret_cast<Handle>(it->user)
                                : it->text;
    if (box) *box = it ? it->box : Rect{0, 0, 0, 0};
}

void SetDialogItem(DialogRef d, DialogItemIndex i, DialogItemType type, Handle handle,
                   const Rect* box) {
    Item* it = item_of(d, i);
    if (!it) return;
    it->type = type;
    if (box) it->box = *box;
    // The handle counts for user items alone, where it is really the drawing procedure. For other
    // kinds it is ignored, and the item's text or control stays. Nothing is redrawn here.
    if ((type & 0x7F) == userItem) it->user = reinterpret_cast<UserItemUPP>(handle);
}

OSErr GetDialogItemAsControl(DialogRef d, SInt16 i, ControlRef* control) {
    if (control) *control = nullptr;
    const Item* it = item_of(d, i);
    if (!it || !it->control) return errControlIsNotEmbedder;
    if (control) *control = it->control;
    return noErr;
}

// Takes the text handle GetDialogItem gives and cuts the result to the 255 bytes a Pascal string
// can hold.
void GetDialogItemText(Handle item, Str255 text) {
    if (!text) return;
    const std::string s = handle_text(item);
    text[0] = UInt8(std::min<size_t>(255, s.size()));
    std::memcpy(text + 1, s.data(), text[0]);
}

void SetDialogItemText(Handle item, ConstStr255Param text) {
    if (!item) return;
    const std::string s = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : "";
    // Looks for the item that owns the handle, so that a live field and the screen change with it.
    // A handle belonging to no dialog is simply filled.
    for (DialogRef d : dialogs())
        for (size_t i = 0; i < d->items.size(); ++i)
            if (d->items[i].text == item) {
                SetDialogItemString(d, DialogItemIndex(i + 1), s);
                return;
            }
    set_handle_text(item, s);
}

std::string GetDialogItemString(DialogRef d, DialogItemIndex i) {
    const Item* it = item_of(d, i);
    if (!it) return std::string();
    if (it->control) {
        Str255 t;
        GetControlTitle(it->control, t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    // The live record is the first source for the focused field; other items are read from their
    // handles.
    if (d->focus == i && d->te) return (*d->te)->text;
    return handle_text(it->text);
}

// Changes the text everywhere it is held: a control's title, or else the handle and, for the
// focused field, its live record too. In a visible window a text item is redrawn and flushed at
// once; a control's title returns before that step.
void SetDialogItemString(DialogRef d, DialogItemIndex i, const std::string& text) {
    Item* it = item_of(d, i);
    if (!it) return;
    if (it->control) {
        Str255 t;
        t[0] = UInt8(std::min<size_t>(255, text.size()));
        std::memcpy(t + 1, text.data(), t[0]);
        SetControlTitle(it->control, t);
        return;
    }
    set_handle_text(it->text, text);
    // Without this the next sync_focus would write the old typing back over the new text.
    if (d->focus == i && d->te) {
        GrafPtr saved = CurrentPort();
        SetPortWindowPort(d->window);
        TESetText(text.data(), long(text.size()), d->te);
        SetPort(saved);
    }
    if (IsWindowVisible(d->window)) {
        GrafPtr saved = CurrentPort();
        SetPortWindowPort(d->window);
        draw_item(d, *it, i);
        QDFlushPortBuffer(GetWindowPort(d->window), nullptr);
        SetPort(saved);
    }
}

void SelectDialogItemText(DialogRef d, DialogItemIndex i, SInt16 start, SInt16 end) {
    const Item* it = item_of(d, i);
    // Rejecting other kinds also makes sure that set_focus leaves a text record for the selection
    // call below.
    if (!it || it->kind() != editText) return;
    set_focus(d, i);
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(d->window);
    TESetSelect(start, end, d->te);
    SetPort(saved);
}

// An edit field's frame and focus ring lie outside its box: they go and come with it.
static void inval_item(DialogRef d, const Item& it) {
    Rect r = it.box;
    if (it.kind() == editText) InsetRect(&r, -3, -3);
    InvalWindowRect(d->window, &r);
}

void HideDialogItem(DialogRef d, DialogItemIndex i) {
    Item* it = item_of(d, i);
    // An item already hidden is left alone; a second shift by 16384 could not be undone by one
    // ShowDialogItem.
    if (!it || it->hidden) return;
    // Comes before the shift, because it is the item's old place that has to be redrawn.
    inval_item(d, *it);
    it->hidden = true;
    // The box itself moves off the window: a left edge of 20 reads as 16404 while hidden, also
    // through GetDialogItem.
    OffsetRect(&it->box, 16384, 0);
    if (it->control) HideControl(it->control);
    // The typing is saved to the handle as the focus goes, and no other field takes the focus in
    // its place.
    if (d->focus == i) set_focus(d, 0);
}

void ShowDialogItem(DialogRef d, DialogItemIndex i) {
    Item* it = item_of(d, i);
    if (!it || !it->hidden) return;
    it->hidden = false;
    // Moved back first, so that the area marked for redrawing is the visible one. The focus is not
    // given back.
    OffsetRect(&it->box, -16384, 0);
    if (it->control) ShowControl(it->control);
    inval_item(d, *it);
}

// The number is stored unchecked, with 0 for none; item_of sorts out one that names no item when a
// key or the ring needs it. The ring does not move until the dialog is drawn again.
OSErr SetDialogDefaultItem(DialogRef d, DialogItemIndex i) {
    if (!valid(d)) return paramErr;
    d->defaultItem = i;
    return noErr;
}
OSErr SetDialogCancelItem(DialogRef d, DialogItemIndex i) {
    if (!valid(d)) return paramErr;
    d->cancelItem = i;
    return noErr;
}
DialogItemIndex GetDialogDefaultItem(DialogRef d) { return valid(d) ? d->defaultItem : 0; }
DialogItemIndex GetDialogCancelItem(DialogRef d) { return valid(d) ? d->cancelItem : 0; }
DialogItemIndex GetDialogKeyboardFocusItem(DialogRef d) { return valid(d) ? d->focus : 0; }
TEHandle GetDialogTextEditHandle(DialogRef d) { return valid(d) ? d->te : nullptr; }

// Gives one line per item, such as: 1 button "OK" (default). Marks follow the text in a fixed
// order: [x], (default), (disabled), (hidden).
std::vector<std::string> DescribeDialogItems(DialogRef d) {
    std::vector<std::string> out;
    if (!valid(d)) return out;
    for (size_t i = 0; i < d->items.size(); ++i) {
        const Item& it = d->items[i];
        const DialogItemIndex index = DialogItemIndex(i + 1);
        const std::string kind = DialogItemKindName(it.kind());
        std::string text = GetDialogItemString(d, index);
        if (it.kind() == statText && !d->literalTexts) text = SubstituteParamText(text);
        std::string line = std::to_string(index) + " " + kind;
        // Texts and controls show their quotes even when empty, so an empty field can be told from
        // an item that has no text.
        if (!text.empty() || is_text(it.kind()) || it.control) line += " \"" + text + "\"";
        if (it.control && (it.kind() == kCheckBoxDialogItem || it.kind() == kRadioButtonDialogItem) &&
            GetControlValue(it.control))
            line += " [x]";
        if (index == d->defaultItem && it.control) line += " (default)";
        if (!it.enabled()) line += " (disabled)";
        if (it.hidden) line += " (hidden)";
        out.push_back(line);
    }
    return out;
}

// ---- drawing

void DrawDialog(DialogRef d) { UpdateDialog(d, nullptr); }

// Draws the whole dialog for a null region, otherwise just the items whose boxes touch it. Port
// and pen are put back at the end, so it can be called in the middle of other drawing.
void UpdateDialog(DialogRef d, RgnHandle region) {
    if (!valid(d)) return;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(d->window);
    GrafPtr port = CurrentPort();
    PenState pen;
    GetPenState(&pen);
    PenNormal();
    ForeColor(blackColor);
    RGBColor back;
    WMWindowBackground(d->window, &back);
    // Set before any erasing, since EraseRect fills with the port's background colour.
    RGBBackColor(&back);
    TextFont(0);
    TextSize(12);
    TextFace(normal);
    TextMode(srcOr);
    if (!region) EraseRect(&port->portRect);
    for (size_t i = 0; i < d->items.size(); ++i) {
        Item& it = d->items[i];
        if (!region || RectInRgn(&it.box, region)) {
            // For a region there was no erase of the whole window, so each item clears its own box
            // before it is drawn.
            if (region) EraseRect(&it.box);
            draw_item(d, it, DialogItemIndex(i + 1));
        }
    }
    // A control made on the dialog's window that is no item's (a list over a user item's box)
    // is drawn after the items: the erase before them would otherwise leave it blank until
    // something redraws it.
    ControlRef root = nullptr;
    GetRootControl(d->window, &root);
    for (ControlRef c : WindowControls(d->window)) {
        ControlRef parent = nullptr;
        GetSuperControl(c, &parent);
        if (parent && parent != root) continue;  // its embedder draws it
        // Items' controls were drawn in the loop above, where hidden items were left out; drawing
        // them here as well would repeat that.
        if (std::any_of(d->items.begin(), d->items.end(),
                        [c](const Item& it) { return it.control == c; }))
            continue;
        const Rect box = ControlWindowRect(c);
        if (!region || RectInRgn(&box, region)) Draw1Control(c);
    }
    // The default button wears a ring.
    if (const Item* def = item_of(d, d->defaultItem);
        def && def->control && !def->hidden && def->kind() == kButtonDialogItem) {
        // The ring starts 4 outside the button and is 3 thick, which leaves a gap of 1 between
        // them.
        Rect ring = def->box;
        InsetRect(&ring, -4, -4);
        PenSize(3, 3);
        FrameRoundRect(&ring, 16, 16);
        PenNormal();
    }
    SetPenState(&pen);
    QDFlushPortBuffer(port, region);
    SetPort(saved);
}

// ---- events

namespace {

// The frontmost visible window other than the dialog's whose update region is not empty and
// that was not offered already (offered lists those a filter was handed and left waiting; a
// window drawn since leaves the list); null when none waits.
WindowRef other_window_to_update(WindowRef dialog, std::vector<WindowRef>& offered) {
    RgnHandle update = NewRgn();
    WindowRef found = nullptr;
    // Goes on through the whole list after a window is found, because windows drawn since their
    // offer still have to be taken off the offered list.
    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
        if (w == dialog || !IsWindowVisible(w)) continue;
        GetWindowRegion(w, kWindowUpdateRgn, update);
        const auto at = std::find(offered.begin(), offered.end(), w);
        if (EmptyRgn(update)) {
            if (at != offered.end()) offered.erase(at);
        } else if (!found && at == offered.end()) {
            found = w;
        }
    }
    DisposeRgn(update);
    if (found) offered.push_back(found);
    return found;
}

}  // namespace

// Runs until an item is chosen or the filter ends the loop. The dialog stays open, and the caller
// decides whether to call again or dispose of it.
void ModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit) {
    DialogItemIndex ignored = 0;
    if (!itemHit) itemHit = &ignored;
    *itemHit = kNoItem;
    DialogRef d = front_dialog();
    if (!d) return;
    if (DialogAnswering* answerer = DialogAnswering::Current(); answerer && !d->byInput) {
        *itemHit = answered_round(d, answerer);
        // An answer that leaves the dialog to injected input sets byInput within the call above,
        // and then the loop below starts at once.
        if (!d->byInput) return;
    }
    // Without a display nobody can answer: after a while of nothing the dialog is cancelled.
    int idle = 0;
    std::vector<WindowRef> offered;
    for (;;) {
        // Update events are masked out of the fetch below, so the dialog's own window is checked
        // and drawn here on each round.
        RgnHandle update = NewRgn();
        GetWindowRegion(d->window, kWindowUpdateRgn, update);
        if (!EmptyRgn(update)) {
            BeginUpdate(d->window);
            DrawDialog(d);
            EndUpdate(d->window);
        }
        DisposeRgn(update);
        EventRecord e;
        const bool got = WaitNextEvent(everyEvent & ~updateMask, &e, 2, nullptr);
        // The count rises only on empty rounds without a running application, and any event resets
        // it. At 2 ticks a round, 301 rounds come to about ten seconds.
        if (!got && !PlatformApplicationRunning() && ++idle > 300) {
            *itemHit = cancel_answer(d);
            return;
        }
        if (got) idle = 0;
        DialogItemIndex item = kNoItem;
        // The filter sees every fetched event before the dialog does, empty rounds included. When
        // it returns true the loop ends with its item, which is kNoItem if it set none.
        if (filter && filter(d, &e, &item)) {
            *itemHit = item;
            return;
        }
        // The windows behind the dialog are drawn while it is up: a filter is handed the update
        // of the frontmost other window that waits for one, as the loop takes no update events;
        // one it leaves waiting is not handed again until it has been drawn.
        if (filter) {
            if (WindowRef waiting = other_window_to_update(d->window, offered)) {
                EventRecord u = e;
                u.what = updateEvt;
                // The window travels in the message field, as in a real update event; receivers
                // cast it back.
                u.message = UInt64(reinterpret_cast<uintptr_t>(waiting));
                if (filter(d, &u, &item)) {
                    *itemHit = item;
                    return;
                }
            }
        }
        if (e.what == mouseDown) {
            WindowRef w = nullptr;
            const WindowPartCode part = FindWindow(e.where, &w);
            // A modal dialog keeps clicks from other windows: they beep and are dropped. A click
            // in the menu bar is dropped without a beep.
            if (w != d->window) {
                if (part != inMenuBar) SysBeep(30);
                continue;
            }
            // Dragging is done here because handle_event takes clicks in the content alone.
            if (part == inDrag) {
                DragWindow(w, e.where, nullptr);
                continue;
            }
        }
        if (handle_event(d, e, &item)) {
            *itemHit = item;
            return;
        }
    }
}

// Update and activate events name their window in the message and a click is placed by its
// position; everything else, keys and null events included, goes by the front window.
Boolean IsDialogEvent(const EventRecord* e) {
    if (!e) return false;
    switch (e->what) {
        case mouseDown: {
            WindowRef w = nullptr;
            return FindWindow(e->where, &w) == inContent && GetDialogFromWindow(w) != nullptr;
        }
        case updateEvt:
        case activateEvt:
            return GetDialogFromWindow(reinterpret_cast<WindowRef>(e->message)) != nullptr;
        default:
            return GetDialogFromWindow(FrontNonFloatingWindow()) != nullptr;
    }
}

// For modeless dialogs: handles one event in the caller's own loop. The dialog is reported
// whenever the event belonged to one, even if the result is false because no item was chosen.
Boolean DialogSelect(const EventRecord* e, DialogRef* dialog, DialogItemIndex* itemHit) {
    if (dialog) *dialog = nullptr;
    if (itemHit) *itemHit = kNoItem;
    if (!e) return false;
    DialogRef d = nullptr;
    if (e->what == mouseDown) {
        WindowRef w = nullptr;
        FindWindow(e->where, &w);
        d = GetDialogFromWindow(w);
    } else if (e->what == updateEvt || e->what == activateEvt) {
        d = GetDialogFromWindow(reinterpret_cast<WindowRef>(e->message));
    } else {
        d = GetDialogFromWindow(FrontNonFloatingWindow());
    }
    if (!d) return false;
    if (dialog) *dialog = d;
    DialogItemIndex item = kNoItem;
    const bool chosen = handle_event(d, *e, &item);
    if (itemHit) *itemHit = item;
    return chosen;
}

// ---- alerts

DialogItemIndex Alert(SInt16 id, ModalFilterUPP filter) { return run_alert(id, filter, kPlainAlert); }
DialogItemIndex StopAlert(SInt16 id, ModalFilterUPP filter) { return run_alert(id, filter, kStopAlert); }
DialogItemIndex NoteAlert(SInt16 id, ModalFilterUPP filter) { return run_alert(id, filter, kNoteAlert); }
DialogItemIndex CautionAlert(SInt16 id, ModalFilterUPP filter) {
    return run_alert(id, filter, kCautionAlert);
}
SInt16 GetAlertStage() { return gAlertStage; }
// The id is cleared as well as the stage; with the stage alone at 0, a repeat of the last alert
// would go straight to stage 1.
void ResetAlertStage() {
    gLastAlert = 0;
    gAlertStage = 0;
}

// ---- standard alerts

namespace {

// The value -1 is a marker for the usual label and not a string, so it is compared before anything
// reads it.
std::string button_text(CFStringRef given, const char* usual) {
    return given == reinterpret_cast<CFStringRef>(-1) ? std::string(usual) : CFStringGetUTF8(given);
}

}  // namespace

// Gives a movable alert with a single OK button. An unknown version is refused and the record left
// untouched.
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version) {
    if (!param || version != kStdCFStringAlertVersionOne) return paramErr;
    *param = AlertStdCFStringAlertParamRec{};
    param->version = version;
    param->movable = true;
    param->defaultText = kAlertDefaultOKText;
    param->defaultButton = kAlertStdAlertOKButton;
    return noErr;
}

// Lays out the alert around its measured texts and returns it hidden; RunStandardAlert then shows
// it and disposes of it.
OSStatus CreateStandardAlert(AlertType type, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
    if (!outAlert) return paramErr;
    *outAlert = nullptr;
    AlertStdCFStringAlertParamRec p;
    if (param) {
        p = *param;
    } else {
        GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    }
    const std::string message = CFStringGetUTF8(error), detail = CFStringGetUTF8(explanation);
    constexpr short kWidth = 420, kTextLeft = 74, kTextRight = kWidth - 16;
    // Positions run downwards from here. A message 16 high without a detail ends at 28, the
    // buttons start at max(28, 60) + 16 = 76 and the height is 112. The floor of 60 keeps the
    // buttons clear of the icon, which ends at 44.
    const short messageBottom = short(12 + text_box_height(message, kTextRight - kTextLeft));
    const short detailBottom =
        detail.empty() ? messageBottom
                       : short(messageBottom + 8 + text_box_height(detail, kTextRight - kTextLeft));
    const short buttonTop = short(std::max<int>(detailBottom, 60) + 16);
    const short height = short(buttonTop + 20 + 16);
    // The order is fixed: items 1 to 3 are the OK, cancel and other buttons, matching the numbers
    // RunStandardAlert waits for; then come message, detail and icon.
    std::vector<DialogItemTemplate> items(6);
    const std::string texts[3] = {p.defaultText ? button_text(p.defaultText, "OK") : "",
                                  p.cancelText ? button_text(p.cancelText, "Cancel") : "",
                                  p.otherText ? button_text(p.otherText, "Don't Save") : ""};
    // Rects are top, left, bottom, right. The default button spans 324 to 404, cancel stands left
    // of it at 234 to 314, and the third is apart at 16 to 116.
    const Rect buttonBoxes[3] = {{buttonTop, kWidth - 96, short(buttonTop + 20), kWidth - 16},
                                 {buttonTop, kWidth - 186, short(buttonTop + 20), kWidth - 106},
                                 {buttonTop, 16, short(buttonTop + 20), 116}};
    for (int i = 0; i < 3; ++i) items[size_t(i)] = {buttonBoxes[i], kButtonDialogItem, texts[i], 0};
    items[3] = {{12, kTextLeft, messageBottom, kTextRight}, short(statText | itemDisable), message,
                0};
    items[4] = {{short(messageBottom + 8), kTextLeft, detailBottom, kTextRight},
                short(statText | itemDisable), detail, 0};
    // The icon of the alert's kind: 0 stop, 1 note, 2 caution.
    items[5] = {{12, 20, 44, 52}, short(iconItem | itemDisable), "",
                short(type == kAlertPlainAlert ? 0 : type)};
    Rect screen;
    GetAvailableWindowPositioningBounds(nullptr, &screen);
    // Centred across, with a third of the spare height above: on a 1024 by 768 area at 0, 0 an
    // alert 112 high goes to left 302, top 218. The max with 0 keeps an alert taller than the
    // screen from starting above it.
    const short left = short(screen.left + (screen.right - screen.left - kWidth) / 2);
    const short top = short(screen.top + std::max(0, (screen.bottom - screen.top - height) / 3));
    const Rect bounds{top, left, short(top + height), short(left + kWidth)};
    DialogRef d = make_dialog(bounds, std::string(), p.movable ? movableDBoxProc : dBoxProc,
                              p.movable ? kMovableAlertWindowClass : kAlertWindowClass, false, 0,
                              items, false);
    if (!d) return memFullErr;
    d->alert = type == kAlertStopAlert      ? kStopAlert
               : type == kAlertCautionAlert ? kCautionAlert
               : type == kAlertNoteAlert    ? kNoteAlert
                                            : kPlainAlert;
    // The caller's strings may hold a "^0" of their own, in a file name for instance, which must
    // not be replaced.
    d->literalTexts = true;
    // Unused buttons are hidden and not left out, so the numbers of the items after them stay the
    // same.
    for (int i = 0; i < 3; ++i)
        if (texts[i].empty()) HideDialogItem(d, DialogItemIndex(i + 1));
    // Without a default text there is no default item, so no ring is drawn and Return does
    // nothing. If the text is given but the number is 0, the OK button is used.
    d->defaultItem =
        p.defaultText ? (p.defaultButton ? p.defaultButton : DialogItemIndex(kAlertStdAlertOKButton)) : 0;
    // Without a cancel text the Escape key does nothing, though cancel_answer still gives 2, as
    // the alert has six items.
    d->cancelItem =
        p.cancelText ? (p.cancelButton ? p.cancelButton : DialogItemIndex(kAlertStdAlertCancelButton)) : 0;
    *outAlert = d;
    return noErr;
}

OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP filter, DialogItemIndex* outItemHit) {
    if (!valid(alert)) return paramErr;
    // ModalDialog takes the front dialog and is not told which to run, so the alert has to be
    // shown and in front first.
    ShowWindow(alert->window);
    SelectWindow(alert->window);
    DrawDialog(alert);
    DialogItemIndex hit = kNoItem;
    for (;;) {
        ModalDialog(filter, &hit);
        // Results other than the three buttons, such as a filter ending the loop with kNoItem,
        // start the loop again.
        if (hit >= kAlertStdAlertOKButton && hit <= kAlertStdAlertOtherButton) break;
    }
    // The alert is used up by being run; the caller's reference is invalid from here on.
    DisposeDialog(alert);
    if (outItemHit) *outItemHit = hit;
    return noErr;
}

void DrawWaitingUpdates(DialogRef d, bool (*pass_on)(EventRecord*, DialogRef)) {
    EventRecord u;
    // Limited to 8 because a window that nobody draws keeps its update region and would be
    // reported again without end.
    for (int i = 0; i < 8 && GetNextEvent(updateMask, &u); ++i) {
        WindowRef w = reinterpret_cast<WindowRef>(u.message);
        if (w == GetDialogWindow(d)) {
            BeginUpdate(w);
            DrawDialog(d);
            EndUpdate(w);
        } else if (pass_on) {
            pass_on(&u, d);
        }
    }
}
