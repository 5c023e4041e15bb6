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

class canvas;

// A row through the tables, pixel by pixel (src and dst may be the same row): the colour bytes
// (blue byte 0, green byte 1, red byte 2) leaving byte 3, or byte 3 alone through the alpha
// table. A channel value in byte 0 goes through the blue table.
void transfer_pixels(const UInt32* src, UInt32* dst, long count);
// The same through the plain loop on any processor, beside which the widest path is tested.
void transfer_pixels_common(const UInt32* src, UInt32* dst, long count);
void transfer_mask(const UInt32* src, UInt32* dst, long count);

// How a pass over the current document through the tables ended.
enum class TransferEnd { Done, Nothing, Stopped, NoMemory };
// Applies the tables to the current document's effect target. kind is the token, used as the
// undo kind and progress titled by general message `title`; kind 0 is a silent pass with no undo
// record, no progress and no stop. entire: the document's whole canvas, not blended through the
// selection (a layer target keeps its own area). The document is marked changed and redrawn;
// nothing is recorded. On a stop the rows are put back and `aborted` stays set.
TransferEnd apply_transfer_tables(short kind, bool entire, short title);
// The same with the Brightness/Contrast and Correct Colors title.
TransferEnd apply_correction(short kind);
// While a table effect's dialog is open a selected channel is shown alone, so that the preview
// shows the channel changing; true when it was shown so, to be ended by end_channel_view.
bool begin_channel_view();
void end_channel_view(bool shown);
// The area the tables' preview changes, redrawn: the whole canvas when entire, else the current
// document's effect area (recomputed from its selection).
void inval_transfer_preview(bool entire);
