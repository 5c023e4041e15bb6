#include "editing/fill/PatternShift.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"

namespace {

// A 100 x 100 pattern whose every pixel names its place.
class PatternShift : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(100, 100, 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) Put(doc->pd, y, x, Code(x, y));
        doc->pattern_flag = 1;
        doc->pattern_type = 1;
    }
    void TearDown() override {
        dispose_undo_queue(&doc->undo_queue);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    static UInt32 Code(int x, int y) { return 0xFF000000u | UInt32(y) << 8 | UInt32(x); }
    // Where the pixel that was at (x, y) is now found, by its code.
    UInt32 At(int x, int y) { return Get(doc->pd, y, x); }
    canvas* doc = nullptr;
};

TEST_F(PatternShift, APlainShiftWrapsAroundAndAFullTurnIsNothing) {
    ASSERT_TRUE(shift_pattern(doc, 0, 30, 0));
    EXPECT_EQ(At(30, 5), Code(0, 5));
    EXPECT_EQ(At(10, 5), Code(80, 5));
    ASSERT_TRUE(shift_pattern(doc, 0, 70, 0));
    EXPECT_EQ(At(0, 5), Code(0, 5));
    ASSERT_TRUE(shift_pattern(doc, 0, 60, 10));  // applied as -40 across, 10 down
    EXPECT_EQ(At(60, 10), Code(0, 0));
    ASSERT_TRUE(shift_pattern(doc, 0, -60, -10));
    ASSERT_TRUE(shift_pattern(doc, 0, 100, -100));
    EXPECT_EQ(At(37, 41), Code(37, 41));
}

TEST_F(PatternShift, OffsetRowsAndColumnsKeepTheBrickRepeat) {
    // Rows offset by 25: the rows that wrap to the top move across by dx - 25.
    doc->pattern_type = 2;
    doc->pattern_shift = 25;
    ASSERT_TRUE(shift_pattern(doc, 0, 5, 10));
    EXPECT_EQ(At(5 - 25 + 100, 0), Code(0, 90));  // row 90 wrapped to row 0
    EXPECT_EQ(At(5, 10), Code(0, 0));              // row 0 moved by dx only
    // Columns offset: the column pass runs with no vertical shift too.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) Put(doc->pd, y, x, Code(x, y));
    doc->pattern_type = 3;
    ASSERT_TRUE(shift_pattern(doc, 0, 10, 0));
    EXPECT_EQ(At(0, (0 - 25 + 100) % 100), Code(90, 0));  // wrapped column 90 moved up by 25
    EXPECT_EQ(At(10, 0), Code(0, 0));
}

TEST_F(PatternShift, OneShiftIsOneUndoStep) {
    do_shift_pattern(doc, -30, 0);  // played amounts are brought into the picture
    EXPECT_EQ(At(70, 0), Code(0, 0));
    undo(false);
    EXPECT_EQ(At(70, 0), Code(70, 0));
}

// The text a token of these bytes is written as; "(refused)" when the handler refuses it.
std::string AsText(std::vector<UInt8> bytes) {
    session_channel c{};
    c.buffer = NewHandle(Size(bytes.size()));
    std::memcpy(*c.buffer, bytes.data(), bytes.size());
    c.cursor = *c.buffer;
    c.readable = c.room = c.capacity = SInt32(bytes.size());
    c.flags = kChannelLastChunk | kChannelHoldsChunk;
    c.next_id = 1;
    char out[128] = {};
    ochan = fmemopen(out, sizeof out, "w");
    token_header h{};
    const bool ok = session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) == 0 &&
                    proc_shift_pattern(kScriptTokenToText, &c, &h, nullptr, false);
    std::fclose(ochan);
    ochan = nullptr;
    session_term(&c);
    return ok ? out : "(refused)";
}

TEST(ShiftPatternToken, EveryFieldIsChecked) {
    struct Case {
        std::vector<UInt8> bytes;
        const char* text;
    } cases[] = {
        {{0, 144, 0, 0, 0, 0, 0, 12, 0, 30, 0xFF, 0xBA}, "shift_pattern dx 30 dy -70\n"},
        {{0, 144, 0, 0, 0, 0, 0, 10, 0, 30}, "(refused)"},                        // too short
        {{0, 144, 0, 0, 0, 0, 0, 14, 0, 30, 0, 1, 0, 0}, "(refused)"},            // too long
        {{0, 144, 0, 0, 0, 0, 0, 12, 0x80, 0, 0, 0}, "(refused)"},                // dx -32768
        {{0, 144, 0, 0, 0, 0, 0, 12, 0, 0, 0x80, 0}, "(refused)"},                // dy -32768
        {{0, 144, 0, 0, 0, 0, 0, 12, 0, 1}, "(refused)"},                         // cut off
    };
    for (const Case& c : cases) EXPECT_EQ(AsText(c.bytes), c.text);
}

}  // namespace
