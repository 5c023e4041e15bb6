// Several hosts follow the undo's changes to the layer stack through its one service slot.
#pragma once

// Adds `follower` to those called when an undo or a redo changes the layers: each is called once,
// in the order first added, however often its host is installed again. A function the slot held
// before the first follower came keeps being called, first.
void follow_undo_layer_changes(void (*follower)());
