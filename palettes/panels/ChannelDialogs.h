// The Load Selection and Save Selection dialogs: the source or destination chosen from the
// document's channels and layer masks (and the current layer's transparency, or a new named
// channel), the operation from four radio buttons.
#pragma once

class canvas;

void do_load_selection(canvas* c);
void do_save_selection(canvas* c);
