// The redraw of a document's edit area: the grey surround, the picture and what is drawn over
// it. A redraw that input cuts short leaves the rest of the area invalid for a later update.
#pragma once

class LmvrEditArea;

// Redraws the area with its overlays; false when the picture was interrupted (its undrawn
// part stays invalid and the overlays wait for the next update).
bool update_canvas(LmvrEditArea& area);

// What the redraw asks of the tools; installed at start-up, unset entries mean "no tool".
struct EditWindowServices {
    void (*erase_ghost)(LmvrEditArea* area) = nullptr;
    // Whether the current tool lets a redraw be cut short (and no script plays back in full).
    bool (*draw_abortable)() = nullptr;
};
void install_edit_window_services(const EditWindowServices* services);
const EditWindowServices& edit_window_services();
