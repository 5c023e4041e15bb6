/*
 * Stretches the tones of a target between a black and a white point and bends the midtones by a
 * gamma place, all through one 256-entry table copied to the four transfer tables. The settings
 * are globals shared by the dialog, the preview, the recorder and script playback. In a dialog run
 * the histogram is counted first and moves the two points, then the dialog adjusts them, then the
 * table is applied and the run recorded. Playback skips the counting and the dialog: it loads the
 * globals from a token and applies them. A stop travels through the shared aborted flag, which the
 * entry points clear before they return.
 */
#include "effects/tonal/Equalize.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "core/FixedMath.h"
#include "core/ToneTables.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/frame/HeldTileRow.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/TonalDialogs.h"
#include "effects/tonal/TransferTables.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

SInt16 marker1 = 0, marker2 = 255;
// 32768 is 0.5 in 16.16, the slider's middle; eq_changeproc takes exactly this value as no gamma
// change.
Fixed fixed_gamma = 32768;
SInt16 gammaval = 0;
SInt16 gammawidth = 178;
// Allocated on the first eq_selection and reused by later ones; compute_histogram refuses to run
// while it is null.
UInt32* popularity = nullptr;

namespace {

enum : short { kGeneralMessages = 1, kNoMemory = 11, kEqualizeTitle = 166, kCountingTitle = 167 };
enum : short { kEntireLabel = 109, kBlackLabel = 110, kWhiteLabel = 111, kGammaLabel = 112, kWidthLabel = 113 };
enum : int { kBusyCursor = 4 };
// Whole token lengths, 8 bytes of header included: 18 - 8 = 10 bytes are five shorts, while 16 - 8
// = 8 bytes are four, the form without a gamma width.
constexpr SInt32 kOldLength = 16, kLength = 18;

// The document's selection flag as eq_selection found it. The Entire Image switch overwrites the
// flag in the document, so this copy is what puts it back.
bool gSelectionActive = false;

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, kNoMemory);
}

// Played values can be anything: the table is built only from values within their ranges.
void keep_in_range() {
    marker1 = std::clamp<SInt16>(marker1, 0, 255);
    marker2 = std::clamp<SInt16>(marker2, 0, 255);
    gammawidth = std::clamp<SInt16>(gammawidth, kGammaWidthMin, kGammaWidthMax);
    // The upper bound is the width just limited above, so the width has to come first: a place of
    // 300 on a track of 178 becomes 178. The limited values stay in the globals, so a recording
    // made after the table was built holds them too.
    gammaval = std::clamp<SInt16>(gammaval, 0, gammawidth);
}

void table_to_all() {
    compute_equalize_table(transfer_table_red);
    // Relies on the four tables lying one after another from transfer_table_red, 256 entries each;
    // table t starts at t * 256.
    for (int t = 1; t < 4; ++t) std::copy(transfer_table_red, transfer_table_red + 256, transfer_table_red + t * 256);
}

// The luminance counts of rect of p added to popularity on a team: each thread counts the
// tiles' parts it takes into its own tables, the tables summed at the end. The calling thread
// takes the first part and reports the rows done until the last; true when a stop was asked
// (the counting goes on).
bool count_on_team(picture* p, const Rect& rect, int workers) {
    const int pieces = tile_pieces(rect);
    // Progress is measured in rows of pieces, so the height is multiplied by the tile columns
    // crossed. With left 0, a right edge of kTileSize gives one column and kTileSize + 1 gives
    // two; the - 1 keeps an edge on a tile border from counting the next column.
    const long rows =
        long(rect.bottom - rect.top) * ((rect.right - 1) / kTileSize - rect.left / kTileSize + 1);
    // No more threads than pieces, which also sizes the counters: the thread number is used as the
    // index into them.
    workers = std::min(workers, pieces);
    std::vector<LuminanceCounter> counters(static_cast<size_t>(workers));
    std::atomic<long> done{0};
    // A plain bool is enough because only thread 0 writes it and it is read after the parallel
    // region has ended.
    bool stop = false;
    // Starts at 1 because piece 0 is reserved for the calling thread; the other pieces go to
    // whichever thread asks next.
    std::atomic<int> next{1};
#pragma omp parallel num_threads(workers)
    {
        LuminanceCounter& mine = counters[size_t(omp_get_thread_num())];
        UInt32 row[kTileSize];
        for (int i = first_piece(next); i < pieces; i = next.fetch_add(1)) {
            const TilePiece piece = tile_piece(rect, i);
            const int n = piece.right - piece.left;
            const bool reports = omp_get_thread_num() == 0;
            // Starts again at zero for each piece, since the finished piece's rows are then
            // already in done and would otherwise be counted twice.
            long local = 0;
            auto one = [&](const UInt32* run, short) {
                mine.Add(run, n);
                // The count is shared once a piece; the calling thread adds its own rows so far.
                ++local;
                // The rows finished before this one, as a 16.16 fraction: with 200 rows, 40 shared
                // and local at 11, it is 50 * 65536 / 200 = 16384, a quarter.
                if (reports && wk_fraction(int((done.load(std::memory_order_relaxed) + local - 1) *
                                               65536L / rows),
                                           true))
                    stop = true;
                // True keeps the rows coming even after a stop was asked, so the counts are
                // complete.
                return true;
            };
            // A constant tile is read from its value, not made.
            const int at = piece.col + piece.row * p->pd->RGetXTiles();
            if (p->pd->RGetTileControl(at)->IsConstant() ||
                !each_piece_row(p->pd, piece, false, one)) {
                // Also the way taken when the tile's rows cannot be visited in place: each row is
                // copied into the thread's own buffer, which one piece's width always fits.
                for (short y = piece.top; y < piece.bottom; ++y) {
                    RIP_pb_get(p->pd, y, piece.left, short(n), row);
                    one(row, y);
                }
            }
            done.fetch_add(local, std::memory_order_relaxed);
        }
        // Out of pieces, thread 0 goes on reporting while the others finish, so the progress keeps
        // moving and a late stop is still noticed.
        if (omp_get_thread_num() == 0 && effect_report_rows(done, rows, nullptr)) stop = true;
    }
    // Runs after the threads have joined, so the shared table needs no lock. The sums are added to
    // what popularity holds; the caller must have zeroed it.
    for (const LuminanceCounter& c : counters) c.AddTo(popularity);
    return stop;
}

}  // namespace

