/*
 * Builds the cell lists that show a library's items and draws each item's picture. A source made
 * by library_source is stored by build_library_list in the slot of its use, and the new list's
 * cells are filled with item names alone. When the List Manager wants a cell drawn, list_proc
 * finds the source again through the list's refCon, and draw_library_item_icon looks the item up
 * by name and draws it according to the library's form. Pictures are not kept between draws, so
 * the library must stay open while its list is shown. Building a list replaces the source for that
 * use, so one use can serve one live list at a time.
 */
#include "materials/LibraryList.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "brushes/library/BrushLooks.h"
#include "editing/selection/PathLibrary.h"
#include "materials/FloatingItems.h"
#include "materials/PaperTexture.h"
#include "materials/PortfolioFile.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/palette/ScriptControls.h"

namespace {

constexpr OSType T(const char (&s)[5]) { return FOUR_CHAR_CODE(s); }

// The cell lists' drawing procedures, one a use.
constexpr short kListProcs[3] = {14500, 14501, 14502};
// Indexed by LibraryListUse. The script and portfolio pointers inside are borrowed and are
// followed at each redraw, so they must outlive the list.
LibrarySource gSources[3];


// Both flags have to be set: a background session that is no longer being recorded is listed like
// other scripts.
bool background_recording(scr_file* file, short slot) {
    const UInt16 f = get_script_flags(file, slot);
    return (f & kScriptIsBackgroundSession) && (f & kScriptBeingRecorded);
}

// A length of zero or less gives an empty string without reading `name`, which may then be null.
void pascal_of(const unsigned char* name, short length, Str255 out) {
    const short n = short(std::clamp<int>(length, 0, 255));
    out[0] = UInt8(n);
    if (n) std::memcpy(out + 1, name, size_t(n));
}

// The size test keeps CopyBits from reading past the pixels. The copy provides a writable address
// for the pixel map and has to live until the map is disposed of.
bool draw_look_picture(const LookPicture& pic, CGrafPtr port, const Rect& to) {
    if (pic.rows <= 0 || pic.columns <= 0 ||
        pic.pixels.size() < size_t(pic.rows) * size_t(pic.columns))
        return false;
    PixMapHandle pm = NewPixMap();
    if (!pm) return false;
    std::vector<UInt32> pixels = pic.pixels;
    SetPixMapBounds(pm, reinterpret_cast<Ptr>(pixels.data()), pic.rows, pic.columns,
                    SInt32(pic.columns) * 4);
    const Rect from{0, 0, pic.rows, pic.columns};
    CopyBits(*pm, GetPortBitMapForCopyBits(port), &from, &to, ditherCopy, nullptr);
    DisposePixMap(pm);
    return true;
}

// A record of the file, loaded; `owned` when it was not loaded before (the caller releases it).
Handle fetch(short file, OSType type, const unsigned char* name, short id, bool by_name,
             bool& was_loaded) {
    was_loaded = false;
    Handle h;
    {
        // With loading off, a handle that already has a block shows that the record was in memory
        // before this call.
        InLibraryFile in(file, false);
        h = by_name ? Get1NamedResource(type, name) : Get1Resource(type, id);
    }
    if (!h) return nullptr;
    was_loaded = *h != nullptr;
    if (!*h) {
        InLibraryFile in(file, true);
        LoadResource(h);
    }
    if (!*h) {
        ReleaseResource(h);
        return nullptr;
    }
    return h;
}

// A record that was loaded earlier may be in use elsewhere through the same handle, so it is left
// in memory.
void release(Handle h, bool was_loaded) {
    if (h && !was_loaded) ReleaseResource(h);
}

// The paper record's 8-bit texels tiled into the box; false for a record that fails the check.
bool draw_paper(Handle record, CGrafPtr port, const Rect& box) {
    // Checked first because the width, height and data offset read below are used without further
    // tests.
    if (!paper_record_valid(record, false)) return false;
    const auto* p = reinterpret_cast<const UInt8*>(*record);
    SInt16 w, h;
    SInt32 at;
    std::memcpy(&w, p + kPaperWidthOffset, 2);
    std::memcpy(&h, p + kPaperHeightOffset, 2);
    std::memcpy(&at, p + kPaperDataOffsetOffset, 4);
    PixMapHandle pm = NewPixMap();
    if (!pm) return false;
    // The map points straight into the record, with one byte a texel and so `w` bytes a row. The
    // record must therefore stay loaded and in place until image_grain returns.
    SetPixMapBounds(pm, *record + at, h, w, w);
    (*pm)->pixelSize = 8;
    (*pm)->pixelType = 0;
    (*pm)->cmpCount = 1;
    image_grain(pm, &box, port);
    DisposePixMap(pm);
    return true;
}

// The item's preview from its resource library; false when there is none to draw.
bool draw_resource_preview(const LibrarySource& s, const unsigned char* name, CGrafPtr port,
                           const Rect& icon) {
    bool loaded = false;
    // The lookup is by name, so items sharing a name in one file all show the picture of the
    // first.
    Handle item = fetch(s.file, s.item_type, name, 0, true, loaded);
    if (!item) return false;
    ResID id = 0;
    ResType type = 0;
    Str255 ignored;
    // The id leads to the companion records of scripts, gradients and weaves; those of looks and
    // lightings are found by name.
    GetResInfo(item, &id, &type, ignored);
    bool drew = false;
    switch (s.kind) {
        case kPaperLibrary:
            drew = draw_paper(item, port, icon);
            break;
        case kPathLibrary: {
            Rect inner = icon;
            // The 30-pixel box becomes 26 on each side, so the rendered paths must come back as 26
            // * 26 = 676 pixels.
            InsetRect(&inner, 2, 2);
            EraseRect(&inner);
            const short side = short(inner.right - inner.left);
            std::vector<UInt8> data;
            std::vector<UInt32> pixels;
            if (path_record_data(item, data) && render_stored_paths(data, side, pixels) &&
                pixels.size() == size_t(side) * size_t(side)) {
                LookPicture pic;
                pic.rows = pic.columns = side;
                pic.pixels = std::move(pixels);
                draw_look_picture(pic, port, inner);
            }
            // Counts as drawn even when the paths could not be rendered: the cell then shows the
            // erased box instead of the grey pattern.
            drew = true;
            break;
        }
        case kLooksLibrary: {
            bool was = false;
            LookPicture pic;
            // PICT is tried only when there is no PIKT. A PIKT that cannot be decoded leaves `pic`
            // empty, and draw_look_picture then answers false.
            if (Handle pikt = fetch(s.file, T("PIKT"), name, 0, true, was)) {
                LookPicture raw;
                if (pikt_picture(reinterpret_cast<const UInt8*>(*pikt), size_t(GetHandleSize(pikt)), raw))
                    pic = scale_look_picture(raw, 30, 30);
                release(pikt, was);
            } else if (Handle pict = fetch(s.file, T("PICT"), name, 0, true, was)) {
                PICT_to_icon_pic(reinterpret_cast<PicHandle>(pict), 30, 30, pic);
                release(pict, was);
            }
            drew = draw_look_picture(pic, port, icon);
            break;
        }
        case kScriptLibrary: {
            bool was = false;
            if (Handle sesp = fetch(s.file, T("SESP"), nullptr, id, false, was)) {
                // Widened in a copy of its own, so the file's record stays as it is.
                Handle copy = sesp;
                // HandToHand puts a new handle in `copy`; if it fails, `copy` is still the file's
                // record and must not be disposed of, so that case skips the whole block.
                if (HandToHand(&copy) == noErr && copy) {
                    copy = convertSESP(copy);
                    drew = copy && DrawPictureBlockScaled(copy, port, icon);
                    if (copy) DisposeHandle(copy);
                }
                release(sesp, was);
            }
            break;
        }
        case kGradientLibrary:
        case kWeaveLibrary: {
            bool was = false;
            // With a source from library_source this is the item itself, already loaded by the
            // first fetch. `was` is then true and the release here does nothing, leaving it to the
            // one at the end.
            if (Handle rec = fetch(s.file, s.kind == kGradientLibrary ? T("FSRI") : T("FSWI"),
                                   nullptr, id, false, was)) {
                drew = DrawPictureBlockScaled(rec, port, icon);
                release(rec, was);
            }
            break;
        }
        case kLightingLibrary: {
            bool was = false;
            LookPicture pic;
            if (Handle pict = fetch(s.file, T("LITP"), name, 0, true, was)) {
                PICT_to_icon_pic(reinterpret_cast<PicHandle>(pict), 30, 30, pic);
                release(pict, was);
            }
            drew = draw_look_picture(pic, port, icon);
            break;
        }
        default:
            break;
    }
    // Comes after the companion records are done with, since for gradients and weaves the item and
    // the companion can be one handle.
    release(item, loaded);
    return drew;
}

bool draw_script_preview(scr_file* file, const unsigned char* name, CGrafPtr port,
                         const Rect& icon) {
    const short slot = lookup_named_script(file, name);
    if (slot < 0) return false;
    bool has = false;
    unsigned char ignored[256];
    get_script_info(file, slot, ignored, &has);
    if (!has) return false;
    // Allocated on the heap because the pixels alone take 64 * 64 * 4 = 16384 bytes; without
    // memory there is just no preview.
    auto thumb = std::unique_ptr<script_thumbnail>(new (std::nothrow) script_thumbnail{});
    if (!thumb || !load_script_thumbnail(file, slot, thumb.get())) return false;
    // The pixel map below is set up for exactly 64 x 64, so a thumbnail with other bounds is not
    // drawn.
    if (thumb->bottom - thumb->top != 64 || thumb->right - thumb->left != 64) return false;
    PixMapHandle pm = NewPixMap();
    if (!pm) return false;
    SetPixMapBounds(pm, reinterpret_cast<Ptr>(thumb->pixels), 64, 64, 64 * 4);
    const Rect from{0, 0, 64, 64};
    CopyBits(*pm, GetPortBitMapForCopyBits(port), &from, &icon, ditherCopy, nullptr);
    DisposePixMap(pm);
    return true;
}

// The item's icon cut from its preview, from the first container that holds it.
bool draw_portfolio_preview(const LibrarySource& s, const unsigned char* name, CGrafPtr port,
                            const Rect& icon) {
    // The first container holding the name settles the result: if its picture cannot be drawn, the
    // second is not tried.
    for (portfolio_port* from : {s.port, s.second}) {
        Handle item = from ? get_FLOT_resource(from, name) : nullptr;
        if (!item) continue;
        Handle block = item_preview_icon(from, reinterpret_cast<const UInt8*>(*item));
        DisposeHandle(item);
        const bool drew = block && DrawPictureBlockScaled(block, port, icon);
        if (block) DisposeHandle(block);
        return drew;
    }
    return false;
}

void list_proc(short message, Boolean selected, Rect* cellRect, Cell, const void* data,
               short length, ListHandle list) {
    // Other messages, highlighting among them, are ignored, so a selection shows when the cell is
    // next drawn.
    if (message != lDrawMsg || !list || !cellRect) return;
    const LibrarySource* s = library_list_source(list);
    if (!s) return;
    // Only lists other than the browser's get the red frame of a selected cell, and they have no
    // label.
    const bool mover = (*list)->refCon != long(LibraryListUse::Browser);
    draw_library_item_icon((*list)->port, *s, static_cast<const unsigned char*>(data), length,
                           *cellRect, mover && selected, mover);
}

}  // namespace

