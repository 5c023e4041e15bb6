// The GIF check of the running program: from the main loop's waits it makes a document through
// File > New, paints it and saves it through File > Save As as a GIF file: the options dialog
// opens in the screen window with its preview in the picture's GIF colours, and an injected click
// on the four-colour choice makes the preview follow (screen grabs). ImageMagick, Pillow and
// giftext read the file with the document's size and four colours, alike; File > Open reads a
// copy back as the preview showed it. Then File > New makes a frame stack of three frames, each
// painted a colour of its own, and File > Save As saves it as an animated GIF through the
// animation's dialog with a delay and looping; the three readers find three frames with their
// colours, the delay and the looping block, and the frame stack keeps its frames and its current
// frame. A truncated copy opens with the rows it holds. The grabs go to a folder; then it says
// what it saw and quits.
#pragma once

#include <string>

void start_gif_check(const std::string& folder);
bool gif_check_passed();
