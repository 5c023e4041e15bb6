/*
 * Reads a picture's colours into a new colour set, and in the other direction recolours pictures
 * from the current set. For a new set, color_table_from_image picks the source rows, quantise_rows
 * counts them and cuts them to a table, and make_color_set_from_table drops repeats and replaces
 * the set. Posterizing copies the set's colours into a run state on the stack, publishes it
 * through gRun for the row callback, and sends each row through posterize_row_to_set, whose cache
 * spares most of the searching when colours repeat. Swapping is separate: it wants exact matches
 * and writes the entries' replacement colours. The undo record has to be opened before either of
 * the recolouring paths touches a pixel.
 */
#include "palettes/panels/ColorSetImages.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/Quantize.h"
#include "editing/selection/SelectionState.h"
#include "effects/frame/EffectFrame.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSets.h"
#include "platform/qd/QDRects.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// The token serves as the recorded command, the played-back command and the undo name of the
// posterize, so the three stay in step through this one constant.
constexpr short kPosterizeSetToken = 126, kReplaceUndoName = 155;
// init_quantize, add_popularity and median_cut_colours are given the same bit count, since they
// work on the same colour counts.
constexpr short kQuantiseBits = 5;
constexpr short kPosterizeSetTitle = 174;  // general message: the progress title
constexpr long kMadeSwatchSize = 8, kMadeRowLength = 32;
enum : int { kBusyCursor = 4, kArrowCursor = -1 };

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// The part of r inside a picture of that size.
Rect clipped(const Rect& r, short height, short width) {
    const Rect bounds{0, 0, height, width};
    // A rectangle wholly outside the picture comes out empty, which the callers notice by a width
    // or height that is not above 0.
    Rect out{0, 0, 0, 0};
    SectRect(&r, &bounds, &out);
    return out;
}

// The median cut of the rows read into table; how many entries it filled.
template <class Read>
short quantise_rows(const Rect& r, UInt32* table, Read read) {
    // Only one row is held in memory at a time: read fills it, add_popularity counts it, and the
    // table is made from the counts at the end. An empty rectangle answers 0 without an alert.
    const short width = short(r.right - r.left);
    if (width <= 0 || r.bottom <= r.top) return 0;
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(width)]);
    // When the row cannot be allocated init_quantize is not called at all, so this exit owes no
    // term_quantize. Both failures give the same alert.
    if (!row || !init_quantize(kQuantiseBits)) {
        if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
        return 0;
    }
    set_cursor(kBusyCursor);
    for (short y = r.top; y < r.bottom; ++y) {
        read(y, r.left, width, row.get());
        add_popularity(row.get(), width, kQuantiseBits);
    }
    // The cut needs the counts of all the rows, so it comes after the loop and before
    // term_quantize ends the run.
    const short n = median_cut_colours(kColorSetTableSize, kQuantiseBits, table);
    term_quantize();
    set_cursor(kArrowCursor);
    return n;
}

}  // namespace

short color_table_from_image(ColorSetSource source, UInt32* table) {
    if (!table) return 0;
    // Cleared ahead of every check below, so that each early return of 0 leaves a table of zeros
    // and not the caller's old contents.
    std::fill(table, table + kColorSetTableSize, 0u);
    canvas* doc = canvas::main_buffer;
    if (!doc) return 0;
    switch (source) {
        case ColorSetSource::Image:
        case ColorSetSource::Selection: {
            Rect r{0, 0, doc->height, doc->width};
            // A Selection request on a document without edit_area keeps the full rectangle and so
            // gives the same table as Image.
            if (source == ColorSetSource::Selection && doc->edit_area) {
                bool whole = false, to_layer = false;
                is_selection_effect(doc, &whole, &to_layer, nullptr, nullptr, false);
                r = clipped(doc->selection_rect, doc->height, doc->width);
            }
            return quantise_rows(r, table, [doc](short y, short x, short w, UInt32* row) {
                pb_get_composited(doc, y, x, w, row, false, false, true);
            });
        }
        case ColorSetSource::Layer: {
            // The layer's own pixels (committed to an image layer first), else the canvas's.
            EffectRun run;
            if (!effect_target(run, false, true)) return 0;
            picture* p = run.target;
            // When the target is not a layer of its own, the rectangle is the whole canvas and any
            // selection is disregarded.
            const Rect r = run.to_layer ? run.rect : Rect{0, 0, doc->height, doc->width};
            return quantise_rows(r, table, [p](short y, short x, short w, UInt32* row) {
                RIP_pb_get(p->pd, y, x, w, row);
            });
        }
    }
    return 0;
}