void compute_equalize_table(UInt8* table) {
    keep_in_range();
    // When the fill declines, the loop below writes the whole table instead. Black 200 and white
    // 100 give 0 for levels 0 to 99 and 255 from 100 up.
    if (equalize_fill_table(table, marker1, marker2, gammaval, gammawidth)) return;
    // A played black point not below its white point: a step at the white point.
    for (int i = 0; i < 256; ++i) table[i] = i < marker2 ? 0 : 255;
}

bool compute_histogram(picture* p, const Rect& rect) {
    if (!popularity) return false;
    std::fill(popularity, popularity + 256, 0u);
    const short width = short(rect.right - rect.left), rows = short(rect.bottom - rect.top);
    // An empty rectangle or no picture counts as success: the counts are all zero and the markers
    // keep their values.
    if (!p || width <= 0 || rows <= 0) return true;
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(width)]);
    if (!row) {
        memory_alert();
        return false;
    }
    canvas* doc = canvas::main_buffer;
    bool channel = false;
    effect_mask_targets(doc, &channel, nullptr);
    // With a plane the counts come from its values, not from the picture's luminance.
    user_mask* plane = channel ? doc->selected_mask->mask : nullptr;
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(kBusyCursor);
    unsigned char name[256] = {0};
    if (ds.get_index_string) ds.get_index_string(name, kGeneralMessages, kCountingTitle);
    if (ds.wk_start) ds.wk_start(name);
    bool stop = false;
    // On one worker as well: the tiles are read where they lie, not copied out row by row.
    if (!plane && p->pd.valid() && effect_rect_inside(p, rect)) {
        stop = count_on_team(p, rect, effect_rows_workers(width, rows));
    } else {
        for (short r = rect.top; r < rect.bottom; ++r) {
            if (plane) {
                get_mask_span(plane, r, rect.left, width, row.get(), 3);
                // The mask value is taken from the top byte of each 32-bit entry.
                for (short i = 0; i < width; ++i) ++popularity[row[size_t(i)] >> 24];
            } else {
                RIP_pb_get(p->pd, r, rect.left, width, row.get());
                count_luminance_bins(row.get(), width, popularity);
            }
            // A stop asked for is kept for the dialog; the counting runs to the last row.
            if (wk_fraction(int((long(r) - rect.top) * 65536L / rows), true)) stop = true;
        }
    }
    if (ds.wk_done) ds.wk_done();
    // The markers are still replaced after a stop; eq_selection sees the flag and puts its kept
    // ones back.
    if (stop) aborted = true;
    int black = marker1, white = marker2;
    propose_equalize_points(popularity, &black, &white);
    marker1 = SInt16(black);
    marker2 = SInt16(white);
    return true;
}

void eq_changeproc(bool entire) {
    table_to_all();
    // The table is built from gammaval but this test looks at fixed_gamma, so whoever moves the
    // slider has to set both before calling.
    unity_transfer = marker1 == 0 && marker2 == 255 && fixed_gamma == 32768;
    inval_transfer_preview(entire);
}

void eq_entire_changed(bool entire) {
    canvas* doc = canvas::main_buffer;
    // Set before the redraw is requested, so that the preview is drawn with the new limit.
    if (doc) doc->selection_flags[kSelSelectionActive] = entire ? 0 : gSelectionActive;
    eq_changeproc(entire);
}

bool apply_equalization(bool entire) {
    // Built afresh here because playback arrives with only the globals set.
    table_to_all();
    const TransferEnd end = apply_transfer_tables(kEqualizeToken, entire, kEqualizeTitle);
    // Only after the pixels are done, and whatever the outcome, so that no equalizing table stays
    // behind in the display.
    reset_transfer_tables();
    if (canvas::main_buffer && entire) canvas::main_buffer->Invalidate();
    return end == TransferEnd::Done;
}

