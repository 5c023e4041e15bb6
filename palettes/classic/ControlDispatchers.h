// The procedures a classic palette object reaches through the name it carries: its command
// name or update-category name becomes a number through the command layer's name tables, and
// the number's row (resources/palettes/control-procedures.txt) names the procedure, which the
// feature that owns it installed at start-up as an operation of exactly the form below. A
// name no table knows, a number without a row and a procedure nobody installed all give null,
// and the object then skips the call.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

struct slider;
struct popup_record;
struct rb_group;
struct palette_obj;
struct scroll_bar_object;
struct rect_program_object;
struct quickdraw_rect_object;
struct masked_24_bit_object;
class CPalettedBuddy;

typedef void (*slider_stuffing_proc)(slider*);
typedef void (*slider_change_proc)();
typedef void (*slider_report_proc)(long value, unsigned char* text, bool flag);
typedef void (*popup_stuffing_proc)(popup_record*);
typedef void (*rb_dblclick_proc)(short value);
typedef void (*sb_metrics_proc)(scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                unsigned long* offset, unsigned long* visible);
typedef void (*sb_hit_proc)(scroll_bar_object*, EventRecord*);
typedef void (*rect_prog_hit_proc)(rect_program_object*, EventRecord*);
typedef void (*rect_prog_dblclick_proc)();
typedef void (*compute_proc)(char** picture, Rect* area, short, bool* changed);
typedef void (*qd_draw_proc)(quickdraw_rect_object*, Rect* area);
typedef void (*qd_hit_proc)(quickdraw_rect_object*, EventRecord*);
typedef void (*parent_resize_proc)(short dh, short dv);
typedef void (*m24_draw_proc)(masked_24_bit_object*);
typedef void (*m24_indicator_proc)(masked_24_bit_object*);
// False when the click is not the control's (a transparent pixel of its picture): the objects
// below it are offered the click.
typedef bool (*m24_hit_proc)(masked_24_bit_object*, EventRecord*);
// Writes a label's text (Pascal, at most 255 characters).
typedef void (*text_proc)(unsigned char* text);
// Makes the helper of a quickdraw rectangle object; null when it cannot.
typedef CPalettedBuddy* (*buddy_factory)(quickdraw_rect_object*);

// Names are the objects' Pascal-string fields (at most 255 characters; null is no name).

// Sliders, by command name (numbers 305 to 842).
slider_stuffing_proc sldr_stuffingproc_dispatcher(const unsigned char* commandName);
slider_change_proc sldr_changeproc_dispatcher(const unsigned char* commandName);
// Report kinds 1 to 11.
slider_report_proc sldr_reportproc_dispatcher(short kind);

// Pop-up menus and picture menus, by update-category name or category.
popup_stuffing_proc popup_stuffing_proc_dispatcher(const unsigned char* categoryName);
popup_stuffing_proc rect_pict_menu_stuffing_proc_dispatcher(const unsigned char* categoryName);
popup_stuffing_proc stuffing_proc_dispatcher(short category);

// Radio groups, by the group's double-click procedure name.
rb_dblclick_proc rb_dblclick_proc_dispatcher(const rb_group* group);

// Scroll bars, by procedure name as a category.
sb_metrics_proc sb_metrics_proc_dispatcher(const unsigned char* procedureName);
sb_hit_proc sb_hit_proc_dispatcher(const unsigned char* procedureName);

// Program-drawn rectangles: clicks by command name, the picture by compute name as a category.
rect_prog_hit_proc rect_prog_hit_proc_dispatcher(const unsigned char* commandName);
rect_prog_dblclick_proc rect_prog_dblclick_proc_dispatcher(const unsigned char* commandName);
compute_proc compute_proc_dispatcher(const unsigned char* computeName);

// Quickdraw rectangles: drawing and resizing by drawing-procedure name, clicks by procedure
// name, each as a category.
qd_draw_proc draw_proc_dispatcher(const unsigned char* drawName);
qd_hit_proc qd_hit_proc_dispatcher(const unsigned char* procedureName);
parent_resize_proc parent_resize_proc_dispatcher(const unsigned char* drawName);

// Masked pictures: drawing and clicks by procedure name, the indicator by indicator name.
m24_draw_proc m24_draw_proc_dispatcher(const unsigned char* procedureName);
m24_hit_proc m24_hit_proc_dispatcher(const unsigned char* procedureName);
m24_indicator_proc indicator_proc_dispatcher(const unsigned char* indicatorName);
bool m24_handles_optionkey_dispatcher(const unsigned char* procedureName);

// Labels without a format, by update-category name: the procedure that writes their text.
text_proc text_proc_dispatcher(const unsigned char* categoryName);

// The factory of a quickdraw rectangle's helper, by update category.
buddy_factory buddy_factory_dispatcher(short category);

// The rows as they stand, for checking them against the name tables.
struct ControlProcedureRow {
    const char* table;  // "SLIDER", "POPUP", ...
    const char* name;   // the name an object carries
    short number;       // what the name tables should give for it
    bool by_command;    // the number is a command's (else a category's)
    std::vector<std::string> procedures;
};
const std::vector<ControlProcedureRow>& control_procedure_rows();

// Installs the palettes' own procedures (the readouts they format) as operations.
void install_legacy_slider_procedures();