// Repeats are found after the top byte is masked off, so two entries differing only there count as
// one. The first appearance decides a colour's place in the set.
bool make_color_set_from_table(const UInt32* table, long count) {
    if (!table || count < 1) return false;
    std::vector<UInt32> distinct;
    for (long i = 0; i < count; ++i) {
        const UInt32 c = table[i] & 0x00FFFFFF;
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    }
    // Asked only once the input is known to be usable, and before anything is built; a refusal
    // leaves the current set alone.
    if (!test_color_set_changes()) return false;
    ParsedColorSet set;
    const long n = long(distinct.size());
    set.layout.width = set.layout.height = SInt16(kMadeSwatchSize);
    // 40 distinct colours give 32 columns and (40 + 31) / 32 = 2 rows; 10 colours give 10 columns
    // and 1 row.
    set.layout.cols = SInt16(std::min(n, kMadeRowLength));
    set.layout.rows = SInt16((n + kMadeRowLength - 1) / kMadeRowLength);
    set.modified = true;
    set.entries.resize(distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i) {
        set.entries[i].color = distinct[i];
        // White with the top byte at 0xFF. swap_rgb_colors combines that byte into the pixel, so a
        // match against a new entry ends as 0xFFFFFFFF.
        set.entries[i].alt_color = 0xFFFFFFFF;
    }
    if (!replace_color_set(set)) return false;
    // Comes after the replacement because the index refers to the new set.
    ShowEntry(SInt16(n - 1));
    return true;
}

bool make_color_set_from_image(ColorSetSource source) {
    // Must hold kColorSetTableSize entries, as color_table_from_image clears that many whatever
    // the picture gives.
    UInt32 table[kColorSetTableSize];
    // A picture that gives no colours leaves the set as it was, rather than making one of black.
    const short n = color_table_from_image(source, table);
    return n > 0 && make_color_set_from_table(table, n);
}

