/*
 * Expands a weave's texts into thread arrays, weaves them into a bit map of which thread lies on
 * top, and paints that map as pixels. derive_weaving fills the arrays and sets the thread counts,
 * weave builds the drawdown for those counts, and renderweaving calls weave itself when the
 * drawdown is absent or too small for the area. After an edit of the texts or tie-up,
 * derive_weaving or weave has to be called, as the renderer does not notice such changes. The
 * current weave is shared state, used by the previews and by the fill source, which runs start,
 * then get for each row, then end.
 */
#include "materials/Weaving.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editing/fill/SeedFill.h"
#include "materials/CurrentWeave.h"
#include "materials/WeaveLanguage.h"
#include "materials/WeaveScripts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"

// Owns the current weave: set_global_weaving frees the previous one when another is put in its
// place.
weaving* global_weaving = nullptr;
unsigned char global_weaving_name[64] = {};
bool weaving_changed = false;

namespace {

// Follows the default alphabet from its second letter: K is black, W white, R red, and so on to M.
// The rest of the table stays 0.
constexpr UInt32 kDefaultColours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0xFF8000, 0xFFFF00, 0x80FF00,
                                      0x00FF00, 0x00FFFF, 0x0000FF, 0x8000FF, 0xFF00FF};

// One text expanded over an alphabet into 0-based indices; empty when it does not expand.
bool derive_one(const std::string& text, const char* alphabet, std::vector<UInt8>& out) {
    // The alphabet is not an argument of expand_pattern or string_to_index, so it has to be set
    // again before each text, as the shaft and colour texts use different ones.
    initpats();
    sequence_definition(alphabet);
    const PatternOutcome r = expand_pattern(text.c_str());
    out.clear();
    if (!r.ok) return false;
    out.assign(r.text.begin(), r.text.end());
    string_to_index(out.data(), long(out.size()));
    return true;
}

void colours_of(const weaving* w, const std::vector<UInt8>& indices, std::vector<UInt32>& out) {
    // The indices are bytes and the table has 256 entries, so no index can fall outside it.
    out.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) out[i] = w->colour_table[indices[i]];
}

bool drawdown_bit(const weaving* w, int thread, int pick) {
    // The bounds are those the drawdown was woven for, not the wanted counts, so a thread beyond
    // it reads as not lifted.
    if (thread < 0 || pick < 0 || thread >= w->drawdown_threads || pick >= w->drawdown_picks) return false;
    const auto* row = reinterpret_cast<const UInt8*>(w->drawdown.data() + size_t(pick) * size_t(w->row_longs));
    return tbit(row, thread);
}

// Rounds towards minus infinity, where plain division rounds towards zero. With cells 3 wide,
// pixel -1 gives cell -1, not 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// The caller owns the result, which is null when memory runs out. It has no drawdown yet; the
// first rendering weaves it.
weaving* new_weaving(ConstStringPtr name) {
    weaving* w = new (std::nothrow) weaving;
    if (!w) return nullptr;
    std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), w->colour_table);
    if (name) {
        set_weaving_name(w, name);
    } else {
        Str255 untitled = {};
        GetIndString(untitled, 1, 6);
        set_weaving_name(w, untitled);
    }
    // A new tie-up is all zeros and would lift no warp thread at all. Code 11 is binary 1011, so
    // treadle 0 lifts shafts 0, 1 and 3, and treadle 1 lifts 1, 2 and 4.
    codetieup(w, 11, 1);
    derive_weaving(w);
    w->modified = true;
    return w;
}

void dispose_weaving(weaving* w) { delete w; }

void set_weaving_name(weaving* w, ConstStringPtr name) {
    if (!w) return;
    // The name holds 64 bytes with its length byte, so 63 characters fit. A null name gives an
    // empty one.
    const UInt8 n = name ? std::min<UInt8>(name[0], 63) : 0;
    w->name[0] = n;
    if (n) std::memcpy(w->name + 1, name + 1, n);
}

void codetieup(weaving* w, UInt32 code, SInt16) {
    if (!w) return;
    const int n = std::clamp<int>(w->shafts, 0, kWeaveTieUp);
    if (n == 0) return;
    UInt32 pattern = code;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) w->tieup[r][c] = UInt8((pattern >> c) & 1);
        // Bit c moves to c + 1 and the last in use back to bit 0.
        const UInt32 mask = n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1);
        pattern &= mask;
        pattern = ((pattern << 1) | (pattern >> (n - 1))) & mask;
    }
}

