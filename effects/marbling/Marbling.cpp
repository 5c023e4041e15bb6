/*
 * Runs the marbling rake over a canvas or layer, from the dialog that edits its passes to the undo
 * record and the script token that replays it. do_marbleize starts a run, for the dialog or a
 * played token; either way the passes stand in marble_steps and the quality in marble_quality. It
 * opens an undo record, swaps the saved pixels into the target, and has marbleize read those while
 * writing to the live database. The dialog edits its own copies, gList and gWork, and hands them
 * over on accept. Text, recording and replay meet in Fields, whose layout write_fields and
 * read_fields must keep alike.
 */
#include "effects/marbling/Marbling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <tuple>

#include <omp.h>

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "effects/frame/EffectFrame.h"
#include "effects/frame/HeldTileRow.h"
#include "effects/marbling/RakeRecipes.h"
#include "effects/tonal/TransferTables.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// The passes of the last accepted dialog or played list, and what the next dialog opens with. A
// token without a list runs them as they stand. Order matters: each pass drags paint the earlier
// ones have already moved.
std::vector<MarblePass> marble_steps;
short marble_quality = 1;
// 16.16 values for a token's fixed fields: 10923 is about 1/6, 0x8000 is 0.5 and 0x4000 is 0.25,
// the figures a default MarblePass holds. do_marbleize does not read them, since the pixels come
// from marble_steps; a played token sets them and rec_marbleize writes them out again.
SInt32 marble_nail_spacing = 10923, marble_start_offset = 0, marble_pullscale = 0x8000,
       marble_amplitude = 0x8000, marble_wavelength = 0x4000, marble_wave_phase = 0;
UInt8 marble_hvbool = 1;

namespace {

enum : short { kStopLists = 1, kNoMemory = 11, kNoDialog = 217, kUndoMissing = 249, kProgressTitle = 175 };

// Does nothing when the alert service is absent, so a caller still has to return its own failure.
void stop_alert(short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(kStopLists, index);
}

}  // namespace

namespace {

// The rows go a band at a time: the team makes the band's rows from the unchanged pixels (held
// for it), then the calling thread writes them while nobody reads. Each worker takes a few rows in turn; the
// finest qualities compare a row's source points with the row above, which a worker works out
// again where its rows do not follow its last ones.
constexpr long kBandRows = 480, kChunkRows = 2;

}  // namespace

// The map is worked over the whole of rect but written inside area alone, so a selection gets the
// same pattern a full run would give it. target must not present live's pixels: a row samples
// points from elsewhere in the picture, and would pick up rows already marbled. NoMemory is
// returned before the first write; Stopped may come after some bands are in live.
MarbleEnd marbleize(picture* target, IPictureDatabase* live, const Rect& rect, const Rect& area,
                    const std::vector<MarblePass>& steps, short quality, bool masked) {
    const long w = rect.right - rect.left, h = rect.bottom - rect.top;
    Rect a = area;
    SectRect(&area, &rect, &a);
    if (!target || !live || w <= 0 || h <= 0 || EmptyRect(&a)) return MarbleEnd::Done;
    const short first = a.top, count = short(a.right - a.left);
    // The buffer is no taller than the work: a selection 20 rows high gets 20 rows, not 480.
    const long wanted = a.bottom - first, band = std::min(kBandRows, wanted);
    const int team = effect_rows_workers(w, wanted);
    std::vector<PreparedPass> passes;
    std::unique_ptr<UInt32[]> pixels = effect_row_buffer(band * count);
    std::unique_ptr<UInt32[]> old = effect_row_buffer(count);
    if (!prepare_passes(steps, passes) || !pixels || !old) {
        stop_alert(kNoMemory);
        return MarbleEnd::NoMemory;
    }
    // The target presents the unchanged pixels, read through its own readers (which wrap a
    // picture that repeats as a pattern); the rows go to the live database.
    const MarbleSource source = marble_source(target, rect.left, rect.top, w, h);
    // One maker and one row buffer for each worker, because a maker keeps the last row's source
    // points between calls. Makers hold references to source and passes, which are declared before
    // them and so are destroyed after them.
    std::vector<std::unique_ptr<MarbleRows>> makers;
    std::vector<std::unique_ptr<UInt32[]>> outs;
    bool ready = true;
    try {
        for (int t = 0; t < team && ready; ++t) {
            // The row buffer is w wide rather than count, since MarbleRows::row makes the
            // rectangle's full width.
            makers.push_back(std::make_unique<MarbleRows>(source, passes, quality));
            outs.push_back(effect_row_buffer(w));
            ready = makers.back()->ready() && outs.back();
        }
    } catch (const std::bad_alloc&) {
        ready = false;
    }
    if (!ready) {
        stop_alert(kNoMemory);
        return MarbleEnd::NoMemory;
    }
    const DocumentServices& ds = document_services();
    effect_progress_start(kProgressTitle);
    // Qualities 1 and 2 sample each point by itself, so their rows need no row above and can be
    // made in whatever order the chunks fall.
    const bool compares = quality > 2;
    // Both are atomic because the workers touch them at once: done is a plain count for the
    // display, and stop is raised on the calling thread and seen by the others at their next
    // chunk.
    std::atomic<long> done{0};
    std::atomic<bool> stop{false};
    // The rows done so far told to the progress display; true when the user asks to stop.
    auto report = [&](long rows) { return wk_fraction(int(std::min(rows, wanted) * 65536L / wanted), true); };
    const WorkerTeamHold team_hold(team);
    for (long top = first; top < a.bottom && !stop; top += band) {
        const long end = std::min<long>(a.bottom, top + band);
        // Rounded up, so an odd last row gets a chunk of its own: 5 rows give (5 + 2 - 1) / 2 = 3
        // chunks, the third holding one row.
        const long chunks = (end - top + kChunkRows - 1) / kChunkRows;
        std::atomic<long> next{0};
        // The unchanged pixels held while the team reads them.
        const HeldPlane held(target->pd);
#pragma omp parallel num_threads(held.whole() ? team : 1)
        {
            // When the plane is not held whole the region has one thread, t is 0, and the same
            // loop takes all the chunks.
            const int t = omp_get_thread_num();
            MarbleRows& maker = *makers[size_t(t)];
            UInt32* out = outs[size_t(t)].get();
            // fetch_add gives each chunk number to one worker, and a quicker worker comes back for
            // more. After a stop the remaining numbers are still drawn but no rows are made for
            // them, so the loop soon runs out.
            for (long c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) {
                if (stop.load(std::memory_order_relaxed)) continue;
                const long y0 = top + c * kChunkRows, y1 = std::min(end, y0 + kChunkRows);
                // A worker that has just made rows 0 and 1 and now takes the chunk at row 6 holds
                // row 1's points, not row 5's, so it primes row 5; had it taken row 2 it could go
                // straight on. A selection starting below rect.top is primed the same way, and the
                // top row has nothing above it.
                if (compares && y0 > rect.top && maker.last_row() != y0 - 1 - rect.top)
                    maker.prime(y0 - 1 - rect.top);
                for (long y = y0; y < y1; ++y) {
                    // Makers count rows from rect.top, while the band buffer counts them from top
                    // and holds area's columns alone: with rect.left 0, a.left 30 and count 50,
                    // columns 30 to 79 are copied. Chunks cover separate rows, so the workers
                    // write the buffer without a lock.
                    maker.row(y - rect.top, out);
                    std::copy(out + (a.left - rect.left), out + (a.left - rect.left) + count,
                              pixels.get() + (y - top) * count);
                }
                const long d = done.fetch_add(y1 - y0, std::memory_order_relaxed) + (y1 - y0);
                // Thread 0 of an OpenMP team is the thread that entered the region, so the
                // progress display and its check for a stop stay on the calling thread.
                if (t == 0 && report(d)) stop = true;
            }
        }
        // The workers may finish the band's last rows after the calling thread's last report:
        // the band's end is reported here, so the display reaches the end of the run.
        if (!stop && report(done.load())) stop = true;
        // Leaves before the band is written, as its buffer may have rows nobody made. Earlier
        // bands are already in live; do_marbleize takes them back.
        if (stop) break;
        for (long y = top; y < end; ++y) {
            UInt32* row = pixels.get() + (y - top) * count;
            if (masked) {
                // The old pixels are read from target, which presents the unchanged ones for the
                // whole run.
                RIP_pb_get(target->pd, short(y), a.left, count, old.get());
                restore_frisket_mask(target, short(y), a.left, count, row, old.get(), false);
            }
            RIP_pb_put_nomask(live, short(y), a.left, count, row);
        }
    }
    if (ds.wk_done) ds.wk_done();
    // The global aborted counts as a stop too, even if the last band has been written;
    // do_marbleize clears it before the run so that an earlier one does not count.
    return stop || aborted ? MarbleEnd::Stopped : MarbleEnd::Done;
}