UInt32 nearest_set_color(const UInt32* colours, long count, UInt32 pixel) {
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    // The largest possible distance is 3 x 255 x 255 = 195075, so the first entry always replaces
    // this starting value.
    long best = 0, best_distance = 0x7FFFFFFF;
    for (long i = 0; i < count; ++i) {
        const UInt32 c = colours[i];
        const long dr = long(c >> 16 & 0xFF) - r, dg = long(c >> 8 & 0xFF) - g, db = long(c & 0xFF) - b;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier of two equally near entries; an exact match ends
        // the search, since nothing later can beat it.
        if (d < best_distance) {
            best_distance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return colours[best] & 0x00FFFFFF;
}

namespace {
// The memo has 1 << 16 = 65536 slots of 8 bytes, 512 KB for each cache in use.
constexpr int kMemoBits = 16;
}

// A counting sort of the colours by cube. The colours themselves are copied into packed_; the
// pointer is kept only for built_for, which compares address and count and would not notice
// colours changed in place.
void NearestColorGrid::build(const UInt32* colours, long count) {
    colours_ = colours;
    count_ = count;
    // About two colours a cube: 1 to 32 cubes a side, a power of two.
    side_ = 1, shift_ = 8;
    while (side_ < 32 && long(side_) * 2 * side_ * 2 * side_ * 2 <= std::max<long>(count / 2, 1)) side_ *= 2, --shift_;
    // For 256 colours the loop above stops at side_ 4 and shift_ 6, as 4 cubed is within 128 and 8
    // cubed is not: 64 cubes, each 64 levels wide on a channel.
    const size_t cubes = size_t(side_) * size_t(side_) * size_t(side_);
    starts_.assign(cubes + 1, 0);
    // Red counts most, then green, then blue. With 4 cubes a side 0xFF8000 falls in cube 3 x 16 +
    // 2 x 4 + 0 = 56. The scan in nearest must number cubes the same way.
    auto cube_of = [this](UInt32 c) {
        return (size_t(c >> 16 & 0xFF) >> shift_) * size_t(side_) * size_t(side_) + (size_t(c >> 8 & 0xFF) >> shift_) * size_t(side_) +
               (size_t(c & 0xFF) >> shift_);
    };
    // Each count goes one place too far on purpose: after the running sum, starts_[k] is the
    // number of colours in the cubes before k, and the last element is the total.
    for (long i = 0; i < count; ++i) ++starts_[cube_of(colours[i]) + 1];
    for (size_t k = 0; k < cubes; ++k) starts_[k + 1] += starts_[k];
    packed_.assign(size_t(count), 0);
    order_.assign(size_t(count), 0);
    // A moving copy of the starts, the next free place in each cube. Filling in set order keeps
    // the entries of a cube in that order.
    std::vector<UInt32> next(starts_.begin(), starts_.end() - 1);
    for (long i = 0; i < count; ++i) {
        const UInt32 at = next[cube_of(colours[i])]++;
        packed_[at] = colours[i] & 0xFFFFFF;
        order_[at] = UInt32(i);
    }
}

// Searches shells of cubes around the pixel's own cube, k being the shell's distance in cubes.
// build must have run first, as starts_ is empty until then; a grid built from no colours answers
// 0.
UInt32 NearestColorGrid::nearest(UInt32 pixel) const {
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    const int cr = r >> shift_, cg = g >> shift_, cb = b >> shift_, size = 1 << shift_;
    long best_distance = 0x7FFFFFFF;
    UInt32 best = 0xFFFFFFFF, best_colour = 0;
    for (int k = 0; k < side_; ++k) {
        // A cube k steps away lies at least (k - 1) x size + 1 away on one channel.
        if (k > 0) {
            // With cubes of 64 levels, a pixel at 63 is 65 away from the cube starting at 128,
            // which is the bound for k = 2. The search goes on when the bound equals the best
            // distance, because an equally near colour further out may come earlier in the set.
            const long near = long(k - 1) * size + 1;
            if (near * near > best_distance) break;
        }
        auto scan = [&](int i, int j, int l) {
            const size_t cube = (size_t(i) * size_t(side_) + size_t(j)) * size_t(side_) + size_t(l);
            for (UInt32 at = starts_[cube]; at < starts_[cube + 1]; ++at) {
                const UInt32 c = packed_[at];
                const long dr = long(c >> 16 & 0xFF) - r, dg = long(c >> 8 & 0xFF) - g, db = long(c & 0xFF) - b;
                const long d = dr * dr + dg * dg + db * db;
                // The first entry of the set wins among equal distances.
                if (d < best_distance || (d == best_distance && order_[at] < best)) {
                    best_distance = d;
                    best = order_[at];
                    best_colour = c;
                }
            }
        };
        // The shell is cut to the grid here and in the two loops, so a pixel near a corner of the
        // colour space reads no cube outside it.
        const int lo = std::max(cb - k, 0), hi = std::min(cb + k, side_ - 1);
        for (int i = std::max(cr - k, 0); i <= std::min(cr + k, side_ - 1); ++i)
            for (int j = std::max(cg - k, 0); j <= std::min(cg + k, side_ - 1); ++j) {
                if (k == 0 || i == cr - k || i == cr + k || j == cg - k || j == cg + k) {
                    for (int l = lo; l <= hi; ++l) scan(i, j, l);
                } else {
                    // Inside the shell's red and green faces only its two blue ends are new.
                    if (cb - k >= 0) scan(i, j, cb - k);
                    if (cb + k <= side_ - 1) scan(i, j, cb + k);
                }
            }
    }
    return best_colour;
}

// Each pixel is looked up in three stages: the four records, then the hashed memo, then a real
// search whose result is stored in both. The stages change only the speed, not the nearest colour
// found for a given set.
void posterize_row_to_set(const UInt32* colours, long count, PosterizeCache& cache, UInt32* row, long width) {
    if (!colours || count < 1 || !row) return;
    // Small sets are searched straight through; larger ones through the grid.
    const bool gridded = count > 64;
    // The grid is built for small sets too, although they are searched directly, because built_for
    // is also what tells the first row of a run from the later ones.
    if (!cache.grid.built_for(colours, count)) {
        cache.grid.build(colours, count);
        cache.memo.clear();
    }
    // A zero slot means empty. Stored keys carry 1 << 24, so black, whose value is 0, is not taken
    // for a remembered colour.
    if (cache.memo.empty()) cache.memo.assign(size_t(1) << kMemoBits, 0);
    for (long x = 0; x < width; ++x) {
        const UInt32 c = row[x] & 0x00FFFFFF;
        UInt32 result = 0;
        int hit = -1;
        for (int k = 0; k < cache.filled && hit < 0; ++k)
            if (cache.records[k].source == c) hit = k;
        if (hit >= 0) {
            result = cache.records[hit].result;
            ++cache.records[hit].uses;
        } else {
            // The product wraps at 32 bits and its top 16 bits are the slot, so the index stays
            // below 65536; colour 1 goes to slot 0x9E37.
            UInt64& slot_of_memo = cache.memo[size_t((c * 2654435761u) >> (32 - kMemoBits))];
            if (UInt32(slot_of_memo >> 32) == (c | 1u << 24)) {
                result = UInt32(slot_of_memo);
            } else {
                result = gridded ? cache.grid.nearest(c) : nearest_set_color(colours, count, c);
                // Colours sharing a slot overwrite each other. That costs a repeated search but
                // gives no wrong result, since the full colour is compared before a slot is used.
                slot_of_memo = UInt64(c | 1u << 24) << 32 | result;
            }
            int slot = cache.filled;
            if (slot < 4) {
                ++cache.filled;
            } else {
                // Among equal use counts the lowest slot is replaced. The newcomer starts at 1
                // use, and the colour pushed out may still be answered by the memo.
                slot = 0;
                for (int k = 1; k < 4; ++k)
                    if (cache.records[k].uses < cache.records[slot].uses) slot = k;
            }
            cache.records[slot] = {c, result, 1};
        }
        row[x] = (row[x] & 0xFF000000u) | result;
    }
}

namespace {

// The state of one posterize run. The colours must not be resized during it, since the grid is
// recognised by their address and count.
struct SetPosterize {
    std::vector<UInt32> colours;
    PosterizeCache cache;
};
// Set only while effect_rows runs below; it points at a local of posterize_using_color_set and
// must be cleared before that returns.
SetPosterize* gRun = nullptr;

void posterize_set_apply(const void*, UInt32* row, long count, bool) {
    if (gRun) posterize_row_to_set(gRun->colours.data(), long(gRun->colours.size()), gRun->cache, row, count);
}

void rec_posterize_using_color_set() { rec_token(kPosterizeSetToken); }

}  // namespace

bool posterize_using_color_set(bool played_back) {
    if (!canvas::main_buffer || !current_color_set()) return false;
    const SInt16 n = colors_in_current_set();
    if (n < 1) {
        color_set_empty_alert();
        return false;
    }
    EffectRun run;
    if (!effect_target(run, played_back)) return false;
    SetPosterize state;
    state.colours.resize(size_t(n));
    // Copying the entries once gives the rows a fixed array, so the grid is built on the first row
    // and reused for the rest.
    for (SInt16 i = 0; i < n; ++i) state.colours[size_t(i)] = color_set_color(i);
    // Cleared so that a stop left over from earlier work does not count against this run.
    aborted = false;
    effect_open_undo(run, kPosterizeSetToken, false);
    gRun = &state;
    const RowsEnd end = effect_rows(run.target, run.rect, run.masked, false, kPosterizeSetTitle,
                                    {posterize_set_apply, nullptr, false});
    gRun = nullptr;
    // A run that did not complete skips effect_finish, and with it the recorder, and clears the
    // stop flag for whatever follows.
    if (end != RowsEnd::Done) {
        aborted = false;
        return false;
    }
    effect_finish(run, rec_posterize_using_color_set);
    return true;
}

void swap_rgb_colors(picture* p, const Rect& rect) {
    if (!p || !p->pd.valid()) return;
    const Rect r = clipped(rect, p->height, p->width);
    const short width = short(r.right - r.left);
    if (width <= 0 || r.bottom <= r.top) return;
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(width)]);
    if (!row) return;
    const SInt16 n = colors_in_current_set();
    // Remembers the last matching colour and its replacement, so a run of equal pixels searches
    // the set once. Colours without a match are not remembered and are searched for again each
    // time.
    bool memo = false;
    UInt32 memo_source = 0, memo_result = 0;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(p->pd, y, r.left, width, row.get());
        for (short x = 0; x < width; ++x) {
            UInt32& px = row[size_t(x)];
            const UInt32 c = px & 0x00FFFFFF;
            if (memo && c == memo_source) {
                px = (px & 0xFF000000u) | memo_result;
                continue;
            }
            for (SInt16 i = 0; i < n; ++i) {
                if (color_set_color(i) != c) continue;
                memo = true;
                memo_source = c;
                memo_result = color_set_entry(i).alt_color;
                px = (px & 0xFF000000u) | memo_result;
                // Stops at the first matching entry, so a later entry with the same colour has no
                // effect.
                break;
            }
        }
        RIP_pb_put(p->pd, y, r.left, width, row.get());
    }
}

