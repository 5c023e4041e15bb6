// The channels check of the running program: from the main loop's waits it makes a document
// through File > New with a rectangle selected, shows the channel list from Window > Show
// Channels with the document's row, saves the selection through Select > Save Selection into a
// new channel whose row comes with its thumbnail, clicks the channel's eye and sees it over the
// image, selects it and inverts it from the channel commands and undoes that, loads it back with
// subtract through Select > Load Selection and sees the selection emptied, makes a layer and its
// layer mask, applies and deletes the mask, undoing each through Edit > Undo, and plays the
// recording of it all back. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_channels_check(const std::string& folder);
bool channels_check_passed();
