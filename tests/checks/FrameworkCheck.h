// The framework checks of the running program, run from the main loop's waits on the stopped
// tick clock, each saying what it saw and quitting.
//
// The drawer check first paints a stroke with each of three brushes on a new document and sees
// them newest first in the recent brushes of the drawer's strip; then it finds the brush drawer of the layout folder closed at the desktop's left
// edge, clicks its toggle button and grabs the screen at the start, middle and end of the slide
// open (into a folder), then presses the desktop outside it and sees it slide closed again.
// Open, it also works the strip's column: chosen variants in the recent brushes, a click on one,
// rows dragged onto the favourites, favourites dragged back and out, a full list hovered over.
//
// The button check builds the framework from a layout folder of its own holding a palette of a
// push, a bevel and an iconic button; it reads the palette's port back, and through injected
// input sees the iconic button's over and down outlines, its click-and-hold at the hold time and
// then at the interval with no click on release, a drag at 10 pixels and not at 9, and a double
// press as a double click, then a click; and the push and bevel buttons click.
//
// The check box check builds a layout folder's palette of two check boxes (one bound to a
// Boolean source, with a tool tip bound to a text source) and three labels (a percentage of a
// source, a wrapping and a truncated caption); it clicks the boxes, changes the sources from
// outside, rests the mouse on the bound box for its tag and grabs the screen into a folder.
//
// The slider check builds a layout folder's palettes of an edit field, two sliders, two combo
// boxes and a curved slider; through injected input it drags along the arc, types into the
// field (a letter among the digits) and commits with Return, drags a slider, picks in both
// combo boxes, then sets a slider's source from outside, grabbing the screen into a folder.
//
// The custom window check builds a layout folder's temporal palette, standard palette docked to
// the main window's top and square palette kept under a guid. Through injected input it moves
// and sizes the kept one (or, run again in the same home, finds it where the last run left it),
// resizes the main window and sees the docked palette follow, pops the temporal palette up at
// the pointer, sees it hide after the pointer leaves, and pinned, stay; it grabs the screen into
// a folder.
#pragma once

#include <string>

void start_drawer_check(const std::string& folder);
// A new document; every tab of the drawer clicked alone, the drawer closed after each and a stroke
// painted; the grab goes to the folder.
void start_drawer_tabs_check(const std::string& folder);
// Every variant of the library chosen from the drawer by clicks and painted with a pen stroke on
// a fresh document, a cloner's from a striped clone source; one grab a category goes to the
// folder.
void start_drawer_variants_check(const std::string& folder);
// Before start-up builds the framework: its layout files come from that folder.
void install_button_check_layouts(const std::string& layouts);
void install_checkbox_check_layouts(const std::string& layouts, const std::string& shots);
void install_slider_check_layouts(const std::string& layouts, const std::string& shots);
void install_custom_window_check_layouts(const std::string& layouts, const std::string& shots);
// The windows check builds a layout folder's background window and its palette's flyout: the
// background is grabbed full and framed (the framed state kept for the next run), the flyout
// opened by a held press and its third tool picked, then the menu bar's shortcuts are read.
void install_windows_check_layouts(const std::string& layouts, const std::string& shots);
// Once start-up is done (either check).
void start_button_check();
bool framework_check_started();
bool framework_check_passed();