// The portfolio ports are not filled in here; a Portfolio source needs them set before it is
// listed or drawn.
LibrarySource library_source(short kind, short file, scr_file* script) {
    LibrarySource s;
    s.kind = kind;
    const LibraryKindRow* row = library_kind(kind);
    s.form = row ? row->form : LibraryForm::Resource;
    // Scripts kept in a resource file are listed as one.
    if (kind == kScriptLibrary && !script) s.form = LibraryForm::Resource;
    s.file = file;
    s.item_type = get_library_item_icon_ostype(kind);
    s.script = script;
    return s;
}

std::vector<std::string> library_item_names(const LibrarySource& s) {
    std::vector<std::string> names;
    // Applies to all forms, so a script or portfolio source also needs its `file` set to be
    // listed.
    if (s.file == kResFileNotOpened) return names;
    switch (s.form) {
        case LibraryForm::Resource: {
            // Names and ids come from the resource map, so no item data has to be read, however
            // large the library.
            InLibraryFile in(s.file, false);
            const ResourceCount n = Count1Resources(s.item_type);
            for (ResourceIndex i = 1; i <= n; ++i) {
                Handle h = Get1IndResource(s.item_type, i);
                if (!h) continue;
                ResID id;
                ResType type;
                Str255 name{0};
                // Noted before the release below, so that an item already in memory for another
                // user is not dropped.
                const bool was_loaded = *h != nullptr;
                GetResInfo(h, &id, &type, name);
                if (!was_loaded) ReleaseResource(h);
                names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
            }
            break;
        }
        case LibraryForm::Script: {
            if (!s.script) break;
            const short n = get_number_scripts(s.script);
            for (short i = 0; i < n; ++i) {
                const short slot = get_scriptid_ind(s.script, i);
                // Skipped scripts leave no gap, so a position in the result is not a script index.
                if (slot < 0 || background_recording(s.script, slot)) continue;
                unsigned char name[32] = {0};
                get_script_name(s.script, slot, name);
                names.emplace_back(reinterpret_cast<const char*>(name + 1), std::min<int>(name[0], 31));
            }
            break;
        }
        case LibraryForm::Portfolio:
            for (portfolio_port* port : {s.port, s.second}) {
                if (!port || !port->open) continue;
                // Restarts the port's traversal, which next_attr then advances until it returns
                // null.
                start_attr_traversal(port);
                OSType type = 0;
                attr_pointer at;
                while (Handle h = next_attr(port, &type, &at)) {
                    const UInt8* b = reinterpret_cast<const UInt8*>(*h);
                    // Items without the top-level flag are passed over and do not get a cell of
                    // their own.
                    if (item_u32(b, kItemFlags) & kItemTopLevel) {
                        const std::string name(reinterpret_cast<const char*>(b + kItemName + 1),
                                               std::min<int>(b[kItemName], 63));
                        // A name held by both containers is listed once, in keeping with the
                        // preview, which takes the first container that has it.
                        if (std::find(names.begin(), names.end(), name) == names.end())
                            names.push_back(name);
                    }
                    // Each handle from next_attr is ours to dispose of, whether or not its name
                    // was taken.
                    DisposeHandle(h);
                }
            }
            break;
    }
    return names;
}

