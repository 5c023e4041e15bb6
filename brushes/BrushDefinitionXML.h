// Reading a brush variant file, alone or embedded in another document whose reader forwards
// the definition's element events.
#pragma once

#include "brushes/BrushDefinition.h"

struct TBrushDefinitionParserState {
    SInt16 level;      // depth of the open elements
    SInt16 group;      // group element being read
    SInt16 attribute;  // attribute being read
    Boolean valid;     // a recognised group element was read
    Boolean in_root;   // the outermost element is the brush definition
    char name[257];    // shown in error alerts
    BrushDefinition* definition;
    UInt8 seen[20];  // bit n%8 of byte n/8: attribute n was met
};

// The parser's element handlers; the user data is the state.
void brush_definition_start(void* user_data, const char* element, const char** attributes);
void brush_definition_end(void* user_data, const char* element);
