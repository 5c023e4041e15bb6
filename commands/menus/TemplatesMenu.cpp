/*
 * Fills the Open Template submenu from the installed services' list and opens the template behind
 * a pick. An item's number is its record's position in the list plus one, both when the menu is
 * built and when a pick comes back, so the list must keep its order between the two. The text
 * shown may be a localised one, while opening goes by the record's path alone.
 */
#include "commands/menus/TemplatesMenu.h"

#include <string>

#include "commands/menus/MenuBars.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "framework/strings/StringTable.h"
#include "platform/ui/Menus.h"

namespace {

TemplateServices g_services;

constexpr unsigned kShownNameLength = 25;

}  // namespace

void install_template_services(const TemplateServices* services) {
    g_services = services ? *services : TemplateServices{};
}

void build_templates_menu() {
    MenuRef menu = GetMenuInfo("MenuFile|Open_Template").menu;
    if (!menu) return;
    DeleteMenuItems(menu, 1, CountMenuItems(menu));
    std::vector<template_record>* templates = g_services.templates ? g_services.templates() : nullptr;
    if (!templates) return;
    auto& strings = Vexlo::Lumivar::Framework::String::Table::instance();
    for (template_record& t : *templates) {
        t.name[sizeof t.name - 1] = 0;
        // The shortened name stays in the list.
        if (g_services.truncate_file_name) g_services.truncate_file_name(t.name, kShownNameLength);
        std::wstring name = std::wstring(TKVStringUTF8(t.name));
        if (strings.stringExists(L"Templates", name)) name = strings.getString(L"Templates", name);
        // Added with a placeholder and named afterwards, because AppendMenu would read characters
        // such as "(" or ";" in a name as metacharacters.
        AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\x02XX"));
        SetMenuItemTextWithCFString(menu, CountMenuItems(menu), TKVStringUTF8(name).GetCFStringRef());
    }
}

void open_template_file_from_menu(int item) {
    std::vector<template_record>* templates = g_services.templates ? g_services.templates() : nullptr;
    if (!templates || item < 1 || size_t(item) > templates->size()) return;
    template_record& t = (*templates)[size_t(item - 1)];
    t.path[sizeof t.path - 1] = 0;
    open_template_with_path(t.path);
}

short open_template_with_path(const char* path) {
    canvas* before = canvas::main_buffer;
    const short opened = g_services.file_open ? g_services.file_open(path) : 0;
    canvas* now = canvas::main_buffer;
    // Only a document that became current during this call is untitled; one that was already
    // current keeps its name.
    if (now && now != before && g_services.untitle) g_services.untitle(now);
    return opened;
}
