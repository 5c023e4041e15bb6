// The program's two brush tracker lists: the recent brushes ("main"), which every stroke and
// every brush chosen from a list reaches, and the favourites ("favorites"), made at start-up
// into their slots, the recent ones read from the user folder, and both written at quit.
#pragma once

// Installs what the lists ask of the program, their commands, and the stroke and brush-pick
// hooks that record the current brush. Once is enough; later calls change nothing.
void install_brush_tracker_host();
// Makes the lists when they are not there (true when the favourites were made).
bool make_brush_trackers();
// Makes the lists when they are not there and reads the recent brushes.
void start_brush_trackers();
// Writes both lists, then deletes them and empties their slots.
void close_brush_trackers();
// Writes both lists; false when the recent brushes could not be written.
bool save_brush_trackers();
