/*
 * Checks how the Open Template menu is filled and what choosing one of its items does. Services
 * installed by the fixture supply the template list, shorten names, and log each open and untitle
 * call in g_log. Opening sets main_buffer to g_opens, which lets a test decide whether a document
 * appears.
 */
#include "commands/menus/TemplatesMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/menus/MenuBars.h"
#include "document/canvas/Canvas.h"
#include "framework/strings/StringTable.h"
#include "tests/commands/MenuTexts.h"

namespace {

std::vector<template_record> g_templates;
std::vector<std::string> g_log;
canvas* g_opens = nullptr;  // what opening makes current

// Zeroes the record and copies both strings. snprintf cuts a string that is too long for its array
// and still terminates it.
template_record Template(const char* path, const char* name) {
    template_record t{};
    std::snprintf(t.path, sizeof t.path, "%s", path);
    std::snprintf(t.name, sizeof t.name, "%s", name);
    return t;
}

class TemplatesMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // The menu starts with one old item, so a count of two after the build shows that it was
        // emptied first.
        menu = Menu(160, {"old"});
        SetMenuInfo("MenuFile|Open_Template", MENU_INFO{menu, 160});
        g_templates = {Template("/t/Watercolor Paper Portrait Large.lmv", "Watercolor Paper Portrait Large"),
                       Template("/t/Sketch.lmv", "Sketch")};
        g_log.clear();
        TemplateServices s;
        s.templates = [] { return &g_templates; };
        s.truncate_file_name = [](char* name, unsigned length) {
            // Puts the three dots inside the limit. The expected text is 25 characters long, 22 of
            // the name and the dots, so the build asks for 25.
            if (std::strlen(name) > length) std::strcpy(name + length - 3, "...");
            return name;
        };
        s.file_open = [](const char* path) {
            g_log.push_back(std::string("open ") + path);
            canvas::main_buffer = g_opens;
            return short(g_opens ? 1 : 0);
        };
        s.untitle = [](canvas*) { g_log.push_back("untitled"); };
        install_template_services(&s);
        Vexlo::Lumivar::Framework::String::Table::instance().setString(L"Templates", L"Sketch", L"Sketchbook");
    }
    void TearDown() override {
        install_template_services(nullptr);
        SetMenuInfo("MenuFile|Open_Template", MENU_INFO{});
        DisposeMenu(menu);
        canvas::main_buffer = nullptr;
        g_opens = nullptr;
    }
    MenuRef menu = nullptr;
};

TEST_F(TemplatesMenu, ListsTheTemplatesByTheirShownNames) {
    build_templates_menu();
    ASSERT_EQ(CountMenuItems(menu), 2);
    EXPECT_EQ(Text(menu, 1), "Watercolor Paper Portr...");
    EXPECT_EQ(std::string(g_templates[0].name), "Watercolor Paper Portr...");  // kept shortened
    EXPECT_EQ(Text(menu, 2), "Sketchbook");  // the string table's name
}

// Positions count from 1, and with two templates both 0 and 3 are out of range and open nothing.
TEST_F(TemplatesMenu, OpeningATemplateMakesAnUntitledDocument) {
    open_template_file_from_menu(0);
    open_template_file_from_menu(3);
    EXPECT_TRUE(g_log.empty());
    open_template_file_from_menu(2);  // nothing opened: nothing untitled
    canvas doc;
    g_opens = &doc;
    open_template_file_from_menu(2);
    // main_buffer is already doc from the call before, so opening brings no new document. The log
    // gains a third open line but no second untitled.
    open_template_file_from_menu(2);  // already the current document: left as it is
    EXPECT_EQ(g_log, (std::vector<std::string>{"open /t/Sketch.lmv", "open /t/Sketch.lmv", "untitled",
                                               "open /t/Sketch.lmv"}));
}

}  // namespace
