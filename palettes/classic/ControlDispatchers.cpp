/*
 * Turns the name or number a palette object carries into a typed procedure pointer. A Pascal name
 * goes through the name tables to a command or category number, the number and a table tag pick a
 * row from kRows, and the row's procedure name is looked up among the installed operations
 * together with the exact function type wanted. The public dispatchers are thin: they choose the
 * table, the kind of number and the place within the row. A miss at any of these steps ends in
 * null. The rows are constant; the only state is the index and the listing, each built on first
 * use.
 */
#include "palettes/classic/ControlDispatchers.h"

#include <cstring>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "commands/legacy/LegacyOperations.h"
#include "commands/legacy/NameTables.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"

namespace {

// The order must match kTableNames, which is indexed by these values, and kTableCount has to stay
// last because it sizes that array. The value also forms the upper half of the key in row_for.
enum Table : short { kSlider, kReport, kPopup, kDoubleClick, kScrollBar, kQuickdraw,
                     kParentResize, kMasked, kOptionKey, kCompute, kProgramClick, kBuddy,
                     kOwnSlider, kText, kTableCount };

// One line of the resource text. Places a table does not use hold "" rather than null, so a place
// can be dereferenced without a null test.
struct Row {
    Table table;
    const char* name;
    short number;
    const char* procedures[3];
};

// The included text is a list of macro calls, and each macro turns its call into one Row of its
// own table. The order of the macro arguments fixes the place numbers the dispatchers pass: for
// MASKED, draw is 0, indicator 1 and hit 2. OWN_SLIDER rows have no number of their own and all
// carry -1.
const Row kRows[] = {
#define SLIDER(name, n, stuffer, changer) {kSlider, name, n, {stuffer, changer, ""}},
#define REPORT(n, proc) {kReport, "", n, {proc, "", ""}},
#define POPUP(name, n, proc) {kPopup, name, n, {proc, "", ""}},
#define DOUBLE_CLICK(name, n, proc) {kDoubleClick, name, n, {proc, "", ""}},
#define SCROLL_BAR(name, n, metrics, hit) {kScrollBar, name, n, {metrics, hit, ""}},
#define QUICKDRAW(name, n, draw, hit) {kQuickdraw, name, n, {draw, hit, ""}},
#define PARENT_RESIZE(name, n, proc) {kParentResize, name, n, {proc, "", ""}},
#define MASKED(name, n, draw, indicator, hit) {kMasked, name, n, {draw, indicator, hit}},
#define OPTION_KEY(name, n) {kOptionKey, name, n, {"", "", ""}},
#define COMPUTE(name, n, proc) {kCompute, name, n, {proc, "", ""}},
#define PROGRAM_CLICK(name, n, hit, dblclick) {kProgramClick, name, n, {hit, dblclick, ""}},
#define BUDDY(name, n, factory) {kBuddy, name, n, {factory, "", ""}},
#define OWN_SLIDER(name, stuffer, changer) {kOwnSlider, name, -1, {stuffer, changer, ""}},
#define TEXT(name, n, proc) {kText, name, n, {proc, "", ""}},
#include "resources/palettes/control-procedures.txt"
#undef SLIDER
#undef REPORT
#undef POPUP
#undef DOUBLE_CLICK
#undef SCROLL_BAR
#undef QUICKDRAW
#undef PARENT_RESIZE
#undef MASKED
#undef OPTION_KEY
#undef COMPUTE
#undef PROGRAM_CLICK
#undef BUDDY
#undef OWN_SLIDER
#undef TEXT
};

constexpr const char* kTableNames[kTableCount] = {
    "SLIDER", "REPORT", "POPUP", "DOUBLE_CLICK", "SCROLL_BAR", "QUICKDRAW", "PARENT_RESIZE",
    "MASKED", "OPTION_KEY", "COMPUTE", "PROGRAM_CLICK", "BUDDY", "OWN_SLIDER", "TEXT"};

// Tells which name table the row's number belongs to: commands for these three, another numbering
// for the rest.
bool by_command(Table t) { return t == kSlider || t == kProgramClick || t == kOwnSlider; }

// The first row of a table for a number; they run inside palette drawing and clicks.
const Row* row_for(Table table, short number) {
    // Built on the first call and kept; the pointers stay valid because kRows is static. The key
    // puts the table above the low 16 bits, so number 5 in kPopup (2) becomes 2 * 65536 + 5 =
    // 131077. The UInt16 cast keeps a negative number from spreading its sign over the table bits.
    // emplace does not overwrite, so the first of two rows with the same key wins.
    static const auto index = [] {
        std::unordered_map<int, const Row*> map;
        for (const Row& r : kRows) map.emplace(int(r.table) << 16 | UInt16(r.number), &r);
        return map;
    }();
    auto it = index.find(int(table) << 16 | UInt16(number));
    return it == index.end() ? nullptr : it->second;
}

// The first byte is the length, so the text needs no terminator; null gives an empty string.
std::string c_name(const unsigned char* pascal) {
    return pascal ? std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]) : std::string();
}
// A missing name gets -1 here without asking the name table.
short command_of(const unsigned char* name) { return name ? NameToCommand(c_name(name).c_str()) : short(-1); }
short category_of(const unsigned char* name) { return name ? NameToCategory(c_name(name).c_str()) : short(-1); }

