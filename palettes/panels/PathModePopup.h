// The path-drawing mode pop-up: a borderless window of three pictures along the bottom of a
// document's view (painting everywhere, outside the selection, inside it) that follows the held
// button and sets the mode the button is released over.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

class LmvrEditArea;

constexpr short kPathModeItems = 3;
constexpr short kPathModeCell = 52;
constexpr short kPathModeWidth = 158;
// The pictures of the items, one a mode.
constexpr short kPathModeFirstPicture = 7;

// The pop-up's global rectangle for a view (window-local) of the window: 158 wide along the
// view's bottom from its left, 54 tall (20 with the compact layout); kept on the desktop and
// below the menu bar.
Rect path_mode_popup_rect(WindowRef window, const Rect& view, bool compact);
// The same for an edit area: its window and view, compact while the Brush Creator owns the
// window.
Rect path_mode_popup_rect(const LmvrEditArea& area);
// Shows the pop-up at the global rectangle and follows the held button; the item chosen (0 when
// the button comes up at once or outside), or -1 when the window cannot be made.
short track_path_mode_popup(const Rect& global);
// The frame of an item's cell: black when on, grey when off.
void frisket_popup_select(WindowRef window, short item, bool on);
// A press on the document window's path-mode button: the current document's mode becomes the
// chosen one.
void popup_frisket_change();
