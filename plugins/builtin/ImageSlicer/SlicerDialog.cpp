/*
 * Runs the slicer's modal dialog over the shared grid in gInstanceData. ImageSlicerDialog loads or
 * creates that grid, paints it into the layer and runs a DlgImageSlicer until OK packs the grid or
 * Cancel restores the stored one. Item hits arrive in OnEvent, while presses and idle time over
 * the document window go through OnEventEditWindow and NullEventEditWindow to the edit tool. Typed
 * texts reach the current slice through GetTextFields, which has to run before the current slice
 * changes or the grid is exported or packed. The shown*, last* and highlightShown fields remember
 * what is on screen, so that redraws touch just what changed.
 */
#include "plugins/builtin/ImageSlicer/SlicerDialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/resources/IndexStrings.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"
#include "plugins/builtin/ImageSlicer/GridDrawing.h"
#include "plugins/builtin/ImageSlicer/OptionDialogs.h"

namespace ImageSlicer {

bool gAlreadyToldAboutAsciiInCurrentSession = false;
DlgImageSlicer* gOpenSlicerDialog = nullptr;
const ZVTUserSuite* gDialogSuite = nullptr;

namespace {

// Set by ImageSlicerDialog before the dialog is built, since the constructor hands it to the base
// class. It stays null when the host gives no window, so the port switches below test it first.
WindowRef doc_window = nullptr;
// The pictures of the tool squares, tools 1 to 4.
constexpr short kToolPictures[4] = {15402, 15401, 15404, 15405};

std::string pascal_text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Writes a length byte and then the text, so out needs room for 256 bytes: "abc" becomes 3, 'a',
// 'b', 'c'. Longer text is cut at 255, the most a length byte can count.
void to_pascal(const std::string& s, unsigned char* out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}
void number_text(long n, unsigned char* out) { to_pascal(std::to_string(n), out); }

// A text set only when it differs: setting one invalidates its item, and the redraw that follows
// shows the slice again.
void set_changed_text(CDialogHandler& d, short item, const unsigned char* text) {
    unsigned char now[256] = {0};
    d.GetText(item, now);
    if (now[0] != text[0] || std::memcmp(now + 1, text + 1, now[0]) != 0) d.SetText(item, text);
}

std::string list_entry(short list, short index) {
    // Zeroed so that a lookup that writes nothing yields an empty string instead of stray bytes.
    unsigned char p[256] = {0};
    GetIndexString(p, list, index);
    return pascal_text(p);
}

void redraw_layer(void* layer, const Rect& r) {
    if (!suites.floater || !suites.floater->Redraw) return;
    const PFloaterRect f{r.top, r.left, r.bottom, r.right};
    suites.floater->Redraw(layer, &f);
}

// A field's text cut to the slice's buffer.
std::string field_text(CDialogHandler& d, short item) {
    unsigned char p[256] = {0};
    d.GetText(item, p);
    // The slice buffers are 255 bytes with the length byte included, which leaves 254 for text; a
    // field of 255 characters loses its last one.
    return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], kSliceTextMax));
}

}  // namespace

void CheckNoHighAscii(const unsigned char* text) {
    if (gAlreadyToldAboutAsciiInCurrentSession || !text) return;
    for (int i = 1; i <= text[0]; ++i) {
        if (text[i] >= 0x80) {
            ParamText(text, nullptr, nullptr, nullptr);
            CautionAlert(kHighAsciiAlert, nullptr);
            gAlreadyToldAboutAsciiInCurrentSession = true;
            return;
        }
    }
}

