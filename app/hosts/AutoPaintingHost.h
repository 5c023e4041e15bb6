// What auto-painting takes from the program: its style folders and custom style file, the last
// chosen style in the settings file, each document's settings taken up and stored as its window
// is activated and deactivated, the brush tool's auto-playback that paints the strokes, the
// stroke shapes of the brush palette, the clone source and the cancel keys.
#pragma once

#include "platform/ui/Menus.h"

class canvas;

void install_auto_painting_host();
// The start-up step "auto-painting loaded": the style pop-up's state made and the custom or the
// last chosen style read.
bool auto_painting_loaded();
// The quit-time saving: the chosen style, and the custom style while it is active.
void save_auto_painting();
// A document's edit area activated (its settings taken up) or deactivated (stored with it).
void auto_painting_activate(canvas* doc, bool active);
// The current document's record made the singleton's present settings (before it is saved).
void auto_painting_store_current();
// The stroke-shape menu, its items the brush palette's strokes as they are now.
MenuRef auto_painting_stroke_menu();
