// The library movers check of the running program. A layer of the new document is stored in the
// image portfolio through the Image Portfolio's Store Layer command (its name typed in the
// dialog); then the mover command of each kind whose library a fresh home fills (papers, the
// image portfolio, gradients, weaves, patterns, nozzles) opens the mover on it, and injected
// clicks make a new right library, drag the left side's first item into it, rename the copy with
// the Rename button and remove it with the Remove button. The libraries are compared afterwards:
// the left one lists what it listed before, the right one (read again from its file) nothing.
// The Image Mover then copies the stored item into a new library and renames it in the
// portfolio; a look saved through Save Look and a script recorded through Record Script (their
// names typed) are moved through the Look and Script Movers likewise. Last the renamed item is
// dragged out of the Image Portfolio's list onto a second document, where it becomes the current
// layer centred on the release, and Edit > Undo takes it away again. The screen grabs go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_library_movers_check(const std::string& folder);
bool library_movers_check_passed();

struct Point;
// The global middle of the open mover's cell of that row on the side (0 left, 1 right); false
// when the side lists no such row.
bool mover_cell_point(short side, short row, Point* at);
