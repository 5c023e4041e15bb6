/*
 * Checks how the string table reads XML string files, answers lookups by key, path and position,
 * and merges several files. Most tests write small files through the fixture and load them into a
 * table of their own; the program-wide table is used just where its fixed list of files matters.
 * The last test reads a file ahead, changes it on disk behind the table's back and compares the
 * result with that of an ordinary load, entry by entry.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"
#include "tests/support/platform/TempFolder.h"

using Vexlo::Lumivar::Framework::String::Table;

namespace {

class StringTable : public ::testing::Test {
protected:
    // Replaces a file of the same name. The temporary stream is closed at the end of its
    // statement, so the text is on disk before a caller loads it.
    TKVStringUTF8 Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        TKVStringUTF8 path;
        path.FromCPtr((folder / name).c_str());
        return path;
    }
    TestTempFolder folder;
    Table table;
};

TEST_F(StringTable, LaterFilesOverrideSingleEntries) {
    EXPECT_TRUE(table.load(Write("a.xml", R"(<strings>
        <string key="early" value="before any category"/>
        <category key="Tools"><string key="a" value="A"/><string key="b" value="B"/></category>
        <category><string key="c" value="in Tools still"/></category>
        <category key="Other"><string key="x" value="X" target="Lumivar" os="mac"/>
          <string key="y" value="Y" target="Elsewhere"/><string key="z" value="Z" os="win"/>
          <string key="w" value="W" os=""/><string key="" value="nameless"/><string key="v"/>
        </category></strings>)"),
                           false, false));
    EXPECT_EQ(table.getString(L"Tools", L"b"), L"B");
    // A category without a key carries on the one before it.
    EXPECT_EQ(table.getString(L"Tools", L"c"), L"in Tools still");
    EXPECT_EQ(table.getString(L"Other", L"x"), L"X");
    // An empty os counts as no restriction, so w is kept; y is for another target and z for
    // another system, and both are skipped.
    EXPECT_EQ(table.getString(L"Other", L"w"), L"W");
    // A missing key comes back between tildes, so a lookup gives visible text instead of failing.
    EXPECT_EQ(table.getString(L"Other", L"y"), L"~y~");
    EXPECT_EQ(table.getString(L"Other", L"z"), L"~z~");
    EXPECT_EQ(table.getString(L"Other", L"v"), L"~v~");
    // A string placed before the first category is not carried into a later one.
    EXPECT_FALSE(table.stringExists(L"Other", L"early"));
    EXPECT_TRUE(table.load(Write("b.xml", R"(<s><category key="Tools"><string key="a" value="X"/></category></s>)"),
                           false, false));
    EXPECT_EQ(table.getString(L"Tools", L"a"), L"X");
    EXPECT_EQ(table.getString(L"Tools", L"b"), L"B");
}

TEST_F(StringTable, PathsSplitAtTheFirstBar) {
    // The key itself holds a bar: "Menu|Item|More" must split into "Menu" and "Item|More", not at
    // the last bar.
    table.setString(L"Menu", L"Item|More", L"Deep");
    EXPECT_EQ(table.getString(std::string("Menu|Item|More")), L"Deep");
    // Without a bar the text is taken to be the string itself and returned unmarked.
    EXPECT_EQ(table.getString(std::string("NoSeparator")), L"NoSeparator");
    EXPECT_EQ(table.getString(std::string("Menu|Missing")), L"~Missing~");
    EXPECT_EQ(table.getString(std::string("")), L"");
}

TEST_F(StringTable, AmpersandsAndProductNames) {
    EXPECT_TRUE(table.load(Write("m.xml", R"(<s><category key="G">
        <string key="a" value="&amp;Save &amp;&amp; close"/>
        <string key="p" value="{ShortProductName} and {ShortProductName}, {FullProductName}"/>
        </category></s>)"),
                           true, true));
    // After XML decoding the value is "&Save && close"; the single ampersand goes and the doubled
    // one stays.
    EXPECT_EQ(table.getString(L"G", L"a"), L"Save && close");
    // One occurrence of each placeholder is replaced per value, so the second short name stays as
    // written.
    EXPECT_EQ(table.getString(L"G", L"p"), L"Lumivar 11 and {ShortProductName}, Vexlo(R) Lumivar(TM) 11");
}

TEST_F(StringTable, BrokenAndMissingFilesKeepWhatWasRead) {
    EXPECT_FALSE(table.load(Write("bad.xml", R"(<s><category key="G"><string key="a" value="A"/><oops></s>)"),
                            false, false));
    // The result is false, yet the entry read before the parse error remains; a failed load does
    // not roll back.
    EXPECT_EQ(table.getString(L"G", L"a"), L"A");
    EXPECT_FALSE(table.load(Write("empty.xml", ""), false, false));
    TKVStringUTF8 missing;
    missing.FromCPtr((folder / "none.xml").c_str());
    EXPECT_FALSE(table.load(missing, false, false));
}

TEST_F(StringTable, EntriesKeepTheirPositionInTheirCategory) {
    ASSERT_TRUE(table.load(Write("ids.xml", R"(<s><category key="Tools">
        <string key="b" value="B"/><string key="a" value="A"/><string key="c" value="C"/>
        </category></s>)"),
                           false, false));
    EXPECT_EQ(table.getIndex(L"Tools", L"a"), 1u);
    EXPECT_EQ(table.getKey(L"Tools", 2), L"c");
    // The ul suffix selects the overload that takes a position rather than a key.
    EXPECT_EQ(table.getString(L"Tools", 0ul), L"B");
    // Unlike an unknown key, a position past the end gives an empty string without tildes.
    EXPECT_EQ(table.getString(L"Tools", 7ul), L"");
    EXPECT_EQ(table.getKey(L"None", 0), L"");
    // 0 is also the position of the first entry, so the index alone cannot tell whether a key
    // exists.
    EXPECT_EQ(table.getIndex(L"Tools", L"missing"), 0u);
    EXPECT_EQ(table.getStringCount(L"Tools"), 3u);
    // Room for the length byte and the 255 characters it can count.
    unsigned char pascal[256];
    ASSERT_TRUE(table.getPascalString(pascal, L"Tools", L"a"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "A");
}

// string_files is a plain function and can capture nothing, so the folder reaches it through this
// global.
std::string gStringFolder;

bool string_files(const TKVStringUTF8& name, TKVStringUTF8& path) {
    const std::string full = gStringFolder + "/" + std::string(name);
    // For a file that is not there, path is left untouched and false is returned.
    if (!std::ifstream(full)) return false;
    path.FromCPtr(full.c_str());
    return true;
}

TEST_F(StringTable, TheProgramsTableReadsItsFourFilesInOrder) {
    auto category = [](const std::string& strings) {
        return "<s><category key=\"G\">" + strings + "</category></s>";
    };
    // Each key is last set by a different file: a by this one, b by the second, c by the third and
    // d by the fourth, so the four lookups below prove the order.
    Write("NTS_StringData.xml", category(R"(<string key="a" value="1"/><string key="b" value="1"/>)"
                                         R"(<string key="c" value="1"/><string key="d" value="1"/>)"));
    Write("LumivarStrings.xml", category(R"(<string key="b" value="2"/><string key="c" value="2"/>)"
                                         R"(<string key="d" value="2"/>)"));
    Write("BrandedStrings.xml", category(R"(<string key="c" value="{ShortProductName}"/>)"
                                         R"(<string key="d" value="3"/>)"));
    Write("StringData.xml", category(R"(<string key="x" value="4"/><string key="d" value="4"/>)"));
    gStringFolder = folder.path();
    // Drops a table made earlier, so that the next instance() call reads the files through the
    // lookup installed in between.
    Table::finalize();
    install_localized_resource_lookup(string_files);
    Table& t = Table::instance();
    EXPECT_EQ(t.getString(L"G", L"a"), L"1");
    EXPECT_EQ(t.getString(L"G", L"b"), L"2");
    EXPECT_EQ(t.getString(L"G", L"c"), L"Lumivar 11");  // product names only in the branded file
    EXPECT_EQ(t.getString(L"G", L"d"), L"4");
    EXPECT_EQ(t.getIndex(L"G", L"d"), 1u);  // the later file's position
    // b was at 1 in the first file and is at 0 in the second, which set it last.
    EXPECT_EQ(t.getIndex(L"G", L"b"), 0u);
    // Undone in this order so that a later test neither finds these files nor sees their strings.
    install_localized_resource_lookup(nullptr);
    Table::finalize();
}

}  // namespace

namespace {

// Every text and position a probe finds, and the groups' sizes.
std::vector<std::wstring> contents(Table& t) {
    std::vector<std::wstring> out;
    for (const wchar_t* group : {L"Tools", L"Other", L"G", L"Keep"}) {
        out.push_back(std::wstring(group) + L" " + std::to_wstring(t.getStringCount(group)));
        // An absent key adds its tilde form with position 0, so entries missing from one table
        // show up in the comparison too.
        for (const wchar_t* key : {L"a", L"b", L"c", L"x", L"w", L"p", L"k"})
            out.push_back(t.getString(group, key) + L"@" + std::to_wstring(t.getIndex(group, key)));
    }
    return out;
}

// Other bytes of the same length, the change time put back: only a load handed what was read
// ahead still sees the old ones.
void rewrite_keeping_identity(const std::string& path) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The capitals replaced here occur in values, not in tags or keys, so the file still parses
    // and keeps its length.
    for (char& c : text)
        if (c == 'A' || c == 'B' || c == 'X') c = 'Q';
    // The stream is closed within this statement; a later flush would set a new change time after
    // the old one is put back.
    std::ofstream(path) << text;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST_F(StringTable, ALoadOfAFileReadAheadMakesWhatItsOwnParseWould) {
    // Covers a repeated key, a category without a key and an entry for another system, which a
    // read-ahead must treat just as a load does.
    const std::string kStrings = R"(<strings><category key="Tools"><string key="a" value="A"/>
        <string key="b" value="B &amp; more"/><string key="a" value="A again"/></category>
        <category><string key="c" value="in Tools still"/></category>
        <category key="Other"><string key="x" value="X" os="mac"/><string key="w" value="W" os="win"/>
        </category><category key="G"><string key="p" value="&amp;Print {ShortProductName}"/>
        </category></strings>)";
    struct Case {
        const char* name;
        bool substitute, strip;            // the load's
        bool read_substitute, read_strip;  // the read-ahead's
        bool filled;                       // the table holds entries before
    };
    const Case kCases[] = {
        {"into an empty table", false, false, false, false, false},
        {"over entries", false, false, false, false, true},
        {"with both flags", true, true, true, true, true},
        {"with ampersands taken out", false, true, false, true, false},
        {"read ahead for other flags", false, true, false, false, false},
    };
    for (const Case& c : kCases) {
        const std::string path = folder / "strings.xml";
        const TKVStringUTF8 file = Write("strings.xml", kStrings);
        auto fill = [&c](Table& t) {
            if (!c.filled) return;
            // Position 7 differs from the file's, so the comparison also covers how a load
            // replaces an older entry; k is in no file and has to survive.
            t.setString(L"Tools", L"a", L"old", 7);
            t.setString(L"Keep", L"k", L"kept", 3);
        };
        // Read ahead, and waited for: a file listed after it is loaded first.
        const TKVStringUTF8 after = Write("after.xml", "<s/>");
        // The digest stands for the flags, so what was read ahead under one pair is not used by a
        // load with another.
        const auto digest = Table::readAheadDigest(c.read_substitute, c.read_strip);
        Vexlo::Lumivar::XML::readAheadMeanwhile(
            {{path, "UTF-8", digest}, {std::string(after), "UTF-8", digest}});
        Table scratch;
        ASSERT_TRUE(scratch.load(after, c.read_substitute, c.read_strip));
        // From here the old values can come from the read-ahead alone, as the file holds Q in
        // their place.
        rewrite_keeping_identity(path);
        Table ahead;
        fill(ahead);
        EXPECT_TRUE(ahead.load(file, c.substitute, c.strip)) << c.name;
        // The same load of what the file held then, and of what it holds now.
        const bool taken = c.substitute == c.read_substitute && c.strip == c.read_strip;
        // An empty list leaves nothing read ahead, so the table own below has to parse the file
        // itself.
        Vexlo::Lumivar::XML::readAheadMeanwhile({});
        // Where the read-ahead was used, own needs the old text to compare with. Where the flags
        // differed, ahead parsed the changed file, so that one stays.
        if (taken) Write("strings.xml", kStrings);
        Table own;
        fill(own);
        EXPECT_TRUE(own.load(file, c.substitute, c.strip)) << c.name;
        EXPECT_EQ(contents(ahead), contents(own)) << c.name;
    }
}
