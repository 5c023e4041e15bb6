/*
 * Keeps three views of the brush method in step: the number in bdef.pen_type, the category and
 * subcategory pair shown by two pop-ups, and the engine's procedures. type_to_method goes from
 * number to pair, and methods_respond_proc goes back from pair to number, then informs the engine,
 * the script recording and the dependent controls. Code that sets pen_type directly therefore has
 * to update the pair before it calls total_method_update, or the old pair overwrites the new
 * number. Plug-in methods are numbered from 100 and are recorded by identifier instead of by
 * number.
 */
#include "brushes/controls/MethodPopups.h"

#include <cstring>
#include <string>
#include <initializer_list>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/BrushKinds.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/library/CurrentBrush.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"

// The pair the pop-ups show. methods_respond_proc derives bdef.pen_type from it, so a stale pair
// can replace the brush's method.
SInt16 methods_category = 1;
SInt16 methods_subcategory = 0;

namespace {

// One category's methods in submenu order: a method's position in the vector is its subcategory,
// so reordering a row changes what each item selects.
struct MethodTable {
    short category;
    std::vector<short> methods;
};
// Builds the rows from the resource text by including it with METHODS defined as an initializer
// and MASK_SHOWN_AS as nothing. The table is built on the first call and kept. Both macros are
// undefined afterwards because mask_shown includes the same text with other definitions.
const std::vector<MethodTable>& tables() {
    static const std::vector<MethodTable> rows = {
#define METHODS(category, ...) {category, {__VA_ARGS__}},
#define MASK_SHOWN_AS(...)
#include "resources/brushes/method-categories.txt"
#undef METHODS
#undef MASK_SHOWN_AS
    };
    return rows;
}
// Where the mask methods appear in the pop-ups: entry i is the subcategory shown for the mask
// row's method i.
struct MaskShown {
    short category;
    std::vector<short> items;
};
// Reads the same text the other way round, dropping the METHODS rows. The text forms a single
// initializer, so it must hold exactly one MASK_SHOWN_AS entry; none or two would not compile.
const MaskShown& mask_shown() {
    static const MaskShown shown =
#define METHODS(...)
#define MASK_SHOWN_AS(category, ...) MaskShown{category, {__VA_ARGS__}}
#include "resources/brushes/method-categories.txt"
#undef METHODS
#undef MASK_SHOWN_AS
        ;
    return shown;
}

constexpr short kMaskCategory = 4, kCoverCategory = 1, kPluginCategory = 9, kClonerCategory = 5;
constexpr short kMethodParameter = 3, kPluginMethodToken = 287;
constexpr short kPlainMethod = 2;

// Returns null for a category without a row. Plug-in methods are computed from their number, so
// callers deal with that category first.
const std::vector<short>* table_of(short category) {
    for (const MethodTable& t : tables())
        if (t.category == category) return &t.methods;
    return nullptr;
}

const BrushControlHooks& hooks() { return brush_control_hooks(); }
void refresh_short(short category, short value, bool now) { control_refresh::short_value(category, value, now); }
void enable(bool on, short category, bool now) { control_refresh::enable(on, category, now); }
void enable_group(short group, bool on) { control_refresh::enable_group(group, on, false); }
// False both when no hook is installed and when the hook reports failure.
bool show_submenu(short menu) { return hooks().show_submethod_menu && hooks().show_submethod_menu(menu); }

// The engine's procedures follow the method, once the engine is there.
void engine_pen_type() {
    if (glbLumivar.bdef && glbLumivar.main_buffer) set_pen_type();
}

// The controls that depend on the method: wet, clone and paper grain.
void method_controls_follow() {
    enable_group(kGroupWet, bdef.wet || bdef.is_water_color_brush());
    enable_group(kGroupClone, methods_category == kClonerCategory || bdef.clone_flags != 0);
    const bool grain = bdef.uses_grain();
    for (short category : {168, 169, 50, 49}) enable(grain, category, false);
    // This control needs paper grain and also an opacity animator of 3.
    enable(grain && bdef.opacity_animator == 3, 35, false);
}

// The popups show the current category, and are usable for the brush.
bool show_popups() {
    // The submenu comes first: if it cannot be shown, the pop-ups are neither refreshed nor
    // enabled, and total_method_update stops as well.
    if (!show_submenu(submethod_menu(methods_category))) return false;
    const bool usable = (!bdef.is_computed_brush() && bdef.stroke_type != 3) ||
                        (bdef.dab_type == 13 && bdef.brush_source == 5);
    refresh_short(kMethodCategoryCategory, methods_category, false);
    refresh_short(kMethodSubcategoryCategory, methods_subcategory, false);
    enable(usable, kMethodCategoryCategory, false);
    enable(usable, kMethodSubcategoryCategory, false);
    return true;
}

}  // namespace

