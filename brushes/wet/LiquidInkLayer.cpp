/*
 * Keeps liquid ink as float heights (dd) and colours (wd), and renders the two into the layer's
 * visible pixels (pd). RenderLiquidInkVector and RenderLiquidInk place metaballs along a stroke or
 * at a point; run_type turns the brush's type into changes of heights and colours, and the touched
 * area goes back to the caller. m2d_draw_R is a separate step that turns heights above the
 * threshold into coverage and lights the colours. The layers share static scratch buffers, so
 * assure_private_buffers has to succeed before a deposit or a rendering.
 */
#include "brushes/wet/LiquidInkLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/BristleTypes.h"
#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/wet/SoftenPlanes.h"
#include "brushes/wet/WetLayerStack.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "core/KVUtils.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "platform/frameworks/ZoziruvaLighting.h"

// Scratch shared by all liquid-ink layers: two rows of heights and one of pixels, gRowSize long.
// Their contents last for one operation, so two layers cannot be worked on at the same time.
float* liquid_ink_layer::gRowVal1 = nullptr;
float* liquid_ink_layer::gRowVal2 = nullptr;
UInt32* liquid_ink_layer::gScanBuf = nullptr;
SInt32 liquid_ink_layer::gRowSize = 0;
// Holds floats while heights are softened and pixels while colours are.
UInt32* liquid_ink_layer::gSoftenBuf = nullptr;
SInt32 liquid_ink_layer::gSoftenBufSize = 0;

