// The paper selector lists the current library's papers, the current one selected, and the
// paper chosen becomes the current paper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// A 4 x 4 paper record in memory order: the 22-byte header, then its texels.
Handle paper_record(UInt8 level) {
    Handle r = NewHandleClear(22 + 16);
    auto put16 = [&](Size at, SInt16 v) { std::memcpy(*r + at, &v, 2); };
    auto put32 = [&](Size at, SInt32 v) { std::memcpy(*r + at, &v, 4); };
    put16(0, 2);
    put16(2, 4);
    put16(4, 4);
    put16(8, 1);
    put32(10, 0x00480000);
    put32(18, 22);
    std::memset(*r + 22, level, 16);
    return r;
}

std::string key_of(const CDropDownListControl& d, unsigned long i) {
    ConstStringPtr k = d.GetKey(i);
    return std::string(reinterpret_cast<const char*>(k + 1), k[0]);
}

TEST(PaperSelector, ListsTheLibrarysPapersAndMakesTheChosenOneCurrent) {
    TestTempFolder folder;
    const std::string path = folder / "Papers";
    const std::vector<UInt8> empty = ResForkEmptyFile();
    ASSERT_EQ(FSReplaceFileContents(path, empty.data(), empty.size()), noErr);
    {
        FSRef ref{};
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        const ResFileRefNum file = FSOpenResFile(&ref, fsRdWrPerm);
        ASSERT_NE(file, kResFileNotOpened);
        const ResFileRefNum saved = CurResFile();
        UseResFile(file);
        short id = 128;
        for (const char* name : {"Basic Paper", "Coarse Cotton"}) {
            Str255 n;
            CopyCStringToPascal(name, n, sizeof n);
            Handle h = paper_record(UInt8(id == 128 ? 40 : 200));
            AddResource(h, kPaperRecordType, id++, n);
            WriteResource(h);
            DetachResource(h);
            DisposeHandle(h);
        }
        UseResFile(saved);
        CloseResFile(file);
    }
    reset_paper_texture();
    ASSERT_TRUE(open_paper_library(path));
    ASSERT_TRUE(set_paper(reinterpret_cast<const unsigned char*>("\x0B" "Basic Paper")));
    {
        CPaperSelector papers;
        papers.ResetData();
        ASSERT_EQ(papers.GetCellCount(), 2u);
        EXPECT_EQ(key_of(papers, 0), "Basic Paper");
        EXPECT_EQ(key_of(papers, 1), "Coarse Cotton");
        EXPECT_EQ(papers.GetSelectedIndex(), 0u);
        // Every paper has an icon to show.
        EXPECT_NE(papers.GetIcon(1), nullptr);
        ASSERT_TRUE(papers.SelectByIndex(1));
        papers.OnSelectionChanged();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]), "Coarse Cotton");
        papers.ResetData();
        EXPECT_EQ(papers.GetSelectedIndex(), 1u);
    }
    close_paper_library();
    CPaperSelector none;
    none.ResetData();
    EXPECT_EQ(none.GetCellCount(), 0u);
    reset_paper_texture();
}

}  // namespace
