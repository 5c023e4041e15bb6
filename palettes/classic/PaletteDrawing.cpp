/*
 * Paints a palette window and supplies the text, fills, triangles and font numbers used in drawing
 * it. draw_palette composes the shared objects and those of the current state in an offscreen
 * picture, copies it to the window, lets the objects draw directly on top and finishes with the
 * frame. Text is rendered from font outlines into a picture, moving a 16.16 pen position that the
 * caller passes in. The interface font and the area-redraw hook are globals, and the older
 * dialogs' font numbers are read from string lists on first request.
 */
#include "palettes/classic/PaletteDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/FixedMath.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/ShapeRenderers.h"
#include "palettes/classic/PaletteObject.h"
#include "platform/core/MacMemory.h"
#include "platform/fonts/Fonts.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"

namespace {

// A missing list or index gives an empty string, which the font loaders below take as a request
// for their defaults.
std::string list_item(short list, short index) {
    Str255 s{0};
    GetIndString(s, list, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

constexpr short kScrollBarType = 21;
// The side of a window scroll bar, which the grow box and the strip beside it take.
constexpr short kScrollBarSide = 15;

bool meets(const Rect& a, const Rect& b, Rect* out) { return SectRect(&a, &b, out); }

// Pass 2 of every object of a list; true when one drew.
bool draw_offscreen(TQueue* head, pic_handle pic, Rect* area) {
    bool drew = false;
    for (TQueue* e = head->next; e != head; e = e->next)
        drew = static_cast<palette_obj*>(e)->draw(pic, area, kDrawOffscreen) || drew;
    return drew;
}

void draw_window(TQueue* head, pic_handle pic, const Rect& area, const Rect& update, bool top) {
    for (TQueue* e = head->next; e != head; e = e->next) {
        auto* o = static_cast<palette_obj*>(e);
        const bool wide = top && o->type == kScrollBarType;
        Rect clip;
        // A scroll bar among the shared objects lies beside the content, so it is tested against
        // the whole update rectangle; tested against the content area it would be skipped.
        if (!meets(o->bounds, wide ? update : area, &clip)) continue;
        ClipRect(&clip);
        // The object is told a different area by case: a scroll bar gets the update rectangle,
        // other shared objects the content area, and an object of the current state just its own
        // visible part.
        Rect given = wide ? update : top ? area : clip;
        o->draw(pic, &given, kDrawWindow);
    }
}

RGBColor theme_brush(ThemeBrush brush) {
    RGBColor c{0, 0, 0};
    GetThemeBrushAsColor(brush, 32, true, &c);
    return c;
}

RGBColor rgb_of(UInt32 pixel) {
    // Multiplying by 257 spreads a byte over 16 bits, so 0x80 becomes 0x8080 and 0xFF becomes
    // 0xFFFF; the top byte of the pixel is ignored.
    return RGBColor{UInt16(((pixel >> 16) & 0xFF) * 257), UInt16(((pixel >> 8) & 0xFF) * 257),
                    UInt16((pixel & 0xFF) * 257)};
}

void draw_frame(palette* p, const Rect& bounds, const Rect& content, const Rect& update) {
    const RGBColor frame = theme_brush(27);
    if (p->flags & (kPaletteResizable | kPaletteSectionOpen)) {
        RgnHandle outside = NewRgn(), inner = NewRgn(), limit = NewRgn();
        RectRgn(outside, &bounds);
        Rect kept = content;
        // Keeping 15 more pixels on the right leaves that strip out of the fill below, which runs
        // after the window pass and would otherwise paint over a scroll bar drawn there.
        if (p->flags & kPaletteSectionLayout) kept.right += kScrollBarSide;
        RectRgn(inner, &kept);
        DiffRgn(outside, inner, outside);
        RectRgn(limit, &update);
        SectRgn(outside, limit, outside);
        const RGBColor bg = rgb_of(GetBackgroundColor());
        RGBForeColor(&bg);
        PaintRgn(outside);
        DisposeRgn(outside);
        DisposeRgn(inner);
        DisposeRgn(limit);
        if (p->flags & kPaletteResizable) {
            const Point at{short(bounds.bottom - kScrollBarSide),
                           short(bounds.right - kScrollBarSide)};
            DrawThemeStandaloneGrowBox(at, 10, false, kThemeStateActive);
        }
        // FrameRect draws inside its rectangle, so growing the content by one pixel puts the line
        // just outside it, where it covers no object.
        Rect edge = content;
        edge.top -= 1, edge.left -= 1, edge.right += 1;
        if (p->flags & kPaletteSectionLayout) edge.bottom += 1;
        RGBForeColor(&frame);
        FrameRect(&edge);
    } else if (p->flags & kPaletteScoreCard) {
        Rect edge = bounds;
        edge.top += 1;
        RGBForeColor(&frame);
        FrameRect(&edge);
    }
}

// Drawn outside the window's paint, the area is shown at once; a window that has not had its
// first drawing yet gets it whole from its update, so drawing a part of it now would be undone.
void redraw_area(palette* p, const Rect& area) {
    if (p && p->window && WindowAwaitsWholeUpdate(p->window)) return;
    // draw_palette returns false for a null palette or one without a visible window, so p->window
    // is read here only when both exist.
    if (draw_palette(p, &area, 0)) QDFlushPortBuffer(GetWindowPort(p->window), nullptr);
}

}  // namespace

CFont* UI_font = nullptr;

// Also installs redraw_area as the hook for redrawing part of a palette. The font may be null: the
// text functions below then draw nothing and measure zero.
void set_interface_font(CFont* font) {
    UI_font = font;
    g_draw_palette_area = redraw_area;
}

bool init_interface_font() {
    if (!the_font_list) return false;
    set_interface_font(the_font_list->LoadFont(list_item(400, 124).c_str()));
    return UI_font != nullptr;
}

// The rectangle is empty for a null palette or one without a window. For a port 200 wide and 300
// high, a score card's content runs from 1 to 184 across, and its bottom is 285 with a section
// open, 300 otherwise.
void palette_get_content_rect(const palette* p, Rect* out) {
    *out = Rect{0, 0, 0, 0};
    if (!p || !p->window) return;
    GetWindowPortBounds(p->window, out);
    if (p->flags & kPaletteScoreCard) {
        // The sections sit inside a one-pixel frame, the scroll bar beside them.
        out->left = short(out->left + 1);
        out->right = short(out->right - kScrollBarSide - 1);
        if (p->flags & kPaletteSectionOpen) out->bottom = short(out->bottom - kScrollBarSide);
    } else if (p->flags & kPaletteResizable) {
        out->bottom = short(out->bottom - kScrollBarSide);
    }
}

bool draw_palette(palette* p, const Rect* rect, short flags) {
    if (!p || !p->window || !IsWindowVisible(p->window)) return false;
    // A state number other than zero needs its state object; without one nothing is drawn, not
    // even the shared objects.
    if (p->current_state_number != 0 && !p->current_state) return false;
    g_draw_palette_area = redraw_area;
    GrafPtr saved_port = CurrentPort();
    SetPortWindowPort(p->window);
    RgnHandle saved_clip = NewRgn();
    GetClip(saved_clip);
    text_disabled_color = 0xFF777777u;
    Rect bounds;
    GetWindowPortBounds(p->window, &bounds);
    // A null rect means the whole window. The update rectangle may reach beyond the content, since
    // the frame and scroll bars are drawn from it too.
    const Rect update = rect ? *rect : bounds;
    Rect content;
    palette_get_content_rect(p, &content);
    Rect area;
    if (!(flags & kDrawFrameOnly) && meets(update, content, &area)) {
        const short h = short(area.bottom - area.top), w = short(area.right - area.left);
        pic_handle pic = quick_make_new_pic(h, w);
        // Only the picture taken here as the shared one is given back as it: a drawing nested in
        // this one (an object's first drawing may ask for more) finds the shared picture taken
        // and draws into one of its own, and must not give back the shared one still drawn into.
        const bool quick = pic != nullptr;
        if (!pic) {
            // Halves down to single rows; a row that still cannot be had is drawn directly.
            if (h > 1) {
                // The update rectangle is split, not the content area, because each nested call
                // also draws its share of the frame; this path therefore returns without reaching
                // draw_frame. Rows 0 to 100 become 0 to 50 and 50 to 100. As h is above 1, both
                // halves are shorter than the whole and the recursion ends.
                const short middle = short(update.top + (update.bottom - update.top) / 2);
                const Rect top{update.top, update.left, middle, update.right};
                const Rect bottom{middle, update.left, update.bottom, update.right};
                draw_palette(p, &top, 0);
                draw_palette(p, &bottom, 0);
                SetClip(saved_clip);
                DisposeRgn(saved_clip);
                SetPort(saved_port);
                return true;
            }
            pic = make_new_pic(h, w);
        }
        ClipRect(&area);
        bool drew = false;
        if (pic) {
            background_fill(pic, 0, 0);
            // Shared objects go first, so those of the current state lie over them.
            drew = draw_offscreen(&p->objects, pic, &area);
            if (p->current_state) drew = draw_offscreen(&p->current_state->objects, pic, &area) || drew;
        }
        if (drew) {
            // QuickDraw tints copied pixels with the port's colours; black on white keeps them as
            // they were composed.
            const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
            RGBForeColor(&black);
            RGBBackColor(&white);
            draw_pic(pic, &area);
        } else {
            // Without a picture, or when no object drew into it, the area still needs its
            // background before the window pass draws on top.
            const RGBColor bg = rgb_of(GetBackgroundColor());
            RGBForeColor(&bg);
            PaintRect(&area);
        }
        // The picture is already on the screen, so it is released before the window pass, whose
        // objects receive a null picture.
        if (quick)
            dispose_quick_pic();
        else
            dispose_pic(pic);
        draw_window(&p->objects, nullptr, area, update, true);
        if (p->current_state) draw_window(&p->current_state->objects, nullptr, area, update, false);
        // draw_window leaves the clip at the last object's bounds; the frame needs the full update
        // rectangle again.
        ClipRect(&update);
    }
    draw_frame(p, bounds, content, update);
    SetClip(saved_clip);
    DisposeRgn(saved_clip);
    SetPort(saved_port);
    return true;
}

// ---- interface text

namespace {

CPixel pixel_of(UInt32 colour) {
    CPixel c;
    c.Put(colour);
    return c;
}

}  // namespace

// Metrics are for a size of one, so an advance of 0x8000 (0.5) at size 10 moves the pen 5 pixels.
void CharacterAdvance(CFont* font, UInt32 code, Fixed size, CFixedPoint2& position) {
    if (!font) return;
    TCharacterMetrics m;
    font->GetMetrics(code, m);
    position.x += ZFixMul(m.advanceX, size);
    position.y += ZFixMul(m.advanceY, size);
}

void DrawCharacter(CPicture* picture, CFont* font, UInt32 code, Fixed size, CFixedPoint2& position,
                   UInt32 colour, Fixed opacity, short mode, bool vertical) {
    if (!font) return;
    // Spaces and returns have no outline to render, and without a usable picture nothing is
    // rendered; in these cases the pen still advances below.
    if (code != 32 && code != 13 && picture && picture->HasPixels()) {
        CAffine2D t;
        // Vertical text is turned a quarter: the size moves to the off-diagonal terms, and the
        // advance below turns the same way, with advanceX going down the page.
        if (vertical)
            t.Init(0, size, -size, 0, position.x, position.y);
        else
            t.Init(size, 0, 0, size, position.x, position.y);
        const CRect whole(0, 0, SInt32(picture->Height()), SInt32(picture->Width()));
        if (CQueue* contours = font->BeginUsingShapes(code)) {
            for (CQueue* q = contours->Begin(); q != contours->End(); q = q->next) {
                CShape* s = ShapeOf(q);
                // The shapes come from the font and are used again for later characters, so colour
                // and opacity are set before each rendering.
                s->fillColor = pixel_of(colour);
                s->fillOpacity = opacity;
                RenderShapeIntoPicture(the_scan_converter, s, mode, &t, picture, &whole);
            }
            font->EndUsingShapes(code);
        }
    }
    TCharacterMetrics m;
    font->GetMetrics(code, m);
    if (vertical) {
        position.y += ZFixMul(m.advanceX, size);
        position.x -= ZFixMul(m.advanceY, size);
    } else {
        position.x += ZFixMul(m.advanceX, size);
        position.y += ZFixMul(m.advanceY, size);
    }
}

void DrawCStr(CPicture* picture, CFont* font, const char* text, Fixed size, CFixedPoint2& position,
              UInt32 colour, Fixed opacity, short mode, bool vertical) {
    if (!font || !text || !*text) return;
    const size_t length = std::min<size_t>(std::strlen(text), 1023);
    // Tab stops are 2.5 times the size apart, rounded to whole pixels: 25 at size 10. A size so
    // small that this rounds to zero skips tabs, which also avoids dividing by zero.
    const Fixed tab = Fixed(std::lround(double(size) / 65536.0 * 2.5)) << 16;
    // The cached route serves horizontal text of a whole size below 20 whose baseline starts on a
    // whole pixel; size 10 qualifies, 10.5 does not.
    const bool cached = (size & 0xFFFF) == 0 && size < (20 << 16) && (position.y & 0xFFFF) == 0 &&
                        !vertical;
    const Fixed start = position.x;
    long previous = -1;
    for (size_t i = 0; i < length; ++i) {
        const UInt32 c = static_cast<unsigned char>(text[i]);
        if (c == 9) {
            // Stops are counted from the start of the text, and a tab always moves on: with stops
            // of 25, a pen at 30 goes to 50, and one exactly at 25 also goes to 50.
            if (tab > 0) position.x = start + Fixed(((position.x - start) / tab + 1) * tab);
        } else if (c != 13 && c != 10) {
            // Kerning moves the pen before the character is drawn. The initial -1 and control
            // codes such as tab fall below 32, so no pair is formed with them.
            if (previous >= 32) position.x += ZFixMul(font->GetKerningOffset(UInt32(previous), c), size);
            if (cached && c != 32 && picture)
                font->CachedDrawCharacter(picture, c, size, position, pixel_of(colour), opacity,
                                          mode, nullptr);
            else
                DrawCharacter(picture, font, c, size, position, colour, opacity, mode, vertical);
        }
        previous = long(c);
    }
}

// Sums kerning and advances from a pen at zero and returns 16.16 pixels; a null font or text gives
// 0.
Fixed StrWidth(CFont* font, const char* text, Fixed size) {
    if (!font || !text) return 0;
    CFixedPoint2 p(0, 0);
    long previous = -1;
    for (const char* s = text; *s; ++s) {
        const UInt32 c = static_cast<unsigned char>(*s);
        if (previous >= 32) p.x += ZFixMul(font->GetKerningOffset(UInt32(previous), c), size);
        CharacterAdvance(font, c, size, p);
        previous = long(c);
    }
    return p.x;
}

namespace {
std::string c_string(const unsigned char* p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}
}  // namespace

short interface_string_width(const unsigned char* text) {
    // Adding 0x8000 rounds to the nearest pixel, so 12.5 gives 13. The size must stay the same as
    // in DrawAntiAliasedText, or measured and drawn text would differ.
    return short((StrWidth(UI_font, c_string(text).c_str(), 10 << 16) + 0x8000) >> 16);
}

void DrawAntiAliasedText(pic_handle pic, const Rect* rect, const unsigned char* text, short h,
                         short v, UInt32 colour) {
    if (!rect || !pic_pixels(pic)) return;
    CPicture picture;
    pic_to_CPicture(pic, picture);
    // h and v share rect's coordinates, while the picture starts at rect's top left corner: h 50
    // with a left edge of 40 becomes 10.
    CFixedPoint2 at(long(h - rect->left) << 16, long(v - rect->top) << 16);
    DrawCStr(&picture, UI_font, c_string(text).c_str(), 10 << 16, at, colour, 0x13000, 0, false);
}

bool palette_fill_rect(pic_handle pic, const Rect* update, const Rect* rect, UInt32 colour) {
    Rect r;
    if (!update || !rect || !SectRect(update, rect, &r)) return false;
    // The clipped rectangle is moved into the picture's coordinates; false above means that
    // nothing was there to fill.
    OffsetRect(&r, short(-update->left), short(-update->top));
    fill_pic_rect(pic, &r, colour);
    return true;
}

void background_fill(pic_handle pic, short top, short left) {
    Rect all{0, 0, 0, 0};
    get_rect_from_pic(pic, &all);
    const Rect r{top, left, all.bottom, all.right};
    fill_pic_rect(pic, &r, GetBackgroundColor());
}

void palette_draw_triangle(const Rect* r, short direction) {
    if (!r) return;
    switch (direction) {
        // Directions 1 to 4 point left, right, up and down. Lines start at the wide side and lose
        // a pixel at both ends: a height of 7 gives columns of 7, 5, 3 and 1, fewer if the
        // rectangle is narrower. The port's current colour is used.
        case 1:
            for (short x = short(r->right - 1), t = r->top, b = short(r->bottom - 1);
                 x >= r->left && t <= b; --x, ++t, --b)
                MoveTo(x, t), LineTo(x, b);
            break;
        case 2:
            for (short x = r->left, t = r->top, b = short(r->bottom - 1); x < r->right && t <= b;
                 ++x, ++t, --b)
                MoveTo(x, t), LineTo(x, b);
            break;
        case 3:
            for (short y = short(r->bottom - 1), l = r->left, rt = short(r->right - 1);
                 y >= r->top && l <= rt; --y, ++l, --rt)
                MoveTo(l, y), LineTo(rt, y);
            break;
        case 4:
            for (short y = r->top, l = r->left, rt = short(r->right - 1); y < r->bottom && l <= rt;
                 ++y, ++l, --rt)
                MoveTo(l, y), LineTo(rt, y);
            break;
        default:
            break;
    }
}

void dispose_res_handle(Handle h) {
    if (!h) return;
    // A resource's handle is shared by every object showing that picture: it stays with its
    // file, which frees it when closed.
    if (HGetState(h) & 0x20) return;
    DisposeHandle(h);
}

// ---- the fonts of the older dialogs

namespace {

// -1 means not loaded yet. A loader sets both font and size, so whichever getter is called first
// fills in the pair.
short mono_font_num = -1, mono_font_size = -1;
short label_font_num = -1, label_font_size = -1;

// The match is exact, capitals included; an unlisted name gives the caller's default.
short named_font(const std::string& name, short otherwise) {
    static const struct {
        const char* name;
        short number;
    } kNames[] = {{"applFont", 1}, {"systemFont", 0}, {"geneva", 3}, {"monaco", 4},
                  {"times", 20},   {"helvetica", 21}, {"symbol", 23}};
    for (const auto& n : kNames)
        if (name == n.name) return n.number;
    return otherwise;
}

short size_of(const std::string& text) {
    if (text.empty()) return 9;
    // Text that is not a number reads as 0 and is raised to 1, while "200" is lowered to 127; an
    // empty string has already given 9.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return short(std::clamp(v, 1L, 127L));
}

void load_mono_fonts() {
    short list = 16031;
    std::string name = list_item(16031, 10);
    // The list is switched together with the name, so that the size is read from the same list as
    // the font.
    if (name.empty()) list = 31, name = list_item(31, 10);
    mono_font_size = size_of(list_item(list, 11));
    if (name.empty()) {
        mono_font_num = 4;
        return;
    }
    Str255 pascal{0};
    pascal[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(pascal + 1, name.data(), pascal[0]);
    short number = 0;
    GetFNum(pascal, &number);
    // GetFNum gives 0 for a font it does not know; the name is then tried in the table, and 4 is
    // the last resort.
    mono_font_num = number != 0 ? number : named_font(name, 4);
}

void load_label_fonts() {
    const std::string name = list_item(16031, 1);
    // Label names are looked up in the table alone, without GetFNum, and fall back to 3.
    label_font_num = name.empty() ? 3 : named_font(name, 3);
    label_font_size = size_of(list_item(16031, 2));
}

}  // namespace

short get_numeric_font() {
    if (mono_font_num < 0) load_mono_fonts();
    return mono_font_num;
}
short get_numeric_font_size() {
    if (mono_font_size < 0) load_mono_fonts();
    return mono_font_size;
}
// Changes the font and size of the current port and does not restore them, so a caller that needs
// the old ones must save them first.
void set_9pt_numeric_font() {
    TextFont(get_numeric_font());
    TextSize(get_numeric_font_size());
}
short get_label_font() {
    if (label_font_num < 0) load_label_fonts();
    return label_font_num;
}
short get_label_font_size() {
    if (label_font_size < 0) load_label_fonts();
    return label_font_size;
}
void set_9pt_label_font() {
    TextFont(get_label_font());
    TextSize(get_label_font_size());
}