ListHandle build_library_list(WindowRef window, ListHandle old, const LibrarySource& source,
                              const Rect& display, LibraryListUse use) {
    const bool data = source.form != LibraryForm::Resource;
    // True for resource and portfolio libraries; scripts are listed without the watch cursor.
    if (!data || source.form == LibraryForm::Portfolio) SetThemeCursor(kThemeWatchCursor);
    // The old list goes before its slot is overwritten, so it cannot be drawn from the new source.
    // The caller's pointer to it is dead from here on.
    if (old) LDispose(old);
    const size_t slot = size_t(use);
    gSources[slot] = source;
    LInstallDefinition(kListProcs[slot], list_proc);
    const std::vector<std::string> names = library_item_names(source);
    GrafPtr saved = CurrentPort();
    if (window) SetPortWindowPort(window);
    EraseRect(&display);
    const short height = use == LibraryListUse::Browser ? kBrowserCellHeight : kMoverCellHeight;
    const short columns = short(std::max(0, (display.right - display.left + 1) / kLibraryCellWidth));
    const short visible = short(std::max(0, (display.bottom - display.top + 1) / height));
    // A display too narrow for one column gives no cells, which also keeps the divisions by
    // `columns` below from dividing by zero.
    const size_t count = columns > 0 ? names.size() : 0;
    // Rounds up: 7 names in 3 columns take (7 + 2) / 3 = 3 rows.
    const short rows = short(count ? (count + size_t(columns) - 1) / size_t(columns) : 0);
    const Rect view{display.top, display.left, short(display.top + visible * height),
                    short(display.left + columns * kLibraryCellWidth)};
    const Rect bounds{0, 0, rows, columns};
    // Created with drawing off, so that filling the cells does not draw them one by one, and with
    // a vertical scroll bar only.
    ListHandle list = LNew(&view, &bounds, Point{height, kLibraryCellWidth}, kListProcs[slot],
                           window, false, false, false, true);
    if (list) {
        (*list)->selFlags = lOnlyOne | lNoDisjoint | lNoExtend | lNoRect | lNoNilHilite;
        (*list)->refCon = long(use);
        for (size_t i = 0; i < count; ++i) {
            // Row first, then column, filling across: with 3 columns, item 5 goes to row 1, column
            // 2.
            const Cell c{short(i / size_t(columns)), short(i % size_t(columns))};
            LSetCell(names[i].data(), short(std::min<size_t>(names[i].size(), 255)), c, list);
        }
        LSetDrawingMode(true, list);
    }
    SetThemeCursor(kThemeArrowCursor);
    // With no library open the area is blanked once more and marked for update, so that nothing of
    // the new list stays visible.
    if (source.file == kResFileNotOpened) {
        EraseRect(&display);
        if (window) InvalWindowRect(window, &display);
    }
    SetPort(saved);
    return list;
}