// --- Tine lines

std::vector<RakeLine> rake_lines(const RakeValues& v, short top, short left, short pw, short ph) {
    // Each tine becomes a polyline with one point per pixel along the pull, worked in 16.16
    // pixels. An empty rectangle or a zero spacing gives no lines, which also keeps S from being a
    // zero divisor below.
    std::vector<RakeLine> lines;
    if (pw <= 0 || ph <= 0) return lines;
    const bool hz = v.horizontal;
    // For a preview 200 wide and 120 high with a horizontal pull, spacing 10923 gives S = 10923 *
    // 120 = 1310760, about 20 pixels. Waviness 0x8000 makes A half of that, about 10 pixels, and
    // wavelength 0x4000 makes lambda 0x4000 * 200 = 3276800, 50 pixels.
    const double S = double(v.spacing) * (hz ? ph : pw);
    if (!(S > 0)) return lines;
    const double A = std::trunc(double(v.waviness) * S / 65536.0);
    const double lambda = std::trunc(double(v.wavelength) * (hz ? pw : ph));
    // The phase is a share of the period: 0x8000 with a period of 50 pixels starts the wave 25
    // pixels along.
    const double phi = std::trunc(double(v.phase) * lambda / 65536.0);
    const int n = hz ? pw : ph;
    std::vector<double> del(size_t(n), 0.0);
    // A wave of no length is flat.
    if (lambda != 0)
        for (int i = 0; i < n; ++i) {
            // 411776 / 65536 is about 6.2832, so one period along comes to one turn in radians,
            // the 16.16 angle FracSin takes. With lambda at 50 pixels, pixel 25 gives turn 25 *
            // 411776 and angle 205888, half a turn.
            const double turn = std::trunc((double(i) * 65536.0 + phi) * 411776.0 / 65536.0);
            const double angle = std::trunc(turn / lambda * 65536.0);
            // A tiny period runs past 32 bits: lambda 1 at pixel 1 gives 411776 * 65536. Casting
            // such a double to Fixed would be undefined, so it is clamped first.
            const Fixed a = Fixed(std::clamp(angle, -2147483647.0, 2147483647.0));
            // FracSin's result has 30 fraction bits and 1073741824 is 2^30, so this is the sine
            // times A, within A either way.
            del[size_t(i)] = std::trunc(double(FracSin(a)) * A / 1073741824.0);
        }
    const double base =
        double(hz ? top : left) * 65536.0 + std::trunc(double(v.offset) * S / 65536.0);
    const double low = double(hz ? top : left) * 65536.0,
                 high = double(hz ? top + ph : left + pw) * 65536.0;
    // The tines that could reach the rectangle once the wave's height is added, with one to spare
    // at each end. In the 120-pixel example with no offset, k runs from floor(-10 / 20) - 1 = -2
    // to ceil(130 / 20) + 1 = 8.
    const long k0 = long(std::floor((low - std::fabs(A) - base) / S)) - 1;
    const long k1 = long(std::ceil((high + std::fabs(A) - base) / S)) + 1;
    for (long k = k0; k <= k1; ++k) {
        RakeLine line;
        bool inside = false;
        for (int i = 0; i < n; ++i) {
            // Adding half a pixel rounds to the nearest one. floor, unlike a cast, rounds the same
            // way for positions below zero.
            const short across = short(
                long(std::floor((base + double(k) * S + del[size_t(i)] + 32768.0) / 65536.0)));
            // Point holds v before h, so the place across comes first for a horizontal pull and
            // second for a vertical one.
            const Point p = hz ? Point{across, short(left + i)} : Point{short(top + i), across};
            inside = inside || (hz ? across >= top && across < top + ph
                                   : across >= left && across < left + pw);
            line.points.push_back(p);
        }
        // A line with one point inside is kept whole, its outside points included, so whoever
        // draws it has to clip.
        if (inside) lines.push_back(std::move(line));
    }
    return lines;
}

