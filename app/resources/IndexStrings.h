// Interface texts addressed by a string list and an index from 1: the localised string table's
// group "Str#" first, then the 'STR#' lists of the open resource files, then the display-name
// substitution's own resource file.
#pragma once

#include <string>

class TKVStringUTF8;

// "<list>_<index>", both signed decimal.
std::wstring FormatIndexString(short list, short index);
// Whether the string table holds the entry (the resource files are not asked).
bool IndexStringExists(short list, short index);
// True when a source had the entry; otherwise the text is the key between two "~".
bool GetIndexString(std::wstring& text, short list, short index);
bool GetIndexString(TKVStringUTF8& text, short list, short index);
// The entry as UTF-8 (the key between two "~" when no source has it).
std::string index_string_utf8(short list, short index);
// As a Pascal string in the system encoding, cut at 255 bytes (the buffer holds 256).
bool GetIndexString(unsigned char* text, short list, short index);
// The same for the service tables of other subsystems, which take no answer.
void get_index_pstring(unsigned char* text, short list, short index);
// The first two sources only: what the substitution's own file name is read from.
bool GetIndexStringWithoutSubstitution(std::wstring& text, short list, short index);

// Entry `index` of an in-memory string list (native count, then Pascal strings); `text` stays
// as it was for an index out of range or a list shorter than it claims.
void our_getindstring(TKVStringUTF8& text, unsigned char** list, short index);
// Appends `string` to an in-memory string list, made on the first call; the bytes used, or 0
// when the list cannot be made or grown.
long build_str_pound_rsrc_handle(unsigned char*** list, short* used, short* allocated,
                                 short* count, unsigned char** cursor, unsigned char* string);