bool derive_weaving(weaving* w) {
    if (!w) return false;
    bool ok = derive_one(w->threading_text, kShaftAlphabet, w->threading);
    // The call stands before "&& ok" so that this text is expanded even when an earlier one
    // failed.
    ok = derive_one(w->treadling_text, kShaftAlphabet, w->treadling) && ok;
    w->warp_count = SInt16(w->threading.size());
    w->weft_count = SInt16(w->treadling.size());
    // Ends the alphabet within its array, since it is passed on as a C string.
    w->colour_alphabet[255] = 0;
    ok = derive_one(w->warp_colour_text, w->colour_alphabet, w->warp_colour_indices) && ok;
    ok = derive_one(w->weft_colour_text, w->colour_alphabet, w->weft_colour_indices) && ok;
    derive_weaving_colours(w);
    return ok;
}

void derive_weaving_colours(weaving* w) {
    if (!w) return;
    colours_of(w, w->warp_colour_indices, w->warp_colours);
    colours_of(w, w->weft_colour_indices, w->weft_colours);
}

void weave(weaving* w) {
    if (!w) return;
    // A drawdown of another size cannot be reused. One of the same size keeps its memory, and each
    // of its rows is overwritten below.
    if (w->warp_count != w->drawdown_threads || w->weft_count != w->drawdown_picks) {
        w->drawdown.clear();
        w->drawdown.shrink_to_fit();
    }
    const int threads = w->warp_count, picks = w->weft_count;
    // Nothing to weave without a threading and a treadling: no drawdown, nothing drawn.
    if (threads <= 0 || picks <= 0 || w->threading.empty() || w->treadling.empty()) {
        w->drawdown.clear();
        w->drawdown_threads = w->drawdown_picks = w->row_longs = 0;
        return;
    }
    // Rounds up to whole words: 70 threads take 3 words, which is 96 bits.
    const int longs = (threads + 31) / 32;
    std::vector<UInt32> table;
    try {
        if (w->drawdown.empty()) w->drawdown.assign(size_t(picks) * size_t(longs), 0);
        // Every treadle of the grid, so a treadle past those in use still reads the tie-up.
        table.assign(size_t(kWeaveTieUp) * size_t(longs), 0);
    } catch (const std::bad_alloc&) {
        w->drawdown.clear();
        w->drawdown_threads = w->drawdown_picks = w->row_longs = 0;
        return;
    }
    w->drawdown_threads = SInt16(threads);
    w->drawdown_picks = SInt16(picks);
    w->row_longs = SInt16(longs);
    const size_t tl = w->threading.size(), trl = w->treadling.size();
    // Makes one finished row per treadle, so that each pick below only copies the row of its
    // treadle instead of testing every thread again.
    for (int t = 0; t < kWeaveTieUp; ++t) {
        auto* row = reinterpret_cast<UInt8*>(table.data() + size_t(t) * size_t(longs));
        for (int j = 0; j < threads; ++j) {
            // The threading repeats across the width: with 8 entries, thread 10 takes entry 2.
            const UInt8 shaft = w->threading[size_t(j) % tl];
            if (shaft < kWeaveTieUp && w->tieup[t][shaft] == 1) sbit(row, j);
        }
    }
    for (int i = 0; i < picks; ++i) {
        const UInt8 treadle = w->treadling[size_t(i) % trl];
        UInt32* dst = w->drawdown.data() + size_t(i) * size_t(longs);
        if (treadle < kWeaveTieUp)
            std::memcpy(dst, table.data() + size_t(treadle) * size_t(longs), size_t(longs) * 4);
        else
            std::fill(dst, dst + longs, 0u);
    }
}

// Each channel is scaled by itself and rounded down, so 0xFF8000 becomes 0xAA5500.
UInt32 shadowpix(UInt32 c) {
    const UInt32 r = (2 * ((c >> 16) & 0xFF)) / 3, g = (2 * ((c >> 8) & 0xFF)) / 3, b = (2 * (c & 0xFF)) / 3;
    return (r << 16) | (g << 8) | b;
}

