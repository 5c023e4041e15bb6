// The script selector's icons: a 64 x 64 thumbnail shrunk to 30 x 30, each pixel the rounded
// mean of those it covers, mask byte included; a library kept as resources gives its scripts'
// thumbnails too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "palettes/panels/ScriptSelector.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(ScriptSelector, ThumbnailsShrinkToTheMeanOfWhatEachPixelCovers) {
    std::vector<UInt32> source(64 * 64), target(30 * 30, 0x12345678);
    // The left half black, the right half white with a mask byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) source[size_t(y * 64 + x)] = x < 32 ? 0x00000000 : 0x80FFFFFF;
    shrink_script_thumbnail(source.data(), target.data());
    EXPECT_EQ(target[0], 0x00000000u);
    EXPECT_EQ(target[29], 0x80FFFFFFu);
    EXPECT_EQ(target[29 * 30], 0x00000000u);
    // The middle column covers source columns 32 and 33 only (30 x 64 / 30 = 64 ... 15 x 64 / 30 = 32).
    EXPECT_EQ(target[15], 0x80FFFFFFu);
    // Column 14 covers 29 ... 31: black.
    EXPECT_EQ(target[14], 0x00000000u);
}

// The first pixel of the icon the selector made for the named script's cell.
UInt32 first_icon_pixel(const char* name) {
    CScriptSelector* s = CScriptSelector::getInstance();
    for (unsigned long i = 0; i < s->GetCellCount(); ++i) {
        CDropDownListControl::CellInfo* c = s->GetCell(i);
        if (!c || c->key[0] != std::strlen(name) || std::memcmp(c->key + 1, name, c->key[0]) != 0) continue;
        if (!c->icon || GetHandleSize(c->icon) < 12) break;
        UInt32 p;
        std::memcpy(&p, *c->icon + 8, 4);
        return p;
    }
    return 0x12345678;
}

// Scripts kept as 'RECS' resources show their 'SESP' thumbnails, the 32-bit form and the old
// 16-bit one alike; a script without one shows the grey of none.
TEST(ScriptSelector, AResourceLibrarysScriptsShowTheirThumbnails) {
    TestTempFolder tmp;
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
    spec.name[0] = UInt8(std::strlen("Old Scripts"));
    std::memcpy(spec.name + 1, "Old Scripts", spec.name[0]);
    ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'FSSE', 0), noErr);
    ASSERT_TRUE(open_session_file((tmp / "Old Scripts").c_str(), false));
    struct Close {
        ~Close() {
            CScriptSelector::finalize();
            if (GetSessionRsrcid() != -1) CloseResFile(GetSessionRsrcid());
            SetSessionRsrcid(-1);
            session_storage_type = 1;
        }
    } close;
    const short file = GetSessionRsrcid();
    const UInt8 script[8] = {0, 132, 0, 0, 0, 0, 0, 8};
    const char* names[] = {"\003Red", "\004Blue", "\004Bare"};
    for (short id = 1; id <= 3; ++id) {
        ASSERT_TRUE(add_stream_chunk(file, 'RECS', id, script, sizeof script));
        ASSERT_TRUE(name_stream_chunk(file, 'RECS', id, reinterpret_cast<const unsigned char*>(names[id - 1])));
    }
    auto t = std::make_unique<script_thumbnail>();
    t->top = t->left = 0;
    t->bottom = t->right = 64;
    std::fill(std::begin(t->pixels), std::end(t->pixels), 0x00FF0000u);
    ASSERT_TRUE(store_script_thumbnail(short(1), t.get()));
    std::vector<UInt8> old(8 + 2 * 64 * 64, 0);
    WriteBigEndian16(old.data() + 4, 64);
    WriteBigEndian16(old.data() + 6, 64);
    for (size_t i = 0; i < 64 * 64; ++i) WriteBigEndian16(old.data() + 8 + 2 * i, 0x001F);
    ASSERT_TRUE(add_stream_chunk(file, 'SESP', 2, old.data(), SInt32(old.size())));

    CScriptSelector::getInstance()->ResetData();
    ASSERT_EQ(CScriptSelector::getInstance()->GetCellCount(), 3u);
    EXPECT_EQ(first_icon_pixel("Red"), 0x00FF0000u);
    EXPECT_EQ(first_icon_pixel("Blue"), 0x000000FFu);
    EXPECT_EQ(first_icon_pixel("Bare"), 0x00D8D8D8u);
}

}  // namespace
