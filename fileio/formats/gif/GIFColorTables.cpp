/*
 * Builds a GIF colour table together with an inverse table that maps a 5-bit-per-channel colour to
 * an entry, then uses the pair to turn pixel rows into indices. Each build starts from black
 * entries, fills them from a median cut or the colour set, and computes the inverse table last,
 * because it has to match the final colours. The histogram behind the cut lives outside GIFTables:
 * init_quantize must come before rows are added, and term_quantize after the cut. An export over
 * several pictures keeps that histogram open between calls, with gPluginOutput marking the span.
 */
#include "fileio/formats/gif/GIFColorTables.h"

#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "editing/resample/Quantize.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/print/ImageMaps.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/MacMemory.h"

short n_bits = 6;
bool g_use_color_set = false;
bool diffuse = false;
bool GIFtransparent = false;
bool backgroundWWW = true;
UInt32 clear_mask_var = 0x40000000;
bool interlace = false;
bool globalColorTable = true;
bool gPluginOutput = false;
bool loop = false;
UInt16 loopCount = 0;
UInt16 frameDelay = 0;
UInt8 disposeMethod = 0;

namespace {

constexpr UInt32 kWebGrey = 0xC0C0C0;
constexpr long kITabBytes = 20000;

// Multiplying by 257 repeats the byte in both halves of the 16-bit channel (0xC0 becomes 0xC0C0),
// so GIFTables::rgb gets the exact value back from the high byte.
void set_entry(ColorTable& t, short i, UInt32 rgb) {
    t.ctTable[i].value = i;
    t.ctTable[i].rgb.red = UInt16(((rgb >> 16) & 0xFF) * 257);
    t.ctTable[i].rgb.green = UInt16(((rgb >> 8) & 0xFF) * 257);
    t.ctTable[i].rgb.blue = UInt16((rgb & 0xFF) * 257);
}

// Black entries numbered by their index, count of them.
bool begin_tables(GIFTables& t, short count) {
    // ctSize holds the last index, not the number of entries: 64 colours give 63.
    if (count < 2 || count > 256) return false;
    t.count = count;
    t.table = ColorTable{};
    t.table.ctSize = short(count - 1);
    for (short i = 0; i < count; ++i) set_entry(t.table, i, 0);
    // The handle is made once and reused when the same GIFTables is built again; the destructor
    // disposes of it.
    if (!t.itab) t.itab = NewHandle(kITabBytes);
    return t.itab != nullptr;
}

// Without the web background the colour comes from the secondary brush word, its top byte dropped;
// with no hook or no word it is white.
void set_transparent_entry(GIFTables& t, bool web_background) {
    const auto word = color_road_hooks().brush_word;
    const UInt32* secondary_word = word ? word(1) : nullptr;
    const UInt32 secondary = secondary_word ? *secondary_word : 0xFFFFFF;
    set_entry(t.table, short(t.count - 1), web_background ? kWebGrey : secondary & 0xFFFFFF);
}

// The cut of the histogram and the inverse table.
int finish_tables(GIFTables& t, bool transparent, bool web_background) {
    // A transparent colour takes one slot from the cut: with count 64, 63 colours are cut and
    // entry 63 is left for set_transparent_entry.
    const short colours = short(transparent ? t.count - 1 : t.count);
    if (!do_median_cut(&t.table_ptr, 0, colours, kGIFQuantizeBits)) return -1;
    // The cut writes entries in its own order and leaves the others; each entry's value is its
    // position again.
    t.table.ctSize = short(t.count - 1);
    for (short i = 0; i < t.count; ++i) t.table.ctTable[i].value = i;
    if (transparent) set_transparent_entry(t, web_background);
    return compute_itable(&t.table_ptr, t.itab, kGIFQuantizeBits) ? 0 : -1;
}

// Every composited row of the document into the histogram.
bool add_rows(canvas* doc, std::vector<UInt32>& row, FormatProgress* progress, long done, long total) {
    composite_start();
    for (short y = 0; y < doc->height; ++y) {
        pb_get_composited(doc, y, 0, doc->width, row.data(), false, false, false);
        add_popularity(row.data(), doc->width, kGIFQuantizeBits);
        // The table fills the first quarter of the progress display.
        if (progress) progress->step(done + y, total * 4);
    }
    return true;
}

}  // namespace

