/*
 * Supplies the drawing, mouse, slider, button and text callbacks through which palettes show and
 * change the current pattern, nozzle and image list. install_pattern_palette_objects registers
 * them by name. The preview square is a loop through shared state: a drag moves pat_x_org and
 * pat_y_org and announces the preview category, and compute_pattern_square fills its pixels from
 * that origin through pattern_row. The library buttons need the installed services to choose a
 * file, then open it, refresh the selector and ask for a reload.
 */
#include "materials/PatternPaletteObjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/ImageHoseState.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "framework/FrameworkServices.h"
#include "materials/CurrentPattern.h"
#include "materials/LibraryKinds.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternScripts.h"
#include "materials/PatternSelector.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ReadoutValues.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ImageList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"
#include "window/document/SavePortHelper.h"

// The column and row of the endless tiled plane shown at the preview's top left pixel. They may be
// negative or larger than a tile, since pattern_row wraps them.
SInt16 pat_x_org = 0, pat_y_org = 0;

namespace {

constexpr short kHandCursor = 205;
constexpr short kGeneralStrings = 1, kPatternColumnsFormat = 375, kPatternRowsFormat = 374;
constexpr short kNozzleShapeStrings = 33;

// Kept as a pointer, not a copy, so the installed structure must outlive its use here. The library
// buttons treat null as a cancelled choice.
const PatternPaletteServices* gServices = nullptr;

template <class Selector>
void draw_selector(Selector* s, quickdraw_rect_object* object) {
    if (!s || !object || !object->owner || !object->owner->window) return;
    // The list is filled at its first drawing; one that stays empty is reset again each time it is
    // drawn.
    if (!s->GetCellCount()) s->ResetData();
    draw_selector_face(s, object);
}

template <class Selector>
void selector_hit(Selector* s, quickdraw_rect_object* object, EventRecord* event) {
    if (!s || !object || !object->owner || !object->owner->window) return;
    s->SelectorMouseDown(WindowRectToGlobal(object->owner->window, object->rect), event);
}

// The remainder is always 0 to m - 1, where % alone would keep the sign: wrap(-1, 5) is (-1 + 5) %
// 5 = 4. An m of zero or less gives 0 instead of dividing by it.
long wrap(long v, long m) { return m <= 0 ? 0 : ((v % m) + m) % m; }

// Row y of the plane the pattern tiles, from column x, count pixels: a shifted pattern moves each
// band of tiles by its shift along the band.
void pattern_row(picture* p, long x, long y, int count, UInt32* out, std::vector<UInt32>& row) {
    // The caller must size row to at least the pattern's width, because a whole pattern row is
    // read into it below. Types other than the two shifted ones come out as a plain grid.
    const long w = p->width, h = p->height;
    const short type = p->pattern_type, shift = p->pattern_shift;
    if (type == kPatternVerticalShift) {
        for (int i = 0; i < count; ++i) {
            // Division rounded down, so that the tiles left of zero are numbered correctly. With w
            // = 10, px = -1 gives q = (-1 - 10 + 1) / 10 = -1 and column -1 + 10 = 9; plain
            // division would give tile 0 and column -1.
            const long px = x + i, q = (px >= 0 ? px : px - w + 1) / w;
            UInt32 v = 0;
            // Read one pixel at a time because the source row changes from one column of tiles to
            // the next: with a shift of 3, tile 2 reads 6 rows further down than tile 0.
            RIP_pb_get(p->pd, short(wrap(y + q * shift, h)), short(px - q * w), 1, &v);
            out[i] = v & 0x00FFFFFF;
        }
        return;
    }
    long along = x;
    if (type == kPatternHorizontalShift) {
        // Rounded down as above: with h = 8, row -1 lies in band -1, so a shift of 3 starts
        // reading 3 columns earlier.
        const long q = (y >= 0 ? y : y - h + 1) / h;
        along += q * shift;
    }
    // The source row is the same for the whole output row, so it is fetched once and then indexed
    // with wrapping, however many tiles the output spans.
    RIP_pb_get(p->pd, short(wrap(y, h)), 0, short(w), row.data());
    for (int i = 0; i < count; ++i) out[i] = row[size_t(wrap(along + i, w))] & 0x00FFFFFF;
}

// The grey 0x999999 that frames the panels' squares.
void frame_grey(const Rect& r) {
    const RGBColor grey{0x9999, 0x9999, 0x9999};
    RGBForeColor(&grey);
    FrameRect(&r);
    ForeColor(blackColor);
}

// text must have room for 256 bytes: the length byte and up to 255 characters. Anything longer is
// cut off.
void to_pascal_text(const std::string& s, unsigned char* text) {
    const size_t n = s.size() < 255 ? s.size() : 255;
    text[0] = UInt8(n);
    std::memcpy(text + 1, s.data(), n);
}

std::string indexed_string(short list, short item) {
    Str255 s{0};
    GetIndString(s, list, item);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Opens the chosen file's folder with that file as the kind's application library.
template <bool (*Open)(const std::string&), void (*Update)()>
bool library_button(short kind, const char* selector) {
    std::string path;
    // The tests run in order, so Open is tried only with a path that was really chosen. A
    // cancelled choice and a file that will not open end alike: the selector is refreshed and the
    // library in use stays.
    if (!gServices || !gServices->choose_library || !gServices->choose_library(kind, path) || !Open(path)) {
        Update();
        return false;
    }
    // Done only after the open succeeded, so a file that was refused is never remembered.
    if (gServices->remember_library) gServices->remember_library(kind, path);
    Update();
    call_operation("CWorkspaceManager::ReloadSelector", selector, true);
    return true;
}

}  // namespace

void install_pattern_palette_services(const PatternPaletteServices* services) { gServices = services; }

void draw_selector_face(CDropDownListControl* s, quickdraw_rect_object* object) {
    if (!s || !object || !object->owner || !object->owner->window) return;
    // The first palette of the list draws its selectors in their small form.
    if (object->owner == find_palette_using_index(1))
        s->OnDraw(object->owner->window, object->rect, true);
    else
        s->OnDraw(object->owner->window, object->rect);
}

void draw_pattern_selector(quickdraw_rect_object* object, Rect*) { draw_selector(CPatternSelector::getInstance(), object); }
void draw_nozzle_selector(quickdraw_rect_object* object, Rect*) { draw_selector(CNozzleSelector::getInstance(), object); }
void pattern_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    selector_hit(CPatternSelector::getInstance(), object, event);
}
void nozzle_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    selector_hit(CNozzleSelector::getInstance(), object, event);
}

