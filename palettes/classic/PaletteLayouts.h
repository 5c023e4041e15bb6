// Where the classic palettes stand at start-up: as the interface state record left them, or,
// on a first run or after the record was refused, a default arrangement clear of the documents
// that open at the main screen's top left.
#pragma once

// The fixed palettes (toolbox, brush selector bar, property bar) moved, shown or hidden and
// collapsed as their entries in the record say.
void restore_palette_places();
// The shown section palettes stacked in a column at the right of the main screen, beside the
// toolbox and the brush selector bar and above the property bar; those that do not fit are
// hidden.
void arrange_palettes_by_default();
