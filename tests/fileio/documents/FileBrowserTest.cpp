#include "fileio/documents/FileBrowser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "fileio/documents/FileKinds.h"
#include "tests/support/platform/TempFolder.h"

namespace {

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// Only image kinds are listed, by name byte by byte as signed bytes (a name beginning with a
// byte of 128 or more first, then upper case), with sizes from the size readers and 0 by 0
// where a kind has none; native only keeps native documents alone.
TEST(FileBrowser, ScanListsImagesSortedByNameBytes) {
    // The program's extension table stands above this folder; two of its rows stand in.
    FileKindServices k{};
    k.type_from_extension = [](const TKVStringUTF8& name, UInt32* type) {
        const std::string n = name.StrGet();
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".gif") == 0) *type = FOUR_CHAR_CODE("GIFf");
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".eps") == 0) *type = FOUR_CHAR_CODE("EPSF");
    };
    install_file_kind_services(&k);
    struct Reset {
        ~Reset() { install_file_kind_services(nullptr); }
    } reset;
    TestTempFolder tmp;
    const std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 100, 0, 50, 0};
    Write(tmp / "b.gif", gif);
    Write(tmp / "B.gif", gif);
    Write(tmp / "a.gif", gif);
    Write(tmp / "\xC3\xA9t\xC3\xA9.gif", gif);
    Write(tmp / "notes.txt", {'h', 'i'});
    Write(tmp / "c.eps", {'%', '!'});
    const BrowserEntries all = scan_browser_folder(tmp.path(), false);
    ASSERT_EQ(all.count(), 5u);
    const char* order[] = {"\xC3\xA9t\xC3\xA9.gif", "B.gif", "a.gif", "b.gif", "c.eps"};
    for (UInt32 i = 0; i < 5; ++i) EXPECT_EQ(all.at(i).name, order[i]);
    EXPECT_EQ(all.at(1).type, FOUR_CHAR_CODE("GIFf"));
    EXPECT_EQ(all.at(1).width, 100);
    EXPECT_EQ(all.at(1).height, 50);
    EXPECT_EQ(all.at(4).width, 0);
    EXPECT_EQ(all.at(4).height, 0);
    EXPECT_TRUE(all.at(9).name.empty());
    EXPECT_EQ(scan_browser_folder(tmp.path(), true).count(), 0u);
    EXPECT_EQ(scan_browser_folder(tmp / "missing", false).count(), 0u);
    EXPECT_EQ(extract_browser_thumbnail(tmp.path(), "a.gif"), nullptr);
    EXPECT_EQ(extract_browser_thumbnail(tmp.path(), "../a.gif"), nullptr);
}

// Entries past 64 KB of names keep their own offsets (16-bit ones wrapped onto earlier
// entries), and sorting them still pairs each name with its own size.
TEST(FileBrowser, EntriesPastSixtyFourKilobytesKeepTheirOffsets) {
    BrowserEntries e;
    const UInt32 n = 400;  // 400 × (13 + 200) bytes, past 80 KB
    for (UInt32 i = 0; i < n; ++i) {
        std::string name(200, 'x');
        const std::string tail = std::to_string(n - i);
        name.replace(name.size() - 4, 4, std::string(4 - tail.size(), '0') + tail);
        ASSERT_TRUE(e.add(FOUR_CHAR_CODE("GIFf"), short(i), short(i + 1), name));
    }
    EXPECT_GT(e.packed_size(), 65536u);
    EXPECT_FALSE(e.add(FOUR_CHAR_CODE("GIFf"), 1, 1, std::string(256, 'y')));
    e.sort_by_name();
    ASSERT_EQ(e.count(), n);
    for (UInt32 i = 0; i < n; ++i) {
        const BrowserEntry b = e.at(i);
        ASSERT_EQ(b.name.size(), 200u);
        EXPECT_EQ(std::stoul(b.name.substr(196)), i + 1);
        EXPECT_EQ(b.width, short(n - 1 - i));
        EXPECT_EQ(b.height, short(n - i));
    }
}

// A grid cell's bytes give its entry back; bytes too few for an entry give an empty one, and a
// name longer than the bytes left is cut to them.
TEST(FileBrowser, CellBytesGiveTheirEntryBackAndShortOnesGiveNoFile) {
    BrowserEntries e;
    ASSERT_TRUE(e.add(FOUR_CHAR_CODE("RIFF"), 640, -2, "pic.rif"));
    const std::string cell = e.packed(0);
    ASSERT_EQ(cell.size(), kBrowserEntryHeader + 1 + 7);
    const BrowserEntry back = BrowserEntries::unpack(cell.data(), cell.size());
    EXPECT_EQ(back.type, FOUR_CHAR_CODE("RIFF"));
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, -2);
    EXPECT_EQ(back.name, "pic.rif");
    EXPECT_TRUE(e.packed(1).empty());
    EXPECT_TRUE(BrowserEntries::unpack(cell.data(), kBrowserEntryHeader).name.empty());
    EXPECT_EQ(BrowserEntries::unpack(cell.data(), kBrowserEntryHeader).type, 0u);
    EXPECT_EQ(BrowserEntries::unpack(cell.data(), cell.size() - 3).name, "pic.");
    EXPECT_TRUE(BrowserEntries::unpack(nullptr, 40).name.empty());
}

}  // namespace
