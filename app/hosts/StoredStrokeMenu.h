// The Strokes submenu of the brush palette menu: strokes kept by name in the presets resource
// file, listed by their display names; the recorded stroke saved under a name, a listed one
// made the recorded stroke again (with its check mark), one deleted, and the switch with which
// strokes take their pen values from the recorded stroke.
#pragma once

#include "app/resources/StringSubstitution.h"
#include "brushes/engine/BrushEngineTypes.h"
#include "platform/core/MacMemory.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

constexpr ResType kStrokeResourceType = FOUR_CHAR_CODE("STRK");
constexpr short kStrokeNameDialog = 318, kStrokeReplaceAlert = 319, kStrokeDeleteAlert = 529,
                kStrokeDamagedAlert = 317;

extern MenuRef stroke_resource_menu;
extern short last_checked_stroke_item;
extern Str255 stroke_name;
extern CReverseLookup strokeKeyLookup;

void init_stroke_menu();
void redo_stroke_menu();
// Makes the stroke of a menu item the recorded stroke; with check, the item takes the mark.
void open_stroke_resource(short item, bool check);
// Loads the stroke of a display name into the recorded stroke; unchanged when there is none
// or it is not a stroke this program can read.
void set_stroke(const unsigned char* display);
void save_stroke_resource();
// Asks for a name (dialog `dialog`, starting with `name` and writing the one entered back),
// asks alert `replace` before replacing a resource of that name, and stores the handle as a
// resource of the file under the name's key. The handle stays the caller's. False when
// cancelled or not stored.
bool save_handle_to_resource(Handle h, short file, ResType type, unsigned char* name, short dialog,
                             short replace);
// Asks and deletes the stroke of a menu item: 2 when the user cancelled.
short delete_stroke_resource(MenuRef menu, short item);
// Checks the item whose text is the name and clears the others; its number, 0 when none.
short recheck_resource_menu(MenuRef menu, ResType type, const unsigned char* name);
void toggle_use_stroke_data();

// The name dialog: starts with the name, OK dim while the field is empty; false when cancelled.
bool get_resource_name(unsigned char* name, short dialog);

// Start-up: the menu's commands and picks.
void install_stored_stroke_menu();