namespace {

// The same value as kNewLiquidInkLayerToken; the two belong together.
constexpr short kCreateUndoToken = 308;
constexpr short kMargin = 50;
constexpr short kNameIndex = 624;
constexpr int kMaxMetaballs = 10000;
// The top byte counts the wrong way round for coverage: 255 is no ink and 0 is full ink.
constexpr UInt32 kEmptyPixel = 0xFF000000u;

// Copies the bits, so the plane can be filled with a float value although it is made of 32-bit
// words.
UInt32 float_bits(float f) {
    UInt32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Turned inside out, so that the first add_rect replaces all four sides. If nothing is added it
// still counts as empty.
Rect empty_rect() { return Rect{0x7FFF, 0x7FFF, -32768, -32768}; }

void add_rect(Rect& to, const Rect& r) {
    to.top = std::min(to.top, r.top);
    to.left = std::min(to.left, r.left);
    to.bottom = std::max(to.bottom, r.bottom);
    to.right = std::max(to.right, r.right);
}

// The cast cuts toward zero, so a negative value with a fraction needs one less: -1.5 becomes -1
// and then -2.
SInt16 true_floor(float v) {
    const SInt16 t = SInt16(std::clamp(v, -32768.0f, 32767.0f));
    return float(t) > v ? SInt16(t - 1) : t;
}
// The counterpart for the upper side: 2.25 is cut to 2 and raised to 3, while -1.5 is cut to -1
// and stays.
SInt16 true_ceiling(float v) {
    const SInt16 t = SInt16(std::clamp(v, -32768.0f, 32767.0f));
    return float(t) < v ? SInt16(t + 1) : t;
}

// Rows of floats kept as their bits in a 32-bit plane.
void get_heights(picture_database& db, short row, short column, short n, float* out) {
    RIP_pb_get(db, row, column, n, reinterpret_cast<UInt32*>(out));
}
void put_heights(picture_database& db, short row, short column, short n, const float* in) {
    RIP_pb_put(db, row, column, n, reinterpret_cast<const UInt32*>(in));
}

// Takes the square root of the distance from the threshold and keeps its side. With t = 0, a
// height of 0.25 becomes 0.5, 4 becomes 2 and -0.25 becomes -0.5: the slope grows steeper near the
// ink's edge and flatter far above it.
float reshape(float h, float t) {
    const float d = h - t;
    return d > 0 ? t + std::sqrt(d) : t - std::sqrt(-d);
}

// How far along the way from a to b the height crosses t: from 3 to -1 with t = 0 it is 0.75. The
// ends have to lie on different sides of t, otherwise the division can be by zero.
float delta(float a, float b, float t) { return (a - t) / (a - b); }
// These areas are parts of a pixel of side 1, worked out from the places where the ink's edge cuts
// its sides.
float triangle(float p, float q) { return p * q * 0.5f; }
float minus_triangle(float p, float q) { return 1 - p * q * 0.5f; }
float two_triangle(float p, float q, float r, float s) { return p * q * 0.5f + r * s * 0.5f; }
float trapezoid(float p, float q) { return (p + q) * 0.5f; }
// Coverage turned into the mask byte: 1 gives 0, 0 gives 255, and one half gives 127.5, rounded to
// 128.
UInt32 mask_given_frac(float f) {
    const float m = (1 - f) * 255;
    return UInt32(std::clamp(long(std::lround(m)), 0L, 255L));
}

// The covered part of a pixel whose corners A B (top) C D (bottom) lie above or below t.
float coverage(float A, float B, float C, float D, float t, int k) {
    const auto e = [t](float p, float q) { return delta(p, q, t); };
    // k adds 1, 2, 4 and 8 for A, B, C and D above t, and each case uses just the sides whose ends
    // differ. For k = 1 with A = 3, B = C = -1 and t = 0, both crossings are at 0.75: the area is
    // 0.28125 and the mask 183.
    switch (k) {
        case 1:
            return triangle(e(A, B), e(A, C));
        case 2:
            return triangle(e(B, A), e(B, D));
        case 3:
            return trapezoid(e(A, C), e(B, D));
        case 4:
            return triangle(e(C, A), e(C, D));
        case 5:
            return trapezoid(e(A, B), e(C, D));
        case 6:
            // Two opposite corners above t count as two separate triangles, not as one joined
            // band; case 9 does the same for the other diagonal.
            return two_triangle(e(B, A), e(B, D), e(C, A), e(C, D));
        case 7:
            return minus_triangle(e(D, B), e(D, C));
        case 8:
            return triangle(e(D, B), e(D, C));
        case 9:
            return two_triangle(e(A, B), e(A, C), e(D, B), e(D, C));
        case 10:
            return trapezoid(e(B, A), e(D, C));
        case 11:
            return minus_triangle(e(C, A), e(C, D));
        case 12:
            return trapezoid(e(C, A), e(D, B));
        case 13:
            return minus_triangle(e(B, A), e(B, D));
        case 14:
            return minus_triangle(e(A, B), e(A, C));
        // Reached with k = 15, all four corners above t. The renderer deals with k = 0 before
        // calling.
        default:
            return 1;
    }
}

// The weight a mask of the canvas leaves at each column of a row (1 everywhere in mode 1).
struct MaskRow {
    // In mode 1 there is no mask, mode 3 uses the inverted mask and other modes use it as it is.
    // The owner sets pixels for each row; without them the weight is 1.
    SInt8 mode = 1;
    const UInt32* pixels = nullptr;
    float at(int i) const {
        if (mode == 1 || !pixels) return 1;
        const float m = float(pixels[i] >> 24);
        return (mode == 3 ? 255 - m : m) / 255.0f;
    }
};

// The setting is a pointer to a pointer; without one the result is null.
picture* drawing_buffer() {
    return glbLumivar.main_drawing_buffer ? *glbLumivar.main_drawing_buffer : nullptr;
}

}  // namespace

// Takes the squared distance, so points outside are dismissed without a root. Inside r0 the full
// amount counts, beyond R nothing, with a smooth fall between: halfway, t = 0.5 gives (3 - 1) x
// 0.25 = 0.5, half the amount.
float metaball_weight(const metaball& m, float d2) {
    if (d2 > m.R_2) return 0;
    // The test of R against r0 also covers a hard-edged metaball, whose inv_width is 0.
    if (d2 < m.r0_2 || m.R <= m.r0) return m.amount;
    const float t = (std::sqrt(d2) - m.r0) * m.inv_width;
    return m.amount * (1 - (3 - 2 * t) * t * t);
}

liquid_ink_layer::liquid_ink_layer() { kind = kCruiserLiquidInk; }

void liquid_ink_layer::set_defaults() {
    std::fill(std::begin(li_reals), std::end(li_reals), 0.0f);
    threshold() = 0;
    // With an amount of 0 the layer is rendered in its plain colours; lighting starts above 0.
    amount() = 0;
    // The shading record: 0.3 and 0.7 as floats and in 1/4096.
    li_reals[2] = 0.3f;
    li_reals[3] = 0.7f;
    li_reals[4] = 0.0f;
    // 0.3 x 4096 is 1228.8 and 0.7 x 4096 is 2867.2, both rounded. The floats and the shorts state
    // the same settings, so they have to change together.
    li_shorts[0] = 1229;
    li_shorts[1] = 2867;
    li_shorts[2] = 0;
}

// Makes the rendered plane anew and the other two only if they are absent. False may leave some
// planes made; Create then disposes of the whole layer.
bool liquid_ink_layer::give_planes() {
    picture_database::new_database(pd, this, width, height, kEmptyPixel, 0, true, 0, 0);
    if (!pd.valid()) return false;
    if (!dd.valid())
        picture_database::new_database(dd, this, width, height, float_bits(kNoInk), 3, true, 0, 0);
    if (!wd.valid())
        picture_database::new_database(wd, this, width, height, kEmptyPixel, 0, true, 0, 0);
    if (!dd.valid() || !wd.valid()) return false;
    // The size grows to whole tiles of 240 pixels, so two rows of tiles give a height of 480. From
    // here on width and height can exceed the bounds, which keep the size asked for.
    height = short(pd->GetYTiles() * 240);
    width = short(pd->GetXTiles() * 240);
    return true;
}

// Makes a layer that belongs to no canvas yet; attaching it is up to the caller. A given rectangle
// goes before the canvas's bounds, and with neither there is no layer.
liquid_ink_layer* liquid_ink_layer::Create(canvas* c, const Rect* r) {
    Rect area{0, 0, 0, 0};
    if (r)
        area = *r;
    else if (c)
        area = c->bounds;
    else
        return nullptr;
    // The size is worked out and checked as int, before it is narrowed to the layer's short
    // fields.
    const int rows = area.bottom - area.top, cols = area.right - area.left;
    constexpr int kLargest = kMaxPictureSide + 2 * kFloatingMargin;
    if (rows < 1 || cols < 1 || rows > kLargest || cols > kLargest) return nullptr;
    auto* l = new (std::nothrow) liquid_ink_layer;
    if (!l) {
        out_of_memory_alert();
        return nullptr;
    }
    l->opacity = 0xFFFF;
    l->height = short(rows);
    l->width = short(cols);
    l->width_unit = l->height_unit = 2;
    l->resolution_unit_2 = 1;
    l->resolution = 72.0f;
    if (!l->give_planes()) {
        out_of_memory_alert();
        dispose_picture_scrap(l);
        return nullptr;
    }
    l->bounds = area;
    // The origin turns layer pixels into canvas positions: row + origin_v and column + origin_h,
    // as the mask reading does.
    l->origin_h = area.left;
    l->origin_v = area.top;
    // The rendered pixels carry the ink's coverage in their top byte.
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    l->set_defaults();
    // Comes after give_planes, since the row buffers depend on the final width. It shows its own
    // alert on failure, so none is added here.
    if (!l->assure_private_buffers()) {
        dispose_picture_scrap(l);
        return nullptr;
    }
    return l;
}

// Makes a layer for the whole canvas, names it, appends it and enters it in the undo.
liquid_ink_layer* liquid_ink_layer::Create(canvas* c, bool) {
    if (!c) return nullptr;
    // Such a canvas keeps one liquid-ink layer: an existing one is returned as it is, without a
    // new undo.
    if (c->brush_lab_canvas)
        if (auto* existing =
                dynamic_cast<liquid_ink_layer*>(find_layer_of_kind(c, kCruiserLiquidInk)))
            return existing;
    // The layer reaches 50 pixels past the canvas on each side: for a height of 400 it runs from
    // -50 to 450, 500 rows before rounding to tiles.
    const Rect grown{short(-kMargin), short(-kMargin), short(c->height + kMargin),
                     short(c->width + kMargin)};
    liquid_ink_layer* l = Create(c, &grown);
    if (!l) return nullptr;
    l->is_floating = 1;
    l->data_left = kMargin;
    l->data_top = kMargin;
    l->layer_flags[kLayerFresh] = 1;
    l->name = next_wet_layer_name(c, kNameIndex);
    c->AppendChild(l);
    if (init_operations_undo(kCreateUndoToken, c)) add_undo_insert(l, c, c);
    return l;
}

// Called at the start of each rendering and stroke, and cheap when the buffers are large enough
// already.
bool liquid_ink_layer::assure_private_buffers() {
    const auto release = [] {
        delete[] gRowVal1;
        delete[] gRowVal2;
        delete[] gScanBuf;
        delete[] gSoftenBuf;
        gRowVal1 = gRowVal2 = nullptr;
        gScanBuf = gSoftenBuf = nullptr;
        gRowSize = 0;
        gSoftenBufSize = 0;
    };
    // One more than the width, because a row of n pixels has n + 1 corners. The rows grow for a
    // wider layer and are not made smaller for a narrower one.
    if (gRowSize < width + 1) {
        delete[] gRowVal1;
        delete[] gRowVal2;
        delete[] gScanBuf;
        gRowSize = width + 1;
        gRowVal1 = new (std::nothrow) float[size_t(gRowSize)];
        gRowVal2 = new (std::nothrow) float[size_t(gRowSize)];
        gScanBuf = new (std::nothrow) UInt32[size_t(gRowSize)];
    }
    if (!gSoftenBuf) {
        gSoftenBufSize = kSoftenBufferElements;
        gSoftenBuf = new (std::nothrow) UInt32[size_t(gSoftenBufSize)];
    }
    // One failed allocation gives up all the buffers and sets the sizes to 0, so the next call
    // starts afresh instead of trusting a size without memory behind it.
    if (!gRowVal1 || !gRowVal2 || !gScanBuf || !gSoftenBuf) {
        release();
        out_of_memory_alert();
        return false;
    }
    return true;
}

liquid_ink_layer* liquid_ink_layer::Duplicate() {
    // Made without a canvas, so the copy is neither attached nor entered in the undo here.
    liquid_ink_layer* copy = Create(nullptr, &bounds);
    if (!copy) return nullptr;
    std::vector<UInt32> row(static_cast<size_t>(width));
    const std::pair<picture_database*, picture_database*> planes[] = {
        {&pd, &copy->pd}, {&wd, &copy->wd}, {&dd, &copy->dd}};
    // Rows are moved as 32-bit words, which leaves the float heights in dd unchanged bit for bit.
    // The rendered pixels are copied too, so the copy needs no rendering.
    for (auto [from, to] : planes)
        for (short y = 0; y < height; ++y) {
            RIP_pb_get(*from, y, 0, width, row.data());
            RIP_pb_put(*to, y, 0, width, row.data());
        }
    // The li_ fields hold the layer's own settings, with the shading among them; a field left out
    // here would fall back to its default in the copy.
    std::copy(std::begin(li_reals), std::end(li_reals), copy->li_reals);
    std::copy(std::begin(li_shorts), std::end(li_shorts), copy->li_shorts);
    std::copy(std::begin(li_bytes), std::end(li_bytes), copy->li_bytes);
    copy->li_word = li_word;
    std::copy(std::begin(li_shorts_2), std::end(li_shorts_2), copy->li_shorts_2);
    std::copy(std::begin(li_bytes_2), std::end(li_bytes_2), copy->li_bytes_2);
    copy->li_flag = li_flag;
    copy->name = name;
    copy->opacity = opacity;
    copy->composite_method = composite_method;
    std::copy(std::begin(layer_flags), std::end(layer_flags), copy->layer_flags);
    return copy;
}

bool liquid_ink_layer::Commit() {
    if (!commit_wet_layer(this)) {
        out_of_memory_alert();
        return false;
    }
    return true;
}

void liquid_ink_layer::PoseAsFloatingPictureType(bool pose) {
    // While posing, the layer has the kind of a plain picture and its colour and height planes are
    // marked invalid; the rendered pixels stay as they are. The pose has to be taken back
    // afterwards, since rendering by group and setting the options go by the kind.
    kind = pose ? kCruiserPicture : kCruiserLiquidInk;
    for (picture_database* db : {&wd, &dd})
        if (db->get()) (*db)->SetValid(!pose);
}

// ---- rendering

void liquid_ink_layer::relief_normal(float h, float hRight, float hBelow, short normal[2]) {
    // Slopes to the right and downward, scaled by amount and brought to unit length with a third
    // component of 1. The result is in 1/4096: with amount 1 and a rise of 1 to the right, s is
    // about 0.707 and normal[0] about -2896. The horizontal sign is turned, the vertical one is
    // not.
    const float dx = (hRight - h) * amount(), dy = (hBelow - h) * amount();
    const float s = fsqrtrecip(double(dx) * dx + 1 + double(dy) * dy, 0.5f, 3.0f);
    normal[0] = short(-dx * 4096 * s);
    normal[1] = short(dy * 4096 * s);
}

// Lights a single point from heights taken as given, without reshape. Without a canvas or lighting
// the colour comes back unlit.
UInt32 liquid_ink_layer::texture_point(float h, float hRight, float hBelow, UInt32 rgb) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->impasto_map) return rgb;
    short normal[2];
    relief_normal(h, hRight, hBelow, normal);
    return shade(c->impasto_map, normal, rgb);
}

