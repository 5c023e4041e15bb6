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

// Progress in 1/65536 of the job, read unsigned and limited to 65,535 (a negative value is the
// whole job); true when allow_abort and the user asked to stop. Once asked, every later call
// with allow_abort answers true until the request is cleared.
bool wk_fraction(int fraction, bool allow_abort);

void install_effects_composite_services(CompositeServices& s);