// Finds the pop-up position of a method number. From 100 up the position is arithmetic: 103 gives
// category 9, subcategory 3. Otherwise the first row containing the number wins, and a mask method
// with an entry in mask_shown is reported at that place instead of its own. For an unknown number
// the result is false and both outputs keep their values, which type_to_method relies on.
bool method_place(short method, short& category, short& subcategory) {
    if (method >= 100) {
        category = kPluginCategory;
        subcategory = short(method - 100);
        return true;
    }
    for (const MethodTable& t : tables()) {
        for (size_t i = 0; i < t.methods.size(); ++i) {
            if (t.methods[i] != method) continue;
            if (t.category == kMaskCategory && i < mask_shown().items.size()) {
                category = mask_shown().category;
                subcategory = mask_shown().items[i];
            } else {
                category = t.category;
                subcategory = short(i);
            }
            return true;
        }
    }
    return false;
}

// Goes from a pop-up position to a method number, so 9 and 3 give 103. It is not an exact inverse
// of method_place: category 4 is looked up in the row of category 1, and the mask row is never
// read. A missing row or an index outside it returns false and leaves method unchanged.
bool method_of(short category, short subcategory, short& method) {
    if (category == kPluginCategory) {
        method = short(subcategory + 100);
        return true;
    }
    const std::vector<short>* t = table_of(category == kMaskCategory ? kCoverCategory : category);
    if (!t || subcategory < 0 || size_t(subcategory) >= t->size()) return false;
    method = (*t)[size_t(subcategory)];
    return true;
}

short submethod_menu(short category) {
    if (category == kPluginCategory) return kPluginMethodsMenu;
    // The mask category has no submenu of its own and shares the one of category 1, matching the
    // lookup in method_of.
    if (category == kMaskCategory) return kFirstMethodMenu + kCoverCategory;
    return short(kFirstMethodMenu + category);
}

bool type_to_method(short method) {
    // Starting from the current pair means that an unknown method leaves the pop-ups where they
    // are. The result is true in either case.
    short category = methods_category, subcategory = methods_subcategory;
    method_place(method, category, subcategory);
    set_brush_method(category);
    set_brush_submethod(subcategory);
    return true;
}

// Moves the pop-up only; bdef.pen_type stays as it is until methods_respond_proc runs.
void set_brush_method(short category) {
    methods_category = category;
    refresh_short(kMethodCategoryCategory, category, false);
}
void set_brush_submethod(short subcategory) {
    methods_subcategory = subcategory;
    refresh_short(kMethodSubcategoryCategory, subcategory, false);
}

short get_methods_category() { return methods_category; }

// Both pointers may be null. Without a setter, a played plug-in method falls back to the plain
// one; without the callback, method_changed does nothing.
static bool (*g_plugin_method_setter)(const unsigned char*) = nullptr;
static void (*g_plugin_method_changed)() = nullptr;

void install_plugin_method_setter(bool (*setter)(const unsigned char*), void (*changed)()) {
    g_plugin_method_setter = setter;
    g_plugin_method_changed = changed;
}

namespace {
void method_changed() {
    if (g_plugin_method_changed) g_plugin_method_changed();
}
}  // namespace

void plugin_brushes_follow() { method_changed(); }

// Records a plug-in method as its identifier string and any other as its number. If pen_type is
// 103 but the query finds no plug-in brush, 2 is recorded while pen_type itself stays 103.
void rec_method() {
    if (bdef.pen_type >= 100) {
        unsigned char identifier[256] = {};
        if (query_current_plugin_brush(bdef, identifier)) {
            rec_pascal_string(kPluginMethodToken, identifier);
            return;
        }
        // No plug-in brush is current: the method plays back as the plain one.
        rec_short_parameter_change(kMethodParameter, kPlainMethod);
        return;
    }
    rec_short_parameter_change(kMethodParameter, bdef.pen_type);
}

// Applies the pair the pop-ups hold. pen_type is settled first because rec_method reads it. If the
// pair names no method, pen_type keeps its value and the remaining steps still run.
void methods_respond_proc() {
    short method = 0;
    if (methods_category >= 0 && methods_category <= kPluginCategory &&
        method_of(methods_category, methods_subcategory, method))
        bdef.pen_type = method;
    method_changed();
    engine_pen_type();
    rec_method();
    impasto_drawto_popup_check();
    method_controls_follow();
}

void methods_respond_proc_2() {
    // A new category starts at its first item, since the old index may lie beyond the new row.
    methods_subcategory = 0;
    show_submenu(submethod_menu(methods_category));
    refresh_short(kMethodCategoryCategory, methods_category, false);
    methods_respond_proc();
}