UInt32 liquid_ink_layer::shade(emap_impasto* lighting, const short normal[2], UInt32 rgb) {
    // The shader works with bytes times 16, so 255 goes in as 4080. The top byte of its result is
    // cleared, leaving room for the caller's mask.
    const short colour[3] = {short(((rgb >> 16) & 0xFF) * 16), short(((rgb >> 8) & 0xFF) * 16),
                             short((rgb & 0xFF) * 16)};
    return lighting->xrender_shade(normal, shading(), colour) & 0x00FFFFFFu;
}

bool liquid_ink_layer::m2d_draw_R(const Rect* r) {
    if (!assure_private_buffers()) return false;
    // The rectangle is in layer pixels. Null stands for the layer's bounds, moved by the origin,
    // which leaves out the extra pixels gained by rounding to tiles.
    Rect d = r ? *r
               : Rect{short(bounds.top - origin_v), short(bounds.left - origin_h),
                      short(bounds.bottom - origin_v), short(bounds.right - origin_h)};
    d = Rect{std::max<short>(d.top, 0), std::max<short>(d.left, 0), std::min(d.bottom, height),
             std::min(d.right, width)};
    // Nothing to draw counts as success.
    if (empty(d)) return true;
    const short n = short(d.right - d.left);
    canvas* c = canvas::main_buffer;
    // Makes just the lighting object, not the depth plane that create_impasto adds. If memory
    // fails, the ink is rendered unlit.
    if (c && !c->impasto_map) {
        if (auto* lighting = new (std::nothrow) emap_impasto) {
            lighting->init_lightvec();
            lighting->compute_map();
            c->impasto_map = lighting;
        }
    }
    const float T = threshold();
    std::fill(gScanBuf, gScanBuf + n, kEmptyPixel);
    for (short y = d.top; y < d.bottom; ++y) RIP_pb_put(pd, y, d.left, n, gScanBuf);
    // n + 1 corners from the left column on, the last column repeating itself at the edge.
    const auto read_row = [&](short y, float* row) {
        // When the area reaches the right edge there is no column n to read, so the last height
        // stands in for it.
        const bool edge = d.right >= width;
        get_heights(dd, y, d.left, short(edge ? n : n + 1), row);
        if (edge) row[n] = row[n - 1];
        for (short i = 0; i <= n; ++i) row[i] = reshape(row[i], T);
    };
    float* above = gRowVal1;
    float* below = gRowVal2;
    read_row(d.top, above);
    // Without an amount, a canvas or its lighting this is null, and the colours go through unlit.
    emap_impasto* lighting = amount() > 0 && c ? c->impasto_map : nullptr;
    // Neighbouring pixels of one slope and colour are lit alike: the last one lit is kept.
    struct {
        bool valid = false;
        short normal[2] = {0, 0};
        UInt32 rgb = 0, lit = 0;
    } last;
    for (short y = d.top; y < d.bottom; ++y) {
        // The last row has no row beneath it, so its own heights serve as the lower corners too.
        if (y >= height - 1)
            std::copy(above, above + n + 1, below);
        else
            read_row(short(y + 1), below);
        // Starts from the stored colours, not from the pixels rendered last time, so repeated
        // rendering does not light them twice.
        RIP_pb_get(wd, y, d.left, n, gScanBuf);
        // Pixel i has its corners at heights i and i + 1 of this row and the next, so one height
        // takes part in up to four pixels.
        for (short i = 0; i < n; ++i) {
            const float A = above[i], B = above[i + 1], C = below[i], D = below[i + 1];
            const int k = (A > T) + 2 * (B > T) + 4 * (C > T) + 8 * (D > T);
            UInt32& p = gScanBuf[i];
            // No corner above the threshold: the mask byte says empty, the colour stays, and the
            // costly steps are skipped.
            if (k == 0) {
                p |= 0xFF000000u;
                continue;
            }
            const UInt32 m = mask_given_frac(coverage(A, B, C, D, T, k));
            UInt32 rgb = p & 0x00FFFFFFu;
            if (lighting) {
                short normal[2];
                relief_normal(A, B, C, normal);
                // Compared in the rounded form the shader gets, so equal values are sure to give
                // the same colour.
                if (!last.valid || last.rgb != rgb || last.normal[0] != normal[0] ||
                    last.normal[1] != normal[1]) {
                    last = {true, {normal[0], normal[1]}, rgb, shade(lighting, normal, rgb)};
                }
                rgb = last.lit;
            }
            p = (m << 24) | rgb;
        }
        RIP_pb_put(pd, y, d.left, n, gScanBuf);
        // The lower corners of this row are the upper ones of the next, so a row of heights is
        // read and reshaped once.
        std::swap(above, below);
    }
    gRowVal1 = above;
    gRowVal2 = below;
    return true;
}

