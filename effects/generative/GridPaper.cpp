/*
 * Paints the grid described by grid_paper_definition over the target's pixels, and carries the
 * same settings through scripts as a binary token, as two lines of text and as script-list
 * entries. A run asks the options dialog unless a script started it, opens the undo, sends the
 * rows through grid_apply_at and hands over the recording callback only when the rows finish.
 * read_values, write_token and list_elements walk one stream layout, seven longs and then five
 * shorts, so a change to one must be made in all three. Playback stores its values in the shared
 * definition before it paints.
 */
#include "effects/generative/GridPaper.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "painting-aids/grids/GridRendering.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kGridPaperTitle = 47;  // "Grid Paper" in the general messages
// Five floats, two colours, four shorts and the transparent flag as a short.
constexpr SInt32 kGridPaperLength = 8 + 5 * 4 + 2 * 4 + 4 * 2 + 2;
constexpr UInt32 kColourMask = 0x00FFFFFF;

// The grid's row at document row v, columns h … h + count of the target laid at (dh, dv).
struct GridRows {
    // Added to a target position to get the document position, so the grid does not move with a
    // layer. With doc_rect.left 100 and rect.left 0, dh is 100 and target column 5 takes the
    // grid's column 105.
    short dh = 0, dv = 0;
    // Scratch for one row, kept between calls to reuse its memory. It is mutable because the
    // context comes back as const.
    mutable std::vector<UInt32> row;
};

void grid_apply_at(const void* context, UInt32* pixels, long count, short v, short h) {
    const auto* g = static_cast<const GridRows*>(context);
    // A negative count would become a huge size in the resize below.
    if (count <= 0) return;
    g->row.resize(size_t(count));
    get_grid(short(v + g->dv), short(h + g->dh), short(count), g->row.data());
    // The grid's colours over the pixels, their mask byte kept; a selection's edge is blended by
    // the frame.
    for (long i = 0; i < count; ++i) pixels[i] = (pixels[i] & ~kColourMask) | (g->row[size_t(i)] & kColourMask);
}

// The token's values as they come: exactly its length, every field read whole.
bool read_values(session_channel* c, token_header* h, grid_def* g) {
    // The length is 46, of which the values take 38 bytes: 28 in the longs and 10 in the shorts. A
    // token of another length is turned away before a byte is read.
    if (!h || h->length != kGridPaperLength) return token_has_data(nullptr, 0);
    SInt32 longs[7];
    SInt16 shorts[5];
    // Longs come before shorts, as write_token puts them. g is filled only after both reads
    // succeed, so a failed read leaves the caller's values alone.
    if (session_get_bytes(c, reinterpret_cast<char*>(longs), sizeof longs, kElementLongs) != 0 ||
        session_get_bytes(c, reinterpret_cast<char*>(shorts), sizeof shorts, kElementShorts) != 0)
        return false;
    // The floats travel as raw bits: 1.0 arrives as 0x3F800000, and a plain conversion would make
    // it 1065353216.
    g->origin_x = std::bit_cast<float>(UInt32(longs[0]));
    g->origin_y = std::bit_cast<float>(UInt32(longs[1]));
    g->spacing_x = std::bit_cast<float>(UInt32(longs[2]));
    g->spacing_y = std::bit_cast<float>(UInt32(longs[3]));
    g->thickness = std::bit_cast<float>(UInt32(longs[4]));
    g->line_color = UInt32(longs[5]);
    g->background_color = UInt32(longs[6]);
    g->kind = shorts[0];
    g->spacing_x_unit = shorts[1];
    g->spacing_y_unit = shorts[2];
    g->thickness_unit = shorts[3];
    g->transparent_background = shorts[4] ? 1 : 0;
    return true;
}

void write_token(session_channel* c, const grid_def& g) {
    const token_writer w{c};
    w.header(kGridPaperToken, kGridPaperLength);
    for (float f : {g.origin_x, g.origin_y, g.spacing_x, g.spacing_y, g.thickness}) w.s32(SInt32(std::bit_cast<UInt32>(f)));
    w.s32(SInt32(g.line_color));
    w.s32(SInt32(g.background_color));
    for (SInt16 s : {g.kind, g.spacing_x_unit, g.spacing_y_unit, g.thickness_unit}) w.s16(s);
    w.s16(g.transparent_background ? 1 : 0);
}

