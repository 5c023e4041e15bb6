// Layer paths: the text a script records for the selected layers, "/" and a layer's number,
// further "/" and numbers descending into groups, and "," and further numbers of the same
// group. Within a group the front-most member is 1, the next 2 and so on, and the back-most
// member is 0.
#pragma once

#include <cstddef>
#include <string>

class canvas;
class cruiser;
class cruiser_group;

// The path of the selected layers of the group (the first group holding one, searched in
// numbering order) into text, at most size bytes with its zero; false when none is selected.
bool get_float_path(cruiser_group* group, char* text, size_t size);
// Selects the layers the path names inside the group; the first becomes the document's current
// layer when it has none. False, with stop alert 245 (no such number), 243 (not a group) or 244
// (an unexpected character), or with no alert for a path that does not begin with "/" and a
// digit; the layers selected before the fault stay selected.
bool float_select_path(canvas* doc, cruiser_group* group, cruiser* previous, const char* text);
// Selects exactly the layers the path names in the current document; an empty path deselects
// every layer and is true.
bool set_float_path(const char* text);
// Every layer of the group, at any depth, deselected.
void clear_all_selected(cruiser_group* group);

struct session_channel;
struct token_header;

// The layer-selection token: the path of the layers to select, a padded Pascal string. Playing
// it selects them and records it again; a path that selects nothing stops playback.
bool proc_float_select(short mode, session_channel* channel, token_header* header, char** text,
                       bool);
// Records the current document's selected layers as that token.
void rec_float_select();
void install_layer_path_scripts();
