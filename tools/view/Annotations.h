// Annotations in the document window: making one from a drag in the annotate dialog (labelled
// with the nearest colour of the current colour set), drawing them over the view while shown,
// picking a label, their rectangles, and script token 87 "annotation" that records and replays
// them. Main thread only.
#pragma once

#include <string>

#include "document/canvas/Annotations.h"
#include "platform/core/MacTypes.h"
#include "window/document/EventDelegate.h"

class LmvrEditArea;
class picture;
class canvas;
struct session_channel;
struct token_header;

constexpr short kAnnotationToken = 87;

// The colour set's name for a pixel (0x00RRGGBB) and whether it matched exactly; installed at
// start-up by the colour set's owner. Unset: an empty name, not exact.
extern void (*annotation_color_name)(UInt32 pixel, std::string* name, bool* exact);

// Whether annotations are drawn; true at start, not saved.
extern bool annotations_shown;

// The annotation picked or made last in the annotate dialog.
struct AnnotationSelection {
    picture* owner = nullptr;
    size_t index = 0;
    Annotation* get() const;
};
extern AnnotationSelection annotation_selection;

// src and dst in document coordinates; owner the document or one of its image layers.
void make_annotation(LmvrEditArea* area, picture* owner, Point src, Point dst);
void back_annotate(LmvrEditArea* area, picture* owner, Annotation& a, UInt32 pixel);
// After a fill of pict: each of its annotations whose source point `filled` says was reached
// is relabelled from pict's new pixel there.
void back_annotate_fill(LmvrEditArea* area, picture* pict, bool (*filled)(Point p));

// Window points of an annotation of owner.
void compute_annotation_src_dest(const Annotation& a, const LmvrEditArea& area, const picture* owner,
                                 Point* src, Point* dst);
Rect annotation_rect(const LmvrEditArea& area, const picture* owner, const Annotation& a);
// Those of pict and of the image layers below it.
void draw_annotations(LmvrEditArea& area, picture* pict);
Annotation* pick_annotation(const LmvrEditArea& area, picture* pict, Point window_point, picture** owner,
                            size_t* index);
Rect total_annotation_rect(const LmvrEditArea& area, picture* pict);
bool annotations_in_group(picture* pict);

// PostScript of the annotations of pict and of the image layers below it, in document
// coordinates, each piece handed to emit; labels measured in the document window's font and
// widened by 3 / scale × 0.67. The document's first sets the pen and the font.
using AnnotationEmit = void (*)(void* writer, const char* text);
void print_annotations(void* writer, const LmvrEditArea& area, picture* pict, AnnotationEmit emit, double scale,
                       double second_scale);
// A label as a PostScript string's contents: backslashes and parentheses escaped.
std::string postscript_label(const char* label);

// The menu's commands.
void toggle_display_annotations();
// Removes the selected annotation (its rectangle redrawn); false when none is selected.
bool delete_selected_annotation(LmvrEditArea* area);

void rec_annotation(Point src, Point dst);
bool proc_annotation(short mode, session_channel* c, token_header* h, char** text, bool flag);
void install_annotation_scripts();

// The annotate dialog's hold on document clicks: a drag adds an annotation, a click on a label
// selects it; with the space bar held the view is zoomed or scrolled instead.
class AnnotateEventDelegate : public IEventDelegate {
public:
    using IEventDelegate::Init;
    void doMouseDown(const DocEvent& event) override;
    void Init(LmvrEditArea* area, DialogRef dialog, bool* changed);
    // How many presses it has handled.
    unsigned presses() const { return presses_; }

private:
    bool* changed_ = nullptr;
    unsigned presses_ = 0;
};

// The space bar's view moves while the annotate dialog runs: the cursor over the document for
// the modifiers held (the hand, 208 zooming in with Command, 209 out with Command and Option,
// the arrow without the space bar), and the next zoom step from a scale (16.16): in by 10/9 to
// at most 16, out by 9/10 to at least 1/100.
constexpr int kAnnotateHandCursor = 205, kAnnotateZoomInCursor = 208, kAnnotateZoomOutCursor = 209;
bool annotate_space_down();
int annotate_cursor(UInt32 modifiers);
Fixed annotate_zoom_step(Fixed scale, bool zoom_in);
// A click into the document while such a dialog runs, with the space bar held: Command zooms
// about it (Option out), alone the hand tool takes it; then the dialog's port is current again.
// False, doing nothing, without the space bar.
bool annotate_view_click(LmvrEditArea* area, const DocEvent& event, DialogRef dialog);

// The layer the annotation of a drag from src (document coordinates) belongs to: the topmost
// shown image layer painted there, else the document.
picture* annotation_owner_at(canvas* doc, Point src);
