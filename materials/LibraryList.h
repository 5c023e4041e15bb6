// The item list of a library of any kind: its names in the file's own order, laid out as a grid
// of 40-pixel cells of the platform's cell lists, and each cell drawn as the item's icon with its
// name beneath (the browser's cells) or the icon alone (the mover's).
#pragma once

#include <string>
#include <vector>

#include "materials/LibraryKinds.h"
#include "platform/ui/Lists.h"

struct scr_file;
struct portfolio_port;

// Where a list's items come from.
struct LibrarySource {
    short kind = 0;
    LibraryForm form = LibraryForm::Resource;
    // The resource file (resource form), 1 while a data library is open, -1 for none.
    short file = -1;
    OSType item_type = 0;      // the record listed (resource form)
    scr_file* script = nullptr;  // script form
    // Portfolio form: the container, and a second one whose items follow (those of a name
    // listed already left out).
    portfolio_port* port = nullptr;
    portfolio_port* second = nullptr;
};

// The source of a library by its kind and storage, as the browser lists it.
LibrarySource library_source(short kind, short file, scr_file* script);

// Who a list serves: its cell height, and its drawing procedure (each use has its own).
enum class LibraryListUse : short { Browser = 0, MoverLeft = 1, MoverRight = 2 };
constexpr short kLibraryCellWidth = 40, kBrowserCellHeight = 55, kMoverCellHeight = 40;

// The names of the source's items in the file's order (the background recording's script
// left out); none for -1.
std::vector<std::string> library_item_names(const LibrarySource& source);

// Disposes of `old` and builds the source's list into `display` of the window: columns of 40
// pixels, rows in reading order, one cell selected at a time, a vertical scroll bar only. Null
// when memory runs out. A source of -1 gives an empty list and an erased, invalidated area.
ListHandle build_library_list(WindowRef window, ListHandle old, const LibrarySource& source,
                              const Rect& display, LibraryListUse use);
// The source a list was built from (by its use); null for a list that is none of these.
const LibrarySource* library_list_source(ListHandle list);

// Draws one cell in the current port: a grey cell with the item's preview and, unless for the
// mover, its name; an empty cell white; a light-grey block (no name) when the item or its
// preview is missing or damaged; a red frame when selected.
void draw_library_item_icon(WindowRef window, const LibrarySource& source,
                            const unsigned char* name, short length, const Rect& cell,
                            bool selected, bool for_mover);
