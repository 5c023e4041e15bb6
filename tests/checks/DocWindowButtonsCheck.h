// The document window's buttons in the running program: over a new document it grabs the
// buttons at the window's edges, clicks the grid and impasto buttons (the view and the menus
// following), holds the tracing-paper button until its opacity menu opens, opens the navigator
// and drags in it (the view centre following) and clicks outside to close it, goes full screen
// and back, drags a layer with the layer adjuster over a second document's window (its outline
// drawn there) and releases it there (copied with one undo step), and drops a PNG file onto the
// screen window (opened as a document). Then it says what it saw and quits.
#pragma once

#include <string>

void start_doc_window_buttons_check(const std::string& folder);
bool doc_window_buttons_check_passed();
