// The Grid Options dialog: the grid's kind, its spacings and line thickness in pixels, shown
// with its line and background colours. OK takes them into the definition (its background
// made opaque); Cancel leaves it as it was.
#pragma once

struct grid_def;

bool grid_options(grid_def* g);
