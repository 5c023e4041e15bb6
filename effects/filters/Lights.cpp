/*
 * Lights pixels with a list of coloured spots above an ambient level, and carries the same
 * settings through script tokens and text. The derived values of the lights must be worked out for
 * a rectangle before its rows are lit, so both whole-area routines do that first and then send
 * each row to light_span. The list, the exposure and the ambient levels are shared globals: the
 * dialog or a played token sets them, and do_lighting empties the list on every way out. Writers
 * and readers of the token agree on 26 bytes plus 36 for each light.
 */
#include "effects/filters/Lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "effects/frame/EffectFrame.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

std::vector<lighting_record> lights;
float exposure = 1.0f, red_ambient = 0.3f, green_ambient = 0.3f, blue_ambient = 0.3f;

namespace {

enum : short { kLightingTitle = 176 };
enum : short { kLightingLabels = 24 };
// 1/255, so that a colour byte of 255 at brightness 1 becomes a power of 1.
constexpr float kOne255 = 0.003921569f;
// Bounds the count accepted from script text; 1000 lights make a length of 36026, and the count
// still fits the token's 16-bit field.
constexpr long kMaxLights = 1000;

// The channel value src x acc x exposure held to 0..255 and rounded.
inline UInt32 lit_channel(UInt32 src, float acc) {
    const float v = float(src) * acc * exposure;
    // Asked as "not above zero" so that a NaN product also ends at 0 and never reaches the integer
    // conversion.
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    // Adding a half makes the cut to an integer round: 102 at 0.3 gives 30.6, then 31.1, stored as
    // 31.
    return UInt32(v + 0.5f);
}

// 1/sqrt(v) for v > 0: the bit-pattern estimate refined by two Newton-Raphson steps (relative
// error below 1e-5), in plain arithmetic so that the span loops vectorise.
inline float inverse_sqrt(float v) {
    UInt32 bits;
    std::memcpy(&bits, &v, 4);
    // The shift halves the exponent and the subtraction negates it. For v = 4 the estimate is
    // about 0.4831, and the two steps below bring it to 0.4992 and then almost exactly 0.5.
    bits = 0x5F3759DFu - (bits >> 1);
    float x;
    std::memcpy(&x, &bits, 4);
    const float half = 0.5f * v;
    x = x * (1.5f - half * x * x);
    return x * (1.5f - half * x * x);
}

}  // namespace

void init_lights() {
    lights.clear();
    exposure = 1.0f;
    red_ambient = green_ambient = blue_ambient = 0.3f;
}

void term_lights() { lights.clear(); }

lighting_record* create_light(float x, float y, float dist, float vx, float vy, float vz, float spread,
                              float brightness, UInt32 color) {
    float n = std::sqrt(vx * vx + vy * vy + vz * vz);
    // A zero, NaN or infinite length is replaced by 1, so the division leaves a zero vector as it
    // is. A direction of 3, 0, 4 has length 5 and is stored as 0.6, 0, 0.8.
    if (!(n > 0.0f) || !std::isfinite(n)) n = 1.0f;
    lighting_record l;
    l.x = x, l.y = y, l.dist = dist;
    l.vx = vx / n, l.vy = vy / n, l.vz = vz / n;
    l.spread = spread, l.brightness = brightness, l.color = color;
    // Inserting at the head moves the other records, so a pointer returned by an earlier call must
    // not be used after this.
    lights.insert(lights.begin(), l);
    return &lights.front();
}

// Places the base point and the distance in pixels, which update_dependents then reads. With left
// 10, width 200, x 0.5 and dist 2 the base is at 110 and the light 400 pixels away; the height of
// the rectangle has no part in the distance.
void update_rectangle_dependents(lighting_record& l, const Rect& r) {
    const float w = float(r.right - r.left), h = float(r.bottom - r.top);
    l.base_h = float(r.left) + l.x * w;
    l.base_v = float(r.top) + l.y * h;
    l.dist_pixels = l.dist * w;
}

