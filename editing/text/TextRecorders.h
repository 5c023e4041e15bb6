// What a text edit records into the script being recorded: a typed character (13 a line
// break), a backward deletion, a clear, a cut and a paste, each with the selection it replaced
// (start, end) as it was. Text commands are not recorded yet: these record nothing.
#pragma once

#include "platform/core/MacTypes.h"

void rec_text_char(UInt32 start, UInt32 end, long code);
void rec_text_delete(UInt32 start, UInt32 end);
void rec_text_clear(UInt32 start, UInt32 end);
void rec_text_cut(UInt32 start, UInt32 end);
void rec_text_paste(UInt32 start, UInt32 end, const char* text);
