// Running ChromaScript programs: on the current layer or document with undo, progress and stop;
// on every frame of the current frame stack (with its grain motion and clone movie); and into
// the preview's own cache, never touching the document.
#pragma once

#include <vector>

#include "color/chroma/ChromaEvaluator.h"

class canvas;

// What the commands need of the program above them, installed at start-up.
struct ChromaRunServices {
    // The editor: true with the line to run, false when the user cancelled. Until the editor is
    // built, start-up installs a source the tests and the checks answer.
    bool (*edit_line)(std::vector<element>* line) = nullptr;
    // Runs per_frame on every frame of the current frame stack from frame 0, saving each,
    // moving the grain and following the clone movie (second: the clone frame's document, or
    // null); the current frame is restored. False without a frame stack or when it ended early.
    bool (*every_frame)(bool (*per_frame)(void* context, canvas* doc, canvas* clone), void* context) = nullptr;
    void (*busy_cursor)(bool on) = nullptr;
    // Whole picture drawn again after a run.
    void (*redraw)(canvas* doc) = nullptr;
};
void install_chroma_run_services(const ChromaRunServices* services);  // null removes them

enum : short { kChromaUndoKind = 131, kChromaTexts = 16401, kChromaMovieTitle = 1 };

// The source the program installs until the editor is built: the line answered last, taken
// once; with none the editor counts as cancelled.
void chroma_answer_next_line(const std::vector<element>& line);
bool chroma_answered_line(std::vector<element>* line);

// The lines run so far, the newest last.
const std::vector<std::vector<element>>& chroma_history();

// The command on the current layer (the document's picture with no layer current).
void chroma_script();
// The slices a run takes: the current layer over the document's picture, or the picture alone
// (paired false). False without a document.
bool chroma_run_slices(canvas* doc, pic_slice* first, pic_slice* second, bool* paired);
// Runs a compiled program on the document as the command does, undoable and redrawn; false
// when the user stopped it.
bool chroma_run_compiled(canvas* doc, const channel_operation* code, short count);
// The command on every frame of the current frame stack.
void chroma_script_movie();
// Runs are not recorded.
void rec_chroma_script();

// The preview: evaluates a program into a cache of the picture's size; the pictures stay as
// they were.
class ChromaPreviewCache {
public:
    ~ChromaPreviewCache() { CleanUp(); }
    // Stores the program and recomputes; false when the evaluation failed (the cache then as
    // it was).
    bool SetParams(const pic_slice* first, const pic_slice* second, const channel_operation* code, short count);
    bool UpdateCache();
    void CleanUp();
    // The cache's pixels, height x width of the first slice's picture, or null.
    const UInt32* pixels() const { return cache_.empty() ? nullptr : cache_.data(); }
    short height() const { return height_; }
    short width() const { return width_; }
    // Copies the cache's rectangle src into dst (of dst_width pixels a row) at (top, left).
    void DrawPreview(UInt32* dst, short dst_width, const Rect& src, short top, short left) const;

private:
    pic_slice first_{}, second_{};
    bool has_second_ = false;
    std::vector<channel_operation> code_;
    std::vector<UInt32> cache_;
    short height_ = 0, width_ = 0;
};
ChromaPreviewCache& chroma_preview();
