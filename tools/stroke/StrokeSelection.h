// Stroking the selection: its outline is traced afresh from the selection mask and painted with
// the current brush as if drawn along it at full pressure, each outline one recorded stroke,
// all in one undo step. The document's own paths are left as they were.
#pragma once

struct frisket;
struct queue;

namespace Vexlo::Lumivar::Tools {

// The current document's selection outlined with the current brush.
void stroke_all_selections();
// Every path of the list, descending into groups.
void stroke_sel_queue(queue* paths);
// One path, then its child paths.
void stroke_selection(frisket* path);

constexpr short kStrokeSelectionUndo = 151;

}  // namespace Vexlo::Lumivar::Tools
