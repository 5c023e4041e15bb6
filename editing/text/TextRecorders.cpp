/*
 * Gives five of the text recorders empty bodies that record nothing.
 */
#include "editing/text/TextRecorders.h"

void rec_text_char(UInt32, UInt32, long) {}
void rec_text_delete(UInt32, UInt32) {}
void rec_text_clear(UInt32, UInt32) {}
void rec_text_cut(UInt32, UInt32) {}
void rec_text_paste(UInt32, UInt32, const char*) {}
