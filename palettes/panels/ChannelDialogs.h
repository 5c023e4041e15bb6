// The Load Selection and Save Selection dialogs: the source or destination chosen from the
// document's channels and layer masks (and the current layer's transparency, or a new named
// channel), the operation from four radio buttons.
#pragma once

class canvas;
struct mask_entry;

void do_load_selection(canvas* c);
void do_save_selection(canvas* c);
// Duplicate Channel: the selected entry copied into a new channel or onto another entry.
void do_copy_mask();
// The channel settings dialog (name, opacity, colour, which way round the colour shows) for a
// document or layer channel; true when confirmed, the change made as one undo step.
bool do_mask_attr_dialog(canvas* c, mask_entry* entry);
// The dialog on the entry, then recorded and the list rebuilt.
void do_this_mask_options(mask_entry* entry);
// The selected entry's settings, when it is a channel.
void do_mask_options();
// The current layer's mask: its opacity and colour.
void layer_mask_options();