DlgImageSlicer::DlgImageSlicer(void* layer, bool isNew)
    : CDialogHandler(kSlicerDialog, doc_window, nullptr, nullptr), isNewLayer(isNew), floater(layer) {
    // Without a dialog nothing below can be installed. ImageSlicerDialog tests dialog() after
    // construction and gives up with an error.
    if (!dialog_) return;
    ShowWindow(GetDialogWindow(dialog_));
    sliceMenu = GetMenu(kSliceMenu);
    if (sliceMenu) {
        while (CountMenuItems(sliceMenu) > 0) DeleteMenuItem(sliceMenu, CountMenuItems(sliceMenu));
        // Position -1 puts the menu among the hierarchical and pop-up menus: it can be found by
        // its ID but does not appear in the menu bar. ImageSlicerDialog takes it out again before
        // the dialog is destroyed.
        InsertMenu(sliceMenu, -1);
    }
    gAlreadyToldAboutAsciiInCurrentSession = false;
    InitCursor();
    // The pop-ups are given the addresses of groupValue, fileTypeValue and rolloverValue. A choice
    // lands straight in these fields, and OnEvent reads them after track_popup.
    slicePopup.Install(CurResFile(), this, 0, kItemSlices, -1, kSliceMenu, sliceMenu, &groupValue, nullptr, true, false);
    fileTypePopup.Install(CurResFile(), this, 0, kItemFileType, -1, kFileTypeMenu, nullptr, &fileTypeValue, nullptr,
                          true, false);
    rolloverPopup.Install(CurResFile(), this, 0, kItemRollovers, -1, kRolloverMenu, nullptr, &rolloverValue, nullptr,
                          true, false);
    // Registering a frame hides the item after it, which holds its title.
    for (short item = kItemFrameFirst; item <= kItemCount; item += 2) RegisterFrame(item);
    UpdatePopup(true);
    for (short item = kItemFrameFirst; item <= kItemCount; item += 2) FrameTitledBox(item, false);
    UpdateTextFields();
    SelectionHilight(true);
}

DlgImageSlicer::~DlgImageSlicer() {
    // The pop-ups leave the window's chain before the base closes the dialog.
    for (Popup* p : {&slicePopup, &fileTypePopup, &rolloverPopup}) {
        if (!p->installed || !dialog_) continue;
        StdRefCon();
        popup_remove(&p->record);
        CustRefCon();
        p->Clear();
    }
}

// Null when there is no grid or when currentSlice lies outside 1 to NbSlices, as it can after
// edits have removed slices. Callers have to test the result.
SliceData* DlgImageSlicer::current() const {
    if (!gInstanceData || currentSlice < 1 || currentSlice > gInstanceData->NbSlices()) return nullptr;
    return gInstanceData->GetSlice(currentSlice);
}

// The popup_* calls, recheck_popup and modify_popup_menu run between StdRefCon and CustRefCon
// throughout this file; a new call needs the same pair around it, closed on every path.
bool DlgImageSlicer::track_popup(Popup& p) {
    StdRefCon();
    const bool changed = popup_respond(&p.record);
    CustRefCon();
    return changed;
}

short DlgImageSlicer::OnEvent(short item, EventRecord*) {
    InstanceData* d = gInstanceData;
    if (!d) return 0;
    switch (item) {
        case kItemReset:
            d->Reset();
            currentSlice = 1;
            groupValue = 1;
            FillFloater(*d, floater, d->sizeRect);
            redraw_layer(floater, d->sizeRect);
            // The layer has just been repainted, so the outline is already gone. Calling
            // SelectionHilight(false) here would draw one, so just the flag is cleared.
            highlightShown = false;
            UpdateTextFields();
            UpdatePopup(true);
            OnUpdateEvent();
            break;
        case kItemExport:
            // Texts still being typed live in the dialog's fields alone; this stores them in the
            // slice so that the export sees them.
            GetTextFields();
            RunExport(doc_window);
            SetPortDialogPort(dialog_);
            break;
        case kItemToolRows:
            selectedTool = kToolRows;
            gPutRow = true;
            gPutCol = false;
            UpdatePictures();
            break;
        case kItemToolColumns:
            selectedTool = kToolColumns;
            gPutRow = false;
            gPutCol = true;
            UpdatePictures();
            break;
        case kItemToolCross:
            selectedTool = kToolCross;
            gPutRow = gPutCol = true;
            UpdatePictures();
            break;
        case kItemToolSelect:
            // Leaves gPutRow and gPutCol as they were, so the zoom box keeps the cross lines of
            // the line tool chosen before.
            selectedTool = kToolSelect;
            UpdatePictures();
            break;
        case kItemSlices: {
            // The order matters. The texts go to the old slice first, which also marks the list
            // dirty, so UpdatePopup rebuilds it with the new name before it opens. The outline is
            // removed while currentSlice still names the slice it surrounds. Tracking then changes
            // groupValue, a position in the list, which is turned into a slice number.
            GetTextFields();
            UpdatePopup(false);
            SelectionHilight(false);
            track_popup(slicePopup);
            SetCurrentSlice(d->GetSliceNumberOfGroup(groupValue));
            SelectionHilight(true);
            UpdateSliceInfo();
            break;
        }
        case kItemName:
            if (SliceData* s = current()) s->autoName = false;
            SetControlValue(kItemAutoName, 0);
            // Kept in step with the check box just cleared, so that UpdateSliceInfo does not set
            // it a second time.
            shownAuto = 0;
            popupDirty = true;
            break;
        case kItemAutoName:
            if (SliceData* s = current()) {
                s->autoName = !s->autoName;
                if (s->autoName) {
                    // Passing the slice its own number leaves its position alone and renews the
                    // automatic name, which then replaces the typed one in the field.
                    s->SetSliceIndex(s->sliceIndex);
                    SetText(kItemName, s->fileName);
                }
            }
            popupDirty = true;
            UpdateSliceInfo();
            break;
        case kItemOptions:
            if (SliceData* s = current()) {
                GetTextFields();
                Rect r{};
                d->GetSliceRect(currentSlice, &r);
                RunSliceOptions(doc_window, floater, s, r);
                SetPortDialogPort(dialog_);
            }
            break;
        case kItemFileType:
            track_popup(fileTypePopup);
            if (SliceData* s = current()) s->SetSliceFileType(fileTypeValue);
            UpdateSliceInfo();
            break;
        case kItemRollovers:
            track_popup(rolloverPopup);
            if (SliceData* s = current(); s && rolloverValue - 1 != s->rolloverStates) {
                // Menu items count from 1 and states from 0: item 1 gives state 0, item 3 gives
                // state 2. The clamp keeps other values out of the slice.
                s->rolloverStates = int16_t(std::clamp<short>(short(rolloverValue - 1), 0, 2));
                popupDirty = true;
            }
            break;
        default: break;
    }
    return 0;
}

