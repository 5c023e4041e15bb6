// The display transfer tables that the tonal adjustments set (kept by the raster image
// processor), whether they are the identity, and progress reports of long effects.
#pragma once

#include "document/compositing/CompositeServices.h"

// Readies the red, green, blue and alpha tables of 256 entries each; false when it cannot.
bool setup_transfer_tables();
// True while the four tables are the identity.
extern bool unity_transfer;
// Tests the tables and sets unity_transfer.
void set_unity_transfer();
// Makes every table the identity.
void reset_transfer_tables();

// Progress as a 16.16 fraction, limited to 65,535; true when the user cancelled.
bool wk_fraction(int fraction, bool);

void install_effects_composite_services(CompositeServices& s);
