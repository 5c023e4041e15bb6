// The one call every operation makes after changing what menus show, and the modal menu state
// that greys the menus while a modal dialog runs.
#pragma once

void menu_update();
void update_last_commands();
typedef struct OpaqueWindowPtr* WindowRef;
// Sets the window's modified mark, redrawing its frame only when the mark changes.
void UpdateWindowModification(WindowRef window, bool modified);
// Greys the menu bar and the palette menus (true) or gives them back (false).
void modal_menu_state(bool on);

typedef struct OpaqueDialogPtr* DialogRef;
// A loaded dialog shown for a modal loop: the arrow cursor, its default and cancel buttons, and
// the menus greyed until end_modal_dialog gives them back and disposes of it.
void begin_modal_dialog(DialogRef dialog, short ok, short cancel);
void end_modal_dialog(DialogRef dialog);

// The layer list is being reset, or the script list deselects its elements: both together
// hold menu updates back.
extern bool dont_flo_reset;
extern bool dont_scr_reset;