bool liquid_ink_layer::m2d_draw_R(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    // Held to the range of a short first, since plain narrowing would wrap a large side round to
    // the opposite end.
    const auto side = [](SInt32 v) { return short(std::clamp<SInt32>(v, -32768, 32767)); };
    const Rect r{side(top), side(left), side(bottom), side(right)};
    return m2d_draw_R(&r);
}

// ---- deposit

void liquid_ink_layer::Synchronize(metaball* m) {
    // Works out all that follows from x, y, r and s, so it has to run after any of these changes;
    // the amount takes no part. With r = 10 and s = 0.2, r0 is 8, R is 12 and inv_width is 0.25.
    // An s above 1 leaves r0 at 0.
    m->r0 = std::max(0.0f, m->r * (1 - m->s));
    m->R = m->r * (1 + m->s);
    m->r0_2 = m->r0 * m->r0;
    m->R_2 = m->R * m->R;
    m->inv_width = m->R > m->r0 ? 1 / (m->R - m->r0) : 0;
    m->left = m->x - m->R;
    m->top = m->y - m->R;
    m->right = m->x + m->R;
    m->bottom = m->y + m->R;
    // Rounded outward, so that pixels touched in part lie inside the box.
    m->box = Rect{true_floor(m->top), true_floor(m->left), true_ceiling(m->bottom),
                  true_ceiling(m->right)};
}

