/*
 * Takes a line from the editor callback, compiles it and runs it on the main canvas, over the
 * frames of a movie, or into a preview cache. compiled_line is the common start of both commands:
 * on success it leaves the busy cursor on, and the run that follows turns it off. The canvas and
 * movie runs change pixels in place and clear the process-wide stop flag themselves, while the
 * preview collects its rows through a sink and leaves the pictures alone. Compiled code belongs to
 * the compiler's tables, so it must be used, or copied as the preview does, before anything else
 * compiles.
 */
#include "color/chroma/ChromaRun.h"

#include "color/chroma/ChromaLine.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

ChromaRunServices g_run;
std::vector<std::vector<element>> g_history;

void busy(bool on) {
    if (g_run.busy_cursor) g_run.busy_cursor(on);
}

// The line from the editor, compiled; false when cancelled or when it does not compile.
bool compiled_line(const channel_operation** code, short* count) {
    std::vector<element> line;
    if (!g_run.edit_line || !g_run.edit_line(&line)) return false;
    busy(true);
    if (!parse2(line, code, count)) {
        busy(false);
        return false;
    }
    // Only lines that compile are remembered. The recall history copies the line, so it has to
    // come before the push_back, which moves the contents away.
    chroma_line_history().save(line);
    g_history.push_back(std::move(line));
    return true;
}

// The layer that is current, when it is plain pixels.
picture* current_layer(canvas* doc) {
    cruiser* f = doc->floating_picture;
    // The kind test is what makes the static_cast valid, since the cast itself checks nothing.
    if (!f || f->kind != kCruiserPicture) return nullptr;
    return static_cast<picture*>(f);
}

struct movie_run {
    const channel_operation* code;
    short count;
    bool stopped;
};

}  // namespace

void install_chroma_run_services(const ChromaRunServices* services) {
    g_run = services ? *services : ChromaRunServices{};
}

const std::vector<std::vector<element>>& chroma_history() { return g_history; }

namespace {
std::vector<element> g_answer;
// Separate from g_answer so that an empty line can be an answer too.
bool g_answered = false;
}  // namespace

void chroma_answer_next_line(const std::vector<element>& line) {
    g_answer = line;
    g_answered = true;
}

bool chroma_answered_line(std::vector<element>* line) {
    if (!g_answered || !line) return false;
    *line = std::move(g_answer);
    // A moved-from vector has unspecified contents, so it is emptied explicitly. Clearing the flag
    // makes each answer serve one request.
    g_answer.clear();
    g_answered = false;
    return true;
}

void rec_chroma_script() {}

bool chroma_run_slices(canvas* doc, pic_slice* first, pic_slice* second, bool* paired) {
    if (!doc || !first || !second || !paired) return false;
    // With a pixel layer current, the layer is the first picture and the canvas beneath the
    // second. Otherwise the canvas runs alone and *second is left as it was, so callers must look
    // at *paired before using it.
    if (picture* l = current_layer(doc)) {
        *first = whole_slice(l);
        *second = whole_slice(doc);
        *paired = true;
    } else {
        *first = whole_slice(doc);
        *paired = false;
    }
    return true;
}

// False means no canvas or a stopped run. A program that evaluate rejects for another reason still
// returns true, but without marking or redrawing the canvas.
bool chroma_run_compiled(canvas* doc, const channel_operation* code, short count) {
    if (!doc) return false;
    // The compiled program lives in the compiler's tables until the next compile.
    pic_slice first, second;
    bool paired = false;
    chroma_run_slices(doc, &first, &second, &paired);
    // The undo copy has to be taken before evaluate, which overwrites the pixels. It covers the
    // same picture that chroma_run_slices chose as first.
    if (picture* l = current_layer(doc)) {
        Rect r{0, 0, l->height, l->width};
        save_floating_for_undo(doc, &r, kChromaUndoKind);
    } else {
        Rect r{0, 0, doc->height, doc->width};
        save_for_undo(doc, &r, kChromaUndoKind);
    }
    const bool ran = evaluate(&first, paired ? &second : nullptr, code, count);
    // Even a stopped run keeps what it changed undoable: the record is always closed.
    done_with_undo();
    // Tested before `ran`, because a stop also makes evaluate return false. The flag is
    // process-wide and is cleared so that the next run does not start out stopped.
    if (aborted) {
        aborted = false;
        busy(false);
        return false;
    }
    if (ran) {
        doc->changed = true;
        Rect all{0, 0, doc->height, doc->width};
        inval_picture_rect(doc, &all);
        if (g_run.redraw) g_run.redraw(doc);
    }
    busy(false);
    return true;
}

void chroma_script() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    const channel_operation* code = nullptr;
    short count = 0;
    if (!compiled_line(&code, &count)) return;
    chroma_run_compiled(doc, code, count);
}

