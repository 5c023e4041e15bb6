/*
 * Checks how brush category keys are read from a lookup file and turned into display names and
 * back. Parser cases run on text held in memory, while the table cases write small library files
 * to a temporary folder and load them in sequence. That sequence matters, because each step relies
 * on the entries and overrides left by the ones before it. The last test reads the shipped
 * resource files instead and holds three of them in agreement: the lookup, the brush folders with
 * their variant table, and the substitution list.
 */
#include "app/workspace/CategoryNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"

namespace {

// Flattens the parsed entries into one string, such as "7/2 Oils;7/3 Pens;", so a single
// comparison covers their number, order and fields. An empty result means that no entry was
// accepted.
std::string keys_of(const std::string& text) {
    std::string keys;
    for (const CategoryLookupEntry& e : ParseCategoryLookup(text.data(), text.size()))
        keys += std::to_string(e.table) + "/" + std::to_string(e.index) + " " + e.key + ";";
    return keys;
}

// Entries are read after the root tag up to the first line that is not one.
TEST(CategoryNames, TheLookupFileIsReadUpToItsFirstLineThatIsNoEntry) {
    const std::string head = "<?xml?><brush-category-lookup>\n";
    struct Case {
        std::string text;
        std::string keys;
    };
    // Long and short attribute names are both accepted, and unknown ones such as x are ignored. In
    // the second case table 0 ends the reading, so the well-formed entry "A" after it is lost too.
    // A 300-character key is cut to 255, but a line with a 600-character key is refused whole.
    const Case cases[] = {
        {head + "<c table=\"7\" index=\"2\" key=\"Oils\"/>\n<c t=\"7\" i=\"3\" k=\"Pens\" x=\"1\"/>\n"
                "</brush-category-lookup>\n<c t=\"7\" i=\"4\" k=\"Late\"/>\n",
         "7/2 Oils;7/3 Pens;"},
        {head + "<c t=\"7\" i=\"2\" k=\"Oils\"/>\n<c t=\"0\" i=\"3\" k=\"Pens\"/>\n<c t=\"7\" i=\"4\" k=\"A\"/>\n",
         "7/2 Oils;"},
        {head + "<c t=\"7\" i=\"-1\" k=\"Oils\"/>\n", ""},
        {head + "<c t=\"70000\" i=\"1\" k=\"Oils\"/>\n", ""},      // not a 16-bit number
        {head + "<c t=\"7x\" i=\"1\" k=\"Oils\"/>\n", ""},
        {head + "<c t=\"7\" i=\"1\" k=\"\"/>\n", ""},
        {head + "<c t=\"7\" i=\"1\" k=\"Oils/>\n", ""},            // unclosed
        {head + "<c t=\"7\" i=\"1\" k=\"Oils\"/>", "7/1 Oils;"},   // last line without its end
        {"<other>\n<c t=\"7\" i=\"1\" k=\"Oils\"/>\n", ""},
        {head, ""},
        {"<brush-category-lookup>", ""},
        {head + "<c t=\"7\" i=\"1\" k=\"" + std::string(600, 'k') + "\"/>\n", ""},  // line too long
        {head + "<c t=\"7\" i=\"1\" k=\"" + std::string(300, 'k') + "\"/>\n",
         "7/1 " + std::string(255, 'k') + ";"},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.text), c.keys) << c.text;
}