// The three parts must follow the keyword in this order and are packed with red highest: 18, 52
// and 86 become 0x123456. The colour is written only once all three have been read.
bool colour_in(char** text, const char* keyword, UInt32* colour) {
    short r = 0, gr = 0, b = 0;
    if (!kw_next(text, keyword) || !kw_short_in(text, "red", &r, 0, 255) ||
        !kw_short_in(text, "green", &gr, 0, 255) || !kw_short_in(text, "blue", &b, 0, 255))
        return false;
    *colour = UInt32(r) << 16 | UInt32(gr) << 8 | UInt32(b);
    return true;
}

// Takes the two lines token_to_text prints, keywords in the same order. The token is written only
// after both lines are accepted, so a bad second line leaves no half-written token.
bool text_to_token(session_channel* c, char** text) {
    grid_def g = grid_paper_definition;
    double ox = 0, oy = 0, sx = 0, sy = 0, t = 0;
    SInt16 kind = 0, ux = 0, uy = 0, ut = 0;
    if (!kw_short_in(text, "kind", &kind, 0, 10) || !kw_next(text, "offset") ||
        !kw_real_in(text, "x", &ox, -1e30, 1e30) || !kw_real_in(text, "y", &oy, -1e30, 1e30) ||
        !kw_next(text, "spacing") || !kw_real_in(text, "x", &sx, 0, 100000) ||
        !kw_real_in(text, "y", &sy, 0, 100000) || !kw_real_in(text, "thickness", &t, 0, 10000) ||
        !kw_next(text, "units") || !kw_short_in(text, "x", &ux, 0, 10) || !kw_short_in(text, "y", &uy, 0, 10) ||
        !kw_short_in(text, "thickness", &ut, 0, 10))
        return false;
    // Leaving the word out is no error; it clears the transparent flag.
    const bool transparent = kw_optional(text, "transparent");
    if (!assure_eol(text)) return false;
    char line[258];
    if (!continuation_line(text, line, "grid_paper2") || !colour_in(text, "color", &g.line_color) ||
        !colour_in(text, "background_color", &g.background_color) || !assure_eol(text))
        return false;
    g.origin_x = float(ox), g.origin_y = float(oy), g.spacing_x = float(sx), g.spacing_y = float(sy);
    g.thickness = float(t);
    g.kind = kind, g.spacing_x_unit = ux, g.spacing_y_unit = uy, g.thickness_unit = ut;
    g.transparent_background = transparent ? 1 : 0;
    write_token(c, g);
    return true;
}

// Lengths are printed with three decimals, so 0.12345 comes back from text as 0.123, while the
// binary token keeps every bit.
void token_to_text(const grid_def& g) {
    char line[400];
    std::snprintf(line, sizeof line,
                  "grid_paper kind %d offset x %8.3f y %8.3f spacing x %8.3f y %8.3f thickness %8.3f units x %d y "
                  "%d thickness %d%s\n",
                  int(g.kind), double(g.origin_x), double(g.origin_y), double(g.spacing_x), double(g.spacing_y),
                  double(g.thickness), int(g.spacing_x_unit), int(g.spacing_y_unit), int(g.thickness_unit),
                  g.transparent_background ? " transparent" : "");
    script_output(line);
    std::snprintf(line, sizeof line,
                  "grid_paper2 color red %d green %d blue %d background_color red %d green %d blue %d\n",
                  int(g.line_color >> 16 & 0xFF), int(g.line_color >> 8 & 0xFF), int(g.line_color & 0xFF),
                  int(g.background_color >> 16 & 0xFF), int(g.background_color >> 8 & 0xFF),
                  int(g.background_color & 0xFF));
    script_output(line);
}

// While this is null, a run that is not from a script ends before it touches the document.
bool (*g_grid_options)(grid_def*) = nullptr;

