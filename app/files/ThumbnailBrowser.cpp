/*
 * Shows a folder's pictures as a grid of thumbnails in a modal dialog and returns the name of the
 * one chosen. thumbnail_browser sizes the window to whole cells, scans the folder, packs each
 * entry into a list cell and runs the dialog loop. The list calls list_proc to draw and highlight
 * cells, and dialog_filter passes clicks to the list and turns clicks and keys into item hits for
 * the loop. They share gB, which holds the one open browser and is reset by dispose_browser, so
 * the chosen name has to be read before that call.
 */
#include "app/files/ThumbnailBrowser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/resources/IndexStrings.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "fileio/documents/FileBrowser.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/fonts/Fonts.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace {

// The first three are items of the dialog. kDoubleClicked is a number the filter reports for a
// double click on a file, handled like Open.
enum : DialogItemIndex { kOpen = 1, kCancel = 2, kGrid = 3, kDoubleClicked = 20 };
// Places in the browser's string list. The format names run on from kFirstFormatName in the order
// of the table in format_name.
enum : short { kNoPreviewText = 1, kSizeFormat = 2, kFirstFormatName = 10 };
// The grid's drawing procedure's number among the cell lists'.
constexpr short kGridProc = 16700;
constexpr short kPictureSide = 120;
// A cell's bytes: an entry header, a length byte and up to 255 bytes of name.
constexpr short kMostCellBytes = kBrowserEntryHeader + 1 + 255;

// The one browser open at a time.
struct Browser {
    // Also the mark that a browser is open: thumbnail_browser refuses to start while it is set.
    DialogRef dialog = nullptr;
    ListHandle list = nullptr;
    std::string folder;
    Rect list_rect{0, 0, 0, 0};  // the grid's view as made
    Rect area{0, 0, 0, 0};       // the grid with its scroll bar: item 3
    short columns = 1;
    long selected_index = -1;  // row × columns + column of the file selected, -1 for none
    bool need_draw = false;
    short font_offset = -1;  // the label font's descent and one, once measured
} gB;

// How far the name's baseline lies above that of the size line.
short line_height() { return KVIsJapanSystem() ? 16 : 12; }

std::string indexed(short index) {
    TKVStringUTF8 text;
    GetIndexString(text, kThumbnailBrowserStrings, index);
    return text.StrGet();
}

// The format's name on a cell's second line; empty for kinds without one.
std::string format_name(UInt32 type) {
    // The order has to match the string list: the first kind, 'RIFF', is string 10, 'TIFF' is 11
    // and the last, 'PICT', is 22.
    const UInt32 kinds[] = {FOUR_CHAR_CODE("RIFF"), FOUR_CHAR_CODE("TIFF"), FOUR_CHAR_CODE("PNGf"),
                            FOUR_CHAR_CODE("BMP "), FOUR_CHAR_CODE("GIFf"), FOUR_CHAR_CODE("JPEG"),
                            FOUR_CHAR_CODE("8BPS"), FOUR_CHAR_CODE("PCX "), FOUR_CHAR_CODE("TPIC"),
                            FOUR_CHAR_CODE("MooV"), FOUR_CHAR_CODE("AVI "), FOUR_CHAR_CODE("FSFS"),
                            FOUR_CHAR_CODE("PICT")};
    for (short i = 0; i < short(sizeof kinds / sizeof kinds[0]); ++i)
        if (type == kinds[i]) return indexed(short(kFirstFormatName + i));
    return std::string();
}