// Derives what light_span needs from the stored fields and the pixel placement, so
// update_rectangle_dependents must have run for the same rectangle. It has to be run again after a
// change to direction, spread, brightness or colour.
void update_dependents(lighting_record& l) {
    l.light_h = l.base_h + l.vx * l.dist_pixels;
    l.light_v = l.base_v + l.vy * l.dist_pixels;
    l.light_height = l.vz * l.dist_pixels;
    l.cos_spread = std::cos(l.spread);
    l.height_sq = l.light_height * l.light_height;
    l.axis_height = l.vz * l.light_height;
    // A light on the picture plane, with no cone or no distance, would divide by zero: it adds nothing.
    const float ratio = l.dist_pixels != 0.0f ? l.light_height / l.dist_pixels : 0.0f;
    const float open = 1.0f - l.cos_spread;
    l.contributes = l.vz != 0.0f && l.spread != 0.0f && l.dist_pixels != 0.0f && ratio != 0.0f && open != 0.0f;
    // Chosen so that a light of unit direction has strength 1 at its own base point. With distance
    // 100, vz 0.5 and cosine 0 this is 10000 / 0.5 / 1 = 20000; light_span multiplies it by the
    // height 50 to get 1000000, which cancels the inverse cube of the distance 100.
    l.falloff_scale = l.contributes ? l.dist_pixels * l.dist_pixels / ratio / open : 0.0f;
    // A very small height or cone can pass the zero tests and still overflow the scale; an
    // infinite scale would spoil the sums of the whole row, so that light is left out too.
    l.contributes = l.contributes && std::isfinite(l.falloff_scale);
    l.red_power = float(l.color >> 16 & 0xFF) * l.brightness * kOne255;
    l.green_power = float(l.color >> 8 & 0xFF) * l.brightness * kOne255;
    l.blue_power = float(l.color & 0xFF) * l.brightness * kOne255;
}

void update_all_dependents(const Rect& rect) {
    for (lighting_record& l : lights) {
        update_rectangle_dependents(l, rect);
        update_dependents(l);
    }
}

// Sums the strength of each light into three float rows, then multiplies the source by the sums.
// The source is not touched until the last loop, which reads a pixel before writing it, so
// lighting a row in place works.
void light_span(const UInt32* src, UInt32* dst, long count, int row, int first) {
    // Light by light over the whole span, so that each pass is a straight loop the compiler can
    // vectorise; the accumulators are rows kept between calls (grown, never freed per row).
    static thread_local std::vector<float> acc;
    if (count <= 0) return;
    // One buffer holds the red, green and blue sums end to end; for 100 pixels they start at 0,
    // 100 and 200. It may be longer than needed after a wider row, so the offsets come from count
    // and not from its size.
    if (acc.size() < size_t(count) * 3) acc.resize(size_t(count) * 3);
    float* const ar = acc.data();
    float* const ag = ar + count;
    float* const ab = ag + count;
    // The sums begin at the ambient level, so a pixel no light reaches becomes source times
    // ambient times exposure.
    std::fill(ar, ar + count, red_ambient);
    std::fill(ag, ag + count, green_ambient);
    std::fill(ab, ab + count, blue_ambient);
    for (const lighting_record& l : lights) {
        if (!l.contributes) continue;
        const float dy_row = l.light_v - float(row);
        const float row_sq = dy_row * dy_row + l.height_sq;
        const float dx0 = l.light_h - float(first);
        // The part of the dot product that is the same along the row, negated; inside the loop
        // only p * vx is added to it.
        const float axis0 = -(dx0 * l.vx + l.vy * dy_row + l.axis_height);
        const float cs = l.cos_spread, scale = l.light_height * l.falloff_scale;
        const float rp = l.red_power, gp = l.green_power, bp = l.blue_power, vx = l.vx;
        for (long p = 0; p < count; ++p) {
            // The pixel's offset from the light and the cosine to the light's axis.
            const float dx = dx0 - float(p);
            const float J = dx * dx + row_sq;
            const float dot = -(axis0 + float(p) * vx);
            const float X = inverse_sqrt(J > 0.0f ? J : 1.0f);
            const float Y = X * dot;
            // The inverse cube of the distance times how far the pixel lies inside the cone. Y -
            // cs shrinks to 0 at the rim, so the light fades out there instead of ending in a hard
            // edge.
            float K = X * X * X * scale * (Y - cs);
            // A pixel outside the cone gets nothing. At a squared distance of zero there is no
            // direction to measure, so the strength is set to 1; the 1 passed to inverse_sqrt
            // above only keeps its argument positive.
            K = J > 0.0f ? (Y > cs ? K : 0.0f) : 1.0f;
            ar[p] += K * rp;
            ag[p] += K * gp;
            ab[p] += K * bp;
        }
    }
    for (long p = 0; p < count; ++p) {
        const UInt32 w = src[p];
        dst[p] = (w & 0xFF000000u) | lit_channel(w >> 16 & 0xFF, ar[p]) << 16 | lit_channel(w >> 8 & 0xFF, ag[p]) << 8 |
                 lit_channel(w & 0xFF, ab[p]);
    }
}