short DlgImageSlicer::OnDeactivate(EventRecord* event) {
    if (!gDialogSuite || !gDialogSuite->ProcessModalEvent) return 0;
    int16_t menu_item = 0;
    int32_t changed = 0;
    gDialogSuite->ProcessModalEvent(event, dialog_, &menu_item, &changed);
    if (suites.picture) {
        if (menu_item == 1 && suites.picture->Undo) suites.picture->Undo();
        if (menu_item == 2 && suites.picture->Redo) suites.picture->Redo();
    }
    return 0;
}

void DlgImageSlicer::OnEventEditWindow(EventRecord* event, Point local) {
    if (!gInstanceData) return;
    // Brings the dialog up to date before the drag starts. The outline then comes off, because the
    // drag may move the lines it follows; NullEventEditWindow puts it back on release.
    OnUpdateEvent();
    tracking = true;
    SelectionHilight(false);
    int16_t x = 0, y = 0;
    SetWithinFloater(local, &x, &y);
    const bool command = (event->modifiers & cmdKey) != 0, shift = (event->modifiers & shiftKey) != 0;
    dragAction = ChooseDrag(selectedTool, command, shift, x, y);
    StartDrag(dragAction, local);
}

void DlgImageSlicer::NullEventEditWindow(EventRecord* event, Point local) {
    if (!gInstanceData) return;
    // From the press until the button is seen up, idle calls feed the drag and skip the hover
    // feedback below. The call that notices the release ends the drag and returns, so coordinates,
    // zoom box and cursor follow from the next call on.
    if (tracking) {
        if (StillDown()) {
            ContinueDrag(dragAction, local);
            return;
        }
        tracking = false;
        EndDrag(dragAction);
        SelectionHilight(true);
        return;
    }
    int16_t x = 0, y = 0;
    SetWithinFloater(local, &x, &y);
    UpdateCoords(x, y);
    DrawZoomBox(x, y);
    const bool command = (event->modifiers & cmdKey) != 0, shift = (event->modifiers & shiftKey) != 0;
    MySetCursor(ToolCursor(selectedTool, command, shift, x, y));
}

void DlgImageSlicer::OnUpdateEvent() {
    for (short item = kItemFrameFirst; item <= kItemCount; item += 2) FrameTitledBox(item, false);
    UpdatePictures();
    UpdateSliceInfo();
}

void DlgImageSlicer::UpdateCoords(int16_t x, int16_t y) {
    unsigned char text[256];
    if (x != lastX) {
        number_text(x, text);
        set_changed_text(*this, kItemX, text);
        lastX = x;
    }
    if (y != lastY) {
        number_text(y, text);
        set_changed_text(*this, kItemY, text);
        lastY = y;
    }
}