void total_method_update() {
    if (!show_popups()) return;
    methods_respond_proc();
}

// Brings the pop-ups to the brush's method and applies it in full, which also records it;
// method_popups_follow_brush below only updates the display and the enabled controls.
void inval_method_popup() {
    type_to_method(bdef.pen_type);
    total_method_update();
}

void method_popups_follow_brush() {
    type_to_method(bdef.pen_type);
    show_popups();
    method_controls_follow();
}

// ---- script handlers

bool proc_method_popup(short mode, session_channel* c, token_header*, char** text, bool) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("method", proc_method_popup);
            register_parameter_number(kMethodParameter, proc_method_popup, false);
            return true;
        case kScriptTextToToken:
            return c && text && input_short_parameter(c, *text, kMethodParameter);
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            output_popup("method", v);
            return true;
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            bdef.pen_type = v;
            // The pair has to follow the number before total_method_update, which derives pen_type
            // from the pair again. For a number found in no row the pair stays, and that later
            // step can put the previous method back.
            type_to_method(v);
            method_changed();
            engine_pen_type();
            total_method_update();
            rec_method();
            return true;
        case kScriptListElements:
            add_sl_popup(250, get_session_offset(c), 0);
            // The value is not needed here, so no buffer is passed; the read just moves past its
            // two bytes.
            return session_get_bytes(c, nullptr, 2, kElementBytes) == 0;
        default:
            return true;
    }
}

bool proc_plugin_method(short mode, session_channel* c, token_header* h, char** text, bool) {
    unsigned char id[256] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword("plugin_method", proc_plugin_method);
            register_token(kPluginMethodToken, proc_plugin_method, 0);
            return true;
        case kScriptTextToToken:
            // The line must be one quoted string with nothing after it; otherwise no token is
            // recorded.
            if (!c || !text || !input_qstring(text, id) || !assure_eol(text)) return false;
            rec_pascal_string_direct(c, kPluginMethodToken, id);
            return true;
        case kScriptTokenToText: {
            if (!h || session_get_pstring(c, h, id)) return false;
            std::string line = "plugin_method \"";
            line.append(reinterpret_cast<const char*>(id + 1), id[0]);
            line += "\"\n";
            script_output(line.c_str());
            return true;
        }
        case kScriptPlay: {
            if (!h || session_get_pstring(c, h, id)) return false;
            // The identifier may have been recorded inside its quotes.
            std::string name(reinterpret_cast<const char*>(id + 1), id[0]);
            // Strips one quote from each end, so "Name" with its quotes becomes Name. A string
            // that is a single quote skips the first test and is emptied by the second.
            if (name.size() > 1 && name.front() == '"') name.erase(0, 1);
            if (!name.empty() && name.back() == '"') name.pop_back();
            unsigned char pascal[256];
            pascal[0] = UInt8(name.size() > 255 ? 255 : name.size());
            std::memcpy(pascal + 1, name.data(), pascal[0]);
            // Without that brush loaded the method becomes the plain one.
            if (!g_plugin_method_setter || !g_plugin_method_setter(pascal)) bdef.pen_type = kPlainMethod;
            // pen_type is read only after the setter has run, so the pair matches either the
            // plug-in's method or the plain fallback.
            type_to_method(bdef.pen_type);
            engine_pen_type();
            total_method_update();
            rec_method();
            return true;
        }
        case kScriptListElements:
            // The string is what remains of the token after 8 bytes: length 20 gives 12. The cap
            // of 256 fits a length byte and 255 characters, and a length of 8 or less adds no
            // element.
            if (h && h->length > 8)
                add_sl_pascal_string(425, get_session_offset(c), short(h->length - 8 > 256 ? 256 : h->length - 8));
            return !h || skip_token(c, h);
        default:
            return true;
    }
}

void install_method_popups() {
    // Static storage keeps the array valid after this function returns.
    static const script_handler handlers[] = {proc_method_popup, proc_plugin_method};
    add_script_handlers(handlers, 2);
    // The unary plus turns the captureless lambda into a plain function pointer.
    add_brush_control_operation("set_brush_method", +[](short v) { set_brush_method(v); });
    add_brush_control_operation("set_brush_submethod", +[](short v) { set_brush_submethod(v); });
    add_brush_control_operation("methods_respond_proc", methods_respond_proc);
    add_brush_control_operation("methods_respond_proc_2", methods_respond_proc_2);
    add_brush_control_operation("total_method_update", total_method_update);
    add_brush_control_operation("inval_method_popup", inval_method_popup);
    add_brush_control_operation("get_methods_category", get_methods_category);
}
