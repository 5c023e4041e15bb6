// The thumbnail browser check of the running program: it writes native documents of their own
// colours (one named with a byte past 127), a JPEG picture and a text file into a folder of its
// home, picks File > Open from the menu bar and, in the dialog shown over the screen window,
// enters the folder and clicks Browse... by injected clicks. The Open dialog steps aside and
// the thumbnail browser shows the folder's pictures as a grid (screen grab): their names in
// byte order, the text file left out, each native document's cell showing its preview in its
// colour. An injected double click on one document's cell opens that document in a window of
// its name. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_thumbnail_browser_check(const std::string& folder);
bool thumbnail_browser_check_passed();