// The procedure the row names in that place, as installed with exactly the type F.
template <typename F>
F procedure(Table table, short number, int place) {
    // A number without a row and a row with "" in that place both end here, before the operations
    // are searched.
    const Row* r = row_for(table, number);
    if (!r || !*r->procedures[place]) return nullptr;
    // The type is part of the lookup because the stored pointer is cast back to F: calling it
    // through a type other than its own would be undefined.
    return reinterpret_cast<F>(legacy_operations::find(r->procedures[place], std::type_index(typeid(F))));
}

// Both ends belong to the range: 305 and 842 pass, 304 and 843 do not.
bool slider_command(short n) { return n >= 305 && n <= 842; }

// A slider whose command the name tables do not have, by its command name.
template <typename F>
F own_slider_procedure(const unsigned char* commandName, int place) {
    if (!commandName) return nullptr;
    const std::string name = c_name(commandName);
    // A scan instead of row_for, since these rows all share the number -1 and the index would hold
    // only the first of them. A matching row with an empty place is passed over and the search
    // goes on.
    for (const Row& r : kRows)
        if (r.table == kOwnSlider && name == r.name && *r.procedures[place])
            return reinterpret_cast<F>(legacy_operations::find(r.procedures[place], std::type_index(typeid(F))));
    return nullptr;
}

template <typename F>
F slider_procedure(const unsigned char* commandName, int place) {
    const short n = command_of(commandName);
    // Three outcomes: a number in the slider range uses the SLIDER rows, a negative one (the name
    // is unknown) falls back to the name itself, and a known command outside the range, such as
    // 900, gives null.
    if (slider_command(n)) return procedure<F>(kSlider, n, place);
    return n < 0 ? own_slider_procedure<F>(commandName, place) : nullptr;
}

}  // namespace

slider_stuffing_proc sldr_stuffingproc_dispatcher(const unsigned char* commandName) {
    return slider_procedure<slider_stuffing_proc>(commandName, 0);
}
slider_change_proc sldr_changeproc_dispatcher(const unsigned char* commandName) {
    return slider_procedure<slider_change_proc>(commandName, 1);
}
// The kind is the row number itself, so no name table is involved.
slider_report_proc sldr_reportproc_dispatcher(short kind) {
    return procedure<slider_report_proc>(kReport, kind, 0);
}

// Both name-based popup dispatchers below end here, so pop-up menus and picture menus share the
// POPUP rows.
popup_stuffing_proc stuffing_proc_dispatcher(short category) {
    return procedure<popup_stuffing_proc>(kPopup, category, 0);
}
popup_stuffing_proc popup_stuffing_proc_dispatcher(const unsigned char* categoryName) {
    return stuffing_proc_dispatcher(category_of(categoryName));
}
popup_stuffing_proc rect_pict_menu_stuffing_proc_dispatcher(const unsigned char* categoryName) {
    return stuffing_proc_dispatcher(category_of(categoryName));
}

rb_dblclick_proc rb_dblclick_proc_dispatcher(const rb_group* group) {
    if (!group) return nullptr;
    // Double-click names have a numbering of their own, separate from commands and categories.
    const short n = NameToRadioButtonDoubleClick(c_name(group->dblclick_name).c_str());
    return procedure<rb_dblclick_proc>(kDoubleClick, n, 0);
}