bool gif_color_set_usable() { return current_color_set() && colors_in_current_set() >= 2; }

// The width is the smallest b with 1 << b at least n: 17 colours pass 4, 8 and 16 and stop at 32,
// giving 5. Two colours are answered earlier because the search starts at 2 bits.
short gif_bits_for(short bits, bool use_color_set) {
    if (use_color_set || bits == kColorSetBits) {
        if (!gif_color_set_usable()) return 8;
        const short n = colors_in_current_set();
        if (n >= 256) return 8;
        if (n == 2) return 1;
        short b = 2;
        while ((1 << b) < n) ++b;
        return b;
    }
    return bits < 1 ? 1 : bits > 8 ? 8 : bits;
}

GIFTables::GIFTables() = default;
GIFTables::~GIFTables() {
    if (itab) DisposeHandle(itab);
}

UInt32 GIFTables::rgb(short i) const {
    const RGBColor& c = table.ctTable[i].rgb;
    return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
}

int make_GIF_colortables(canvas* doc, GIFTables& t, short count, bool transparent,
                         bool web_background, bool all_frames, FormatProgress* progress) {
    if (!doc || doc->width < 1 || doc->height < 1 || !begin_tables(t, count)) return -1;
    std::vector<UInt32> row;
    // The quantizer is opened last, so the earlier failures return with nothing to close.
    if (!allocate(row, size_t(doc->width) + 16) || !init_quantize(kGIFQuantizeBits)) return -1;
    multiframe_file* stack = all_frames && doing_frame_stack() ? frame_chan : nullptr;
    if (stack) {
        const long frames = stack->header.frame_count;
        // The frames one after the other, so that the display only moves forward.
        for (SInt32 i = 0; i < frames; ++i) {
            stack->current_frame = i;
            // Each frame is loaded into doc itself, whose composited rows are then counted; a
            // frame that fails to load adds no colours and the others still count. For frame 3 of
            // 10 at 100 rows, row 20 reports step 320 of 4000.
            if (load_frame_from_file(stack, i, doc))
                add_rows(doc, row, progress, long(i) * doc->height, frames * doc->height);
        }
        stack->current_frame = stack->header.frame_count;
    } else {
        add_rows(doc, row, progress, 0, doc->height);
    }
    // The cut needs the gathered histogram, so the result is taken before term_quantize and kept
    // across it.
    const int result = finish_tables(t, transparent, web_background);
    term_quantize();
    return result;
}

// Neither opens nor closes the quantizer, so several tables can be cut from one gathering; it
// belongs between start_create_gif_color_table and end_create_gif_color_table.
int get_gif_color_table(GIFTables& t, short count, bool transparent, bool web_background) {
    if (!begin_tables(t, count)) return -1;
    return finish_tables(t, transparent, web_background);
}

int get_color_table_from_color_set(GIFTables& t, short count, bool transparent, bool web_background) {
    if (!begin_tables(t, count)) return -1;
    const short n = current_color_set() ? colors_in_current_set() : 0;
    // Entries beyond the set's colours stay black, and colours beyond count are dropped. A
    // transparent colour then takes the last entry even when the set filled it.
    for (short i = 0; i < count && i < n; ++i) set_entry(t.table, i, color_set_color(i));
    if (transparent) set_transparent_entry(t, web_background);
    return compute_itable(&t.table_ptr, t.itab, kGIFQuantizeBits) ? 0 : -1;
}

