// The name of a new path-library item, asked when selected paths are dropped on the library's
// list: the paths are saved as an item of the current library under it.
#pragma once

class canvas;

// Asks the name (the first named selected path's, else "Untitled"); a name over 31 characters
// is refused with an alert and asked again, and one the library has already is replaced only
// when the user agrees. The new item's id, 0 when nothing was saved.
short save_frisket(canvas* c);