// --- The dialog

namespace {

// The four radios are consecutive from kFirstRadio: horizontal, horizontal reversed, vertical,
// vertical reversed. show_radios and the item handler work out direction and sign from that order.
enum : short {
    kDialog = 80,
    kFirstRadio = 3,
    kPreviewItem = 7,
    kSpacingItem = 8,
    kQualityItem = 14,
    kAddItem = 15,
    kClearItem = 16,
    kPreviousItem = 17,
    kNextItem = 18,
    kPositionItem = 19,
    kCountItem = 20,
    kUpdateItem = 21,
    kOpenItem = 22,
    kSaveItem = 23,
    // The frame's own preview: the marbling preview shows the source and the rake, drawn here.
    kFramePreviewItem = 24,
};
enum : short { kFirstLabel = 48 };

// The sliders' values in 16.16, the quality included (0x10000 is 1). pull holds the strength
// without its sign, which is in reversed, because its slider starts at 0.
struct Working {
    SInt32 spacing = 10923, offset = 0, waviness = 0x8000, wavelength = 0x4000, phase = 0,
           pull = 0x8000, quality = 0x10000;
    bool horizontal = true, reversed = false;
};

// gRows holds the addresses of its fields, so new values are assigned into this one object and the
// sliders see them.
Working gWork;
std::vector<MarblePass> gList;  // the dialog's own copy
size_t gPosition = 0;           // 1-based; 0 no current pass
// do_marbleize points these at the program's list and quality before the dialog runs. The accept
// handler is where the dialog writes through them.
std::vector<MarblePass>* gSteps = nullptr;
short* gQuality = nullptr;
picture* gTarget = nullptr;
Rect gTargetRect{0, 0, 0, 0};
Rect gPreview{0, 0, 0, 0};
std::vector<UInt32> gImage;
bool gSlidersMade = false, gReady = false;
DialogRef gDialog = nullptr;

void preview_changed();

// Pull and quality have no redraw function: neither goes into the RakeValues the preview draws, so
// moving them would change nothing there.
EffectSliderRow gRows[7] = {
    {kSpacingItem, kFirstLabel, 256, 0x10000, 0x10000 / 256, &gWork.spacing, false,
     preview_changed},
    {9, kFirstLabel + 1, 0, 0x10000, 0x10000 / 100, &gWork.offset, false, preview_changed},
    {10, kFirstLabel + 2, 0, 0xA0000, 0x10000 / 100, &gWork.waviness, false, preview_changed},
    {11, kFirstLabel + 3, 0, 0x10000, 0x10000 / 100, &gWork.wavelength, false, preview_changed},
    {12, kFirstLabel + 4, 0, 0x10000, 0x10000 / 100, &gWork.phase, false, preview_changed},
    {13, kFirstLabel + 5, 0, 0xA0000, 0x10000 / 100, &gWork.pull, false, nullptr},
    {kQualityItem, kFirstLabel + 6, 0x10000, 0x40000, 0x10000, &gWork.quality, false, nullptr},
};

MarblePass pass_of(const Working& w) {
    MarblePass p;
    p.horizontal = w.horizontal;
    // The sign is put back here: a pull of 0x8000 with reversed set gives -0.5.
    p.pull = float(w.pull / 65536.0) * (w.reversed ? -1.0f : 1.0f);
    p.spacing = float(w.spacing / 65536.0);
    p.wavelength = float(w.wavelength / 65536.0);
    p.offset = float(w.offset / 65536.0);
    p.waviness = float(w.waviness / 65536.0);
    p.phase = float(w.phase / 65536.0);
    return p;
}

SInt32 fixed_of(float v) {
    // Rounds to the nearest 16.16 step: 1/6 gives 10922.67 + 0.5, cut to 10923. The clamp comes
    // before the cast so an oversized value cannot overflow; a NaN would get through it, so
    // callers must keep NaN out.
    return SInt32(std::clamp(std::trunc(double(v) * 65536.0 + 0.5), -2147483648.0, 2147483647.0));
}

// A pass's values as the sliders hold them: a recipe's, whatever it stored, within their ranges.
void load_pass(const MarblePass& p) {
    // v == v is false for a NaN, which gets the low end and does not reach fixed_of.
    auto held = [](float v, SInt32 low, SInt32 high) {
        return v == v ? std::clamp(fixed_of(v), low, high) : low;
    };
    gWork.horizontal = p.horizontal;
    gWork.reversed = p.pull < 0;
    gWork.pull = held(std::fabs(p.pull), 0, 0xA0000);
    gWork.spacing = held(p.spacing, 256, 0x10000);
    gWork.wavelength = held(p.wavelength, 0, 0x10000);
    gWork.offset = held(p.offset, 0, 0x10000);
    gWork.waviness = held(p.waviness, 0, 0xA0000);
    gWork.phase = held(p.phase, 0, 0x10000);
}

void load_defaults() {
    // Quality belongs to the whole run and not to a pass, so it survives the reset.
    const SInt32 quality = gWork.quality;
    gWork = Working{};
    gWork.quality = quality;
}

void show_number(short item, size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zu", n);
    if (gDialog) effect_set_item_text(gDialog, item, text);
}

void show_radios() {
    if (!gDialog) return;
    // Item 3 is horizontal, 4 horizontal reversed, 5 vertical and 6 vertical reversed.
    const short on = short(kFirstRadio + (gWork.horizontal ? 0 : 2) + (gWork.reversed ? 1 : 0));
    for (short i = kFirstRadio; i < kFirstRadio + 4; ++i) {
        ControlRef c = nullptr;
        if (GetDialogItemAsControl(gDialog, i, &c) == noErr && c)
            SetControlValue(c, i == on ? 1 : 0);
    }
}

// The port is switched for the call and then put back, so a caller's drawing goes on where it was.
// With no dialog open this does nothing.
void inval_preview() {
    if (!gDialog) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(gDialog);
    InvalWindowRect(GetDialogWindow(gDialog), &gPreview);
    SetPort(saved);
}

// Every control shows the working values and the list's place.
void show_all() {
    show_radios();
    show_number(kPositionItem, gPosition);
    show_number(kCountItem, gList.size());
    for (EffectSliderRow& r : gRows)
        if (r.slider && effect_services().slider_draw) effect_services().slider_draw(r.slider);
    inval_preview();
}

// Loading a pass replaces the working values, so slider changes not yet stored with the update
// button are lost. A position outside the list leaves them as they are.
void go_to(size_t position) {
    gPosition = position;
    if (gPosition >= 1 && gPosition <= gList.size()) load_pass(gList[gPosition - 1]);
    show_all();
}

void preview_changed() { inval_preview(); }

// The preview rectangle fitted into the item with the target's aspect, and the target sampled
// into it by nearest pixels.
void make_preview(DialogRef d) {
    const Rect item = effect_item_box(d, kPreviewItem);
    const long wi = item.right - item.left, hi = item.bottom - item.top;
    const long W = gTargetRect.right - gTargetRect.left, H = gTargetRect.bottom - gTargetRect.top;
    gPreview = item;
    if (W <= 0 || H <= 0 || wi <= 0 || hi <= 0) return;
    // The longer side fills the item and the other is rounded and centred. An 800 by 400 target in
    // a 200 by 200 item gives height (200 * 400 + 400) / 800 = 100, placed 50 down.
    if (H < W) {
        const long height = (wi * H + W / 2) / W;
        gPreview.top = short(item.top + (hi - height) / 2);
        gPreview.bottom = short(gPreview.top + height);
    } else {
        const long width = (W * hi + H / 2) / H;
        gPreview.left = short(item.left + (wi - width) / 2);
        gPreview.right = short(gPreview.left + width);
    }
    // Measured again after fitting, as a very thin target can round away: 1000 by 1 in a width of
    // 100 gives (100 + 500) / 1000 = 0 rows, and then no image is made.
    const long pw = gPreview.right - gPreview.left, ph = gPreview.bottom - gPreview.top;
    if (!gTarget || pw <= 0 || ph <= 0) return;
    gImage.assign(size_t(pw) * size_t(ph), 0x808080u);
    std::vector<UInt32> row(static_cast<size_t>(W));
    for (long i = 0; i < ph; ++i) {
        // Spreads the rows so that the first and last of both sides meet: with ph 100 and H 400,
        // row 0 reads 49 / 99 = 0 and row 99 reads 39550 / 99 = 399. One row alone takes the top,
        // since ph - 1 would divide by zero. Columns work the same way.
        const long y =
            ph > 1 ? gTargetRect.top + ((ph - 1) / 2 + i * (H - 1)) / (ph - 1) : gTargetRect.top;
        RIP_pb_get(gTarget->pd, short(y), gTargetRect.left, short(W), row.data());
        for (long j = 0; j < pw; ++j) {
            const long x = pw > 1 ? ((pw - 1) / 2 + j * (W - 1)) / (pw - 1) : 0;
            gImage[size_t(i * pw + j)] = row[size_t(x)] | 0xFF000000u;
        }
    }
}

// The pattern lists of the four directions: top to bottom, bottom to top, left to right and
// right to left, each eight dash patterns that march the way the rake drags.
enum : short { kFirstPenList = 2 };
Handle gPenLists[4] = {nullptr, nullptr, nullptr, nullptr};

void load_pen_lists() {
    for (int i = 0; i < 4; ++i)
        gPenLists[i] = GetResource(FOUR_CHAR_CODE("PAT#"), short(kFirstPenList + i));
}
void release_pen_lists() {
    // The handles are cleared as well as released, so rake_pen fetches the list again instead of
    // using a stale one.
    for (Handle& h : gPenLists) {
        if (h) ReleaseResource(h);
        h = nullptr;
    }
}

}  // namespace

