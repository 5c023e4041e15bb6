// Writing rows and columns of pixels so that what lies outside the selection keeps its old
// value (or is blended back by the selection's soft edge), the process-wide scratch rows this
// uses, and reading pixels as they were before the open undo record.
#pragma once

#include "document/canvas/Canvas.h"

// Four rows of ppof_pixel_cnt pixels in one block; null and 0 when there is none.
extern UInt32* ppof_buf;
extern UInt32* ppof_buf2;
extern UInt32* ppof_buf3;
extern UInt32* ppof_buf4;
extern SInt32 ppof_pixel_cnt;

// Replaces the block by one of four rows of pixel_count pixels; false (and no block) when it
// cannot be had. The old contents are not kept.
bool reallocate_ppof_buffer(int pixel_count);

// saved: the row as it was before the operation, or null to read it now.
void pic_put_obey_frisket(picture* p, short row, short column, short count, UInt32* values,
                          const UInt32* saved);
void pic_put_column_obey_frisket(picture* p, short row, short column, short count, UInt32* values,
                                 const UInt32* saved);
// Restores the masked-out values of a mask row in place; false when the scratch rows cannot
// be had.
bool restore_frisket_mask(picture* p, short row, short column, short count, UInt32* values,
                          const UInt32* saved, bool alpha);
// A row of c's current layer as it was before c's newest undo record.
void pb_get_xundo(canvas* c, short row, short column, short count, UInt32* dest);

// Gives the plane its owner picture and tells the raster library.
void database_new_picture(picture_database& db, picture* p);
// Frees tile memory down to what the tile pool wants kept free.
void resume_mem_with_mainbuf();
// The memory statistics alert.
void memory_info();
constexpr short kMemoryInfoAlert = 109;