bool liquid_ink_layer::clip(const metaball* m, Rect& r) const {
    // The box is cut to the layer's planes; false means that nothing of the metaball lies on the
    // layer.
    r = Rect{std::max<short>(m->box.top, 0), std::max<short>(m->box.left, 0),
             std::min(m->box.bottom, height), std::min(m->box.right, width)};
    return !empty(r);
}

void liquid_ink_layer::save_tiles(picture_database& plane, const Rect& r) {
    // Has to run before the plane is written, since it keeps the old tiles. The rendered pixels
    // are saved too, as they change once the new ink is rendered.
    if (glbFunc.set_drawing_buffer) glbFunc.set_drawing_buffer();
    save_picture_tiles(this, plane, r.top, r.left, r.bottom, r.right);
    save_picture_tiles(this, pd, r.top, r.left, r.bottom, r.right);
}

// Runs update(value, weight) over the height corners of the metaball's rectangle.
template <class Update>
void liquid_ink_layer::height_rows(const metaball* m, Update update) {
    // Works through gRowVal1 and, with a mask, gScanBuf, so update must not use either. The
    // plane's tiles are saved here, and callers need not do it.
    Rect r;
    if (!clip(m, r)) return;
    save_tiles(dd, r);
    const short n = short(r.right - r.left);
    MaskRow mask{pBSR ? pBSR->mask_mode : SInt8(1), nullptr};
    canvas* doc = canvas::main_buffer;
    // Without a canvas there is no mask to read; mode 1 keeps the loop from using doc.
    if (!doc) mask.mode = 1;
    for (short y = r.top; y < r.bottom; ++y) {
        get_heights(dd, y, r.left, n, gRowVal1);
        if (mask.mode != 1) {
            // The mask is the top byte of the canvas's own pixels, found by adding the origin. The
            // layer reaches past the canvas, so these positions can lie outside it.
            RIP_pb_get_extended(doc->pd, short(y + origin_v), short(r.left + origin_h), n,
                                gScanBuf);
            mask.pixels = gScanBuf;
        }
        const float dy = float(y) - m->y;
        for (short i = 0; i < n; ++i) {
            // Heights belong to the pixels' corners, so no half pixel is added here, unlike in the
            // colour loops.
            const float dx = float(r.left + i) - m->x;
            const float w = metaball_weight(*m, dx * dx + dy * dy) * mask.at(i);
            if (w != 0) gRowVal1[i] = update(gRowVal1[i], w, short(r.left + i), y);
        }
        put_heights(dd, y, r.left, n, gRowVal1);
    }
}