void compute_subsamples(const UInt32* source, UInt32* dest, short rows, short columns) {
    if (!source || !dest || rows <= 0 || columns <= 0) return;
    // Rect takes top, left, bottom, right, so rows is the bottom and columns the right. This
    // overwrites the derived values of the shared lights; a later run over another rectangle must
    // derive them again.
    update_all_dependents(Rect{0, 0, rows, columns});
    for (short r = 0; r < rows; ++r) {
        const size_t at = size_t(r) * size_t(columns);
        light_span(source + at, dest + at, columns, r, 0);
    }
}

bool compute_lighting(picture* target, const Rect& rect, bool masked) {
    // Nothing to light counts as finished, since false is kept for a run the user stopped.
    if (!target || rect.top >= rect.bottom || rect.right - rect.left < 1) return true;
    update_all_dependents(rect);
    EffectRule rule;
    rule.honours_masks = false;
    // The row is both source and destination, and its picture position goes along because the
    // lights are placed in picture coordinates.
    rule.apply_at = [](const void*, UInt32* row, long count, short v, short h) { light_span(row, row, count, v, h); };
    return effect_rows(target, rect, masked, false, kLightingTitle, rule) != RowsEnd::Stopped;
}

void do_lighting(bool played_back) {
    // Declared before the first return, so the list is emptied when there is no target, when the
    // dialog is cancelled, when the run is stopped and when it ends normally.
    struct Emptied {
        ~Emptied() { term_lights(); }
    } emptied;
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    // A played token has already filled the list and the globals, so the dialog is asked only in a
    // live run.
    if (!played_back && !collect_lighting(run.target, run.rect, run.masked)) return;
    aborted = false;
    effect_open_undo(run, kLightingToken, false);
    if (!compute_lighting(run.target, run.rect, run.masked)) {
        // The stop has been dealt with; the flag is shared with other row writers, which would
        // take it for a new stop.
        aborted = false;
        return;
    }
    // rec_lighting builds its token from the list, so the list must still be full here; the guard
    // empties it only after this call.
    effect_finish(run, rec_lighting);
}