Pattern rake_pen(bool horizontal, bool reversed, int step) {
    Pattern p{};
    std::memset(p.pat, 0xFF, sizeof p.pat);  // no list: solid lines
    // The index follows the order of the lists: 0 and 1 for a vertical pull, 2 and 3 for a
    // horizontal one, the odd ones reversed.
    const int list = (horizontal ? 2 : 0) + (reversed ? 1 : 0);
    Handle h = gPenLists[list] ? gPenLists[list]
                               : GetResource(FOUR_CHAR_CODE("PAT#"), short(kFirstPenList + list));
    if (!h || !*h) return p;
    // A count, then eight bytes a pattern; a list shorter than it says gives what it holds.
    const long size = GetHandleSize(h);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
    if (size < 2) return p;
    const long count = long(bytes[0]) << 8 | bytes[1];
    const long index = step & 7;
    // Pattern 7 ends at byte 2 + 8 * 8 = 66, so a list of exactly 66 bytes still gives it; one
    // byte fewer leaves the pen solid.
    if (index >= count || 2 + (index + 1) * 8 > size) return p;
    std::memcpy(p.pat, bytes + 2 + index * 8, 8);
    return p;
}

namespace {

int gPenStep = 0;
UInt32 gLastMarch = 0;
constexpr UInt32 kMarchTicks = 8;

void draw_preview_item(DialogRef d, DialogItemIndex) {
    const long pw = gPreview.right - gPreview.left, ph = gPreview.bottom - gPreview.top;
    // The image must match gPreview exactly, since CopyBits would otherwise read past its end or
    // with the wrong row length. An empty or mismatched image gets a grey box, with the rake still
    // drawn on top.
    if (!gImage.empty() && size_t(pw * ph) == gImage.size()) {
        // CopyBits tints the image with the port's colours, so they are set to black and white
        // first.
        ForeColor(blackColor);
        BackColor(whiteColor);
        PixMap map;
        map.baseAddr = reinterpret_cast<Ptr>(gImage.data());
        map.rowBytes = SInt32(pw) * 4;
        map.bounds = {0, 0, short(ph), short(pw)};
        const Rect from{0, 0, short(ph), short(pw)};
        CopyBits(&map, GetPortBitMapForCopyBits(GetDialogPort(d)), &from, &gPreview, srcCopy,
                 nullptr);
    } else {
        const RGBColor grey{0x8080, 0x8080, 0x8080};
        RGBForeColor(&grey);
        PaintRect(&gPreview);
    }
    RakeValues v;
    v.spacing = gWork.spacing;
    v.offset = gWork.offset;
    v.waviness = gWork.waviness;
    v.wavelength = gWork.wavelength;
    v.phase = gWork.phase;
    v.horizontal = gWork.horizontal;
    // The lines can run outside the preview, and the clip cuts them at its edge.
    ClipRect(&gPreview);
    ForeColor(blackColor);
    const Pattern pen = rake_pen(gWork.horizontal, gWork.reversed, gPenStep);
    // Each redraw moves the dashes one step, and 7 wraps to 0. The idle handler's redraws thus
    // make them march, and a slider's redraw moves them on too.
    gPenStep = (gPenStep + 1) & 7;
    PenPat(&pen);
    std::vector<RakeLine> lines;
    try {
        lines = rake_lines(v, gPreview.top, gPreview.left, short(pw), short(ph));
    } catch (const std::bad_alloc&) {
        lines.clear();  // no room for the lines: the preview shows the picture alone
    }
    for (const RakeLine& line : lines) {
        if (line.points.empty()) continue;
        MoveTo(line.points.front().h, line.points.front().v);
        for (const Point& p : line.points) LineTo(p.h, p.v);
    }
    PenNormal();
    // Opens the clip to nearly the whole coordinate plane, so that later drawing in the dialog is
    // not cut to the preview.
    const Rect whole{-32767, -32767, 32767, 32767};
    ClipRect(&whole);
}

const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kFramePreviewItem;
    e.no_dialog_alert = kNoDialog;
    e.fill = [](DialogRef d) {
        // Set first, because the show functions below do nothing without it.
        gDialog = d;
        gReady = true;
        load_pen_lists();
        try {
            gList = *gSteps;
        } catch (const std::bad_alloc&) {
            // The passes that cannot be copied are left out.
            gList.clear();
        }
        gWork = Working{};
        gWork.quality = SInt32(*gQuality) << 16;
        gPosition = 0;
        if (!gList.empty()) {
            gPosition = 1;
            load_pass(gList.front());
        }
        // Without room for the image gReady goes false, so no sliders are made and ready reports
        // false.
        try {
            make_preview(d);
        } catch (const std::bad_alloc&) {
            gImage.clear();
            stop_alert(kNoMemory);
            gReady = false;
        }
        effect_user_item(d, kPreviewItem, draw_preview_item);
        gSlidersMade = gReady && effect_make_sliders(d, gRows, 7);
        show_all();
    };
    e.item = [](DialogRef d, short item) {
        // The reverse of show_radios: item 6 is not below 5, so vertical, and (6 - 3) % 2 is 1, so
        // reversed.
        if (item >= kFirstRadio && item < kFirstRadio + 4) {
            gWork.horizontal = item < kFirstRadio + 2;
            gWork.reversed = (item - kFirstRadio) % 2 == 1;
            show_radios();
            inval_preview();
            return false;
        }
        switch (item) {
            case kAddItem:
                // The new pass goes at the end, whatever pass is current, and becomes the current
                // one.
                gList.push_back(pass_of(gWork));
                gPosition = gList.size();
                show_all();
                return false;
            case kClearItem:
                gList.clear();
                gPosition = 0;
                show_all();
                return false;
            case kPreviousItem:
                // The buttons stop at the ends and do not wrap: previous on pass 1 and next on the
                // last pass do nothing.
                if (gList.empty() || gPosition == 1) return false;
                go_to(gPosition == 0 ? 1 : std::min(gPosition - 1, gList.size()));
                return false;
            case kNextItem:
                if (gList.empty() || gPosition == gList.size()) return false;
                go_to(gPosition == 0 ? 1 : std::min(gPosition + 1, gList.size()));
                return false;
            case kUpdateItem:
                // This is the one place where changed sliders reach a pass already in the list.
                // With no current pass it does nothing.
                if (gPosition >= 1 && gPosition <= gList.size())
                    gList[gPosition - 1] = pass_of(gWork);
                return false;
            case kOpenItem: {
                std::vector<MarblePass> opened;
                short quality = 1;
                // A recipe that is not opened leaves the list and the quality as they were. One
                // that holds no passes empties the list and resets the sliders.
                if (!open_recipe(&opened, &quality)) return false;
                gList = std::move(opened);
                gWork.quality = SInt32(quality) << 16;
                if (gList.empty()) {
                    load_defaults();
                    gPosition = 0;
                    show_all();
                } else {
                    go_to(1);
                }
                return false;
            }
            case kSaveItem:
                // Rounds the 16.16 quality to a whole number: 0x28000 gives 3 and 0x27FFF gives 2.
                save_recipe(gList, short((gWork.quality + 0x8000) >> 16));
                return false;
            default:
                break;
        }
        effect_slider_item(d, gRows, 7, item);
        return false;
    };
    e.accept = [](DialogRef) {
        // With no pass added, the sliders' values become the one pass, so accepting the dialog
        // marbles with what it shows. If the list has passes, slider changes not stored in it are
        // left out.
        if (gList.empty()) gList.push_back(pass_of(gWork));
        *gQuality = short((gWork.quality + 0x8000) >> 16);
        *gSteps = gList;
        return true;
    };
    e.closing = [](DialogRef) {
        // The list and image are dropped, and clearing gDialog turns the show and redraw functions
        // into no-ops.
        effect_dispose_sliders(gRows, 7);
        release_pen_lists();
        gList.clear();
        gImage.clear();
        gDialog = nullptr;
    };
    e.ready = [] { return gSlidersMade; };
    e.idle = [](DialogRef, const EventRecord&) {
        const UInt32 now = TickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFC to 4 it
        // is 8, and the pattern moves.
        if (now - gLastMarch >= kMarchTicks) {
            gLastMarch = now;
            inval_preview();
        }
        return false;
    };
    return e;
}();

}  // namespace

