// The brush method as two pop-ups of the brush controls: the method category (buildup, cover,
// eraser, drip, mask, cloner, wet, digital wet, marker, plug-in) and the method inside it, the
// tables of resources/brushes/method-categories.txt mapping between them and the method
// number; and the "method" and "plugin_method" script commands.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

constexpr short kMethodCategoryMenu = 192, kFirstMethodMenu = 2150;
constexpr short kMethodCategoryCategory = 55, kMethodSubcategoryCategory = 86;

extern SInt16 methods_category;
extern SInt16 methods_subcategory;

// The category and the method inside it of a method number; false for a number no table has
// (nothing changes then). Every method 1 to 39 is in one table; 100 and more are plug-in ones.
bool method_place(short method, short& category, short& subcategory);
// The method number of a category and sub-category; false when the category has no such entry.
bool method_of(short category, short subcategory, short& method);
// The sub-menu a category shows: the cover menu for mask, kPluginMethodsMenu for plug-in.
short submethod_menu(short category);

bool type_to_method(short method);
void set_brush_method(short category);
void set_brush_submethod(short subcategory);
void methods_respond_proc();
void methods_respond_proc_2();
void total_method_update();
void inval_method_popup();
short get_methods_category();
void rec_method();
// What follows the method without recording it: the popups show it and the wet, clone and grain
// controls are enabled for it (a variant becoming current).
void method_popups_follow_brush();

bool proc_method_popup(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_plugin_method(short mode, session_channel* c, token_header* h, char** text, bool alternate);

void install_method_popups();

// The plug-in host's answer to "plugin_method": makes the method brush of the identifier (a
// Pascal string) the current brush's method; false when none is loaded. Without one the method
// plays back as the plain one. changed is told of every other change of the method, ahead of
// the engine's procedures, so that a plug-in brush installs its own first.
void install_plugin_method_setter(bool (*setter)(const unsigned char* identifier), void (*changed)() = nullptr);
// Tells the plug-in brushes (through changed) that the stroke type changed without the method
// being updated, so a plug-in stroke type left behind lets go of its brush.
void plugin_brushes_follow();
