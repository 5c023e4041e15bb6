/*
 * Draws the fields and the preview from a few file-level values: the pointer, the selection
 * rectangle, the two display modes and the installed services. The rectangle and point setters
 * only store, so UpdateInfoPalette or a category update has to follow before the change shows,
 * while the mode setters redraw by themselves. Lengths run from pixels through the units service
 * and info_length_text to the field helpers, which place them on a grid measured from the label
 * font.
 */
#include "palettes/panels/InfoPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "tools/selector/ToolSelector.h"

namespace {

// Numbers of string lists, whose entries GetIndString counts from 1.
constexpr short kLabels = 9878, kDimensionWords = 6;
constexpr short kDropperTool = 29, kPerspectiveGridTool = 25;
constexpr short kInfoSection = 36;
constexpr short kFirstCategory = 355, kLastCategory = 360;
constexpr short kHSVIcon = 361, kRGBIcon = 362, kBottomRightIcon = 363, kTopLeftIcon = 364;
constexpr short kRGBModeCategories[3] = {121, 122, 123};
constexpr short kUnitPixels = 1;
constexpr UInt32 kGrey = 0xAAAAAA;

// The setters keep g_preview at 0 or 1 and g_rgb between 0 and 2, so the readers don't check them
// again.
short g_preview = 0, g_rgb = 0;
Rect g_rect{0, 0, 0, 0};
Point g_mouse{0, 0};
// A copy of the installed services; each member may be null and is tested before its call.
InfoPaletteServices g_services;

short units() { return g_services.units ? g_services.units() : kUnitPixels; }
short tool() { return Vexlo::Lumivar::Tools::CToolSelector::CurrentTool(); }
canvas* document() { return canvas::main_buffer; }

// Pixels per inch of the document's resolution.
double resolution(const canvas* doc) { return doc && doc->resolution > 0 ? doc->resolution : 72.0; }

// The unit is fetched once, so that the conversion and the formatting work with the same one.
std::string length(const canvas* doc, long pixels) {
    const short u = units();
    const double converted = u == kUnitPixels || !g_services.pixels_to_units
                                 ? double(pixels)
                                 : g_services.pixels_to_units(double(pixels), u, resolution(doc));
    return info_length_text(pixels, u, converted);
}

StringPtr list_string(short list, short index, Str255 out) {
    // The length byte is cleared first, so the text is empty unless the lookup writes one. The
    // result points into the caller's buffer and lives no longer than that.
    out[0] = 0;
    GetIndString(out, list, index);
    return out;
}

// The first byte of a Pascal string is its length, so at most 255 characters fit and longer text
// is cut.
Str255& pascal(const std::string& s, Str255& out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::copy(s.begin(), s.begin() + ptrdiff_t(n), out + 1);
    return out;
}

// The field grid: the letter W's size in the label font.
struct Grid {
    short h = 12, w = 10;
    // The 12 by 10 defaults stay in force for a dimension the measurement reports as zero or less.
    Grid() {
        static const unsigned char kW[] = "\x01W";
        const Point m = MeasureQDText(kW, kLabelThemeFont);
        if (m.v > 0) h = m.v;
        if (m.h > 0) w = m.h;
    }
    // The top of row `row` (0-based) of an object of `rows` rows, centred when it is taller.
    short row_top(const Rect& r, int rows, int row) const {
        // Rows are set two closer than the letter height. With h 12 the step is 10, so three rows
        // take 30 and in an object 50 high start 10 below its top. In a lower object they start at
        // the top edge and may run past the bottom.
        const short step = short(h - 2);
        short top = r.top;
        if (r.bottom - r.top > rows * step) top = short(r.top + (r.bottom - r.top - rows * step) / 2);
        return short(top + row * step);
    }
};

// One field: the label, the separator, and the value when there is one.
void field(const Rect& r, int rows, int row, short label, const std::string* value) {
    const Grid g;
    const short top = short(g.row_top(r, rows, row) - 2);
    const short bottom = short(top + g.h);
    Str255 text;
    DrawQDText(list_string(kLabels, label, text), Rect{top, r.left, bottom, short(r.left + g.w + 1)}, kLabelThemeFont, 0,
               false);
    // With w 10 the label's cell ends 11 from the left edge, the separator takes the next 5, and
    // the value starts at 16 and may run to the right edge.
    const short after = short(r.left + g.w + 1);
    DrawQDText(list_string(kLabels, 1, text), Rect{top, after, bottom, short(after + 5)}, kLabelThemeFont, 0, false);
    if (value)
        DrawQDText(pascal(*value, text), Rect{top, short(after + 5), bottom, r.right}, kLabelThemeFont, 0, false);
}

void length_field(const Rect& r, int row, short label, long pixels, bool shown) {
    const canvas* doc = document();
    // The label is still drawn when there is no document or the value doesn't apply, so the rows
    // keep their layout.
    if (!doc || !shown) return field(r, 2, row, label, nullptr);
    const std::string v = length(doc, pixels);
    field(r, 2, row, label, &v);
}

// Without a pointer to the current colour the foreground colour stands in, here and in active_hls.
UInt32 active_rgb() { return cur_rgb_color ? *cur_rgb_color : fore_rgb_color; }
UInt32 active_hls() { return cur_hsv_color ? *cur_hsv_color : fore_hsv_color; }

void erase(const Rect& r) { PaintRect(nullptr, r, GetBackgroundColor(), false); }

void frame(const Rect& r) {
    ForeColor(blackColor);
    PenNormal();
    FrameRect(&r);
}

// The document's thumbnail fitted into the rectangle, keeping its proportions; white without.
Rect draw_thumbnail(canvas* doc, const Rect& into) {
    const short w = short(into.right - into.left), h = short(into.bottom - into.top);
    // The thumbnail is asked for by the longer side of the rectangle; the scaling below makes up
    // whatever difference in size remains.
    PixMapHandle pm = doc && doc->thumbnails ? doc->thumbnails->Get(doc, std::max(w, h)) : nullptr;
    if (!pm || !*pm) {
        PaintRect(nullptr, into, 0xFFFFFF, false);
        return into;
    }
    const PixMap& p = **pm;
    const double tw = p.bounds.right - p.bounds.left, th = p.bounds.bottom - p.bounds.top;
    if (tw <= 0 || th <= 0) {
        PaintRect(nullptr, into, 0xFFFFFF, false);
        return into;
    }
    // The smaller ratio fits both sides. A 200 by 100 thumbnail in a 50 by 50 rectangle gets 0.25
    // and becomes 50 by 25, placed 12 below the top. Adding 0.5 rounds to the nearest pixel, and
    // the min keeps that rounding from passing the rectangle's edge (50.5 is held at 50).
    const double scale = std::min(w / tw, h / th);
    const short sw = short(std::min<double>(w, tw * scale + 0.5)), sh = short(std::min<double>(h, th * scale + 0.5));
    const Rect dest{short(into.top + (h - sh) / 2), short(into.left + (w - sw) / 2), short(into.top + (h - sh) / 2 + sh),
                    short(into.left + (w - sw) / 2 + sw)};
    // The copy goes to the current port, so the port to draw in must be set before the call.
    CopyBits(&p, GetPortBitMapForCopyBits(CurrentPort()), &p.bounds, &dest, ditherCopy, nullptr);
    return dest;
}

// ---- the draw procedures

void InfoPalDrawXY(quickdraw_rect_object* o, Rect*) {
    if (!o) return;
    erase(o->rect);
    // With this tool the coordinates are left blank and only the labels appear.
    const bool shown = tool() != kPerspectiveGridTool;
    length_field(o->rect, 0, 2, g_mouse.h, shown);
    length_field(o->rect, 1, 3, g_mouse.v, shown);
}

void InfoPalDrawWH(quickdraw_rect_object* o, Rect*) {
    if (!o) return;
    erase(o->rect);
    const bool shown = info_shows_selection(tool());
    length_field(o->rect, 0, 4, g_rect.right - g_rect.left, shown);
    length_field(o->rect, 1, 5, g_rect.bottom - g_rect.top, shown);
}

// Rows 0 to 2 take the bytes from high to low: 0x336699 gives 0x33, 0x66 and 0x99 by shifts of 16,
// 8 and 0. The labels are entries 10 to 12 for RGB and 13 to 15 for HSV.
void colour_rows(const Rect& r, bool rgb) {
    for (int i = 0; i < 3; ++i) {
        const std::string v = rgb ? info_rgb_text(active_rgb() >> (16 - 8 * i) & 255, g_rgb)
                                  : info_hsv_text(active_hls(), i);
        field(r, 3, i, short((rgb ? 10 : 13) + i), &v);
    }
}

void InfoPalDrawTL_HSV(quickdraw_rect_object* o, Rect*) {
    if (!o) return;
    erase(o->rect);
    // With the dropper the object holds three colour rows instead of two corner rows;
    // InfoPalDrawBR_RGB makes the same choice.
    if (tool() == kDropperTool) return colour_rows(o->rect, false);
    const bool shown = info_shows_selection(tool());
    length_field(o->rect, 0, 6, g_rect.top, shown);
    length_field(o->rect, 1, 7, g_rect.left, shown);
}

void InfoPalDrawBR_RGB(quickdraw_rect_object* o, Rect*) {
    if (!o) return;
    erase(o->rect);
    if (tool() == kDropperTool) return colour_rows(o->rect, true);
    const bool shown = info_shows_selection(tool());
    length_field(o->rect, 0, 8, g_rect.bottom, shown);
    length_field(o->rect, 1, 9, g_rect.right, shown);
}

void InfoPalDrawDimensions(quickdraw_rect_object* o, Rect*) {
    if (!o) return;
    erase(o->rect);
    canvas* doc = document();
    if (!doc) return;
    const Grid g;
    const Rect& r = o->rect;
    short top = r.top;
    Str255 text;
    // Each call moves top down by one row, so the order of the calls is the order on screen. The
    // label starts at the left edge and the values one letter width in.
    auto line = [&](const std::string& s, bool label) {
        Str255 t;
        DrawQDText(pascal(s, t), Rect{top, short(r.left + (label ? 0 : g.w)), short(top + g.h), r.right},
                   kLabelThemeFont, 0, false);
        top = short(top + g.h - 2);
    };
    // Returns a copy, because the next call overwrites the shared text buffer.
    auto words = [&](short index) {
        list_string(kDimensionWords, index, text);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    };
    const short u = units();
    // The unit's number is used directly as its index in the word list, so the list has to follow
    // the numbering of the units.
    const std::string unit = words(u), pixel_unit = words(kUnitPixels);
    for (int side = 0; side < 2; ++side) {
        const long pixels = side == 0 ? doc->width : doc->height;
        line(words(short(9 + side)), true);
        if (u == kUnitPixels) {
            line(std::to_string(pixels) + " " + pixel_unit, false);
        } else {
            line(length(doc, pixels) + " " + unit, false);
            line("(" + std::to_string(pixels) + " " + pixel_unit + ")", false);
        }
    }
    line(words(11), true);
    char b[64];
    // The document's resolution unit: 2 centimetres, anything else inches.
    const bool inches = doc->resolution_unit != 2;
    // The resolution is kept per inch, so it is divided by 2.54 for centimetres: 72 per inch reads
    // 28.3.
    std::snprintf(b, sizeof b, "%5.1f %s", inches ? resolution(doc) : resolution(doc) / 2.54,
                  words(inches ? 12 : 13).c_str());
    std::string s = b;
    // The width of 5 pads short numbers with leading blanks, which would indent the line.
    s.erase(0, s.find_first_not_of(' '));
    line(s, false);
}

void InfoPalDrawPreview(quickdraw_rect_object* o, Rect*) {
    if (!o) return;
    const Rect& r = o->rect;
    canvas* doc = document();
    if (!doc) {
        PaintRect(nullptr, r, kGrey, false);
        return frame(r);
    }
    erase(r);
    // The frame goes round the rectangle the thumbnail really took, not round the whole object.
    if (g_preview == 0) return frame(draw_thumbnail(doc, r));
    InfoPageFormat format;
    const bool have = g_services.page_format && g_services.page_format(format);
    // Without a format the layout comes back empty. The offsets below then give the object's
    // centre, and the empty frame is drawn there.
    const InfoPageLayout layout = info_page_layout(short(r.right - r.left), short(r.bottom - r.top), doc->width,
                                                   doc->height, resolution(doc), have ? &format : nullptr);
    // The paper centred in the object; the image placed on it.
    const short dh = short(r.left + (r.right - r.left - layout.paper.right) / 2);
    const short dv = short(r.top + (r.bottom - r.top - layout.paper.bottom) / 2);
    Rect paper = layout.paper, image = layout.image;
    OffsetRect(&paper, dh, dv);
    OffsetRect(&image, dh, dv);
    if (paper.right > paper.left && paper.bottom > paper.top) {
        PaintRect(nullptr, paper, kGrey, false);
        frame(paper);
    }
    Rect on_paper{0, 0, 0, 0};
    if (!SectRect(&image, &paper, &on_paper)) {
        // Nothing to place (no usable print setup): the frame of an empty rectangle.
        const Rect empty{dv, dh, dv, dh};
        return frame(empty);
    }
    // The thumbnail is fitted into the overlap of image and paper, so nothing is drawn beyond the
    // paper.
    frame(draw_thumbnail(doc, on_paper));
}

void redraw(short category) { update_void_dispatcher(category, true); }

// Shows or hides the icons of two categories. A picture without a draw procedure does not
// redraw itself, so the places each leaves and takes are drawn here.
void show_icons(std::initializer_list<short> categories, bool show) {
    for (short c : categories) {
        // The rectangles are copied before the call below, because an object that is moved no
        // longer knows its old place, which has to be redrawn too.
        std::vector<std::pair<palette_obj*, Rect>> was;
        for (palette_obj* o = get_next_obj_in_upd_cat(nullptr, c); o; o = get_next_obj_in_upd_cat(o, c))
            was.emplace_back(o, o->rect);
        show_hide_objects_in_updt_cat(show, c, false);
        for (const auto& [o, r] : was) {
            // An unchanged left edge counts as not moved, and such an object needs no drawing
            // here.
            if (r.left == o->rect.left) continue;
            // The qualified name calls the base class's Update directly, bypassing an override. It
            // runs once for the place left and once for the place taken.
            o->palette_obj::Update(true, r);
            o->palette_obj::Update(true, o->rect);
        }
    }
}

}  // namespace

