// Match Color: the colour statistics (mean and spread of brightness and of the two colour-
// difference channels) of the current layer or selection moved toward those of another open
// document, by amounts set with five sliders over a live preview.
#pragma once

#include <string>
#include <vector>

class canvas;

enum : short { kMatchColorDialog = 550, kMatchColorSourceMenu = 211, kMatchColorUndo = 342 };

// The parameters, kept while the program runs.
struct MatchColorParams {
    double CbCr = 0, CbCr_std = 0, Y = 0, Y_std = 0, intensity = 1.0;
    short using_item = 1;  // the source menu's item
};
MatchColorParams& match_color_params();

// The open documents the source menu offers, with their titles, installed at start-up.
struct MatchColorSource {
    canvas* doc = nullptr;
    std::string title;
};
void install_match_color_sources(std::vector<MatchColorSource> (*sources)());

// The dialog's slider of an item (7 to 11) while the dialog is open, else null.
void* match_color_slider(short item);

// The command: the dialog, then the effect with undo. Without another document to take the
// colours from it tells so and changes nothing. Non-zero mode commits a plug-in layer without
// asking.
void do_match_color(short mode);