// The token's values as script-list entries at their places in the stream: the five lengths,
// the two colours, the kind and the three units as pop-ups, and the transparent flag.
constexpr short kFirstLengthEntry = 172, kLineColourEntry = 177, kBackgroundEntry = 178, kTransparentEntry = 179;
constexpr short kKindMenu = 120, kUnitMenus[3] = {117, 118, 119};

// Each entry takes the stream offset of its value before that value is skipped, so the add and the
// skip must stay paired and in write_token's order.
bool list_elements(session_channel* c, token_header* h) {
    if (!h || h->length != kGridPaperLength) return token_has_data(nullptr, 0);
    auto skip = [c](long bytes, short kind) { return session_get_bytes(c, nullptr, bytes, kind) == 0; };
    for (short i = 0; i < 5; ++i) {
        // Entries 172 to 176 take the origin, the spacing and the thickness. 177 is already the
        // line colour, so a sixth length would need new numbers.
        add_sl_float(short(kFirstLengthEntry + i), get_session_offset(c), 0, 0);
        if (!skip(4, kElementLongs)) return false;
    }
    for (short entry : {kLineColourEntry, kBackgroundEntry}) {
        add_sl_Pixel(entry, get_session_offset(c));
        if (!skip(4, kElementLongs)) return false;
    }
    for (short menu : {kKindMenu, kUnitMenus[0], kUnitMenus[1], kUnitMenus[2]}) {
        add_sl_popup(menu, get_session_offset(c), 0);
        if (!skip(2, kElementShorts)) return false;
    }
    add_sl_check_box(kTransparentEntry, get_session_offset(c));
    return skip(2, kElementShorts);
}

}  // namespace

void set_grid_paper_options_dialog(bool (*options)(grid_def*)) { g_grid_options = options; }

void do_grid_paper(bool fromScript) {
    EffectRun run;
    if (!canvas::main_buffer) return;
    // The script flag is tested first, so playback does not open the dialog. The dialog edits the
    // shared definition in place, and accepted values remain for the next run.
    if (!fromScript && !(g_grid_options && g_grid_options(&grid_paper_definition))) return;
    if (!effect_target(run, fromScript)) return;
    aborted = false;
    // The undo has to be open before effect_rows changes the first pixel.
    effect_open_undo(run, kGridPaperToken);
    GridRows rows;
    rows.dh = short(run.doc_rect.left - run.rect.left);
    rows.dv = short(run.doc_rect.top - run.rect.top);
    EffectRule rule;
    rule.apply_at = grid_apply_at;
    rule.context = &rows;
    const RowsEnd end = effect_rows(run.target, run.rect, run.masked, false, kGridPaperTitle, rule);
    // Leaving here skips effect_finish and with it the recording callback; the stop flag is
    // cleared so that it does not carry over.
    if (end != RowsEnd::Done) {
        aborted = false;
        return;
    }
    effect_finish(run, [] { rec_grid_paper(&grid_paper_definition); });
}

void rec_grid_paper(const grid_def* g) {
    if (g) write_token(nullptr, *g);
}

bool proc_grid_paper(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("grid_paper", proc_grid_paper);
            register_token(kGridPaperToken, proc_grid_paper, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: return text && text_to_token(c, text);
        case kScriptTokenToText: {
            grid_def g = grid_paper_definition;
            if (!read_values(c, h, &g)) return false;
            token_to_text(g);
            return true;
        }
        case kScriptPlay: {
            // Reading into a copy keeps the shared definition intact when the token is bad, and
            // any field the token does not carry keeps its present value.
            grid_def g = grid_paper_definition;
            if (!read_values(c, h, &g)) return false;
            // do_grid_paper takes no settings of its own, so the values have to be in the shared
            // definition before the call.
            std::memcpy(&grid_paper_definition, &g, 37);
            do_grid_paper(true);
            return true;
        }
        case kScriptListElements: return list_elements(c, h);
        default: return true;
    }
}

void install_grid_paper() {
    // Static, so the table outlives this call even if its address is kept.
    static const script_handler handlers[] = {proc_grid_paper};
    add_script_handlers(handlers, 1);
}
