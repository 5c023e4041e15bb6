// The file dialogs check of the running program. A first run writes a 64 x 48 JPEG picture of
// 150 pixels per inch into a folder of its home, picks File > Open from the menu bar and, in the
// dialog shown over the screen window, enters the folder and clicks the picture by injected
// clicks: the dialog's own area shows the picture's kind, size, memory and resolution lines
// (screen grab, texts read), and Open opens it. Save As shows the type pop-up and the five boxes;
// the PNG type picked from the pop-up by clicks puts ".png" on the name, and Save writes that
// file. A script of open, save as, save, revert and close recorded from the menu bar plays back
// to the same file, byte for byte, and Revert to a file damaged since it was opened leaves the
// document as it was. A second run in the same home sees both dialogs start in the folders chosen the first
// time (Open in that of its last file). The screen grabs go to a folder; then it says what it
// saw and quits.
#pragma once

#include <string>

void start_file_dialogs_check(const std::string& folder);
bool file_dialogs_check_passed();
