// The library browser check of the running program. Into a folder of mixed files (two paper
// libraries, one the shipped one under a papers name, the other typed only by its Finder type;
// a gradient library, a text file and a picture) it opens Open Paper Library from the Papers
// palette's menu, the browser starting in the folder remembered for papers: the list shows only
// the two paper libraries. A click selects the shipped one and its preview shows the papers'
// icons and names (screen grab); injected Down and Up keys move the selection, and the preview
// follows each time. The New Library button then makes an empty paper library through the save
// dialog, which becomes the current one. Last, Open Brush Looks Library opens through the same
// browser, previews the looks library chosen and opens it. The screen grabs go to a folder;
// then it says what it saw and quits.
#pragma once

#include <string>

void start_library_browser_check(const std::string& folder);
bool library_browser_check_passed();
