// The Open dialog's thumbnail browser ('DLOG' and 'DITL' 61): the pictures of one folder as a
// screen-filling grid of large cells on the platform's cell lists, each with the file's native
// preview (or a line saying it has none), its name and a line of its pixel size and format,
// sorted by name. A double click on a file, or Open (or Return) with one selected, chooses it.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"

constexpr short kThumbnailBrowserDialog = 61;
constexpr short kThumbnailBrowserStrings = 16700;
constexpr short kBrowseCellWidth = 127;

// The cells' width and height (taller on a Japanese system).
void get_browse_size(short* width, short* height);

// Shows the folder's pictures (native documents alone with native_only) and waits for the
// user; true when a file was chosen, its name (in the folder) in *name. False when cancelled or
// when the dialog could not be made.
bool thumbnail_browser(const std::string& folder, std::string* name, bool native_only);

// Where a preview of w by h pixels is drawn in the cell's picture box (120 by 120): inset by a
// pixel, its longer side filling it and the other centred, the proportions kept.
Rect browse_preview_box(const Rect& picture_box, short w, short h);

// While the browser shows (for the running checks): its dialog and its grid; null otherwise.
DialogRef thumbnail_browser_dialog();
ListHandle thumbnail_browser_list();
