// Private to platform/nav: one run of a file dialog as the window system shows it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/Answerer.h"

struct NavRun {
    AskKind kind = AskKind::GetFile;
    std::string title;
    std::string message;
    std::string location;  // the folder it starts in
    std::string saveName;  // save dialogs: the name offered
    bool multiple = false;
    bool confirmReplace = true;
    bool showInvisible = false;
    // Whether a file or folder is listed (folders are always entered).
    std::function<bool(const std::string& path)> shows;
    // Selected in the list when it shows.
    std::vector<std::string> selection;
    // The custom area's buttons (item number, title), in a row below the browser; pressing one
    // tells the caller, which answers whether that ended the dialog (as cancelled).
    std::vector<std::pair<short, std::string>> buttons;
    std::function<bool(short item)> press;
    // A save's kinds of file as name filters ("PNG picture (*.png)"), and the one chosen.
    std::vector<std::string> nameFilters;
    int chosenFilter = 0;
    // The outcome: the chosen paths (a save dialog's one file), or nothing when cancelled.
    bool accepted = false;
    std::vector<std::string> paths;
};

// Shows the dialog and waits for the user; false, and nothing chosen, while no application
// object runs.
bool RunNavDialogOnScreen(NavRun& run);