void renderweaving(weaving* w, const Rect& area, UInt32* buffer, SInt16, SInt16 stride, const Rect& buffer_rect) {
    if (!w || !buffer || area.right <= area.left || area.bottom <= area.top || stride <= 0) return;
    // Negative sizes count as 0. A cell is one thread and its gap each way, and a cell with no
    // width or height draws nothing, which also keeps the divisions below from dividing by zero.
    const int J = std::max<int>(w->warp_thickness, 0), K = std::max<int>(w->warp_gap, 0);
    const int L = std::max<int>(w->weft_thickness, 0), M = std::max<int>(w->weft_gap, 0);
    const int hp = J + K, vp = L + M;
    if (hp <= 0 || vp <= 0) return;
    if (w->fibre_type != kWeaveFlat && w->fibre_type != kWeaveShaded) return;
    // Counts from thread 0 to the one under the last pixel: 100 pixels of 3-pixel cells need 34
    // threads.
    const int threads = std::max(floor_div(area.right - 1, hp) + 1, 1);
    const int picks = std::max(floor_div(area.bottom - 1, vp) + 1, 1);
    if (threads > w->warp_count || picks > w->weft_count || w->drawdown.empty()) {
        // The counts only grow here, up to the 32767 a SInt16 holds, so drawing a small area does
        // not shrink a drawdown made for a larger one.
        w->warp_count = SInt16(std::min(std::max<int>(threads, w->warp_count), 32767));
        w->weft_count = SInt16(std::min(std::max<int>(picks, w->weft_count), 32767));
        weave(w);
    }
    if (w->drawdown.empty()) return;
    // Shadow edges inside a cell, limited by both the gap and the thread's thickness. With J and K
    // both 6, P is 8 and Q is 10 in a cell of 12: the deeper shadow covers 6 and 7, the
    // background's shadow reaches 9, and 10 and 11 are plain.
    const int P = std::min(J + K / 3, J + J / 2), Q = std::min(J + 2 * K / 3, 2 * J);
    const int O = std::min(L + M / 3, L + L / 2), N = std::min(L + 2 * M / 3, 2 * L);
    const UInt32 bg = w->background, bg_shadow = shadowpix(bg);
    const int t0 = floor_div(area.left, hp), p0 = floor_div(area.top, vp);
    auto put = [&](int x, int y, UInt32 c) {
        buffer[size_t(buffer_rect.top + y - area.top) * size_t(stride) + size_t(buffer_rect.left + x - area.left)] = c;
    };
    for (int p = p0; p < picks; ++p) {
        const int y0 = p * vp;
        const int ya = std::max(y0, int(area.top)), yb = std::min(y0 + vp, int(area.bottom));
        if (ya >= yb) continue;
        const bool pick_out = p < 0 || p > w->weft_count;
        // Colours repeat along the picks, separately from the threading. The index is held at 0
        // for a negative pick, as its conversion to size_t would give a huge number; such a cell
        // is painted as background anyway.
        const UInt32 weft = w->weft_colours.empty() ? bg : w->weft_colours[size_t(p >= 0 ? p : 0) % w->weft_colours.size()];
        const UInt32 weft_shadow = shadowpix(weft);
        for (int t = t0; t < threads; ++t) {
            const int x0 = t * hp;
            const int xa = std::max(x0, int(area.left)), xb = std::min(x0 + hp, int(area.right));
            if (xa >= xb) continue;
            const bool outside = pick_out || t < 0 || t > w->warp_count;
            const UInt32 warp = w->warp_colours.empty() ? bg : w->warp_colours[size_t(t >= 0 ? t : 0) % w->warp_colours.size()];
            const bool up = drawdown_bit(w, t, p);
            if (outside || w->fibre_type == kWeaveFlat) {
                const UInt32 c = outside ? bg : up ? warp : weft;
                for (int y = ya; y < yb; ++y)
                    for (int x = xa; x < xb; ++x) put(x, y, c);
                continue;
            }
            const UInt32 warp_shadow = shadowpix(warp);
            for (int y = ya; y < yb; ++y) {
                const int ry = y - y0;
                for (int x = xa; x < xb; ++x) {
                    const int rx = x - x0;
                    UInt32 c;
                    // The warp lies on top, so it runs the full height of the cell and casts its
                    // shadow on the weft to its right.
                    if (up) {
                        if (rx < J) c = warp;
                        else if (ry < L) c = rx < P ? weft_shadow : weft;
                        else if (ry < N) c = bg_shadow;
                        else c = rx < Q ? bg_shadow : bg;
                    } else {
                        // The weft lies on top, so it runs the full width of the cell and shades
                        // the warp just below it, up to O.
                        if (ry < L) c = weft;
                        else if (ry < O) c = rx < J ? warp_shadow : bg_shadow;
                        else if (ry < N) c = rx < J ? warp : bg_shadow;
                        else c = rx < J ? warp : rx < Q ? bg_shadow : bg;
                    }
                    put(x, y, c);
                }
            }
        }
    }
}