void chroma_script_movie() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->frame_stack || !g_run.every_frame) return;
    const channel_operation* code = nullptr;
    short count = 0;
    if (!compiled_line(&code, &count)) return;
    // Compiled once and used for all frames, so nothing may compile while every_frame is running.
    // The struct lives on this stack frame and reaches the callback through its context pointer.
    movie_run run{code, count, false};
    chroma_quiet_progress = true;
    g_run.every_frame(
        [](void* context, canvas* frame, canvas* clone) {
            auto* m = static_cast<movie_run*>(context);
            pic_slice first = whole_slice(frame), second = whole_slice(clone);
            const bool ok = evaluate(&first, clone ? &second : nullptr, m->code, m->count);
            // The stop is consumed here, and returning false passes it on to every_frame.
            if (aborted) {
                aborted = false;
                m->stopped = true;
                return false;
            }
            if (ok) frame->changed = true;
            return ok;
        },
        &run);
    chroma_quiet_progress = false;
    busy(false);
}

// ---- the preview's cache

bool ChromaPreviewCache::SetParams(const pic_slice* first, const pic_slice* second, const channel_operation* code,
                                   short count) {
    if (!first || !first->pic) return false;
    // The base image is read again only when there is no cache or the picture's size has changed;
    // otherwise the new program draws over the previous result.
    if (cache_.empty() || height_ != first->pic->height || width_ != first->pic->width) {
        height_ = first->pic->height;
        width_ = first->pic->width;
        cache_.assign(size_t(std::max<short>(height_, 0)) * size_t(std::max<short>(width_, 0)), 0u);
        // Where no row is computed the cache shows the picture as it is.
        for (short y = 0; y < height_; ++y)
            RIP_pb_get(first->pic->pd, y, 0, width_, cache_.data() + size_t(y) * size_t(width_));
    }
    // The slices are copied, but the pictures they point to are not: those must outlive every
    // UpdateCache until CleanUp or the next SetParams.
    first_ = *first;
    has_second_ = second && second->pic;
    second_ = has_second_ ? *second : pic_slice{};
    // Copied so that UpdateCache can run again after the compiler's tables have been reused.
    code_.assign(code, code + std::max<short>(count, 0));
    return UpdateCache();
}

bool ChromaPreviewCache::UpdateCache() {
    if (cache_.empty() || !first_.pic) return false;
    struct target {
        ChromaPreviewCache* self;
        // Work goes into a copy of the cache. Rows the program does not compute keep their pixels,
        // and a failed or stopped run leaves cache_ as it was.
        std::vector<UInt32> next;
    } pending{this, cache_};
    chroma_row_sink sink;
    sink.context = &pending;
    sink.put = [](void* context, short row, const UInt32* first, short row2, const UInt32* second, short n) {
        auto* t = static_cast<target*>(context);
        const ChromaPreviewCache& c = *t->self;
        auto put = [&](short y, short x, const UInt32* px) {
            // px is null when the program writes no channel of that picture. Paired rows can also
            // fall outside the cache, and those are dropped.
            if (!px || y < 0 || y >= c.height_ || x < 0 || x >= c.width_) return;
            // Cuts the row at the right edge: with a cache 100 wide and x at 90, a row of 20
            // pixels stores 10.
            const short w = std::min<short>(n, short(c.width_ - x));
            std::copy(px, px + w, t->next.begin() + long(y) * c.width_ + x);
        };
        put(row, c.first_.left, first);
        // The second picture's rows land where they pair, in the cache's picture coordinates.
        put(row2, c.second_.left, second);
    };
    // Restores the earlier value instead of false, since a caller may already have asked for
    // quiet.
    const bool quiet = chroma_quiet_progress;
    chroma_quiet_progress = true;
    const bool ok = evaluate(&first_, has_second_ ? &second_ : nullptr, code_.data(), short(code_.size()), &sink);
    chroma_quiet_progress = quiet;
    if (ok) cache_.swap(pending.next);
    return ok;
}

void ChromaPreviewCache::CleanUp() {
    cache_.clear();
    // clear alone keeps the allocation. An empty cache_ also makes UpdateCache fail, DrawPreview
    // draw nothing and the next SetParams read the picture afresh.
    cache_.shrink_to_fit();
    height_ = width_ = 0;
    first_ = second_ = pic_slice{};
    code_.clear();
}

void ChromaPreviewCache::DrawPreview(UInt32* dst, short dst_width, const Rect& src, short top, short left) const {
    if (cache_.empty() || !dst) return;
    // Limits the source to the cached area. Rows of dst are not limited, as no height is passed:
    // dst must have room for every row drawn from `top` down.
    const short t = std::max<short>(src.top, 0), b = std::min<short>(src.bottom, height_);
    const short l = std::max<short>(src.left, 0), r = std::min<short>(src.right, width_);
    for (short y = t; y < b; ++y)
        for (short x = l; x < r; ++x) {
            // Measured from the unclipped src.left, so clipping does not shift the image: with
            // src.left -5 and left 10, cache column 0 lands in column 15.
            const long dx = left + (x - src.left);
            if (dx < 0 || dx >= dst_width) continue;
            dst[long(top + y - src.top) * dst_width + dx] = cache_[size_t(y) * size_t(width_) + size_t(x)];
        }
}

ChromaPreviewCache& chroma_preview() {
    static ChromaPreviewCache* preview = new ChromaPreviewCache;  // lives for the process
    return *preview;
}