// A length byte and the text after it; text past 255 bytes is dropped.
void pascal_of(const std::string& text, Str255 out) {
    out[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

// The text centred between left and right with its baseline at v.
void draw_centred(const Str255 text, short left, short right, short v) {
    // Between 0 and 100, a text 41 wide starts at (100 - 41 + 1) / 2 = 30.
    const short width = StringWidth(text);
    MoveTo(short((left + right - width + 1) / 2), v);
    DrawString(text);
}

// A 2-pixel inverted band just outside the rectangle.
void select_invert(const Rect& s) {
    // The top and bottom bands take in the corners and the side bands stop short of them, so no
    // pixel is inverted twice and thereby lost. Inverting the same rectangle again removes the
    // band.
    const Rect bands[4] = {{short(s.top - 2), short(s.left - 2), s.top, short(s.right + 2)},
                           {s.bottom, short(s.left - 2), short(s.bottom + 2), short(s.right + 2)},
                           {s.top, short(s.left - 2), s.bottom, s.left},
                           {s.top, s.right, s.bottom, short(s.right + 2)}};
    for (const Rect& band : bands) InvertRect(&band);
}

// Draws one cell from its packed bytes: the background, the left and top edges, the thumbnail or
// the no-preview text, the two label lines and the selection band. A cell too short to hold an
// entry, such as those after the last file, is only painted white.
void draw_cell(const void* data, short length, const Rect& cell, bool selected) {
    const RGBColor black{0, 0, 0}, grey{0xC0C0, 0xC0C0, 0xC0C0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    const bool holds_file = length >= short(kBrowserEntryHeader + 1);
    RGBForeColor(holds_file ? &grey : &white);
    PaintRect(&cell);
    RGBForeColor(&black);
    if (!holds_file) return;
    const BrowserEntry e = BrowserEntries::unpack(data, size_t(length));
    MoveTo(cell.left, cell.bottom);
    LineTo(cell.left, cell.top);
    LineTo(short(cell.right - 1), cell.top);

    const Rect picture{short(cell.top + 3), short(cell.left + 3), short(cell.top + 3 + kPictureSide),
                       short(cell.left + 3 + kPictureSide)};
    bool drew = false;
    // Fetched anew each time the cell is drawn and disposed of right after, so no thumbnails stay
    // in memory.
    if (Handle preview = extract_browser_thumbnail(gB.folder, e.name)) {
        if (PictureBlockHolds(preview)) {
            // The block's first four 16-bit values are read as top, left, bottom and right, so the
            // width is r[3] - r[1] and the height r[2] - r[0].
            const auto* r = reinterpret_cast<const SInt16*>(*preview);
            const Rect box = browse_preview_box(picture, short(r[3] - r[1]), short(r[2] - r[0]));
            GrafPtr port = CurrentPort();
            drew = DrawPictureBlockScaled(preview, port, box);
        }
        DisposeHandle(preview);
    }
    // Covers both a file without a usable thumbnail and one whose thumbnail failed to draw.
    if (!drew) {
        Str255 none;
        pascal_of(indexed(kNoPreviewText), none);
        MoveTo(short((picture.left + picture.right - StringWidth(none)) / 2),
               short((picture.top + picture.bottom + 12) / 2));
        DrawString(none);
    }

    // Two lines beneath: the name shortened to fit, then the size and the format.
    const Rect label{short(cell.top + 3 + kPictureSide), short(cell.left + 3), short(cell.bottom - 3),
                     short(cell.right - 3)};
    EraseRect(&label);
    set_9pt_label_font();
    // Measured once the label font is set, then kept for the other cells; a new browser starts at
    // -1 and measures again.
    if (gB.font_offset < 0) {
        FontInfo info{};
        GetFontInfo(&info);
        gB.font_offset = short(info.descent + 1);
    }
    Str255 name;
    pascal_of(e.name, name);
    interface_limit_length(name, short(label.right - label.left - 3));
    char line[256];
    // The arguments go in as height, width and format name, so the string in the resource has to
    // take two integers and a text in that order.
    std::snprintf(line, sizeof line, indexed(kSizeFormat).c_str(), int(e.height), int(e.width),
                  format_name(e.type).c_str());
    Str255 size;
    pascal_of(line, size);
    // Drawn no further than the label, within what the grid lets show.
    RgnHandle saved = NewRgn(), within = NewRgn();
    // The clip is narrowed for the label only and put back below, since the following cells are
    // drawn in the same port.
    GetClip(saved);
    RectRgn(within, &label);
    SectRgn(within, saved, within);
    SetClip(within);
    EraseRect(&label);
    draw_centred(name, label.left, label.right, short(label.bottom - gB.font_offset - line_height()));
    draw_centred(size, label.left, label.right, short(label.bottom - gB.font_offset));
    SetClip(saved);
    DisposeRgn(within);
    DisposeRgn(saved);
    // Back to the system font at 12 points, so that the label font does not carry over to later
    // drawing in this port.
    TextFont(0);
    TextSize(12);
    if (selected)
        select_invert(Rect{short(cell.top + 3), short(cell.left + 3), short(cell.bottom - 3),
                           short(cell.right - 3)});
}

// The list's drawing procedure; messages other than draw and highlight are ignored. As
// highlighting inverts, the same call both shows and removes the band. Cells without a file get
// none.
void list_proc(short message, Boolean selected, Rect* cell, Cell, const void* data, short length,
               ListHandle) {
    if (!cell) return;
    if (message == lDrawMsg) {
        draw_cell(data, length, *cell, selected);
    } else if (message == lHiliteMsg && length >= short(kBrowserEntryHeader + 1)) {
        select_invert(Rect{short(cell->top + 3), short(cell->left + 3), short(cell->bottom - 2),
                           short(cell->right - 2)});
    }
}

void draw_item_proc(DialogRef, DialogItemIndex item) {
    // Draws the grid's item when the dialog updates: the frame first, then the cells.
    if (item != kGrid || !gB.dialog || !gB.list) return;
    Rect frame = gB.list_rect;
    frame.bottom = short(frame.bottom + 1);
    frame.right = short(frame.right + 1);
    FrameRect(&frame);
    LUpdate(nullptr, gB.list);
}

// The first cell selected, when it holds a file.
bool is_valid_selected_cell(Cell* cell) {
    *cell = Cell{0, 0};
    // LGetSelect searches from the cell passed in, which is why *cell starts at 0, 0. When nothing
    // is selected the function returns false.
    if (!gB.list || !LGetSelect(true, cell, gB.list)) return false;
    short length = kMostCellBytes;
    // Called without a buffer, just for the cell's length.
    LGetCell(nullptr, &length, *cell, gB.list);
    return length >= short(kBrowserEntryHeader + 1);
}

// The name of the file in the first cell selected; empty when it holds none. The whole cell is
// read: a long name is never cut.
std::string selected_name() {
    Cell c{0, 0};
    if (!is_valid_selected_cell(&c)) return std::string();
    // Room for the longest cell: the entry's header, the length byte and 255 bytes of name.
    char bytes[kMostCellBytes];
    short length = kMostCellBytes;
    LGetCell(bytes, &length, c, gB.list);
    return BrowserEntries::unpack(bytes, size_t(std::max<short>(length, 0))).name;
}

// Sees the events before the dialog does. Returning true means the event has been dealt with and
// *item is the hit to report; false leaves it to the dialog's usual handling. Mouse clicks in the
// grid's area, scroll bar included, go to the list.
Boolean dialog_filter(DialogRef d, EventRecord* e, DialogItemIndex* item) {
    if (!gB.list || !e) return false;
    switch (e->what) {
        case nullEvent:
            // One more drawing of the grid at the first idle moment, after which the flag stays
            // off.
            if (gB.need_draw) {
                gB.need_draw = false;
                LUpdate(nullptr, gB.list);
            }
            return false;
        case activateEvt:
            // Activation is passed to the list only once that first idle drawing is done. An
            // activate event carries its window in `message`.
            if (!gB.need_draw && reinterpret_cast<WindowRef>(e->message) == GetDialogWindow(d))
                LActivate((e->modifiers & activeFlag) != 0, gB.list);
            return false;
        case mouseDown: {
            GrafPtr saved = CurrentPort();
            // The list expects the click in the window's own coordinates, so the dialog's port has
            // to be current for the conversion; the old port is put back after LClick.
            SetPortDialogPort(d);
            Point where = e->where;
            GlobalToLocal(&where);
            const bool inside = PtInRect(where, &gB.area);
            const bool twice = inside && LClick(where, e->modifiers, gB.list);
            SetPort(saved);
            if (!inside) return false;
            Cell c{0, 0};
            // Asked after LClick, which may have changed the selection.
            const bool file = is_valid_selected_cell(&c);
            if (twice) {
                // Drops the mouse-up left over from the double click, so it does not reach what
                // comes after the dialog.
                FlushEvents(mUpMask, 0);
                if (file) *item = kDoubleClicked;
                return true;
            }
            // With 4 columns, row 2 and column 1 give 2 × 4 + 1 = 9. A click that selects no file
            // gives -1, which disables Open.
            gB.selected_index = file ? long(c.v) * gB.columns + c.h : -1;
            // The grid's own item, so that Open follows the selection at once.
            *item = kGrid;
            return true;
        }
        case keyDown:
        case autoKey: {
            const char c = char(e->message & charCodeMask);
            // Enter (character 3) and Return act as Open only with a file selected. Otherwise the
            // key is swallowed, so it can't press the default button.
            if (c == 3 || c == '\r') {
                if (gB.selected_index >= 0) *item = kOpen;
                return true;
            }
            // Escape acts as Cancel.
            if (c == 27) {
                *item = kCancel;
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// Open shown and counted as enabled or not.
void enable_open(DialogRef d, bool on) {
    // Two settings have to agree: the item's disable bit, which decides whether the dialog reports
    // clicks on it, and the control's highlight, where 255 draws it dimmed.
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, kOpen, &type, &h, &box);
    SetDialogItem(d, kOpen, DialogItemType(on ? type & ~itemDisable : type | itemDisable), h, &box);
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, kOpen, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

// Moves an item's box, and its control with it.
void offset_item(DialogRef d, DialogItemIndex item, short dh, short dv) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    // The item's box and its control are placed separately, so both get the new position;
    // otherwise clicks and drawing would part.
    OffsetRect(&box, dh, dv);
    SetDialogItem(d, item, type, h, &box);
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) MoveControl(c, box.left, box.top);
}

// The list goes before the dialog because it lives in the dialog's window. Resetting gB lets
// another browser open. A browser only partly built can be passed too, as each part is tested.
void dispose_browser() {
    if (gB.list) LDispose(gB.list);
    if (gB.dialog) DisposeDialog(gB.dialog);
    gB = Browser{};
}

}  // namespace

// Either pointer may be null when only the other measure is wanted.
void get_browse_size(short* width, short* height) {
    if (width) *width = kBrowseCellWidth;
    if (height) *height = KVIsJapanSystem() ? 159 : 161;
}

// Fits a picture of w by h into the box, keeping its proportions. The longer side takes the box
// inset by one pixel, the shorter is scaled and centred: 200 by 100 gives a drawn height of 100 ×
// 120 / 200 = 60, starting 1 + 30 = 31 below the box's top. A width or height of zero or less
// returns the inset box and avoids the division.
Rect browse_preview_box(const Rect& picture_box, short w, short h) {
    Rect b = picture_box;
    InsetRect(&b, 1, 1);
    if (w <= 0 || h <= 0) return b;
    if (w >= h) {
        const short drawn = short(long(h) * kPictureSide / w);
        b.top = short(b.top + (kPictureSide - drawn) / 2);
        b.bottom = short(b.top + drawn);
    } else {
        const short drawn = short(long(w) * kPictureSide / h);
        b.left = short(b.left + (kPictureSide - drawn) / 2);
        b.right = short(b.left + drawn);
    }
    return b;
}

// This and the list below are null while no browser is open.
DialogRef thumbnail_browser_dialog() { return gB.dialog; }
ListHandle thumbnail_browser_list() { return gB.list; }

// Runs the browser until a file is opened or the dialog is cancelled. *name is emptied at the
// start, so it stays empty on false; `name` itself may be null.
bool thumbnail_browser(const std::string& folder, std::string* name, bool native_only) {
    if (name) name->clear();
    if (gB.dialog) return false;
    Rect screen;
    GetScreenBounds(&screen);
    // The space below the menu bar, with a margin of 8 pixels all round.
    screen.top = short(screen.top + GetMBarHeight());
    InsetRect(&screen, 8, 8);
    const short W = short(screen.right - screen.left), H = short(screen.bottom - screen.top);
    DialogRef d = GetNewDialog(kThumbnailBrowserDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    gB.dialog = d;
    gB.folder = folder;
    short cell_w = 0, cell_h = 0;
    get_browse_size(&cell_w, &cell_h);
    const short columns = short(std::max(1, (W - 16) / cell_w));
    // At least one row and one column, however small the screen. With a height H of 600 and cells
    // 161 high, (600 - 30) / 161 gives 3 rows.
    const short rows_shown = short(std::max(1, (H - 30) / cell_h));
    gB.columns = columns;
    const short width = short(cell_w * columns + 18), height = short(cell_h * rows_shown + 32);
    WindowRef window = GetDialogWindow(d);
    SizeWindow(window, width, height, false);
    MoveWindow(window, short(screen.left + (W - cell_w * columns - 16) / 2),
               short(screen.top + (H - cell_h * rows_shown - 30 - 16) / 2), false);

    // The row count below is rounded up so that a part-filled last row counts: 10 files in 4
    // columns make (10 + 3) / 4 = 3 rows.
    const BrowserEntries entries = scan_browser_folder(folder, native_only);
    // A list holds at most 32767 rows; files past them are not shown.
    const long rows = std::min<long>((long(entries.count()) + columns - 1) / columns, 32767);
    // Holds whole cells exactly: 3 rows of 161 make a window 515 high, and the view runs from 1 to
    // 515 - 31 = 484, which is 483 or 3 × 161. The 30 pixels below are for the buttons, the 16 at
    // the right for the scroll bar.
    Rect view{1, 1, short(height - 1 - 30), short(width - 1 - 16)};
    const Rect bounds{0, 0, short(rows), columns};
    // The drawing procedure has to be known under its number before LNew asks for it. The list is
    // made with drawing off, so filling the cells does not draw them one by one.
    LInstallDefinition(kGridProc, list_proc);
    gB.list = LNew(&view, &bounds, Point{cell_h, cell_w}, kGridProc, window, false, false, false, true);
    if (!gB.list) {
        dispose_browser();
        return false;
    }
    if (ListRec* r = *gB.list) {
        // One cell at a time, and no highlight for cells without data.
        r->selFlags = lOnlyOne | lNoNilHilite;
        if (r->vScroll) {
            Rect bar;
            GetControlBounds(r->vScroll, &bar);
            bar.left = short(bar.left + 1);
            SetControlBounds(r->vScroll, &bar);
        }
    }
    gB.list_rect = view;
    // Wider than the view by the scroll bar, so that clicks on the bar reach the list as well.
    gB.area = view;
    gB.area.right = short(gB.area.right + 16);
    DialogItemType type = 0;
    Handle ignored = nullptr;
    Rect box;
    GetDialogItem(d, kGrid, &type, &ignored, &box);
    // For an item the program draws itself, the handle slot holds the drawing procedure. The box
    // from the template gives way to the grid's real area.
    SetDialogItem(d, kGrid, type, reinterpret_cast<Handle>(draw_item_proc), &gB.area);
    // Open's bottom right 20 pixels in from the right and 4 up from the bottom; Cancel beside it.
    GetDialogItem(d, kOpen, &type, &ignored, &box);
    // Worked out from Open's place in the template and used for both buttons, which keeps the
    // distance between them.
    const short dh = short(width - 20 - box.right), dv = short(height - 4 - box.bottom);
    offset_item(d, kOpen, dh, dv);
    offset_item(d, kCancel, dh, dv);

    // Limited to the cells there are, which matters once the row count has been capped.
    const UInt32 shown = UInt32(std::min<long>(long(entries.count()), rows * columns));
    for (UInt32 i = 0; i < shown; ++i) {
        const std::string cell = entries.packed(i);
        // Filled row by row: with 4 columns, entry 9 goes to row 2, column 1. The filter's
        // selected_index counts the same way.
        LSetCell(cell.data(), short(cell.size()), Cell{short(i / UInt32(columns)), short(i % UInt32(columns))},
                 gB.list);
    }
    gB.selected_index = -1;
    // The grid draws from now (its update when it shows); the first idle moment draws it again.
    LSetDrawingMode(true, gB.list);
    gB.need_draw = true;
    enable_open(d, false);
    SetDialogDefaultItem(d, kOpen);
    SetDialogCancelItem(d, kCancel);
    ShowWindow(window);

    bool chosen = false;
    for (;;) {
        // Runs after each hit. The filter reports a single click as kGrid, which ends ModalDialog
        // and brings the loop back here to update Open.
        enable_open(d, gB.selected_index >= 0);
        DialogItemIndex hit = 0;
        ModalDialog(dialog_filter, &hit);
        if (hit == kOpen || hit == kDoubleClicked) {
            chosen = true;
            break;
        }
        if (hit == kCancel) break;
    }
    // Read from the list's cell, so it has to come before dispose_browser frees the list.
    if (chosen && name) *name = selected_name();
    dispose_browser();
    return chosen;
}