void DlgImageSlicer::UpdateSliceInfo() {
    const SliceData* s = current();
    if (!s || !gInstanceData) return;
    Rect r{};
    gInstanceData->GetSliceRect(currentSlice, &r);
    unsigned char text[256];
    // In the order of the items from kItemTop to kItemHeight, which must stay consecutive. The
    // rectangle is inclusive, hence the added 1: left 10 and right 59 make a width of 50.
    const long values[6] = {r.top, r.bottom, r.left, r.right, r.right - r.left + 1, r.bottom - r.top + 1};
    for (short i = 0; i < 6; ++i) {
        number_text(values[i], text);
        set_changed_text(*this, short(kItemTop + i), text);
    }
    // shownAuto starts at -1, which matches neither state, so the first pass sets the check box
    // whatever the slice holds.
    if (shownAuto != (s->autoName ? 1 : 0)) {
        shownAuto = s->autoName ? 1 : 0;
        SetControlValue(kItemAutoName, shownAuto);
    }
    const short shownType = fileTypeValue, shownRollover = rolloverValue;
    fileTypeValue = s->sliceFileType;
    if (fileTypeValue == kSliceJpeg || fileTypeValue == kSliceGif)
        Enable(kItemOptions);
    else
        Disable(kItemOptions);
    rolloverValue = short(s->rolloverStates + 1);
    // A pop-up redrawn only when its value changed, so a redraw asks for no other.
    StdRefCon();
    recheck_popup(&fileTypePopup.record, fileTypeValue != shownType);
    recheck_popup(&rolloverPopup.record, rolloverValue != shownRollover);
    CustRefCon();
    UpdatePopup(false);
}

void DlgImageSlicer::SetCurrentSlice(int16_t slice) {
    if (slice == currentSlice || !gInstanceData) return;
    // Has to come before currentSlice changes; otherwise the old slice's texts would be stored in
    // the new one.
    GetTextFields();
    currentSlice = slice;
    groupValue = gInstanceData->GetGroupNumberOfSlice(slice);
    UpdateTextFields();
}

void DlgImageSlicer::UpdatePopup(bool force) {
    if (!gInstanceData) return;
    // With an unchanged list just the check mark is brought up to date. Code that alters a name or
    // a rollover state sets popupDirty, and the next call then rebuilds the whole list.
    if (!popupDirty && !force) {
        StdRefCon();
        recheck_popup(&slicePopup.record, groupValue != shownGroup);
        CustRefCon();
        shownGroup = groupValue;
        return;
    }
    if (sliceMenu) {
        while (CountMenuItems(sliceMenu) > 0) DeleteMenuItem(sliceMenu, CountMenuItems(sliceMenu));
    }
    const std::string one = list_entry(kStateMarks, 4), two = list_entry(kStateMarks, 5);
    for (int16_t i = 1; i <= gInstanceData->NbSlices(); ++i) {
        SliceData* s = gInstanceData->GetSlice(i);
        // Done ahead of the master test so that slices inside a group, which get no entry, are
        // named too.
        if (s->fileName[0] == 0) {
            s->autoName = true;
            s->SetSliceIndex(s->sliceIndex);
        }
        // One entry per group, in slice order, so that the item number is the group number. With
        // slices 1 to 4 and slice 2 grouped under 1, the entries stand for 1, 3 and 4, and item 2
        // means slice 3.
        if (!s->IsMaster() || !sliceMenu) continue;
        std::string entry = s->GetFileName();
        if (s->rolloverStates == 1) entry += one;
        if (s->rolloverStates == 2) entry += two;
        unsigned char p[256];
        to_pascal(entry, p);
        AppendMenuItemText(sliceMenu, p);
    }
    StdRefCon();
    recheck_popup(&slicePopup.record, false);
    modify_popup_menu(&slicePopup.record);
    CustRefCon();
    shownGroup = groupValue;
    popupDirty = false;
}

