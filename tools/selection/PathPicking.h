// The selection adjuster's press as far as picking goes: a click on a selection path's outline
// or inside it selects the path (Shift flips it in or out of the selection), a click on nothing
// deselects every path; the hotspots of the selected paths are shown afterwards.
#pragma once

#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

// 0: the press is done inside the call.
long frisket_pointer_down(const DocEvent& event, bool);
// The hotspots of the current document's selected paths shown or hidden.
void show_frisket_hotspots(bool show);

}  // namespace Vexlo::Lumivar::Tools