std::string info_length_text(long pixels, short units, double converted) {
    if (units == kUnitPixels) return std::to_string(pixels);
    // Blanks removed and the user's decimal point, as the sliders' readouts write it.
    Str255 text;
    fixed_decimal_text(converted, "%6.2f", text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// For 128 the modes give "128", "50%" (12800 / 255, cut to a whole number) and "80". A mode other
// than 1 or 2 is written as a decimal number.
std::string info_rgb_text(UInt32 byte, short mode) {
    char b[16];
    byte &= 255;
    if (mode == 1) std::snprintf(b, sizeof b, "%u%%", unsigned(byte * 100 / 255));
    else if (mode == 2) std::snprintf(b, sizeof b, "%X", unsigned(byte));
    else std::snprintf(b, sizeof b, "%u", unsigned(byte));
    return b;
}

std::string info_hsv_text(UInt32 hls, int channel) {
    // Channel 0 is the top byte. 0x80FF4000 gives 50%, 100% and 25% for channels 0 to 2. A channel
    // above 3 would make the shift negative, which is undefined.
    const UInt32 v = hls >> (24 - 8 * channel) & 255;
    return std::to_string(channel == 0 ? v * 100 / 256 : v * 100 / 255) + "%";
}

// Bit n of the mask stands for tool n; bits 2, 4, 5, 9, 10, 13 and 14 are set. The range is tested
// first because shifting a 32-bit value by a negative count or by 32 or more is undefined.
bool info_shows_selection(short tool) { return tool >= 0 && tool < 32 && ((0x6634u >> tool) & 1); }

void InfoPal_SetPreviewMode(short mode) {
    // Any value other than 1 selects the plain document preview.
    g_preview = mode == 1 ? 1 : 0;
    redraw(kFirstCategory);
}
short InfoPal_GetPreviewMode() { return g_preview; }

void InfoPal_SetRGBMode(short mode) {
    // A repeated mode returns early, which spares the menu and palette updates.
    if (mode < 0 || mode > 2 || mode == g_rgb) return;
    g_rgb = mode;
    for (short c : kRGBModeCategories) classic_palette_menu_category(c);
    redraw(kLastCategory);
}
short InfoPal_GetRGBMode() { return g_rgb; }
void InfoPal_SetSelRect(const Rect& rect) { g_rect = rect; }
Rect InfoPal_GetSelRect() { return g_rect; }
void InfoPal_SetMousePt(Point where) { g_mouse = where; }
Point InfoPal_GetMousePt() { return g_mouse; }

InfoPageLayout info_page_layout(short object_width, short object_height, long doc_width, long doc_height,
                                double resolution, const InfoPageFormat* format) {
    InfoPageLayout out;
    // Written as !(resolution > 0) so that a NaN is refused as well as zero and negative values.
    if (!format || doc_width <= 0 || doc_height <= 0 || !(resolution > 0)) return out;
    const InfoPageFormat& f = *format;
    const double pw = f.page_right - f.page_left, ph = f.page_bottom - f.page_top;
    const double paper_w = f.paper_right - f.paper_left, paper_h = f.paper_bottom - f.paper_top;
    if (!(pw > 0 && ph > 0 && paper_w > 0 && paper_h > 0)) return out;
    // Pixels become points at 72 to the inch: 600 pixels at 300 per inch are 144 points.
    double iw = double(doc_width) * 72 / resolution, ih = double(doc_height) * 72 / resolution;
    if (f.size_to_fit) {
        // Points per pixel at which the whole image just fits the page, whatever its resolution. A
        // 1000 by 500 document on a 540 by 720 page gets 0.54 and becomes 540 by 270. Small
        // documents are enlarged by the same rule.
        const double fit = std::min(pw / 72 / double(doc_width), ph / 72 / double(doc_height)) * 72;
        iw = double(doc_width) * fit, ih = double(doc_height) * fit;
    }
    // The image centred on the page, in the paper's coordinates.
    const double il = f.page_left + (pw - iw) / 2 - f.paper_left, it = f.page_top + (ph - ih) / 2 - f.paper_top;
    // One scale for both directions keeps the paper's shape: 612 by 792 points in a 100 by 100
    // object gives about 0.126, so the paper is drawn 77 wide and 100 high.
    const double scale = std::min(object_width / paper_w, object_height / paper_h);
    if (!(scale > 0)) return out;
    // Clamped before the cast, since an image far larger than its paper could pass the range of a
    // short. Using floor rounds negative edges in the same direction as positive ones.
    const auto px = [](double v) { return short(std::clamp(std::floor(v + 0.5), -32000.0, 32000.0)); };
    out.paper = Rect{0, 0, px(paper_h * scale), px(paper_w * scale)};
    // The left and top edges can be negative when the image is larger than the page; the preview
    // clips them to the paper.
    out.image = Rect{px(it * scale), px(il * scale), px((it + ih) * scale), px((il + iw) * scale)};
    return out;
}

void UpdateInfoPalette() {
    score_card_object* section = CScoreCardMgr::GetAt(kInfoSection);
    if (!section) return;
    // With the dropper the colour rows' icons stand where the selection corners' do.
    const bool dropper = tool() == kDropperTool;
    // Hidden first, so that the shown ones are drawn last over the places they share.
    show_icons({dropper ? kTopLeftIcon : kHSVIcon, dropper ? kBottomRightIcon : kRGBIcon}, false);
    show_icons({dropper ? kHSVIcon : kTopLeftIcon, dropper ? kRGBIcon : kBottomRightIcon}, true);
    for (short c = kFirstCategory; c <= kLastCategory; ++c) update_void_dispatcher(c, false);
    // Only a section that has a window and is visible is invalidated; the category updates above
    // run in either case.
    if (section->owner && section->owner->window && score_card_visible(section))
        InvalWindowRect(section->owner->window, &section->rect);
}

void install_info_palette_services(const InfoPaletteServices* services) {
    // The struct is copied, so the caller's need not stay alive. Null brings back the defaults:
    // pixels and no page format.
    g_services = services ? *services : InfoPaletteServices{};
}

void install_info_palette() {
    // The selection rectangle arrives through this receiver rather than through an operation
    // called by name.
    set_info_palette_rect_receiver(InfoPal_SetSelRect);
    install_operation("InfoPalDrawPreview", InfoPalDrawPreview);
    install_operation("InfoPalDrawDimensions", InfoPalDrawDimensions);
    install_operation("InfoPalDrawXY", InfoPalDrawXY);
    install_operation("InfoPalDrawWH", InfoPalDrawWH);
    install_operation("InfoPalDrawTL_HSV", InfoPalDrawTL_HSV);
    install_operation("InfoPalDrawBR_RGB", InfoPalDrawBR_RGB);
    install_operation("InfoPal_GetRGBMode", InfoPal_GetRGBMode);
    install_operation("InfoPal_GetPreviewMode", InfoPal_GetPreviewMode);
    install_operation("InfoPal_SetRGBMode", InfoPal_SetRGBMode);
    // The menu's RGB commands call it by its older name.
    install_operation("InfoPalSetRGBMode", InfoPal_SetRGBMode);
    install_operation("InfoPal_SetPreviewMode", InfoPal_SetPreviewMode);
    install_operation("UpdateInfoPalette", UpdateInfoPalette);
}
