// The library mover: a modal dialog showing two libraries of one kind side by side, each a grid
// of item icons, in which an item is copied from one side to the other by dragging it, renamed
// or removed; either side can be closed and another library opened in it, and a new, empty
// library made on the right. The left side starts with the library the program uses for the
// kind; libraries the program keeps open (global ones) are never closed here. Resource-file
// kinds whose library owner is known are served; the others answer false. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "materials/LibraryList.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

enum : short { kMoverDialog = 45, kMoverRenameDialog = 46, kMoverNameTooLongAlert = 335, kMoverNameTakenAlert = 604,
               kMoverShownAlert = 15901, kMoverWindowAlert = 217 };

// The library the program uses for a kind, and what shows it again after a change.
struct MoverOwner {
    short (*file)() = nullptr;                  // its resource file, -1 for none
    const std::string& (*path)() = nullptr;     // its full path
    void (*refresh)() = nullptr;                // the kind's selector rebuilt
};
// Kinds 1 (papers) and 6 (gradients) are known from the start; others are installed by their
// subsystems. Null removes one.
void install_mover_owner(short kind, const MoverOwner* owner);

struct MoverServices {
    // Asks for a library of the types to open; true with its path.
    std::function<bool(short kind, const std::string& prompt, const std::vector<OSType>& types, std::string& path)>
        ask_library;
    // The stop alert of that id.
    std::function<void(short alert)> stop_alert;
};
void install_mover_services(const MoverServices* services);

// Runs the mover for the kind; true when an item was copied, renamed or removed.
bool mv_dialog(short kind, void* first_port, void* second_port);

// What the open mover shows, for the checks and tests.
struct MoverState {
    DialogRef dialog = nullptr;
    short file[2] = {-1, -1};
    ListHandle list[2] = {nullptr, nullptr};
    Rect rect[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    bool selected = false;
    short select_side = 0;
    Cell select_cell{0, 0};
    Rect drag_rect{0, 0, 0, 0};
    bool drag_rect_shown = false;
};
const MoverState& mover_state();
// The names each side lists.
std::vector<std::string> mover_names(short side);