namespace {

// A light as the token holds it: eight floats and a colour word, 36 bytes. The order of f is the
// order in the token, and the parser, playback and the element list all rely on it.
struct StoredLight {
    float f[8];  // x, y, dist, vx, vy, vz, spread, brightness
    UInt32 color;
};

void put_light(const token_writer& w, const StoredLight& s) {
    for (float v : s.f) w.put(&v, 4, kElementFraction);
    w.put(&s.color, 4, kElementFixed);
}

StoredLight stored(const lighting_record& l) {
    return StoredLight{{l.x, l.y, l.dist, l.vx, l.vy, l.vz, l.spread, l.brightness}, l.color & 0x00FFFFFFu};
}

void write_token(const token_writer& w, const float globals[4], const std::vector<StoredLight>& list) {
    // Two lights give 26 + 72 = 98; read_head refuses a token whose length and count do not fit
    // this sum.
    w.header(kLightingToken, SInt32(26 + 36 * list.size()));
    for (int i = 0; i < 4; ++i) w.put(&globals[i], 4, kElementFraction);
    const SInt16 count = SInt16(list.size());
    w.s16(count);
    for (const StoredLight& s : list) put_light(w, s);
}

bool get(session_channel* c, void* v, short n, short type) {
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}

// The payload's globals and count; false on a short or wrong-sized token.
bool read_head(session_channel* c, const token_header* h, float g[4], SInt16* count) {
    if (!h || h->length < 26) return token_has_data(nullptr, 0);
    for (int i = 0; i < 4; ++i)
        if (!get(c, &g[i], 4, kElementFraction)) return false;
    if (!get(c, count, 2, kElementShorts)) return false;
    // The count is believed only as far as the token holds its lights.
    return *count >= 0 && h->length == 26 + 36 * SInt32(*count);
}

bool read_light(session_channel* c, StoredLight* s) {
    for (float& v : s->f)
        if (!get(c, &v, 4, kElementFraction)) return false;
    return get(c, &s->color, 4, kElementFixed);
}

// Reads the globals and the count from the given text, then one continuation line for each light
// and a closing one. The caller writes the token only after all of it has parsed, so bad text
// leaves no partial token.
bool parse_text(char** text, float g[4], std::vector<StoredLight>& list) {
    long count = 0;
    if (!kw_float(text, "exposure", &g[0], 0, 2) || !kw_next(text, "ambient") || !kw_float(text, "red", &g[1], 0, 1) ||
        !kw_float(text, "green", &g[2], 0, 1) || !kw_float(text, "blue", &g[3], 0, 1) ||
        !kw_long(text, "lights", &count, 0, kMaxLights) || !assure_eol(text))
        return false;
    char buffer[260];
    for (long i = 0; i < count; ++i) {
        char* line = nullptr;
        if (!continuation_line(&line, buffer, "light")) return false;
        StoredLight s{};
        short red = 0, green = 0, blue = 0;
        if (!kw_float(&line, "x", &s.f[0], 1, 0) || !kw_float(&line, "y", &s.f[1], 1, 0) ||
            !kw_float(&line, "dist", &s.f[2], 0.0999f, 10) || !kw_float(&line, "vx", &s.f[3], 1, 0) ||
            !kw_float(&line, "vy", &s.f[4], 1, 0) || !kw_float(&line, "vz", &s.f[5], 1, 0) ||
            !kw_float(&line, "spread", &s.f[6], 0.000999f, float(3.142592653589793)) ||
            !kw_float(&line, "brightness", &s.f[7], 0, 2) || !kw_next(&line, "color") ||
            !kw_short(&line, "red", &red, 0, 255) || !kw_short(&line, "green", &green, 0, 255) ||
            !kw_short(&line, "blue", &blue, 0, 255) || !assure_eol(&line))
            return false;
        // Packs the three values as 0x00RRGGBB: red 255, green 128 and blue 0 become 0x00FF8000.
        s.color = UInt32(red) << 16 | UInt32(green) << 8 | UInt32(blue);
        list.push_back(s);
    }
    char* end = nullptr;
    return continuation_line(&end, buffer, "end_lighting");
}

}  // namespace

void rec_lighting() {
    const float g[4] = {exposure, red_ambient, green_ambient, blue_ambient};
    std::vector<StoredLight> list;
    // Stored from the head down; playback appends at the tail, which gives the list its order
    // back.
    for (const lighting_record& l : lights) list.push_back(stored(l));
    write_token(token_writer{nullptr}, g, list);
}

