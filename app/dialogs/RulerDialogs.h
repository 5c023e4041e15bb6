// The rulers' two dialogs: one guide's position, colour and lock (with deleting every guide),
// and the ruler units.
#pragma once

class canvas;
struct guide_entry;

// True when OK stored the guide's new values (or every guide was deleted).
bool guide_options_dialog(canvas* c, guide_entry* g, bool vertical);
// The unit chosen; the one given when cancelled. Each choice shows at once.
short ruler_units_dialog(canvas* c, short unit);