void DlgImageSlicer::DrawZoomBox(int16_t x, int16_t y) {
    if (!gInstanceData || !dialog_ || !suites.picture || !suites.picture->GetCompositeRow) return;
    const Rect item = ItemRect(kItemZoom);
    const short w = short(item.right - item.left), h = short(item.bottom - item.top);
    const short columns = short(w / 6), rows = short(h / 6);
    if (columns <= 0 || rows <= 0) return;
    // The 6 x 6 blocks cover this much; the strip they leave shows the dialog's background.
    const short cw = short(columns * 6), ch = short(rows * 6);
    std::unique_ptr<UInt32[]> buffer(new (std::nothrow) UInt32[size_t(cw) * size_t(ch)]);
    std::unique_ptr<uint32_t[]> row(new (std::nothrow) uint32_t[size_t(columns)]);
    if (!buffer || !row) return;
    // Half the box in layer pixels is taken off to centre the pointer. A box of 100 by 75 shows 16
    // by 12 pixels in an area of 96 by 72, starting at x - 8 and y - 6. Near the top or left edge
    // the start stops at 0 and the pointer moves off centre instead.
    const int16_t left = int16_t(std::max(0, x - w / 12)), top = int16_t(std::max(0, y - h / 12));
    for (short r = 0; r < rows; ++r) {
        // Pixels the host does not fill in, such as those beyond the picture, stay white.
        std::fill(row.get(), row.get() + columns, 0x00FFFFFFu);
        suites.picture->GetCompositeRow(floater, int16_t(top + r), left, columns, row.get());
        UInt32* line = buffer.get() + size_t(r) * 6 * size_t(cw);
        for (short c = 0; c < columns; ++c)
            for (short k = 0; k < 6; ++k) line[c * 6 + k] = row[size_t(c)] & 0x00FFFFFFu;
        // Inverted before the line is copied to the other five of its block, so the vertical mark
        // runs down the whole view. The horizontal mark is added after the copying and stays one
        // pixel high; where the two cross, the second inversion brings back the original colour.
        if (gPutCol && w / 2 < cw) line[w / 2] = ~line[w / 2] & 0x00FFFFFFu;
        for (short k = 1; k < 6; ++k) std::memcpy(line + size_t(k) * size_t(cw), line, size_t(cw) * 4);
    }
    if (gPutRow && h / 2 < ch) {
        UInt32* line = buffer.get() + size_t(h / 2) * size_t(cw);
        for (short c = 0; c < cw; ++c) line[c] = ~line[c] & 0x00FFFFFFu;
    }
    SetPortDialogPort(dialog_);
    CGrafPtr port = GetDialogPort(dialog_);
    if (cw < w || ch < h) {
        const Rect right{item.top, short(item.left + cw), item.bottom, item.right};
        const Rect bottom{short(item.top + ch), item.left, item.bottom, short(item.left + cw)};
        EraseRect(&right);
        EraseRect(&bottom);
    }
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    // CopyBits tints its result with the port's colours, so black on white is needed for true
    // ones. The port's own colours are put back afterwards.
    ForeColor(blackColor);
    BackColor(whiteColor);
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(buffer.get());
    map.rowBytes = SInt32(cw) * 4;
    map.bounds = {0, 0, ch, cw};
    const Rect from{0, 0, ch, cw};
    const Rect to{item.top, item.left, short(item.top + ch), short(item.left + cw)};
    CopyBits(&map, GetPortBitMapForCopyBits(port), &from, &to, srcCopy, nullptr);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    QDFlushPortBuffer(port, nullptr);
    if (doc_window) SetPortWindowPort(doc_window);
}

void DlgImageSlicer::UpdatePictures() {
    for (short t = 0; t < 4; ++t) DrawSquare(short(kItemToolRows + t), kToolPictures[t], selectedTool == t + 1, true);
}

// The same drawing call shows and removes the outline, so both must happen with the same slice and
// the same lines. Turn it off before changing either; the flag keeps a repeated request from
// reversing it.
void DlgImageSlicer::SelectionHilight(bool on) {
    if (on == highlightShown || !gInstanceData) return;
    Rect r{};
    gInstanceData->GetSliceIntRect(currentSlice, &r);
    DrawRectangle(*gInstanceData, r, kFeedbackMask);
    highlightShown = on;
}

void DlgImageSlicer::UpdateTextFields() {
    const SliceData* s = current();
    if (!s) return;
    SetText(kItemName, s->fileName);
    SetText(kItemAlt, s->altText);
    SetText(kItemLink, s->url);
}