namespace {

// The whole of the target: the canvas, or the selected layer's bounds in its own pixels.
Rect whole_target(const EffectRun& run) {
    picture* t = run.target;
    Rect r{0, 0, t->height, t->width};
    if (run.to_layer && run.doc->floating_picture == t) {
        // Bounds less origin gives the layer's own pixel coordinates: a bounds top of 100 with an
        // origin of 90 is row 10. The cut with the picture's size keeps the rows inside its
        // database.
        const cruiser* l = run.doc->floating_picture;
        const Rect b = l->bounds;
        const Rect own{short(b.top - l->origin_v), short(b.left - l->origin_h),
                       short(b.bottom - l->origin_v), short(b.right - l->origin_h)};
        SectRect(&own, &r, &r);
    }
    return r;
}

// The target's colour database and the one the undo record holds change places.
void exchange_databases(picture_database& a, picture_database& b) { std::swap(a.holder, b.holder); }

}  // namespace

// The order is fixed: choose the passes, open the undo record, swap, run, swap back, and then undo
// or finish. Each end of marbleize goes through the second swap; leaving it out would leave the
// target with the old pixels and the record with the new ones.
void do_marbleize(bool played_back) {
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    // The map spans the whole layer or canvas; the selection says which of its pixels change.
    const Rect area = run.rect;
    // Replaced before the dialog and the undo record use it, so the preview and the record cover
    // the whole target while area keeps the selection.
    run.rect = whole_target(run);
    if (EmptyRect(&run.rect)) return;
    if (!played_back) {
        gSteps = &marble_steps;
        gQuality = &marble_quality;
        gTarget = run.target;
        gTargetRect = run.rect;
        const bool ok = run_effect_dialog(kDialogSpec, run);
        gTarget = nullptr;
        if (!ok) return;
    }
    aborted = false;
    effect_open_undo(run, kMarblingToken, false);
    undo_stack_entry* e = newest_entry(&run.doc->undo_queue);
    // The record must be this run's own and hold pixels: swapping with another entry would marble
    // from the wrong picture and spoil that entry.
    if (!e || e->name_token != kMarblingToken || !e->ud.valid()) {
        stop_alert(kUndoMissing);
        return;
    }
    // The target presents the saved pixels while the record holds the live ones, which the
    // rows are written into; then they change back.
    exchange_databases(run.target->pd, e->ud);
    const MarbleEnd end =
        marbleize(run.target, e->ud, run.rect, area, marble_steps, marble_quality, run.masked);
    exchange_databases(run.target->pd, e->ud);
    // The undo runs just when this run's record is still the newest and in use; otherwise it would
    // take back some other step.
    if (end == MarbleEnd::Stopped) {
        // The rows done so far are taken back, and nothing is recorded.
        if (newest_entry(&run.doc->undo_queue) == e && e->in_use) undo(true);
        aborted = false;
        return;
    }
    // Without memory nothing was written: the run still ends as a whole one, its record closed
    // over the unchanged picture and its token recorded.
    effect_finish(run, rec_marbleize);
}