void liquid_ink_layer::AddHeightMetaball(metaball* m) {
    const bool resist = m->resist;
    // Resist takes away what ink would add. The result is not limited, so repeated passes go on
    // building up or wearing down.
    height_rows(m, [resist](float h, float w, short, short) { return resist ? h - w : h + w; });
}

void liquid_ink_layer::AddEraseMetaball(metaball* m) {
    // Moves the height toward kNoInk by the weight: 0.5 goes half of the way.
    height_rows(m, [](float h, float w, short, short) { return h + (kNoInk - h) * w; });
}

void liquid_ink_layer::AddColorMetaball(metaball* m, UInt32 colour, float opacity) {
    // Works on a copy, so the caller's metaball keeps its radius and amount. Half a pixel more
    // radius lets the colour reach the rim, and an amount of 1 frees it from the ink's volume.
    metaball g = *m;
    g.r += 0.5f;
    g.amount = 1;
    Synchronize(&g);
    Rect r;
    if (!clip(&g, r)) return;
    save_tiles(wd, r);
    const short n = short(r.right - r.left);
    std::vector<UInt32> row(static_cast<size_t>(n)), under(static_cast<size_t>(n));
    MaskRow mask{pBSR ? pBSR->mask_mode : SInt8(1), nullptr};
    canvas* doc = canvas::main_buffer;
    if (!doc) mask.mode = 1;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(wd, y, r.left, n, row.data());
        if (mask.mode != 1) {
            RIP_pb_get_extended(doc->pd, short(y + origin_v), short(r.left + origin_h), n,
                                under.data());
            mask.pixels = under.data();
        }
        // Colours belong to whole pixels, so the distance is measured from the pixel's centre.
        const float dy = float(y) + 0.5f - g.y;
        for (short i = 0; i < n; ++i) {
            const float dx = float(r.left + i) + 0.5f - g.x;
            const float w = metaball_weight(g, dx * dx + dy * dy) * mask.at(i);
            if (w <= 0) continue;
            // The share is in 1/65536, rounded: weight 0.5 at full opacity gives 32768.
            row[size_t(i)] = TransMix(colour, row[size_t(i)], SInt32(w * opacity * 65536 + 0.5f));
        }
        RIP_pb_put(wd, y, r.left, n, row.data());
    }
}

namespace {

// The metaball shrunk, when its rectangle would not fit the soften buffer twice over, so that
// its outer radius becomes the largest that does.
metaball fitted(const metaball& m, const Rect& clipped, SInt32 room,
                bool (*clip)(const metaball&, Rect&, const void*), const void* self, Rect& r) {
    metaball g = m;
    r = clipped;
    // The buffer holds the plane twice, so half of it limits the area. With room for 20000
    // elements the square's side is 100 and the radius becomes (100 - 1) / 2 = 49, cut to a whole
    // number.
    const float side = float((SInt32(std::sqrt(double(room / 2))) - 1) / 2);
    for (int guard = 0; guard < 8 && 2L * (r.right - r.left) * (r.bottom - r.top) > room; ++guard) {
        // R is r x (1 + s), so scaling r by side / R makes R equal to side. The guard ends the
        // loop after eight tries at most.
        g.r = g.r * (side / g.R);
        liquid_ink_layer::Synchronize(&g);
        if (!clip(g, r, self)) break;
    }
    return g;
}

// The same cut as liquid_ink_layer::clip, in a form that fits the function pointer fitted takes;
// the two have to stay alike.
bool clip_through(const metaball& m, Rect& r, const void* self) {
    const auto* l = static_cast<const liquid_ink_layer*>(self);
    r = Rect{std::max<short>(m.box.top, 0), std::max<short>(m.box.left, 0),
             std::min(m.box.bottom, l->height), std::min(m.box.right, l->width)};
    return !empty(r);
}

}  // namespace

void liquid_ink_layer::AddSoftenMetaball(metaball* m, float radius) {
    Rect r;
    if (!clip(m, r)) return;
    // The metaball may come back smaller, with r cut to match; from here on g and r count, not m.
    metaball g = fitted(*m, r, gSoftenBufSize, clip_through, this, r);
    if (empty(r)) return;
    g.amount = 1;
    const short h = short(r.bottom - r.top), w = short(r.right - r.left);
    float* values = reinterpret_cast<float*>(gSoftenBuf);
    CFloatLayer plane;
    // The first h x w floats of the buffer are the plane; the rest starts right behind them and is
    // handed over as the second area.
    plane.Init(h, w, values, values + long(h) * w);
    for (short y = 0; y < h; ++y) get_heights(dd, short(r.top + y), r.left, w, plane.RowPointer(y));
    plane.Soften(radius);
    // height_rows clips g to this same r, so the offsets into the softened plane stay inside it.
    // The blend takes its values from that copy, so rows already written do not feed into later
    // ones.
    height_rows(&g, [&](float v, float wt, short x, short y) {
        const float soft = plane.RowPointer(short(y - r.top))[x - r.left];
        return v + (soft - v) * wt;
    });
}

