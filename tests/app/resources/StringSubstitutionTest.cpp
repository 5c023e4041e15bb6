/*
 * Checks that interface text is found by list id and item number, using resource files written to
 * a temporary folder. The fixture makes that folder the install folder, names the substitution
 * file through a string table entry and fills it with three lists; the test bodies then ask for
 * the shared CStringSubstitution instance. That instance, the string table and the open resource
 * files are process-wide, so the fixture resets them around its tests. The last two tests work
 * without the fixture, on a list built in memory and on small brush XML files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/LocalizedResources.h"
#include "app/resources/StringSubstitution.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

using Vexlo::Lumivar::Framework::String::Table;

namespace {

// Takes the length from the first byte and not from a terminator, so it reads a Pascal string of
// any length up to 255.
std::string P(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A 'STR#' in its file form: a big-endian count and the Pascal strings.
Handle StringList(const std::vector<std::string>& items) {
    // {"Oil Pastel", "", "Chalk"} becomes 00 03, then 0A and ten letters, then 00, then 05 and
    // five letters: 20 bytes. An empty item still takes its one length byte and so keeps its item
    // number. Items must stay within 255 characters, because their length goes into a single byte.
    std::string data;
    data += char(items.size() >> 8);
    data += char(items.size() & 0xFF);
    for (const std::string& s : items) data += char(s.size()) + s;
    Handle h = NewHandle(Size(data.size()));
    std::memcpy(*h, data.data(), data.size());
    return h;
}

// Returns the file still open, and the caller has to close it. AddResource adds to the current
// resource file, which is the one just opened here.
short MakeResourceFile(const std::string& folder, const std::string& name,
                       const std::vector<std::pair<short, std::vector<std::string>>>& lists) {
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.c_str());
    // The name field is a Pascal string: the length goes in front and no terminator is needed.
    spec.name[0] = UInt8(name.size());
    std::memcpy(spec.name + 1, name.data(), name.size());
    EXPECT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    const short f = FSpOpenResFile(&spec, fsRdWrPerm);
    for (auto& [id, items] : lists) AddResource(StringList(items), 'STR#', id, (const unsigned char*)"\0");
    UpdateResFile(f);
    return f;
}

// The substitution file in its own installation folder, named through the string table.
class Substitution : public ::testing::Test {
protected:
    // The old table and instance go first, so that nothing cached from an earlier test answers for
    // this folder. The table entry has to be there before a test calls getInstance, since it
    // supplies the file's name.
    void SetUp() override {
        Table::finalize();
        CStringSubstitution::shutdown();
        ContentsManager::GetInstance().SetInstallFolder(install_.path());
        install_localized_resources();
        Table::instance().setString(L"Str#", L"4000_3", L"Names.rsrc");
        // Closed at once, so the tests can reach these lists only if the substitution opens the
        // file itself.
        CloseResFile(MakeResourceFile(install_.path(), "Names.rsrc",
                                      {{1234, {"Oil Pastel", "", "Chalk"}},
                                       {700, {"Round", "Flat", "", "Fan"}},
                                       {7, {"from substitution", "", "three"}}}));
    }
    // Shuts the instance down before all resource files are closed, then clears the install folder
    // and the lookup, which would otherwise still refer to this test's temporary folder.
    void TearDown() override {
        CStringSubstitution::shutdown();
        CloseAllResFiles();
        Table::finalize();
        ContentsManager::GetInstance().SetInstallFolder("");
        install_localized_resource_lookup(nullptr);
    }
    TestTempFolder install_;
};

}  // namespace

TEST_F(Substitution, KeysShowTheirListItemsOverridesOrFallbacks) {
    CStringSubstitution* s = CStringSubstitution::getInstance();
    ASSERT_NE(s->resourceFile(), -1);
    EXPECT_TRUE(CStringSubstitution::initInstance());
    const std::string key = CStringSubstitution::makeKey(1234, 5);
    // The list id is padded to five digits and the item to three, so a key in these ranges is 7 +
    // 5 + 3 + 3 + 1 = 19 characters long.
    EXPECT_EQ(key, "<str t=01234 i=005>");
    EXPECT_EQ(key.size(), 19u);
    short t = 0, i = 0;
    ASSERT_TRUE(CStringSubstitution::getTags(key, t, i));
    EXPECT_EQ(t, 1234);
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(CStringSubstitution::getTags("<str t=x>", t, i));

    std::string out;
    // Item numbers start at 1: in list 1234, item 1 is "Oil Pastel", item 2 is empty and item 3 is
    // "Chalk".
    EXPECT_TRUE(s->getDisplayString(CStringSubstitution::makeKey(1234, 1), out));
    EXPECT_EQ(out, "Oil Pastel");
    // An empty item with no fallback shows the key; one with a fallback shows it.
    EXPECT_TRUE(s->getDisplayString(CStringSubstitution::makeKey(1234, 2), out));
    EXPECT_EQ(out, CStringSubstitution::makeKey(1234, 2));
    EXPECT_TRUE(s->getDisplayString(CStringSubstitution::makeKey(1234, 2) + "Soft Pastel</str>", out));
    EXPECT_EQ(out, "Soft Pastel");
    // Text that is no key gives false, yet it is still copied to the output, so a caller can show
    // the output either way.
    EXPECT_FALSE(s->getDisplayString(std::string("Plain name"), out));
    EXPECT_EQ(out, "Plain name");

    // An override hides the list's item without changing it: once overrides are cleared, the same
    // key shows "Oil Pastel" again.
    s->setDisplayString(CStringSubstitution::makeKey(1234, 1), "My Pastel");
    EXPECT_TRUE(s->isOverrideKey(CStringSubstitution::makeKey(1234, 1)));
    EXPECT_TRUE(s->getDisplayString(CStringSubstitution::makeKey(1234, 1), out));
    EXPECT_EQ(out, "My Pastel");
    s->clearOverrides();
    EXPECT_TRUE(s->getDisplayString(CStringSubstitution::makeKey(1234, 1), out));
    EXPECT_EQ(out, "Oil Pastel");

    EXPECT_TRUE(s->getDisplayString(1234, 3, std::string(), out));
    EXPECT_EQ(out, "Chalk");
    // With separate numbers and no fallback there is no key text to show, so an empty item gives
    // false and the output keeps its earlier value.
    out = "kept";
    EXPECT_FALSE(s->getDisplayString(1234, 2, std::string(), out));
    EXPECT_EQ(out, "kept");
}

TEST_F(Substitution, ReverseLookupAndLegacyNames) {
    CStringSubstitution* s = CStringSubstitution::getInstance();
    CReverseLookup lookup;
    Str255 key, display, back;
    c2pstrcpy(key, CStringSubstitution::makeKey(700, 2).c_str());
    // Passing the lookup makes this call record the pair of display text and key as well. The
    // getKey and convertToKey calls below depend on that record.
    ASSERT_TRUE(s->getDisplayString(key, display, lookup));
    EXPECT_EQ(P(display), "Flat");
    lookup.getKey(display, back);
    EXPECT_EQ(P(back), P(key));
    Str255 other;
    c2pstrcpy(other, "Never added");
    lookup.getKey(other, back);
    EXPECT_EQ(P(back), "Never added");
    lookup.convertToKey(display);
    EXPECT_EQ(P(display), P(key));

    Str255 name, found;
    c2pstrcpy(name, "Flat");
    // The name is compared with the items of list 700 in order; "Flat" is the second, which gives
    // i=002.
    ASSERT_TRUE(s->getKeyFromLegacyString(name, 700, found));
    EXPECT_EQ(P(found), "<str t=00700 i=002>");
    c2pstrcpy(name, "Fan");  // after the first empty item: not looked at
    EXPECT_FALSE(s->getKeyFromLegacyString(name, 700, found));
    // A failed search empties the result, which still held the 19-character key of the search
    // before.
    EXPECT_EQ(found[0], 0);
}

TEST_F(Substitution, IndexStringsComeFromTheTableThenTheListsThenTheSubstitution) {
    // The program file stays open and current, so the list with id 2 added below goes into it.
    const short program = MakeResourceFile(install_.path(), "program.rsrc",
                                           {{1, std::vector<std::string>(41, "x")}});
    Handle h = StringList(std::vector<std::string>(42, "from the list"));
    AddResource(h, 'STR#', 2, (const unsigned char*)"\0");
    // Only item 42 gets a table entry. It hides the list's item 42, while item 41 has none and
    // falls through to the list.
    Table::instance().setString(L"Str#", L"2_42", L"from the table");
    std::wstring text;
    EXPECT_TRUE(GetIndexString(text, 2, 42));
    EXPECT_EQ(text, L"from the table");
    EXPECT_TRUE(GetIndexString(text, 2, 41));
    EXPECT_EQ(text, L"from the list");
    EXPECT_TRUE(IndexStringExists(2, 42));
    // Item 41 can be read from the list and still counts as not existing: this test reports a
    // table entry, not whether GetIndexString would succeed.
    EXPECT_FALSE(IndexStringExists(2, 41));
    // List 7 is neither in the table nor in the program file, so the substitution file answers.
    EXPECT_TRUE(GetIndexString(text, 7, 1));
    EXPECT_EQ(text, L"from substitution");
    // An empty item counts as not found, and the caller gets a visible placeholder made of the
    // list and item numbers.
    EXPECT_FALSE(GetIndexString(text, 7, 2));
    EXPECT_EQ(text, L"~7_2~");
    EXPECT_EQ(FormatIndexString(-3, 5), L"-3_5");
    Str255 p;
    EXPECT_TRUE(GetIndexString(p, 7, 3));
    EXPECT_EQ(P(p), "three");
    TKVStringUTF8 u;
    EXPECT_FALSE(GetIndexString(u, 9, 9));
    EXPECT_EQ(std::string(u), "~9_9~");
    CloseResFile(program);
}

TEST(IndexStrings, InMemoryListsGrowAndAreReadWithinTheirLength) {
    unsigned char** list = nullptr;
    short used = 0, allocated = 0, count = 0;
    unsigned char* cursor = nullptr;
    Str255 s;
    long total = 0;
    // Starts from a null list and zero counters, which the function updates on each call. Each
    // string takes 50 characters and a length byte, so thirty of them after the two-byte count
    // make 1532 bytes.
    for (int i = 0; i < 30; ++i) {
        c2pstrcpy(s, (std::string(50, 'a' + i % 26)).c_str());
        total = build_str_pound_rsrc_handle(&list, &used, &allocated, &count, &cursor, s);
    }
    EXPECT_EQ(count, 30);
    EXPECT_EQ(total, 2 + 30 * 51);
    EXPECT_GE(allocated, used);
    TKVStringUTF8 text("unchanged");
    our_getindstring(text, list, 3);
    // The third string was built from 'a' + 2, so entry 3 holds the letter c. Entries 31 and 0 lie
    // outside the list and leave the text alone.
    EXPECT_EQ(std::string(text), std::string(50, 'c'));
    text = TKVStringUTF8("unchanged");
    our_getindstring(text, list, 31);
    EXPECT_EQ(std::string(text), "unchanged");
    our_getindstring(text, list, 0);
    EXPECT_EQ(std::string(text), "unchanged");
    // A count larger than the entries that follow reads nothing past the block.
    short lie = 32000;
    std::memcpy(*list, &lie, sizeof lie);
    // 53 bytes hold just the count and the first entry, so entry 5 passes the check against the
    // count but lies beyond the block.
    SetHandleSize(reinterpret_cast<Handle>(list), 2 + 51);
    our_getindstring(text, list, 5);
    EXPECT_EQ(std::string(text), "unchanged");
    DisposeHandle(reinterpret_cast<Handle>(list));
}

TEST(SubstitutionIndex, BrushFilesNameTheirListAndItem) {
    TestTempFolder folder;
    const std::string both = folder / "both.xml", one = folder / "one.xml", bad = folder / "bad.xml";
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before they are read.
    std::ofstream(both) << "<?xml version=\"1.0\"?><brush><format-control-parameters "
                           "substitution-table=\"1234\" substitution-index=\"7\"/></brush>";
    std::ofstream(one) << "<brush><format-control-parameters substitution-table=\"1\"/></brush>";
    std::ofstream(bad) << "<brush><format-control-parameters substitution-table=";
    short t = -1, i = -1;
    ASSERT_TRUE(CStringSubstitution::getSubstitutionIndex(TKVStringUTF8(both), t, i));
    EXPECT_EQ(t, 1234);
    EXPECT_EQ(i, 7);
    // The 99 shows that refused files leave the output alone; both attributes are required, so a
    // table without an index is refused too.
    t = i = 99;
    EXPECT_FALSE(CStringSubstitution::getSubstitutionIndex(TKVStringUTF8(one), t, i));
    EXPECT_FALSE(CStringSubstitution::getSubstitutionIndex(TKVStringUTF8(bad), t, i));
    EXPECT_FALSE(CStringSubstitution::getSubstitutionIndex(TKVStringUTF8(folder / "none.xml"), t, i));
    // A FIFO named like a brush file is refused at once instead of waiting for a writer.
    const std::string fifo = folder / "fifo.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(CStringSubstitution::getSubstitutionIndex(TKVStringUTF8(fifo), t, i));
    EXPECT_EQ(t, 99);
}