// The origin moves against the mouse so that the pattern follows the hand: dragging from h = 100
// to 110 lowers pat_x_org by 10, and what stood at the left edge now appears 10 pixels further
// right.
void move_pattern_origin(Point from, Point to) {
    if (from.h == to.h && from.v == to.v) return;
    pat_y_org = SInt16(pat_y_org + (from.v - to.v));
    pat_x_org = SInt16(pat_x_org + (from.h - to.h));
    update_void_dispatcher(kPatternPreviewCategory, true);
}

void pattern_square_hit(rect_program_object* object, EventRecord* event) {
    if (!event) return;
    GrafPtr port = nullptr;
    if (object && object->owner && object->owner->window) port = GetWindowPort(object->owner->window);
    Vexlo::Lumivar::Framework::set_cursor(kHandCursor);
    Point last = event->where, p = last;
    // Each pass applies the step since the last point, so the moves add up to the whole drag. An
    // error or a cancel ends the loop without undoing the steps already made.
    for (;;) {
        MouseTrackingResult result = 0;
        if (TrackMouseLocation(port, &p, &result) != noErr || result == kMouseTrackingUserCancelled) break;
        move_pattern_origin(last, p);
        last = p;
        // Tested after the move, so the distance covered up to the release still counts.
        if (result == kMouseTrackingMouseUp) break;
    }
    Vexlo::Lumivar::Framework::set_arrow_cursor();
}

