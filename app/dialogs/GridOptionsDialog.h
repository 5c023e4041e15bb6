// The Grid Options dialog: the grid's kind, its spacings and line thickness in the units chosen
// beside them (the document's resolution converting), and its line and background colours, a
// click on either swatch picking another. OK takes them into the definition in pixels (its
// background made opaque); Cancel leaves it as it was.
#pragma once

struct grid_def;

bool grid_options(grid_def* g);

// A length field's number after its unit changed: `shown` in unit `before` as a number in unit
// `after`, at `resolution` pixels per inch. `reference` is the field's length in pixels that
// percent counts against, and becomes the length as it stands (so percent always shows 100).
double grid_length_in_unit(double shown, short before, short after, double resolution, double* reference);
