/*
 * Holds the program's one callback table, all null until installed.
 */
#include "document/undo/UndoServices.h"

namespace {
UndoServices gServices{};
}

void install_undo_services(const UndoServices* services) {
    // Copied whole, so the caller's table may be temporary.
    gServices = services ? *services : UndoServices{};
}
const UndoServices& undo_services() { return gServices; }
