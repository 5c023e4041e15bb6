// Private to platform/nav: one run of a file dialog as the window system shows it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/DialogAnswering.h"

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
    // The custom area, of this size, below the browser: its items (number from 1, kind as in a
    // 'DITL', text, box in the area, whether enabled, a check box's value), read again after
    // every change. Pressing one tells the caller, which answers whether that ended the dialog
    // (the caller knows how). A button may open a window of the program's own: the dialog steps
    // aside (hidden) while its press runs and shows again, as it was, unless the press ended it.
    struct Item {
        short number = 0;
        short kind = 0;
        std::string text;
        short top = 0, left = 0, bottom = 0, right = 0;
        bool enabled = true;
        short value = 0;
        // A pop-up menu of these entries, its value the entry shown from 1.
        bool popup = false;
        std::vector<std::string> entries;
    };
    short areaWidth = 0, areaHeight = 0;
    std::function<std::vector<Item>()> items;
    std::function<bool(short item)> press;
    // A pop-up item's entry (from 1) picked.
    std::function<void(short item, short entry)> pick;
    // The preview pane beside the list, when its size is not 0: its pixels (0x00RRGGBB, row by
    // row), read again after every change of the selection.
    short previewWidth = 0, previewHeight = 0;
    std::function<std::vector<UInt32>()> previewPixels;
    // The folder the list shows now changed.
    std::function<void(const std::string& folder)> entered;
    // The file the list selects now changed (empty: none or a folder).
    std::function<void(const std::string& path)> selected;
    // The type pop-up, the entry shown, and picking another: the name a save dialog then shows
    // (an open dialog's list is filtered again through `shows`).
    std::vector<std::string> popup;
    int popupChosen = 0;
    std::function<std::string(int entry)> pickPopup;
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