void DlgImageSlicer::GetTextFields() {
    SliceData* s = current();
    if (!s) return;
    // A refused name (empty, "." or "..") leaves the slice's; the list makes an empty one automatic.
    const std::string name = field_text(*this, kItemName);
    if (name.empty()) {
        s->fileName[0] = 0;
    } else if (name != s->GetFileName()) {
        const bool automatic = s->autoName;
        s->SetFileName(name);
        // Naming stays automatic only if it was so before and the name was taken exactly as typed.
        // "a/b" is stored as "a_b", which differs, so it ends automatic naming.
        s->autoName = automatic && name == s->GetFileName();
    }
    s->SetAltText(field_text(*this, kItemAlt));
    s->SetUrl(field_text(*this, kItemLink));
    CheckNoHighAscii(s->fileName);
    CheckNoHighAscii(s->url);
    popupDirty = true;
}

bool DlgImageSlicer::OnOk() {
    if (doc_window) SetPortWindowPort(doc_window);
    GetTextFields();
    // Must precede PackData: the forced rebuild gives slices with an empty name their automatic
    // one, which would otherwise be packed empty.
    UpdatePopup(true);
    SelectionHilight(false);
    if (gInstanceData && suites.floater && suites.floater->Pack) {
        void* packed = gInstanceData->PackData();
        const std::string undo = list_entry(kSlicerStrings, 1);
        // A new layer passes no undo text, so storing its first grid is not named as a step of its
        // own.
        suites.floater->Pack(floater, packed, isNewLayer ? nullptr : undo.c_str());
    }
    return true;
}

void DlgImageSlicer::OnCancel() {
    InstanceData* d = gInstanceData;
    currentSlice = 1;
    groupValue = 1;
    if (doc_window) SetPortWindowPort(doc_window);
    UpdatePopup(true);
    if (!d) return;
    SelectionHilight(false);
    if (isNewLayer) {
        d->Reset();
        if (suites.floater && suites.floater->Pack) suites.floater->Pack(floater, d->PackData(), nullptr);
    } else {
        // The edited grid has to go first, because UnPackData takes a block just once. The layer's
        // stored block is still the one from before the dialog, as edits reach it only through
        // Pack.
        d->ClearContent();
        d->InitFloaterAttributes(floater);
        void* pack = nullptr;
        if (suites.floater && suites.floater->GetPackData) suites.floater->GetPackData(floater, &pack);
        const Handle h = static_cast<Handle>(pack);
        if (!h || !*h || d->UnPackData(reinterpret_cast<const UInt8*>(*h), int32_t(GetHandleSize(h))) != kNoErr)
            d->CreateBaseInstance();
    }
    FillFloater(*d, floater, d->sizeRect);
    redraw_layer(floater, d->sizeRect);
}

AIErr ImageSlicerDialog(void* layer, bool isNew) {
    InstanceData* d = gInstanceData;
    // The caller must have set gInstanceData; the dialog and its edit tool work on that instance
    // throughout.
    if (!d) return kBadParameterErr;
    gPutRow = gPutCol = true;
    doc_window = nullptr;
    if (suites.picture && suites.picture->GetCurrentWindow) {
        void* w = nullptr;
        suites.picture->GetCurrentWindow(&w);
        doc_window = static_cast<WindowRef>(w);
    }
    d->floater = layer;
    if (isNew) {
        if (const AIErr e = d->CreateBaseInstance()) return e;
    } else {
        d->InitFloaterAttributes(layer);
        void* pack = nullptr;
        if (suites.floater && suites.floater->GetPackData) suites.floater->GetPackData(layer, &pack);
        const Handle h = static_cast<Handle>(pack);
        // A stored grid that cannot be read gives the one-slice grid, which OK then stores.
        if (!h || !*h || d->UnPackData(reinterpret_cast<const UInt8*>(*h), int32_t(GetHandleSize(h))) != kNoErr)
            if (const AIErr e = d->CreateBaseInstance()) return e;
    }
    FillFloater(*d, layer, d->sizeRect);
    redraw_layer(layer, d->sizeRect);
    InitCursor();
    bool accepted = false;
    {
        DlgImageSlicer dialog(layer, isNew);
        if (!dialog.dialog()) return kCantErr;
        // Both globals point at an object on the stack, so they are set for the modal loop alone
        // and cleared before the object is destroyed.
        gOpenSlicerDialog = &dialog;
        gDialogImageSlicer = &dialog;
        accepted = dialog.DoModal(false);
        gDialogImageSlicer = nullptr;
        gOpenSlicerDialog = nullptr;
        // The slice list leaves the menu list; its pop-up disposes of it with the dialog.
        if (dialog.sliceMenu) DeleteMenu(kSliceMenu);
    }
    return accepted ? kNoErr : kUserStopErr;
}

}  // namespace ImageSlicer