void eq_selection(short) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    gSelectionActive = doc->selection_flags[kSelSelectionActive] != 0;
    if (!popularity) popularity = new (std::nothrow) UInt32[256]();
    if (!popularity) return;
    EffectRun run;
    if (!effect_target(run, false)) return;
    // Starts on only when the target already is the whole document: no layer, no mask, and a
    // rectangle from 0, 0 to its full width and height.
    bool entire = !run.to_layer && !run.masked && run.rect.top == 0 && run.rect.left == 0 &&
                  run.rect.bottom == doc->height && run.rect.right == doc->width;
    // The switch is left free only where it could widen something: not on a layer, nor when the
    // whole document is the target already.
    const bool entire_free = !entire && !run.to_layer;
    // Taken before the counting, which overwrites both markers with its proposal.
    const SInt16 kept1 = marker1, kept2 = marker2;
    const Fixed kept_gamma = fixed_gamma;
    aborted = false;
    compute_histogram(run.target, run.rect);
    auto restore = [&] {
        doc->selection_flags[kSelSelectionActive] = gSelectionActive;
        if (effect_services().menu_update) effect_services().menu_update();
    };
    // Stopped while counting: the dialog has not opened, so neither the selection flag nor the
    // gamma has changed and only the markers go back.
    if (aborted) {
        aborted = false;
        marker1 = kept1;
        marker2 = kept2;
        return;
    }
    fixed_gamma = 32768;
    const bool channel_view = begin_channel_view();
    const bool ok = tonal_dialogs().equalize && tonal_dialogs().equalize(&entire, entire_free);
    // Closes the view before the answer is looked at, so that OK and Cancel both leave it.
    end_channel_view(channel_view);
    if (!ok) {
        reset_to_unity();
        restore();
        marker1 = kept1;
        marker2 = kept2;
        fixed_gamma = kept_gamma;
        return;
    }
    if (!apply_equalization(entire)) {
        aborted = false;
        restore();
        return;
    }
    // The recorder reads the globals, so it has to run while they still hold the applied values.
    rec_equalize(entire);
    restore();
}

void rec_equalize(bool entire) {
    const token_writer w{nullptr};
    // The shorts that follow must keep the order proc_equalize reads: entire, black, white, gamma
    // place, gamma width.
    w.header(kEqualizeToken, kLength);
    w.s16(entire ? 1 : 0);
    w.s16(marker1);
    w.s16(marker2);
    w.s16(gammaval);
    w.s16(gammawidth);
}

bool proc_equalize(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v[5] = {0, 0, 0, 0, 0};
    auto read = [&] {
        if (!h || (h->length != kLength && h->length != kOldLength)) return token_has_data(nullptr, 0);
        // Reads only what the token holds: for the 16-byte form four shorts, leaving v[4] at 0.
        return session_get_bytes(c, reinterpret_cast<char*>(v), short(h->length - 8), kElementShorts) == 0;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("equalize", proc_equalize);
            register_token(kEqualizeToken, proc_equalize, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "black_point", &v[1], 0, 255) || !kw_short(text, "white_point", &v[2], 0, 255) ||
                !kw_short(text, "gamma", &v[3], 0, 300) ||
                !kw_short(text, "gamma_width", &v[4], kGammaWidthMin, kGammaWidthMax))
                return false;
            v[0] = kw_optional(text, "entire_image") ? 1 : 0;
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kEqualizeToken, kLength);
            for (SInt16 x : v) w.s16(x);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[128];
            std::snprintf(line, sizeof line, "equalize black_point %d white_point %d gamma %d gamma_width %d%s\n",
                          int(v[1]), int(v[2]), int(v[3]), int(v[4]), v[0] ? " entire_image" : "");
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read()) return false;
            marker1 = v[1];
            marker2 = v[2];
            gammaval = v[3];
            // An old token has no width, so the current track length stays in force.
            if (h->length == kLength) gammawidth = v[4];
            const bool done = apply_equalization(v[0] != 0);
            if (done) rec_equalize(v[0] != 0);
            // Only a stop fails the playback; an empty target changes nothing and goes on.
            const bool stopped = !done && aborted;
            aborted = false;
            return !stopped;
        }
        case kScriptListElements: {
            if (!h) return false;
            // Each entry notes the offset of its value before the read below steps over it; the
            // other way round it would point at the next value.
            add_sl_check_box(kEntireLabel, get_session_offset(c));
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            const short labels[4] = {kBlackLabel, kWhiteLabel, kGammaLabel, kWidthLabel};
            const short lows[4] = {0, 0, 0, kGammaWidthMin}, highs[4] = {255, 255, 300, kGammaWidthMax};
            // Three entries for the old form, whose token ends after the gamma place.
            const int count = h->length == kLength ? 4 : 3;
            for (int i = 0; i < count; ++i) {
                add_sl_short(labels[i], get_session_offset(c), lows[i], highs[i]);
                if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            }
            return true;
        }
        default:
            return true;
    }
}