// Fills the block only for request 2 and leaves it untouched when there is no usable pattern or
// the block is too small. The block holds four 16-bit numbers, top, left, bottom and right,
// followed by the pixels row by row.
void compute_pattern_square(char** pic, Rect*, short request, bool*) {
    picture* p = GetCurrentPatternFromLibrary();
    if (request != 2 || !pic || !*pic || !p || !p->pd || p->width <= 0 || p->height <= 0 || GetHandleSize(pic) < 8)
        return;
    SInt16 r[4];
    std::memcpy(r, *pic, sizeof r);
    const int h = r[2] - r[0], w = r[3] - r[1];
    // The handle must hold the header and every pixel: a 40 by 50 square needs 8 + 40 * 50 * 4 =
    // 8008 bytes.
    if (h <= 0 || w <= 0 || GetHandleSize(pic) < 8 + Size(h) * Size(w) * 4) return;
    // One scratch row of the pattern's width, reused for all output rows.
    std::vector<UInt32> row(size_t(p->width));
    auto* pixels = reinterpret_cast<UInt32*>(*pic + 8);
    for (int y = 0; y < h; ++y) pattern_row(p, pat_x_org, long(pat_y_org) + y, w, pixels + size_t(y) * size_t(w), row);
}

// The result is false only when the frame was drawn without a thumbnail in it; with no list or
// window there is nothing to draw and it is true.
bool draw_image_preview(quickdraw_rect_object* object, Rect*) {
    CImageListBuddy* list = CImageListBuddy::getInstance();
    if (!list || !object || !object->owner || !object->owner->window) return true;
    // The area is what the palette redraws; the thumbnail fills the object's own rectangle.
    const Rect r = object->rect;
    SavePortHelper port(object->owner->window);
    Handle thumb = list->GetSelectedIcon();
    const bool drawn = thumb && PictureBlockHolds(thumb);
    if (drawn) {
        // QuickDraw tints copied pixels with the port's colours unless they are black on white.
        ForeColor(blackColor);
        BackColor(whiteColor);
        DrawPictureBlock(thumb, r);
    }
    // Drawn last so that it lies over the thumbnail's edge, and drawn without a thumbnail too.
    frame_grey(r);
    return drawn;
}

void image_list_mode(short, short mode) {
    CImageListBuddy* list = CImageListBuddy::getInstance();
    // A redraw is announced only when ChangeMode reports a change.
    if (list && list->ChangeMode(mode)) update_void_dispatcher(kImageListCategory, true);
}

bool pattern_library_btn_proc() {
    return library_button<open_pattern_library, update_pattern_selector>(kPatternLibrary, "CPatternSelector");
}
bool nozzle_library_btn_proc() {
    return library_button<open_nozzle_library, update_nozzle_selector>(kNozzleLibrary, "CNozzleSelector");
}

// Cuts the format so that each part holds one conversion, and formats the parts separately. "%d x
// %d" with 3 and 4 is cut at 0 and 5 into "%d x " and "%d", giving "3 x " and "4". Text before the
// first conversion belongs to the first part.
std::string format_integers(const std::string& format, const long* values, int count) {
    // Each part ends before the next conversion; "%%" is no conversion.
    std::vector<size_t> starts;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        starts.push_back(i);
    }
    // A format whose conversions do not match the count gives an empty string, so a wrong string
    // resource never causes a read past values.
    if (int(starts.size()) != count) return std::string();
    std::string out;
    for (int k = 0; k < count; ++k) {
        const size_t from = k == 0 ? 0 : starts[size_t(k)];
        const size_t to = k + 1 < count ? starts[size_t(k) + 1] : format.size();
        const std::string part = format.substr(from, to - from);
        const std::string text = format_integer(part, values[k]);
        // An empty part is accepted if its format is valid; otherwise the whole result is dropped
        // rather than shown in part.
        if (text.empty() && !integer_format_ok(part)) return std::string();
        out += text;
    }
    // The loop did not run, so the plain text still has to pass through format_integer; values is
    // not read and the 0 is only a filler.
    if (count == 0) out = format_integer(format, 0);
    return out;
}

void formatted_text(short list, short item, const long* values, int count, unsigned char* text) {
    to_pascal_text(format_integers(indexed_string(list, item), values, count), text);
}

void pattern_cols_text_proc(unsigned char* text) {
    if (!text) return;
    picture* p = GetCurrentPatternFromLibrary();
    // Without a current pattern the readout shows 0 rather than going blank.
    const long v = p ? p->width : 0;
    formatted_text(kGeneralStrings, kPatternColumnsFormat, &v, 1, text);
}