TEST(CategoryNames, OverridesComeFirstAndStayWhenAnotherLibraryIsLoaded) {
    TestTempFolder folder;
    std::ofstream(folder / "Lib.xml") << "<brush-category-lookup>\n"
                                         "<c t=\"7\" i=\"1\" k=\"Oils\"/>\n"
                                         "<c t=\"7\" i=\"2\" k=\"Pens\"/>\n"
                                         "</brush-category-lookup>\n";
    std::ofstream(folder / "Other.xml") << "<brush-category-lookup>\n<c t=\"7\" i=\"3\" k=\"Inks\"/>\n";
    CCategoryNameLookupTable table;
    // The path names the library, not the lookup file: with or without a trailing slash, the .xml
    // beside it is read.
    table.load(folder / "Lib/");
    std::string name;
    // Without the substitution lists the name is the key.
    EXPECT_TRUE(table.getName("Oils", name));
    EXPECT_EQ(name, "Oils");
    // A miss still fills the output with the key, so the return value alone tells a known category
    // from an unknown one.
    EXPECT_FALSE(table.getName("Chalk", name));
    EXPECT_EQ(name, "Chalk");
    table.setName("Oils", "My Oils");
    EXPECT_TRUE(table.isOverrideKey("Oils"));
    EXPECT_TRUE(table.getName("Oils", name));
    EXPECT_EQ(name, "My Oils");
    std::string key;
    EXPECT_FALSE(table.getKey("My Oils", key));  // overrides are not searched
    EXPECT_EQ(key, "");
    EXPECT_TRUE(table.getKey("Pens", key));
    EXPECT_EQ(key, "Pens");
    table.load(folder / "Other");
    EXPECT_FALSE(table.getKey("Pens", key));
    EXPECT_TRUE(table.getName("Inks", name));
    // Other.xml has no "Oils", so only the surviving override can answer here; once overrides are
    // cleared the same lookup fails.
    EXPECT_EQ(table.getName("Oils", name), true);
    EXPECT_EQ(name, "My Oils");
    table.clearOverrides();
    EXPECT_FALSE(table.getName("Oils", name));
    // Two keys of one name: the key that sorts first; Pascal buffers may be shared.
    table.add(7, 9, "B");
    table.add(7, 9, "A");
    // The first byte is the length and the text follows without a terminator. The same array is
    // passed as name and result, so the name must be used before the key is written over it.
    unsigned char buffer[256] = {1, 'A'};
    EXPECT_TRUE(table.getKey(buffer, buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "A");
    // Loading a file that does not exist still drops the entries of the previous library.
    table.load(folder / "Missing");
    EXPECT_FALSE(table.getName("Inks", name));
}

}  // namespace

// The lookup file shipped beside the brush library names each of its categories once, each from
// its own entry of the substitution list of category names.
TEST(CategoryNames, TheShippedLookupNamesEveryShippedCategoryFromItsOwnListEntry) {
    std::ifstream in(SourceTreePath("resources/brushes/Lumivar Brushes.xml"), std::ios::binary);
    ASSERT_TRUE(in) << "no lookup file beside the shipped library";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> listed;
    std::set<short> indexes;
    for (const CategoryLookupEntry& e : ParseCategoryLookup(text.data(), text.size())) {
        EXPECT_EQ(e.table, 3) << e.key;
        EXPECT_TRUE(listed.insert(e.key).second) << e.key << " listed twice";
        EXPECT_TRUE(indexes.insert(e.index).second) << e.key << " shares its entry";
    }
    // The categories: the library's own folders and those the variant table makes.
    std::set<std::string> shipped;
    namespace fs = std::filesystem;
    for (const fs::directory_entry& d : fs::directory_iterator(SourceTreePath("resources/brushes/Lumivar Brushes")))
        if (d.is_directory()) shipped.insert(d.path().filename().string());
    std::ifstream table(SourceTreePath("resources/brushes/library-variants.txt"));
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#' || line.find('|') == std::string::npos) continue;
        std::string category = line.substr(0, line.find('|'));
        // Removes the padding before the bar, so "Oils  | x" gives "Oils".
        category.erase(category.find_last_not_of(' ') + 1);
        shipped.insert(category);
    }
    EXPECT_EQ(listed, shipped);
    // The list's entries: as many as the lookup numbers, counted from 1.
    std::ifstream names(SourceTreePath("resources/substitution/names.txt"));
    int entries = 0;
    bool inside = false;
    for (std::string line; std::getline(names, line);) {
        // The space after the 3 keeps a list numbered 30 from matching.
        if (line.rfind("STR# 3 ", 0) == 0) inside = true;
        else if (inside && line == "}") break;
        else if (inside && line.find('"') != std::string::npos) ++entries;
    }
    // Reading the first or last element of an empty set is undefined, so the test must stop here.
    ASSERT_FALSE(indexes.empty());
    EXPECT_EQ(*indexes.begin(), 1);
    EXPECT_EQ(*indexes.rbegin(), entries);
    // Distinct indexes running from 1 to the entry count, and as many as that count, leave no
    // gaps: 1, 2, 4 against four entries would fail here with a size of 3.
    EXPECT_EQ(size_t(entries), indexes.size());
}