bool proc_lighting(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("apply_lighting", proc_lighting);
            register_token(kLightingToken, proc_lighting, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            float g[4] = {1, 0, 0, 0};
            std::vector<StoredLight> list;
            if (!text || !parse_text(text, g, list)) return false;
            write_token(token_writer{c}, g, list);
            return true;
        }
        case kScriptTokenToText: {
            float g[4];
            SInt16 count = 0;
            if (!read_head(c, h, g, &count)) return false;
            char line[400];
            // The count is printed ahead of the lights because parse_text uses it to know how many
            // light lines to ask for.
            std::snprintf(line, sizeof line,
                          "apply_lighting exposure %5.2f ambient red %5.2f green %5.2f blue %5.2f lights %d\n",
                          double(g[0]), double(g[1]), double(g[2]), double(g[3]), int(count));
            script_output(line);
            for (SInt16 i = 0; i < count; ++i) {
                StoredLight s{};
                if (!read_light(c, &s)) return false;
                std::snprintf(line, sizeof line,
                              "  light x %5.2f y %5.2f dist %5.2f vx %5.2f vy %5.2f vz %5.2f spread %5.2f brightness "
                              "%5.2f color red %d green %d blue %d\n",
                              double(s.f[0]), double(s.f[1]), double(s.f[2]), double(s.f[3]), double(s.f[4]),
                              double(s.f[5]), double(s.f[6]), double(s.f[7]), int(s.color >> 16 & 0xFF),
                              int(s.color >> 8 & 0xFF), int(s.color & 0xFF));
                script_output(line);
            }
            script_output("end_lighting\n");
            return true;
        }
        case kScriptPlay: {
            float g[4];
            SInt16 count = 0;
            if (!read_head(c, h, g, &count)) return false;
            exposure = g[0], red_ambient = g[1], green_ambient = g[2], blue_ambient = g[3];
            // Playback appends, so lights left from before would otherwise be lit along with those
            // of the token.
            term_lights();
            for (SInt16 i = 0; i < count; ++i) {
                StoredLight s{};
                if (!read_light(c, &s)) {
                    // A token that breaks off midway is not played with the lights read so far.
                    term_lights();
                    return false;
                }
                // As stored, at the tail: the direction is not made unit length again.
                lighting_record l;
                l.x = s.f[0], l.y = s.f[1], l.dist = s.f[2], l.vx = s.f[3], l.vy = s.f[4], l.vz = s.f[5];
                l.spread = s.f[6], l.brightness = s.f[7], l.color = s.color;
                lights.push_back(l);
            }
            do_lighting(true);
            // A run the user stops still counts as played; only a token that cannot be read
            // answers false.
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            float g[4];
            const short ids[4] = {191, 192, 193, 194};
            for (int i = 0; i < 4; ++i) {
                // The offset is taken before the value is read, because reading moves the channel
                // on to the next element. The same order holds for all elements below.
                add_sl_slider_float(ids[i], get_session_offset(c), 0, 2, 0.01f, 0);
                if (!get(c, &g[i], 4, kElementFraction)) return false;
            }
            SInt16 count = 0;
            add_sl_short(195, get_session_offset(c), 1, 0);
            if (!get(c, &count, 2, kElementShorts)) return false;
            if (count < 0 || h->length != 26 + 36 * SInt32(count)) return token_has_data(nullptr, 0);
            struct Row {
                short id;
                float low, high, step;
                short form;
            };
            // One row per float of a stored light, in the order x, y, dist, vx, vy, vz, spread,
            // brightness; a change to StoredLight must be matched here.
            static const Row kRows[8] = {{196, -1, 2, 0.001f, 3},        {197, -1, 2, 0.001f, 3},
                                         {198, 0.00999f, 10, 0.01f, 3},  {199, -1, 1, 0.001f, 3},
                                         {200, -1, 1, 0.001f, 3},        {201, -1, 1, 0.001f, 3},
                                         {202, 0.000999f, 3.1425927f, 0.001f, 0}, {203, 0, 2, 0.001f, 0}};
            for (SInt16 i = 0; i < count; ++i) {
                for (const Row& r : kRows) {
                    add_sl_slider_float(r.id, get_session_offset(c), r.low, r.high, r.step, r.form);
                    float v = 0;
                    if (!get(c, &v, 4, kElementFraction)) return false;
                }
                add_sl_Pixel(204, get_session_offset(c));
                UInt32 colour = 0;
                // The value itself is not used; reading it moves the channel to the next light.
                if (!get(c, &colour, 4, kElementFixed)) return false;
            }
            return true;
        }
        default:
            return true;
    }
}

void install_lighting() { install_effect_script(proc_lighting); }
