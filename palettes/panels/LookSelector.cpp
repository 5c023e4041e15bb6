/*
 * Keeps one drop-down list of looks, made on first demand, and sends both the drawing of the look
 * button and the clicks on it to that list through the shared brush list routines. The same list,
 * the open library's file name and the selecting of a look by key are also given to the custom
 * palette commands as a table of callbacks.
 */
#include "palettes/panels/LookSelector.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "brushes/library/BrushLooks.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/commands/CustomPalCommands.h"

namespace {

constexpr short kCurrentBrushLook = 135;
constexpr short kLookSettingsId = 7;
constexpr UInt8 kLooksKind = 7;

std::unique_ptr<CLookDropDown> g_instance;

}  // namespace

CLookDropDown::CLookDropDown() : CBrushListDropDown(kLookSettingsId, kLooksKind, kCurrentBrushLook) {}

CLookDropDown* CLookDropDown::getExistingInstance() { return g_instance.get(); }

// After finalize the next call makes a new list, so a pointer kept from before must not be used
// again.
CLookDropDown* CLookDropDown::getInstance() {
    if (!g_instance) g_instance = std::make_unique<CLookDropDown>();
    return g_instance.get();
}

void CLookDropDown::finalize() { g_instance.reset(); }

CBrushListControl* CLookDropDown::model(bool) const { return CLookSelector::getInstance(); }

void draw_look_selector(quickdraw_rect_object* object, Rect*) { draw_brush_list(CLookDropDown::getInstance(), object); }

void look_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    brush_list_hit(CLookDropDown::getInstance(), object, event);
}

namespace {

// A Pascal string carries its length in the first byte: 3, 'A', 'b', 'c' gives "Abc". Null gives
// an empty string.
std::string look_text(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }
std::string looks_file_name() { return std::filesystem::path(GetBrushLooksFilePath()).filename().string(); }

// What a custom palette's look button runs; a look change is not recorded.
const Vexlo::Lumivar::Commands::MaterialLibraryOps kLookCommands = [] {
    Vexlo::Lumivar::Commands::MaterialLibraryOps ops;
    ops.current_library = looks_file_name;
    ops.open_library = [](const std::string& path) { return open_brush_looks_file(path); };
    ops.refresh = update_looks_selector;
    ops.current_item = [] { return look_text(current_brush_look_name()); };
    ops.select = [](const std::string& key) {
        Str255 name{0};
        // The length byte can count no more than 255, so a key of 300 characters is cut to its
        // first 255.
        name[0] = UInt8(std::min<size_t>(key.size(), 255));
        std::memcpy(name + 1, key.data(), name[0]);
        return goto_brush_look_by_key(name);
    };
    ops.selector = []() -> CDropDownListControl* { return CLookDropDown::getInstance(); };
    return ops;
}();

}  // namespace

Vexlo::Lumivar::Commands::CCommand* CLookDropDown::GetCommand(unsigned long index) {
    if (index >= GetCellCount()) return nullptr;
    const std::string key = look_text(GetKey(index));
    // The command is built before the tests because fits() is asked of the command itself; on
    // refusal it is deleted here, so the caller owns only what is returned.
    auto* command = new Vexlo::Lumivar::Commands::CCmdSetBrushLook(looks_file_name(), key, key);
    if (key.empty() || !command->fits()) {
        delete command;
        return nullptr;
    }
    return command;
}

void install_look_selector_operations() {
    Vexlo::Lumivar::Commands::install_material_library_ops(Vexlo::Lumivar::Commands::MaterialKind::Look, &kLookCommands);
    install_operation("draw_look_selector", draw_look_selector);
    install_operation("look_selector_hit", look_selector_hit);
}
