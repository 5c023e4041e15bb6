// What the command handlers share: the current document, edit area and layer, the guards of
// their common shape, and the calls of operations whose subsystems install them by name.
#pragma once

#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandParams.h"
#include "document/canvas/Canvas.h"
#include "window/document/EditArea.h"

namespace handlers {

inline canvas* document() { return canvas::main_buffer; }
inline LmvrEditArea* edit_area() { return LmvrEditArea::GetCurrent(); }
inline cruiser* current_layer() {
    canvas* doc = document();
    return doc ? doc->floating_picture : nullptr;
}

// What a handler needs before it calls its operation; a missing one ends it without effect.
enum Needs : unsigned {
    NONE = 0,
    FLAG = 1,   // a shortcut key while the Brush Creator's document is current does nothing
    DOC = 2,    // an open document
    AREA = 4,   // a current edit area
    LAYER = 8,  // a current layer
};

inline bool has_needs(const CMDParams& p, unsigned needs) {
    if ((needs & FLAG) && !p.flag) return false;
    if ((needs & DOC) && !document()) return false;
    if ((needs & AREA) && !edit_area()) return false;
    if ((needs & LAYER) && !current_layer()) return false;
    return true;
}

// The tool with that number becomes current: through the tool selection of the tools when it
// is installed, else the selector itself.
void select_tool(short tool);

// The property bar's controls (classic palette items) follow a new value.
void update_short_dispatcher(short item, short value, bool now);
void update_bool_dispatcher(short item, bool value, bool now);
void update_fixed_dispatcher(short item, long value, bool now);
void update_void_dispatcher(short item, bool now);

}  // namespace handlers