void liquid_ink_layer::AddColorSoftenMetaball(metaball* m, float radius, float opacity) {
    Rect r;
    if (!clip(m, r)) return;
    metaball g = fitted(*m, r, gSoftenBufSize, clip_through, this, r);
    if (empty(r)) return;
    // An amount of 1 keeps the weight a plain share between old and softened colour.
    g.amount = 1;
    save_tiles(wd, r);
    const short h = short(r.bottom - r.top), w = short(r.right - r.left);
    CPixelLayer plane;
    plane.Init(h, w, gSoftenBuf, gSoftenBuf + long(h) * w);
    // The whole rectangle is copied and softened before the first row is written back, so the
    // result does not depend on the order of the rows.
    for (short y = 0; y < h; ++y) RIP_pb_get(wd, short(r.top + y), r.left, w, plane.RowPointer(y));
    plane.Soften(radius);
    std::vector<UInt32> row(static_cast<size_t>(w)), under(static_cast<size_t>(w));
    MaskRow mask{pBSR ? pBSR->mask_mode : SInt8(1), nullptr};
    canvas* doc = canvas::main_buffer;
    if (!doc) mask.mode = 1;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(wd, y, r.left, w, row.data());
        if (mask.mode != 1) {
            RIP_pb_get_extended(doc->pd, short(y + origin_v), short(r.left + origin_h), w,
                                under.data());
            mask.pixels = under.data();
        }
        const CPix* soft = plane.RowPointer(short(y - r.top));
        const float dy = float(y) + 0.5f - g.y;
        for (short i = 0; i < w; ++i) {
            const float dx = float(r.left + i) + 0.5f - g.x;
            const float wt = metaball_weight(g, dx * dx + dy * dy) * mask.at(i);
            if (wt <= 0) continue;
            // The softened colour is mixed in by weight and opacity; where the weight is 0 the
            // pixel stays as it was.
            row[size_t(i)] = TransMix(soft[i], row[size_t(i)], SInt32(wt * opacity * 65536 + 0.5f));
        }
        RIP_pb_put(wd, y, r.left, w, row.data());
    }
}

void liquid_ink_layer::run_type(SInt16 type, metaball* m, float softenRadius,
                                float colourSoftenRadius, UInt32 colour, float opacity) {
    // Types that leave out ink or colour skip that plane altogether, and an unknown type changes
    // nothing.
    switch (type) {
        case kInkPlusColor:
            AddHeightMetaball(m);
            AddColorMetaball(m, colour, opacity);
            break;
        case kInkOnly:
            AddHeightMetaball(m);
            break;
        case kColorOnly:
            AddColorMetaball(m, colour, opacity);
            break;
        case kSoftenInkPlusColor:
            AddSoftenMetaball(m, softenRadius);
            AddColorSoftenMetaball(m, colourSoftenRadius, opacity);
            break;
        case kSoftenInkOnly:
            AddSoftenMetaball(m, softenRadius);
            break;
        case kSoftenColorOnly:
            AddColorSoftenMetaball(m, colourSoftenRadius, opacity);
            break;
        case kResist:
            // The flag is set for this one call and taken back, so the caller's metaball can be
            // used again for its next alias.
            m->resist = true;
            AddHeightMetaball(m);
            m->resist = false;
            break;
        case kErase:
            AddEraseMetaball(m);
            break;
        case kPresoftenedInkPlusColor:
            // The heights are softened before the new ink goes on; in the other order the fresh
            // ink would be blurred as well. The radius here is the one for colour.
            AddSoftenMetaball(m, colourSoftenRadius);
            AddHeightMetaball(m);
            AddColorMetaball(m, colour, opacity);
            break;
        default:
            break;
    }
}

