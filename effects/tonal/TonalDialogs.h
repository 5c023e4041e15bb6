// The dialogs of the effects that preview through the transfer tables (Brightness/Contrast,
// Correct Colors, Equalize). They are built above the effects, where the sliders and the dialog
// kit are, and installed at start-up; an entry left null answers Cancel.
#pragma once

struct TonalDialogs {
    // Brightness/Contrast: its sliders bound to bc_brightness and bc_contrast, each move calling
    // cw_changeproc. True on OK.
    bool (*brightness_contrast)() = nullptr;
    // Correct Colors over the curves in `curves`; true on OK with the tables composed.
    bool (*correct_colors)() = nullptr;
    // Equalize over the histogram in `popularity`, the markers and the gamma slider; *entire
    // is the Entire Image switch, which can change only when entire_free. True on OK with
    // gammaval taken from the slider.
    bool (*equalize)(bool* entire, bool entire_free) = nullptr;
};
void install_tonal_dialogs(const TonalDialogs* dialogs);  // null removes them
const TonalDialogs& tonal_dialogs();