void set_global_weaving(weaving* w) {
    // Setting the weave that is already current must not free it.
    if (global_weaving != w) dispose_weaving(global_weaving);
    global_weaving = w;
    weaving_changed = true;
    // The fibre sliders follow the weave's threads.
    setup_fiber_scale_sliders();
    if (MenuRef sources = GetMenuHandle(kBucketSourcesMenu)) {
        Str255 title;
        weave_source_title(title);
        if (title[0]) SetMenuItemText(sources, kBucketWeaveItem, title);
    }
}

void weave_source_title(Str255 out) {
    // Leaves an empty title if no string is found, and set_global_weaving then keeps the menu
    // item's text.
    out[0] = 0;
    GetIndString(out, kFillSourceStrings, global_weaving ? kWeaveSource : kPaperColourSource);
}

void render_current_weave(UInt32* pixels, short width, short height) {
    if (!pixels || width <= 0 || height <= 0) return;
    if (!global_weaving) {
        std::fill(pixels, pixels + size_t(width) * size_t(height), 0xFFFFFFFFu);
        return;
    }
    // The same rectangle serves as area and buffer position, so pixel (x, y) lands at y * width +
    // x.
    const Rect r{0, 0, height, width};
    renderweaving(global_weaving, r, pixels, height, width, r);
}

namespace {
Rect g_weave_rect{0, 0, 0, 0};
}

bool weaving_fill_start(const Rect& rect) {
    g_weave_rect = rect;
    if (!global_weaving) {
        aborted = true;
        return false;
    }
    // A cell is at least one pixel wide and high, so as many threads as pixels is enough, and rows
    // within the rectangle do not set off a new weaving.
    global_weaving->warp_count = SInt16(std::clamp(rect.right - rect.left, 1, 32767));
    global_weaving->weft_count = SInt16(std::clamp(rect.bottom - rect.top, 1, 32767));
    weave(global_weaving);
    return !global_weaving->drawdown.empty();
}

void weaving_fill_get(SInt16 row, SInt16 column, SInt16 count, UInt32* out) {
    if (!global_weaving || !out || count <= 0) return;
    const int height = g_weave_rect.bottom - g_weave_rect.top;
    const int top = row - g_weave_rect.top;
    const int bottom = std::min(top + 1, height);
    if (top >= bottom || top < 0) return;
    // The weave starts at the corner of the fill's rectangle, not of the page: with its left edge
    // at 100, column 130 is weave column 30.
    const int left = column - g_weave_rect.left;
    const Rect area{SInt16(top), SInt16(left), SInt16(bottom), SInt16(left + count)};
    const Rect buffer{0, 0, SInt16(bottom - top), count};
    renderweaving(global_weaving, area, out, SInt16(bottom - top), count, buffer);
}

// Frees the drawdown but keeps the raised thread counts; the next rendering finds it empty and
// weaves again.
void weaving_fill_end() {
    if (!global_weaving) return;
    global_weaving->drawdown.clear();
    global_weaving->drawdown.shrink_to_fit();
    global_weaving->drawdown_threads = global_weaving->drawdown_picks = global_weaving->row_longs = 0;
}

void install_weaving_fill_source() {
    weave_renderer r;
    r.start = weaving_fill_start;
    r.get = weaving_fill_get;
    r.end = weaving_fill_end;
    set_weave_renderer(r);
}