int gif_tables_for(canvas* doc, GIFTables& t, short count, bool use_color_set, bool transparent,
                   bool web_background, bool animation, FormatProgress* progress) {
    // The colour set wins over gathered colours. A set that was chosen but is not usable falls
    // through to the picture's colours, matching the 8 bits gif_bits_for gives in that case.
    if (use_color_set && gif_color_set_usable())
        return get_color_table_from_color_set(t, count, transparent, web_background);
    if (!animation && gPluginOutput && globalColorTable)
        return get_gif_color_table(t, count, transparent, web_background);
    return make_GIF_colortables(doc, t, count, transparent, web_background, animation, progress);
}

void start_create_gif_color_table() {
    gPluginOutput = true;
    init_quantize(kGIFQuantizeBits);
}

int add_one_part_to_popularity(canvas* doc) {
    if (!doc) return -1;
    std::vector<UInt32> row;
    if (!allocate(row, size_t(doc->width) + 16)) return -1;
    FormatProgress progress(kGIFTexts, kGIFWritingTitle);
    add_rows(doc, row, &progress, 0, doc->height);
    return 0;
}

void end_create_gif_color_table() {
    term_quantize();
    gPluginOutput = false;
}

void set_GIF_options(short bits, bool interlaced, bool dither, bool transparent,
                     bool web_background, bool global_table) {
    // n_bits may hold kColorSetBits here, which is a choice and not a width; gif_bits_for turns it
    // into one.
    n_bits = bits;
    g_use_color_set = bits == kColorSetBits;
    loop = false;
    // Puts the threshold back to a mask byte of 0x40. loopCount, frameDelay and disposeMethod keep
    // their values.
    clear_mask_var = 0x40000000;
    interlace = interlaced;
    diffuse = dither;
    GIFtransparent = transparent;
    backgroundWWW = web_background;
    globalColorTable = global_table;
    saveNCSAMap = saveCERNMap = saveClientSideMap = false;
}

// Keeps a reference to the tables, which must therefore outlive the mapper.
GIFRowMapper::GIFRowMapper(const GIFTables& tables, bool dither, bool transparent, UInt32 threshold)
    : tables_(tables), dither_(dither), transparent_(transparent), threshold_(threshold) {}

GIFRowMapper::~GIFRowMapper() { end_pass(); }

// Closes a pass still open before starting another, so setup and term stay paired. Without
// dithering there is nothing to set up and it succeeds at once; after a failed setup, map uses the
// inverse table.
bool GIFRowMapper::begin_pass(short width) {
    end_pass();
    if (!dither_) return true;
    ColorTable* t = const_cast<ColorTable*>(&tables_.table);
    in_pass_ = diffusion_setup(width, &t, tables_.itab);
    return in_pass_;
}

void GIFRowMapper::end_pass() {
    if (in_pass_) diffusion_term();
    in_pass_ = false;
}

void GIFRowMapper::map(const UInt32* pixels, UInt8* indices, short width) {
    if (dither_ && in_pass_) {
        diffusion_calc(pixels, indices, width);
    } else {
        const UInt8* cells = reinterpret_cast<const ITab*>(*tables_.itab)->iTTable;
        for (short x = 0; x < width; ++x) {
            const UInt32 p = pixels[x];
            // The top five bits of red, green and blue form a 15-bit cell number: 0xFF8040 gives
            // 31, 16 and 8, so cell 31 * 1024 + 16 * 32 + 8 = 32264.
            indices[x] = cells[((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F)];
        }
    }
    const UInt8 last = UInt8(tables_.count - 1);
    for (short x = 0; x < width; ++x) {
        // Transparency is applied after the colours are mapped, so it overrides either method.
        // With the threshold at 0x40000000, a mask byte of 0x3F keeps its colour and 0x40 becomes
        // the last index.
        if (transparent_ && (pixels[x] & 0xFF000000u) >= threshold_) indices[x] = last;
        // Diffusion into a table that is not full can never give an index past it; guard anyway.
        if (indices[x] > last) indices[x] = last;
    }
}