// Places metaballs along the line from the state's last point to the new one. state->size carries
// the distance still to go before the next metaball, so the spacing does not depend on how a
// stroke is divided into calls. The new ink is not rendered here; the caller gets the touched area
// in changed.
void liquid_ink_layer::RenderLiquidInkVector(TVectorizationState* state, BrushTrackingState* to,
                                             TBristlePoint* bristle, UInt32 colour, CRandom* random,
                                             Rect& changed) {
    // Set before any return, so the caller finds an empty area when nothing was done.
    changed = empty_rect();
    if (!state || !to || !to->pnt || !bristle || !assure_private_buffers()) return;
    const BrushDefinition& b = engine_bdef();
    const BrushSavePnt& E = *to->pnt;
    // The point's values are 16.16 fixed, so 65536 is one pixel or full pressure.
    const float ex = E.h / 65536.0f, ey = E.v / 65536.0f, ep = E.pressure / 65536.0f;
    const float dx = ex - state->x, dy = ey - state->y;
    float remaining = std::sqrt(dx * dx + dy * dy);
    float step = state->size;
    // The next metaball lies beyond this piece, so just the distance is used up: 5 to go and a
    // piece of 3 leave 2.
    if (remaining <= step) {
        state->size = step - remaining;
    } else {
        const float ux = dx / remaining, uy = dy / remaining;
        // Pressure per pixel, so that it runs evenly from the old point to the new one.
        const float rate = (ep - state->pressure) / remaining;
        float x = state->x, y = state->y, pressure = state->pressure;
        const float opacity = pBSR ? pBSR->opacity / 65536.0f : 1.0f;
        const float size = b.bristle_fraction > 0 ? b.bristle_fraction : 0.0129852f;
        // Without a generator the middle value is used, which makes the result repeatable.
        const auto uniform = [random] { return random ? random->URandom() : 0.5f; };
        for (int placed = 0;; ++placed) {
            x += ux * step;
            y += uy * step;
            pressure += rate * step;
            remaining -= step;
            // The lowest size of 0.01 keeps the radius and the step worked out from it from
            // shrinking to nothing on account of the size.
            const float s = std::max(0.01f, size * b.feature_size * bristle->size_factor);
            step = b.advance * s;
            metaball m;
            m.x = x;
            m.y = y;
            m.r = s * ((1 - b.random_size) + b.random_size * uniform());
            m.s = b.smoothness;
            float f = 1;
            // The volume expression is worked out at the metaball's own place and pressure. It
            // gets copies of the point and tracking state, so the caller's are not moved. Animator
            // 1 skips this and uses the full volume.
            if (b.volume_animator != 1) {
                BrushSavePnt p = E;
                p.h = SInt32(std::lround(x * 65536));
                p.v = SInt32(std::lround(y * 65536));
                p.pressure = SInt32(std::lround(pressure * 65536));
                BrushTrackingState moved = *to;
                moved.pnt = &p;
                f = ExpressionFraction(CBrushParameter::kVolume, &moved);
            }
            // The expression runs between the lowest volume and the whole: min_volume 0.2 and f =
            // 0.5 give 0.6 of the brush's volume.
            const float volume = (b.min_volume + (1 - b.min_volume) * f) * b.volume;
            m.amount = volume * bristle->volume_factor *
                       ((1 - b.random_volume) + b.random_volume * uniform());
            m.resist = false;
            Synchronize(&m);
            SInt16 alias = 0;
            do {
                // NextWrapAroundAlias moves x and y to the next repeat of the metaball, so its box
                // and edges are worked out again on each pass.
                Synchronize(&m);
                run_type(b.liquid_ink_type, &m, 10 * pressure, 10 * ep, colour, opacity);
                // The box is not cut to the layer; m2d_draw_R does that when it is given the area.
                add_rect(changed, m.box);
            } while (CBrush::NextWrapAroundAlias(alias, m.x, m.y, drawing_buffer()));
            // Even a step of nothing ends: at most one metaball past the count.
            if (placed >= kMaxMetaballs || !(step < remaining) || step <= 0) break;
        }
        // What the last step lacks is carried over. With 4 to go, a piece of 11 and a constant
        // step of 3, metaballs fall at 4, 7 and 10, and 3 - 1 = 2 remain.
        state->size = step - remaining;
    }
    // The state moves to the new point even if no metaball was placed, as the next call measures
    // from here.
    state->x = ex;
    state->y = ey;
    state->pressure = ep;
    state->tilt = E.tilt / 65536.0f;
    state->bearing = E.bearing / 65536.0f;
    state->wheel = E.wheel / 65536.0f;
}

// Places one metaball, with its repeats, at the given point; there is no spacing and no
// randomness.
void liquid_ink_layer::RenderLiquidInk(float x, float y, float size, UInt32 colour, float opacity,
                                       Rect& changed) {
    changed = empty_rect();
    const BrushDefinition& b = engine_bdef();
    // Types outside the known range end here, before any buffer is made.
    if (b.liquid_ink_type < kInkPlusColor || b.liquid_ink_type > kPresoftenedInkPlusColor) return;
    if (!assure_private_buffers()) return;
    metaball m;
    m.x = x;
    m.y = y;
    m.r = size;
    m.s = b.smoothness;
    // Opacity scales the ink's volume as well as the colour, and through rho the softening: 0.5
    // gives a radius of 5.
    m.amount = b.volume * opacity;
    m.resist = false;
    const float rho = 10 * opacity;
    SInt16 alias = 0;
    do {
        Synchronize(&m);
        run_type(b.liquid_ink_type, &m, rho, rho, colour, opacity);
        add_rect(changed, m.box);
    } while (CBrush::NextWrapAroundAlias(alias, m.x, m.y, drawing_buffer()));
}

// ---- the layers of a canvas

void RecomputeLiquidInkGroup(cruiser_group* group) {
    if (!group) return;
    // The children form a ring that leads back to the group's own link, which ends the loop.
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* item = cruiser::FromLink(q);
        if (item->kind == kCruiserLiquidInk) {
            if (auto* l = dynamic_cast<liquid_ink_layer*>(item)) l->m2d_draw_R(nullptr);
        } else if (item->kind == kCruiserGroup) {
            // Groups inside groups are followed to any depth; a failed cast passes null, which
            // returns at once.
            RecomputeLiquidInkGroup(dynamic_cast<cruiser_group*>(item));
        }
    }
}

// The canvas is itself the outermost group, and without one nothing happens. Needed after a change
// of the lights, because the rendered pixels hold colours already lit.
void recompute_all_liquid_ink_layers() { RecomputeLiquidInkGroup(canvas::main_buffer); }