// --- Script form

namespace {

// The Part's fixed fields, then the list: its count and each pass (direction, then waviness,
// wavelength, phase, spacing, pull and offset as the bits of 32-bit floats).
constexpr SInt32 kFixedLength = 36, kListHead = 2, kPassLength = 26;
constexpr short kMostPasses = 4096;

// has_list sets a token with an empty list apart from one with no list: played, the first clears
// marble_steps and the second keeps it.
struct Fields {
    SInt32 spacing = 0, offset = 0, pull = 0, waviness = 0, wavelength = 0, phase = 0;
    short direction = 1, quality = 1;
    bool has_list = false;
    std::vector<MarblePass> passes;
};

// Copies the bits unchanged, so a pass comes back exactly as it was: 0.5 travels as 0x3F000000.
SInt32 bits_of(float f) {
    SInt32 b;
    std::memcpy(&b, &f, 4);
    return b;
}
float float_of(SInt32 b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

void write_fields(session_channel* c, const Fields& f) {
    const token_writer w{c};
    // The header's length must match what follows, as read_fields tells from it whether there is a
    // list: three passes give 36 + 2 + 3 * 26 = 116. A change in the order or size of the fields
    // has to be made in read_fields and the element list too.
    w.header(kMarblingToken, f.has_list
                                 ? kFixedLength + kListHead + kPassLength * SInt32(f.passes.size())
                                 : kFixedLength);
    w.s32(f.spacing);
    w.s32(f.offset);
    w.s16(f.direction);
    w.s32(f.pull);
    w.s32(f.waviness);
    w.s32(f.wavelength);
    w.s32(f.phase);
    w.s16(f.quality);
    if (!f.has_list) return;
    w.s16(short(f.passes.size()));
    for (const MarblePass& p : f.passes) {
        w.s16(p.horizontal ? 1 : 0);
        for (float v : {p.waviness, p.wavelength, p.phase, p.spacing, p.pull, p.offset})
            w.s32(bits_of(v));
    }
}

// A null v is passed by the element list to step over a field without keeping it.
bool get(session_channel* c, void* v, short n, short type) {
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}

bool read_fields(session_channel* c, token_header* h, Fields& f) {
    // The length is checked before a field is read: 36 is no list, 38 an empty one, 64 one pass,
    // and 40 is refused because 2 is not a multiple of 26.
    if (!h || h->length < kFixedLength) return token_has_data(nullptr, 0);
    const bool list = h->length != kFixedLength;
    if (list && (h->length < kFixedLength + kListHead ||
                 (h->length - kFixedLength - kListHead) % kPassLength != 0))
        return token_has_data(nullptr, 0);
    if (!get(c, &f.spacing, 4, kElementLongs) || !get(c, &f.offset, 4, kElementLongs) ||
        !get(c, &f.direction, 2, kElementShorts) || !get(c, &f.pull, 4, kElementLongs) ||
        !get(c, &f.waviness, 4, kElementLongs) || !get(c, &f.wavelength, 4, kElementLongs) ||
        !get(c, &f.phase, 4, kElementLongs) || !get(c, &f.quality, 2, kElementShorts))
        return false;
    f.has_list = list;
    if (!list) return true;
    short n = 0;
    if (!get(c, &n, 2, kElementShorts)) return false;
    // The count must be what the length holds.
    if (n < 0 || n > kMostPasses || kFixedLength + kListHead + kPassLength * SInt32(n) != h->length)
        return false;
    // The floats are taken as stored, so a NaN or an outsize value can be among them; playing puts
    // each pass through in_range, while the text form prints them as they are.
    for (short i = 0; i < n; ++i) {
        short direction = 0;
        SInt32 v[6] = {0};
        if (!get(c, &direction, 2, kElementShorts)) return false;
        for (SInt32& b : v)
            if (!get(c, &b, 4, kElementLongs)) return false;
        MarblePass p;
        p.horizontal = direction != 0;
        p.waviness = float_of(v[0]);
        p.wavelength = float_of(v[1]);
        p.phase = float_of(v[2]);
        p.spacing = float_of(v[3]);
        p.pull = float_of(v[4]);
        p.offset = float_of(v[5]);
        f.passes.push_back(p);
    }
    return true;
}

// A stored pass held to the ranges the dialog gives, what is no number at its low end.
MarblePass in_range(MarblePass p) {
    // The low end of spacing is 1/256 and not 0, so a played pass cannot have its tines at no
    // distance from one another.
    auto hold = [](float v, float lo, float hi) { return v == v ? std::clamp(v, lo, hi) : lo; };
    p.waviness = hold(p.waviness, 0, 10);
    p.wavelength = hold(p.wavelength, 0, 1);
    p.phase = hold(p.phase, 0, 1);
    p.spacing = hold(p.spacing, 1.0f / 256, 1);
    p.pull = hold(p.pull, -10, 10);
    p.offset = hold(p.offset, 0, 1);
    return p;
}

// The words must come in this order, which is the order the token-to-text case prints. The token
// is written after the last line has been read, so a fault in a later pass leaves no half-made
// token.
bool text_to_token(session_channel* c, char** text) {
    Fields f;
    long spacing = 0, offset = 0, pull = 0, waviness = 0, wavelength = 0, phase = 0;
    if (!text || !kw_fixed(text, "spacing", &spacing, 0.001, 1) ||
        !kw_fixed(text, "offset", &offset, 0, 1) || !kw_fixed(text, "pull", &pull, -10, 10) ||
        !kw_fixed(text, "waviness", &waviness, 0, 10) ||
        !kw_fixed(text, "wavelength", &wavelength, 0, 1) ||
        !kw_fixed(text, "phase", &phase, 0, 1) || !kw_short(text, "quality", &f.quality, 1, 4))
        return false;
    if (kw_optional(text, "horizontal")) {
        f.direction = 1;
    } else {
        if (!kw_next(text, "vertical")) return false;
        f.direction = 0;
    }
    f.spacing = SInt32(spacing);
    f.offset = SInt32(offset);
    f.pull = SInt32(pull);
    f.waviness = SInt32(waviness);
    f.wavelength = SInt32(wavelength);
    f.phase = SInt32(phase);
    short n = 0;
    // "passes 0" still sets has_list and gives an empty list; leaving the word out gives a token
    // of the fixed fields alone.
    if (kw_optional(text, "passes")) {
        if (!getshort(text, &n) || n < 0 || n > kMostPasses) return false;
        f.has_list = true;
    }
    char buffer[258];
    for (short i = 0; i < n; ++i) {
        // Reset for each pass, because the keyword readers move line along the buffer.
        char* line = buffer;
        if (!continuation_line(&line, buffer, "marbling_pass")) return false;
        MarblePass p;
        if (kw_optional(&line, "horizontal")) {
            p.horizontal = true;
        } else {
            if (!kw_next(&line, "vertical")) return false;
            p.horizontal = false;
        }
        if (!kw_float(&line, "waviness", &p.waviness, 0, 10) ||
            !kw_float(&line, "wavelength", &p.wavelength, 0, 1) ||
            !kw_float(&line, "phase", &p.phase, 0, 1) ||
            !kw_float(&line, "spacing", &p.spacing, 1.0f / 256, 1) ||
            !kw_float(&line, "pull", &p.pull, -10, 10) ||
            !kw_float(&line, "offset", &p.offset, 0, 1) || !assure_eol(&line))
            return false;
        f.passes.push_back(p);
    }
    write_fields(c, f);
    return true;
}

}  // namespace

// Runs when a marbling finishes. The fixed fields are the program's own values and not those of
// the first pass, and the passes are in the list.
void rec_marbleize() {
    Fields f;
    f.spacing = marble_nail_spacing;
    f.offset = marble_start_offset;
    f.direction = marble_hvbool;
    f.pull = marble_pullscale;
    f.waviness = marble_amplitude;
    f.wavelength = marble_wavelength;
    f.phase = marble_wave_phase;
    f.quality = marble_quality;
    // The list goes with the token, so that a script replays its marbling.
    f.has_list = true;
    f.passes = marble_steps;
    write_fields(nullptr, f);
}

bool proc_marbleize(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("apply_marbling", proc_marbleize);
            register_token(kMarblingToken, proc_marbleize, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            return text_to_token(c, text);
        case kScriptTokenToText: {
            if (!read_fields(c, h, f)) return false;
            char line[320];
            std::snprintf(line, sizeof line,
                          "apply_marbling spacing %10.5f offset %10.5f pull %10.5f waviness %10.5f "
                          "wavelength %10.5f "
                          "phase %10.5f quality %d %s",
                          f.spacing / 65536.0, f.offset / 65536.0, f.pull / 65536.0,
                          f.waviness / 65536.0, f.wavelength / 65536.0, f.phase / 65536.0,
                          int(f.quality), f.direction ? "horizontal" : "vertical");
            script_output(line);
            if (f.has_list) {
                // The count goes on the same line as the fixed fields, where text_to_token looks
                // for it after the direction; each pass then gets a line of its own.
                std::snprintf(line, sizeof line, " passes %d", int(f.passes.size()));
                script_output(line);
            }
            script_output("\n");
            for (const MarblePass& p : f.passes) {
                // Nine significant digits are enough for a 32-bit float to read back as the same
                // value.
                std::snprintf(line, sizeof line,
                              "  marbling_pass %s waviness %.9g wavelength %.9g phase %.9g spacing "
                              "%.9g pull %.9g "
                              "offset %.9g\n",
                              p.horizontal ? "horizontal" : "vertical", double(p.waviness),
                              double(p.wavelength), double(p.phase), double(p.spacing),
                              double(p.pull), double(p.offset));
                script_output(line);
            }
            return true;
        }
        case kScriptPlay:
            if (!read_fields(c, h, f)) return false;
            marble_nail_spacing = f.spacing;
            marble_start_offset = f.offset;
            marble_hvbool = f.direction != 0 ? 1 : 0;
            marble_pullscale = f.pull;
            marble_amplitude = f.waviness;
            marble_wavelength = f.wavelength;
            marble_wave_phase = f.phase;
            marble_quality = f.quality;
            // A token that carries its list replays it; one of the fixed fields alone applies the
            // list the program holds.
            if (f.has_list) {
                // The passes replace the program's list, so the next dialog opens with them.
                marble_steps.clear();
                for (const MarblePass& p : f.passes) marble_steps.push_back(in_range(p));
            }
            do_marbleize(true);
            return true;
        case kScriptListElements: {
            if (!h) return false;
            // Each element is given the channel's offset before its field is stepped over, so this
            // order must follow write_fields. The steps are in 16.16: 655 is about a hundredth.
            // The pass list is not offered here.
            add_sl_slider_fixed(205, get_session_offset(c), 256, 0x10000, 256, 3);
            if (!get(c, nullptr, 4, kElementLongs)) return false;
            add_sl_slider_fixed(206, get_session_offset(c), 0, 0x10000, 655, 3);
            if (!get(c, nullptr, 4, kElementLongs)) return false;
            add_sl_radio_buttons(207, get_session_offset(c), 2);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            // The pull keeps its sign (a reversed pass); the others their ranges.
            for (const auto& [label, low, high] :
                 {std::tuple<short, long, long>{209, -0xA0000, 0xA0000},
                  {210, 0, 0xA0000},
                  {211, 0, 0x10000},
                  {212, 0, 0x10000}}) {
                add_sl_slider_fixed(label, get_session_offset(c), low, high, 655, 3);
                if (!get(c, nullptr, 4, kElementLongs)) return false;
            }
            add_sl_short(213, get_session_offset(c), 1, 4);
            return get(c, nullptr, 2, kElementShorts);
        }
        default:
            return true;
    }
}

void install_marbling() { install_effect_script(proc_marbleize); }
