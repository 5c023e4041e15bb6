// The hover of the shape, text and path tools over a document: the cursor of the tool, and with
// the command key the shape selection's, the tool options palette showing the layer's controls
// until the key is let go.
#pragma once

#include "window/document/DocEvent.h"

void set_floater_cursor_and_palettes(const DocEvent& event);
// Forgets a remembered command-key state (the palette is not put back).
void forget_floater_cursor_state();
