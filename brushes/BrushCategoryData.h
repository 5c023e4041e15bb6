// "CategoryData.xml" in every brush category folder: the variant that was current when the
// user last left the category. The caller encodes the variant's key (two letters per byte) and
// opens, closes and names the file.
#pragma once

#include <cstdio>

#include "platform/core/MacTypes.h"

struct XML_ParserStruct;
class TKVFile;

struct TCategoryParserState {
    SInt16 depth;     // open elements
    Boolean in_root;  // the outermost element is the category data
    Boolean found;
    Boolean too_long;  // the value does not fit a Pascal string
    Str255 value;
    char name[256];  // for messages
};

// Writes the file's seven lines with value as the current variant.
void save_category_data_to_XML(FILE* out, ConstStr255Param value);

// Reads the current variant (still encoded) into out; false, with an alert and out unchanged,
// when the file is malformed, names no variant or its value is longer than 255 bytes.
bool open_category_data_from_XML(TKVFile* file, StringPtr out, const char* name);

// The parser's element handlers; the user data is the state.
void category_start(void* state, const char* element, const char** attributes);
void category_end(void* state, const char* element);

// Position 0 and the file's size.
void set_up_file_read(TKVFile* file, unsigned long& position, unsigned long& size);
