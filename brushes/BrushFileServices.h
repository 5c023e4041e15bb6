// What the brush file readers need of higher subsystems, installed by the shell at start-up:
// the stop alert with its string lists (a reading error is one alert) and the UI framework's
// routine that reads a file into the XML parser. Until they are installed errors are not shown
// and files that need the routine are not read.
#pragma once

#include "platform/core/MacTypes.h"

struct XML_ParserStruct;
class TKVFile;

struct BrushFileServices {
    void (*get_index_string)(unsigned char* out, short list, short index);
    void (*param_text)(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2,
                       ConstStr255Param p3);
    short (*stop_alrt)(short alert);
    // Reads up to length bytes from position into the parser's buffer (or into buffer), advances
    // position and sets read_length; nothing once position has reached size.
    void (*get_XML_buffer)(XML_ParserStruct* parser, TKVFile* file, void* buffer,
                           unsigned long length, unsigned long& position,
                           unsigned long& read_length, unsigned long size);
};

enum : short {
    kBrushFileErrorAlert = 540,
    kBrushDefinitionErrorList = 502,
    kCategoryDataErrorList = 503,
    kXMLParserErrorList = 504,
};

// Null removes them.
void install_brush_file_services(const BrushFileServices* services);
// The installed services (every entry null when none are).
const BrushFileServices& brush_file_services();

// Shows one reading error: the place (item 1 of list, formatted with the name, line and
// column) and the message (item code of list, or for code 0 the parser's own error in
// list 504) as the two texts of the brush file alert.
void show_brush_file_error(short list, short code, const char* name, unsigned long line,
                           unsigned long column, int parser_error);

// Formats a place text: "%s" takes the name, "%d", "%ld", "%u" or "%lu" the line and then the
// column, "%%" a percent sign; any other conversion is copied as it stands.
void format_brush_error_place(const char* format, const char* name, unsigned long line,
                              unsigned long column, char* out, size_t capacity);
