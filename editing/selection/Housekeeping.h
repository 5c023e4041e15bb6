// Small operations on a document's selection and layer stack: inverting the selection (and its
// script command), making the canvas itself the target, finding a layer by name, stepping to the
// neighbouring layer, and the layers under a point for the layer adjuster's context menu.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;

// Every mask byte of the current document inverted; with_undo saves the selection first. The
// first argument has no effect.
void invert_selection(bool, bool with_undo);
bool proc_invert_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
constexpr short kInvertSelectionToken = 279;

// No layer object is current or selected: the canvas itself is the target.
void activate_canvas(canvas* c, bool update_menus);

// The topmost visible, unlocked layer object (not a group) of the current document named name
// (a Pascal string), or null.
cruiser* find_floater_with_name(const unsigned char* name);
// The neighbour of the current layer object below (prev) or above (next) it, for stepping with
// the mouse wheel; group is its outermost group. Null for any object but the current one.
cruiser* find_prev_floater(cruiser* object, cruiser* group);
cruiser* find_next_floater(cruiser* object, cruiser* group);

// The layer objects under the picture point (p whole pixels, fixed 16.16), top first, that a
// click there could mean: visible, unlocked, not groups, and showing something at the point.
std::vector<cruiser*> floaters_under_point(canvas* c, Point p, const long fixed[2]);
// Appends their names to menu (items from first + 1), then the menu's last item, and inserts it
// as a hierarchical menu.
void append_menu_with_floaters(canvas* c, Point p, const long fixed[2], MenuRef menu, short first);

void install_housekeeping();
