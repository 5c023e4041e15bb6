// The CMYK separation and dot-gain tables of a printer setting, which readers of separated
// images and the printing code load by name. No printer settings are kept yet: loading fails,
// and readers convert separated samples by their own formula.
#pragma once

// Whether print separation tables are loaded.
bool seps_going();
// Loads the tables of the named setting (a length-prefixed string); false when they cannot be.
bool separation_setup(const unsigned char* name);
void separation_terminate();