sb_metrics_proc sb_metrics_proc_dispatcher(const unsigned char* procedureName) {
    return procedure<sb_metrics_proc>(kScrollBar, category_of(procedureName), 0);
}
sb_hit_proc sb_hit_proc_dispatcher(const unsigned char* procedureName) {
    return procedure<sb_hit_proc>(kScrollBar, category_of(procedureName), 1);
}

// Uses the command number as it is, without the slider range test; the same row holds the click in
// place 0 and the double-click in place 1.
rect_prog_hit_proc rect_prog_hit_proc_dispatcher(const unsigned char* commandName) {
    return procedure<rect_prog_hit_proc>(kProgramClick, command_of(commandName), 0);
}
rect_prog_dblclick_proc rect_prog_dblclick_proc_dispatcher(const unsigned char* commandName) {
    return procedure<rect_prog_dblclick_proc>(kProgramClick, command_of(commandName), 1);
}
compute_proc compute_proc_dispatcher(const unsigned char* computeName) {
    return procedure<compute_proc>(kCompute, category_of(computeName), 0);
}

qd_draw_proc draw_proc_dispatcher(const unsigned char* drawName) {
    return procedure<qd_draw_proc>(kQuickdraw, category_of(drawName), 0);
}
qd_hit_proc qd_hit_proc_dispatcher(const unsigned char* procedureName) {
    return procedure<qd_hit_proc>(kQuickdraw, category_of(procedureName), 1);
}
// Takes the same name as draw_proc_dispatcher but searches another table, so a rectangle can have
// a drawing procedure and no resize procedure.
parent_resize_proc parent_resize_proc_dispatcher(const unsigned char* drawName) {
    return procedure<parent_resize_proc>(kParentResize, category_of(drawName), 0);
}

m24_draw_proc m24_draw_proc_dispatcher(const unsigned char* procedureName) {
    return procedure<m24_draw_proc>(kMasked, category_of(procedureName), 0);
}
m24_indicator_proc indicator_proc_dispatcher(const unsigned char* indicatorName) {
    return procedure<m24_indicator_proc>(kMasked, category_of(indicatorName), 1);
}
m24_hit_proc m24_hit_proc_dispatcher(const unsigned char* procedureName) {
    return procedure<m24_hit_proc>(kMasked, category_of(procedureName), 2);
}
bool m24_handles_optionkey_dispatcher(const unsigned char* procedureName) {
    const short n = category_of(procedureName);
    // The row's presence is the whole answer. OPTION_KEY rows name no procedures, so procedure()
    // would return null for every one of them. The test of n keeps the -1 of a missing name out of
    // the lookup.
    return n >= 0 && row_for(kOptionKey, n) != nullptr;
}

text_proc text_proc_dispatcher(const unsigned char* categoryName) {
    return procedure<text_proc>(kText, category_of(categoryName), 0);
}

buddy_factory buddy_factory_dispatcher(short category) {
    return procedure<buddy_factory>(kBuddy, category, 0);
}

const std::vector<ControlProcedureRow>& control_procedure_rows() {
    // Copied from kRows once; callers may keep the reference, as the vector lives until the
    // program ends.
    static const std::vector<ControlProcedureRow> rows = [] {
        std::vector<ControlProcedureRow> out;
        for (const Row& r : kRows) {
            ControlProcedureRow row{kTableNames[r.table], r.name, r.number, by_command(r.table), {}};
            // All three places are copied, the unused ones as empty strings, so the position in
            // the vector equals the place number.
            for (const char* p : r.procedures) row.procedures.emplace_back(p);
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

// Must run before sldr_reportproc_dispatcher is asked for any of these five. The strings have to
// agree with the names in the rows, and each function's type with slider_report_proc, since the
// lookup uses both.
void install_legacy_slider_procedures() {
    install_operation("f41_report_proc", f41_report_proc);
    install_operation("f42_report_proc", f42_report_proc);
    install_operation("f43_report_proc", f43_report_proc);
    install_operation("trimmed_percent_report_proc", trimmed_percent_report_proc);
    install_operation("integer_pixels_report_proc", integer_pixels_report_proc);
}