// Playback calls the posterize with played_back true, and its result is dropped.
bool proc_posterize_using_color_set(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kPosterizeSetToken, "posterize_using_color_set",
                        +[] { posterize_using_color_set(true); }, proc_posterize_using_color_set);
}

void install_color_set_images() {
    install_operation("do_color_set_from_image", +[] { make_color_set_from_image(ColorSetSource::Image); });
    install_operation("do_color_set_from_selection", +[] { make_color_set_from_image(ColorSetSource::Selection); });
    install_operation("do_color_set_from_layer", +[] { make_color_set_from_image(ColorSetSource::Layer); });
    install_operation("spot_color_separation", +[] { posterize_using_color_set(false); });
    // The undo is saved for the whole picture before the swap and closed after it. An undo_name of
    // 0 falls back to kReplaceUndoName.
    install_operation("swap_rgb_colors_with_undo", +[](canvas* doc, short undo_name) {
        if (!doc) return;
        Rect r{0, 0, doc->height, doc->width};
        save_for_undo(doc, &r, undo_name ? undo_name : kReplaceUndoName);
        swap_rgb_colors(doc, r);
        done_with_undo();
    });
    static const script_handler handlers[] = {proc_posterize_using_color_set};
    // The count must match the length of handlers.
    add_script_handlers(handlers, 1);
}