void pattern_rows_text_proc(unsigned char* text) {
    if (!text) return;
    picture* p = GetCurrentPatternFromLibrary();
    const long v = p ? p->height : 0;
    formatted_text(kGeneralStrings, kPatternRowsFormat, &v, 1, text);
}

// Clears the text when there is no nozzle, but leaves it as it was when the rank is outside 1 to
// 3.
void nozzle_shape_text_proc(unsigned char* text) {
    if (!text) return;
    if (!GetCurrentNozzleFromLibrary()) {
        text[0] = 0;
        return;
    }
    const short rank = structured_clone_index_rank;
    if (rank < 1 || rank > 3) return;
    const long counts[3] = {structured_clone_rank_1_items, structured_clone_rank_2_items, structured_clone_rank_3_items};
    // The rank picks the string and is also the number of counts passed, so string 2 must hold
    // exactly two conversions or the text comes out empty.
    formatted_text(kNozzleShapeStrings, rank, counts, rank, text);
}

void install_pattern_palette_objects() {
    // The slider is pointed at the setting's own storage, so the change procedures below can read
    // the dragged value back through the getters.
    install_operation("pat_offset_stuffer", +[](slider* s) {
        if (s) s->value_ptr = pattern_offset_slot();
    });
    install_operation("pat_scale_stuffer", +[](slider* s) {
        if (s) s->value_ptr = pattern_scale_slot();
    });
    // While dragged the value is the slider's; the pattern follows when it lets go.
    install_operation("pat_offset_changeproc", +[] { update_fixed_dispatcher(kPatternOffsetCategory, GetPatternOffset(), true); });
    install_operation("pat_scale_changeproc", +[] { update_fixed_dispatcher(kPatternScaleCategory, GetPatternScale(), true); });
    // Passed on as it comes, unlike the two scales, which are clamped to their limits before being
    // set.
    install_operation("set_pat_offset", +[](long v) { set_pat_offset(v); });
    install_operation("set_pattern_scale", +[](long v) {
        set_pattern_scale(std::clamp<long>(v, kSmallestPatternScale, kLargestPatternScale));
    });
    // The nozzle is made again at its scale only when the slider lets go: remaking it on every
    // step of a drag would be slow.
    install_operation("noz_scale_stuffer", +[](slider* s) {
        if (s) s->value_ptr = nozzle_scale_slot();
    });
    install_operation("noz_scale_changeproc",
                      +[] { update_fixed_dispatcher(kNozzleScaleCategory, GetNozzleScale(), true); });
    // The nozzle scale shares the pattern scale's limits.
    install_operation("set_nozzle_scale", +[](long v) {
        set_nozzle_scale(std::clamp<long>(v, kSmallestPatternScale, kLargestPatternScale));
    });
    install_operation("noz_scale_respond", noz_scale_respond);
    install_operation("pat_offset_respond", +[] {
        update_void_dispatcher(kPatternPreviewCategory, false);
        rec_pattern_options();
    });
    install_operation("pat_scale_respond", pat_scale_respond);
    install_operation("draw_pattern_selector", draw_pattern_selector);
    install_operation("pattern_selector_hit", pattern_selector_hit);
    install_operation("draw_nozzle_selector", draw_nozzle_selector);
    install_operation("nozzle_selector_hit", nozzle_selector_hit);
    install_operation("pattern_square_hit", pattern_square_hit);
    install_operation("compute_pattern_square", compute_pattern_square);
    // The wrapper drops the bool result, so the registered operation returns nothing; the library
    // buttons below are wrapped likewise.
    install_operation("draw_image_preview", +[](quickdraw_rect_object* o, Rect* r) { draw_image_preview(o, r); });
    install_operation("image_list_mode", image_list_mode);
    install_operation("pattern_library_btn_proc", +[] { pattern_library_btn_proc(); });
    install_operation("nozzle_library_btn_proc", +[] { nozzle_library_btn_proc(); });
    install_operation("pattern_cols_text_proc", pattern_cols_text_proc);
    install_operation("pattern_rows_text_proc", pattern_rows_text_proc);
    install_operation("nozzle_shape_text_proc", nozzle_shape_text_proc);
}