const LibrarySource* library_list_source(ListHandle list) {
    if (!list || !*list) return nullptr;
    // The refCon is believed only when the list is drawn by list_proc and the value fits gSources;
    // another list may keep anything there.
    const long use = (*list)->refCon;
    if (use < 0 || use > 2 || (*list)->definition != list_proc) return nullptr;
    return &gSources[size_t(use)];
}

void draw_library_item_icon(WindowRef window, const LibrarySource& source,
                            const unsigned char* name, short length, const Rect& r,
                            bool selected, bool for_mover) {
    if (!window) return;
    CGrafPtr port = GetWindowPort(window);
    const RGBColor black{0, 0, 0}, grey{0xC0C0, 0xC0C0, 0xC0C0}, white{0xFFFF, 0xFFFF, 0xFFFF},
        red{0xFFFF, 0, 0};
    // Cells past the last item have no data; they are painted plain white and get no frame.
    const bool named = name && length > 0;
    RGBForeColor(named ? &grey : &white);
    PaintRect(&r);
    RGBForeColor(&black);
    if (!named) return;
    FrameRect(&r);
    // A box of 30 x 30, five pixels in from the cell's top left corner.
    const Rect icon{short(r.top + 5), short(r.left + 5), short(r.top + 35), short(r.left + 35)};
    const Rect label{short(r.top + 37), short(r.left + 2), short(r.top + 47), short(r.right - 2)};
    const Rect none{r.top, r.left, short(r.top + 47), short(r.right - 2)};
    Str255 key;
    pascal_of(name, length, key);
    bool drew = false;
    if (source.file != kResFileNotOpened) {
        if (source.form == LibraryForm::Script)
            drew = source.script && draw_script_preview(source.script, key, port, icon);
        else if (source.form == LibraryForm::Resource)
            drew = draw_resource_preview(source, key, port, icon);
        else
            drew = draw_portfolio_preview(source, key, port, icon);
    }
    // Returns before the label and the selection frame, so an item without a preview shows neither
    // its name nor that it is selected.
    if (!drew) {
        Pattern light;
        FillRect(&none, GetQDGlobalsLightGray(&light));
        return;
    }
    if (!for_mover) {
        EraseRect(&label);
        TextFont(0);
        TextSize(9);
        Str255 shown;
        // The display name is used for the label alone; lookups above go by the stored key.
        const std::string display = library_services().display_name
                                        ? library_services().display_name(std::string(
                                              reinterpret_cast<const char*>(key + 1), key[0]))
                                        : std::string(reinterpret_cast<const char*>(key + 1), key[0]);
        pascal_of(reinterpret_cast<const unsigned char*>(display.data()), short(std::min<size_t>(display.size(), 255)), shown);
        // Leaves three pixels spare inside the label: a cell 60 wide gives the text 60 - 4 - 3 =
        // 53.
        interface_limit_length(shown, short((r.right - 2) - (r.left + 2) - 3));
        RgnHandle clip = NewRgn();
        GetClip(clip);
        Rect within = label;
        // The text's baseline lies on the label's bottom edge, so the clip reaches two pixels
        // lower to keep part of the descenders.
        within.bottom = short(within.bottom + 2);
        ClipRect(&within);
        EraseRect(&label);
        RGBForeColor(&black);
        MoveTo(short(r.left + 2), short(r.top + 47));
        DrawString(shown);
        // The port's own clip comes back before the region is freed; left narrowed, it would cut
        // off the cells drawn next.
        SetClip(clip);
        DisposeRgn(clip);
        TextFont(0);
        TextSize(12);
    }
    // Drawn last, so the red frame covers the black one; the pen colour then goes back to black
    // for later drawing.
    if (selected) {
        RGBForeColor(&red);
        FrameRect(&r);
        RGBForeColor(&black);
    }
}
