// Brush file readers report their errors as a stop alert whose texts come from string lists.
// The shell installs its alert services at start-up; until then errors are not shown.
#pragma once

#include "platform/core/MacTypes.h"

struct BrushAlertServices {
    void (*get_index_string)(unsigned char* out, short list, short index);
    void (*param_text)(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2,
                       ConstStr255Param p3);
    short (*stop_alrt)(short alert);
};

enum : short {
    kBrushFileErrorAlert = 540,
    kBrushDefinitionErrorList = 502,
    kCategoryDataErrorList = 503,
    kXMLParserErrorList = 504,
};

// Null removes them.
void install_brush_alert_services(const BrushAlertServices* services);

// Shows one reading error: the place (item 1 of list, formatted with the name, line and
// column) and the message (item code of list, or for code 0 the parser's own error in
// list 504) as the two texts of the brush file alert.
void show_brush_file_error(short list, short code, const char* name, unsigned long line,
                           unsigned long column, int parser_error);

// Formats a place text: "%s" takes the name, "%d", "%ld", "%u" or "%lu" the line and then the
// column, "%%" a percent sign; any other conversion is copied as it stands.
void format_brush_error_place(const char* format, const char* name, unsigned long line,
                              unsigned long column, char* out, size_t capacity);
