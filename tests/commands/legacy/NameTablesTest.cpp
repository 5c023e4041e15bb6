/*
 * Pins the tables that turn command and update names into numbers. The first tests walk the tables
 * row by row, look names up again and compare totals, so a lost, doubled or renumbered row changes
 * a count. Others try exact and nearly exact names. The last one reads an authored palette
 * resource and checks its names against the same lookups.
 */
#include "commands/legacy/NameTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "tests/SourceTree.h"

namespace {

TEST(NameTables, TheNameToCommandTableIsAsListed) {
    ASSERT_EQ(kNameToCommandCount, 840u);
    std::set<std::string> names;
    std::map<short, int> uses;
    int negative = 0;
    for (unsigned i = 0; i < kNameToCommandCount; ++i) {
        const std::string name = kNameToCommand[i].name;
        // A name found twice would make the later row unreachable or ambiguous, so insertion must
        // succeed for each row.
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_GE(name.size(), 1u);
        EXPECT_LE(name.size(), 38u);
        EXPECT_TRUE(std::string("128ABCDEFGHIJLMNOPQRSTUVWZ").find(name[0]) != std::string::npos) << name;
        EXPECT_EQ(NameToCommand(name.c_str()), kNameToCommand[i].number) << name;
        // Rows with a negative number have no command behind them and are counted apart, so uses
        // holds real command numbers only.
        if (kNameToCommand[i].number < 0)
            ++negative;
        else
            ++uses[kNameToCommand[i].number];
    }
    EXPECT_EQ(negative, 6);
    // The counts fit together: 840 rows less 6 negative ones leave 834, which is 825 different
    // numbers plus the 9 that occur twice. A new row has to be reflected in the row count and in
    // the matching totals.
    EXPECT_EQ(uses.size(), 825u);
    std::set<short> pairs;
    for (const auto& [number, count] : uses)
        if (count == 2) pairs.insert(number);
    EXPECT_EQ(pairs, (std::set<short>{135, 186, 187, 194, 199, 214, 224, 585, 727}));
    // Numbers that no name leads to. Giving one of them a name means taking it off this list.
    for (short unused : {38, 62, 89, 312, 436, 444, 462, 515, 521, 524, 571, 631, 632, 633, 729, 742,
                         743, 745, 747, 768, 830, 832, 833, 834, 835})
        EXPECT_EQ(uses.count(unused), 0u) << unused;
}

TEST(NameTables, LookupsAreExact) {
    // Case, trailing spaces and dots all count. Note that 0 is a real command, "16 x 16 Pixels",
    // so a caller must test for a negative result and not for zero.
    const std::pair<const char*, short> cases[] = {
        {"Clear", 55},           {"clear", -1},          {"Clear ", -1},
        {"Clear.", -1},          {"", -1},               {"Find Color", 135},
        {"Find Swatch...", 135}, {"Find Swatch", -1},    {"Set Brush", -1},
        {"Set Script", -1},      {"Set Brush Size", 340}, {"Select Layer Content", 849},
        {"16 x 16 Pixels", 0},   {"Keyboard", -1},       {"Quick Guide", -1},
        {"Toggle Shape Fill", 585}, {"Toggle Shape Stroke", 585}, {"Interface Prefs", 167},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(NameToCommand(name), number) << name;
    EXPECT_EQ(NameToCommand(nullptr), -1);
    EXPECT_EQ(NameToRadioButtonDoubleClick("Tool"), 0);
    EXPECT_EQ(NameToRadioButtonDoubleClick("Mixer Tool"), 1);
    EXPECT_EQ(NameToRadioButtonDoubleClick("Tools"), -1);
    EXPECT_EQ(NameToRadioButtonDoubleClick("tool"), -1);
}

TEST(NameTables, TheNameToCategoryTableIsAsListed) {
    ASSERT_EQ(kNameToCategoryCount, 513u);
    std::map<short, int> uses;
    for (unsigned i = 0; i < kNameToCategoryCount; ++i) {
        EXPECT_EQ(NameToCategory(kNameToCategory[i].name), kNameToCategory[i].number);
        ++uses[kNameToCategory[i].number];
    }
    // Here 513 rows carry 493 numbers, 20 of them twice. The range 0 to 495 has 496 numbers, and
    // without the three listed below that makes 493.
    EXPECT_EQ(uses.size(), 493u);
    EXPECT_EQ(uses.rbegin()->first, 495);
    int twice = 0;
    for (const auto& [number, count] : uses) twice += count == 2;
    EXPECT_EQ(twice, 20);
    for (short none : {137, 260, 382}) EXPECT_EQ(uses.count(none), 0u);
    // Names must be given letter for letter as the table spells them, "Canvas Resoultion"
    // included. The last row starts with a byte above 127, which must be answered with -1 like any
    // other unknown name.
    const std::pair<const char*, short> cases[] = {
        {"Blue", 103}, {"Color Blue", 103}, {"blue", -1}, {"Canvas Resoultion", 95},
        {"Brush Size", 80}, {"Brush Size ", -1}, {"Brush Siz", -1}, {"", -1},
        {"Active Floater", 183}, {"Transformation State", 488}, {"Eraser Mode", 489}, {"Rubber Stamp Mode", 490}, {"Clone Tool", 491}, {"Text Shadow Y", 493}, {"Plugin Brush Options", 495}, {"Nozzle Scale", 235}, {"\xC3\x84pfel", -1},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(NameToCategory(name), number) << name;
}

}  // namespace

// Every command and update name the brush-control sections are authored with is one the tables
// know: a misspelt name would leave its control dead. The list scroll bars (layers, masks and
// colour sets, library paths, scripts, the brush tracker, the image portfolio) and the path feather slider go to their palettes' own procedures by name instead.
TEST(NameTables, TheBrushControlSectionsNameKnownCommandsAndCategories) {
    std::ifstream in(SourceTreePath("resources/program/palette-4-brush-controls.txt"));
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first group captures which table applies, the second the quoted name.
    const std::regex named("\\b(command|update) \"([^\"]+)\"");
    const std::set<std::string> own = {"Floater List", "Mask List", "Color Set List", "Selection List", "Set Path Feather",
                                       "Script List", "Tracker", "Image List"};
    int commands = 0, updates = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
        const std::string kind = (*it)[1], name = (*it)[2];
        if (kind == "command") {
            ++commands;
            // Names the palettes handle themselves skip the lookup but still count as commands.
            if (!own.count(name)) {
                EXPECT_GE(NameToCommand(name.c_str()), 0) << name;
            }
        } else {
            ++updates;
            EXPECT_GE(NameToCategory(name.c_str()), 0) << name;
        }
    }
    // If the resource's wording changed so that the pattern matched nothing, the loop would check
    // nothing and pass. These lower bounds catch that.
    EXPECT_GT(commands, 50);
    EXPECT_GT(updates, 50);
}
