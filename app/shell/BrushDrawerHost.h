// What the brush drawer's tabs, brush list and drags are given of the brush library and the
// favourites: the categories and variants as the selectors hold them, the variant files, and
// the two sources the tabs and the list follow, told whenever the shown brush changes.
#pragma once

// Once is enough; later calls change nothing.
void install_brush_drawer_host();
// At start-up: the shipped library is opened when none is and its categories read; then the
// remembered category is selected and its variants listed, the brush left as it is.
void open_brush_library_at_start();
void show_brush_at_start();
