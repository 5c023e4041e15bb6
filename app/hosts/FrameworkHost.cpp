/*
 * Fills one table of callbacks with the program's monitors, content folders, cursors, alerts,
 * colour and locale helpers, then hands it to the interface framework. The lambdas capture nothing
 * and look up their singleton or global when called, so a later change to the preferences or the
 * current tool is seen without installing again.
 */
#include "app/hosts/FrameworkHost.h"

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "app/contents/ContentsManager.h"
#include "commands/legacy/NameTables.h"
#include "commands/menus/MenuUpdate.h"
#include "framework/FrameworkServices.h"
#include "framework/mac/MacElements.h"
#include "app/dialogs/Alerts.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/files/FileTypes.h"
#include "app/resources/ResourceFiles.h"
#include "app/hosts/SmallServices.h"
#include "app/resources/TextEncoding.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/hosts/WindowPictures.h"
#include "palettes/classic/PaletteObjectProxy.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/display/Monitors.h"
#include "window/picture/PictureServices.h"

void install_framework_host_services() {
    // The empty braces give each entry a defined starting value, so one that is not assigned below
    // does not hold garbage.
    Vexlo::Lumivar::Framework::FrameworkServices s{};
    s.main_screen = [](bool whole) { return Monitors::instance().getMain(whole); };
    s.dpi = [](int monitor) {
        // A negative monitor number falls back to monitor 0, because cast straight to size_t it
        // would become a huge index: -1 asks for the first monitor.
        return Monitors::instance().getDPI(size_t(monitor < 0 ? 0 : monitor));
    };
    s.base_unit = [] { return Monitors::instance().getBaseUnit(); };
    s.name_to_category = NameToCategory;
    s.layout_folder = [](FSRef* folder) {
        return ContentsManager::GetInstance().GetFSRef(kContentLayoutDomain, folder);
    };
    s.user_folder = [] { return ContentsManager::GetInstance().GetFolder(kContentUserDomain); };
    s.preferences_folder = [] { return ContentsManager::GetInstance().GetPreferencesFolder(); };
    s.content_file_name = ContentsManager::GetDefaultFileName;
    s.make_palette_proxy = Vexlo::Lumivar::Framework::PaletteObjectProxy::make;
    // Adds its entries to the same table, so it has to run before the table is installed.
    add_picture_services(s);
    s.erase_tool_ghost = [] {
        using Vexlo::Lumivar::Tools::CToolSelector;
        // Without a current tool there is no ghost to erase, and the call does nothing.
        if (auto* tool = CToolSelector::GetCurrentTool())
            tool->EraseGhost(LmvrEditArea::GetCurrent(), false);
    };
    s.set_arrow_cursor = [] { Vexlo::Lumivar::CCursor::set_cursor(-1, false, nullptr); };
    s.set_cursor = [](short id) { Vexlo::Lumivar::CCursor::set_cursor(id, false, nullptr); };
    s.set_modal_menus = modal_menu_state;
    s.stop_alert = [](short number) { stop_alert(number); };
    s.hsl_to_rgb = [](UInt32 hsl) { return hsv2rgb(hsl); };
    s.premultiplied_image = [](CGImageRef image, float opacity) {
        return CreateWithPremultipliedAlpha(image, opacity);
    };
    s.selector_window = []() -> WindowRef {
        // The selector hands out a pointer to its window reference; both a missing pointer and an
        // empty reference reach the framework as null.
        WindowRef* window = GetSelectorWindow();
        return window ? *window : nullptr;
    };
    s.user_locale = CLocaleHelper::getUserLocale;
    s.point_locale = CLocaleHelper::getLocale;
    s.localized_path = getLocalizedPath;
    s.rad2deg = Vexlo::Lumivar::Math::rad2deg;
    s.deg2rad = Vexlo::Lumivar::Math::deg2rad;
    s.system_version = [] { return MacOsVersion; };
    s.background_window_state = [] { return prefs.background_window; };
    s.set_background_window_state = [](UInt8 state) { prefs.background_window = state; };
    s.file_type_of_name = [](const std::string& name) -> UInt32 {
        // Starts at 0, so the returned value is defined even if the lookup stores nothing.
        OSType type = 0;
        GetFileTypeFromExt(TKVStringUTF8(name.c_str()), &type);
        return type;
    };
    Vexlo::Lumivar::Framework::install_framework_services(&s);
    Vexlo::Lumivar::Framework::Mac::keep_layout_elements();
}
