/*
 * Checks the line of elements a user edits: inserting, moving, picking and deleting, the hint
 * shown for a doubtful line, the history that Tab steps through, and programs stored as bytes or
 * by name in a resource file. Positions are worked out from a label width function, which the
 * tests fix at 10 pixels so that every expected x can be computed by hand. Stored programs pass
 * through encode_chroma_program and decode_chroma_program, whose tests also feed in damaged data.
 */
#include "color/chroma/ChromaLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/color/chroma/ChromaFixture.h"

using namespace chroma_test;

namespace {

// Every label 10 pixels wide: element i's box starts at 4 + 11 i.
const chroma_label_width kTen = [](const element&) { return short(10); };

// Reduces a line to its codes for comparison; values, labels and selection are left out and
// checked on their own where they matter.
std::vector<SInt16> codes(const std::vector<element>& line) {
    std::vector<SInt16> out;
    for (const element& e : line) out.push_back(e.code);
    return out;
}

ChromaLine Line(std::vector<SInt16> c) {
    ChromaLine l;
    for (SInt16 code : c) l.elts.push_back(E(code));
    return l;
}

}  // namespace

TEST(ChromaLineEditing, InsertSelectsTheCopyAloneAndDeleteTakesTheSelected) {
    ChromaLine l = Line({Red, Assign, Green});
    l.elts[0].selected = 1;
    l.insert(E(Blue), 1);
    EXPECT_EQ(codes(l.elts), (std::vector<SInt16>{Red, Blue, Assign, Green}));
    EXPECT_EQ(l.elts[0].selected, 0);
    EXPECT_EQ(l.elts[1].selected, 1);
    // Blue is still selected from the insertion, so two elements that are not neighbours are
    // selected, and one call has to take both.
    l.elts[3].selected = 1;
    EXPECT_TRUE(l.delete_selected());
    EXPECT_EQ(codes(l.elts), (std::vector<SInt16>{Red, Assign}));
    EXPECT_FALSE(l.delete_selected());
}

TEST(ChromaLineEditing, InsertionPointsPicksAndMoves) {
    const ChromaLine l = Line({Red, Assign, Green});
    struct Case {
        short x;
        // The x of the insertion mark, one pixel left of the box that would follow: 3 + 11 i, so
        // 3, 14, 25, and 36 after the last element.
        size_t at;
        short mark;
    } const cases[] = {{0, 0, 3}, {9, 0, 3}, {10, 1, 14}, {20, 1, 14}, {21, 2, 25}, {40, 3, 36}, {300, 3, 36}};
    for (const Case& c : cases) {
        short mark = -1;
        EXPECT_EQ(l.insertion_point(c.x, kTen, &mark), c.at) << c.x;
        EXPECT_EQ(mark, c.mark) << c.x;
    }
    EXPECT_EQ(l.pick(3, kTen), -1);
    EXPECT_EQ(l.pick(4, kTen), 0);
    EXPECT_EQ(l.pick(15, kTen), 1);
    // The third box starts at 26 and is 10 wide, so 37 is past the last element and picks none.
    EXPECT_EQ(l.pick(37, kTen), -1);

    // Dropped directly before or after itself an element stays; elsewhere it moves.
    ChromaLine m = Line({Red, Assign, Green});
    EXPECT_FALSE(m.move(1, 1));
    EXPECT_FALSE(m.move(1, 2));
    // The target is an insertion point counted while the element is still in the line, so 3 is the
    // end of a line of three.
    EXPECT_TRUE(m.move(0, 3));
    EXPECT_EQ(codes(m.elts), (std::vector<SInt16>{Assign, Green, Red}));
    EXPECT_TRUE(m.move(2, 0));
    EXPECT_EQ(codes(m.elts), (std::vector<SInt16>{Red, Assign, Green}));
}

TEST(ChromaLineEditing, OkEndsTheLineOnce) {
    ChromaLine l;
    l.end_line();
    EXPECT_EQ(codes(l.elts), (std::vector<SInt16>{End}));
    l.end_line();
    EXPECT_EQ(l.elts.size(), 1u);
}

TEST(ChromaLineHints, TheFirstFindingIsShownWhereItIs) {
    struct Case {
        std::vector<SInt16> line;
        // The hint's x is the left edge of the element it concerns, 4 + 11 i: 48 is element 4 and
        // 59 is element 5. A message of 0 with x 0 means there is nothing to say.
        short message, x;
    } const cases[] = {
        {{Comma, Red}, 32, 15},
        {{Open, Red, Close}, 30, 4},
        {{Red, Assign, Comma}, 25, 26},
        {{Red, Assign, Red, Add, Comma}, 22, 48},
        {{Open, Red, Close, Open}, 30, 4},
        {{Red, Assign, Open, Red, Close, Open}, 21, 59},
        {{Red, Mul, Comma}, 23, 26},
        {{Red, AddAssign, Comma}, 26, 26},
        // An operator may open a group, and minus before a comma says nothing.
        {{Red, Assign, Open, Green, Add, Blue, Close, Div, Const}, 0, 0},
        {{Red, Sub, Comma}, 0, 0},
        // Nothing past an end element is looked at.
        {{Red, End, Comma}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        const chroma_hint h = line_syntax_check(Line(c.line), kTen);
        EXPECT_EQ(h.message, c.message) << c.line.size();
        EXPECT_EQ(h.x, c.x) << c.line.size();
    }
}

TEST(ChromaLineHistory, ExchangesWithTheLineNewestFirstDroppingTheEnd) {
    ChromaHistory h;
    h.save({E(Red), E(Assign), E(Green), E(End)});
    h.save({E(Blue)});
    // Starts the recall at the newest saved line, so it comes before the first call of next.
    h.init_recall();
    std::vector<element> line{E(Alpha)};
    // Selected on purpose: the line goes into the history with the first exchange and must come
    // back unselected.
    line[0].selected = 1;
    ASSERT_TRUE(h.next(&line));
    EXPECT_EQ(codes(line), (std::vector<SInt16>{Blue}));
    // Each call puts the current line into the slot it takes from, so Blue now lies where the
    // older line was, and Alpha in the newest slot.
    ASSERT_TRUE(h.next(&line));
    EXPECT_EQ(codes(line), (std::vector<SInt16>{Red, Assign, Green}));
    // Round again: the newest slot now holds what was exchanged into it.
    ASSERT_TRUE(h.next(&line));
    EXPECT_EQ(codes(line), (std::vector<SInt16>{Alpha}));
    EXPECT_EQ(line[0].selected, 0);
}

TEST(ChromaLineHistory, NineSavesNeverBringBackTheOldest) {
    ChromaHistory h;
    // Each saved line is one constant holding its number, 0 for the oldest to 8 for the newest.
    for (int k = 0; k < 9; ++k) h.save({C(SInt16(k))});
    h.init_recall();
    std::vector<SInt16> values;
    std::vector<element> line;
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(h.next(&line));
        // The empty line at the start is exchanged into the history too and can come round again;
        // -1 keeps it apart from the value 0 that must not appear.
        values.push_back(line.empty() ? SInt16(-1) : line[0].value);
    }
    for (SInt16 v : values) EXPECT_NE(v, 0);
    // The first Tab gives the newest.
    EXPECT_EQ(values.front(), 8);
}

TEST(ChromaProgramData, RoundTripsAndRefusesWhatDoesNotHold) {
    std::vector<element> line{E(Red), E(Assign), C(4096), T("abc"), E(End)};
    line[1].selected = 1;
    line[3].list = 4;
    const std::vector<unsigned char> bytes = encode_chroma_program(line);
    // A count of two bytes, then 46 bytes for each element: 232 bytes for these five.
    ASSERT_EQ(bytes.size(), 2u + 46u * 5u);
    std::vector<element> back;
    ASSERT_TRUE(decode_chroma_program(bytes.data(), bytes.size(), &back));
    ASSERT_EQ(codes(back), codes(line));
    // The selection is not kept in a stored program, while the value, list and label are.
    EXPECT_EQ(back[1].selected, 0);
    EXPECT_EQ(back[2].value, 4096);
    EXPECT_EQ(back[3].list, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back[3].label + 1), back[3].label[0]), "abc");

    // A count the data does not hold, or a negative one, loads nothing and keeps the line.
    std::vector<element> kept{E(Blue)};
    EXPECT_FALSE(decode_chroma_program(bytes.data(), bytes.size() - 1, &kept));
    std::vector<unsigned char> negative = bytes;
    // All bits of -1 are set, so the two bytes are the same in either byte order.
    const SInt16 minus = -1;
    std::memcpy(negative.data(), &minus, 2);
    EXPECT_FALSE(decode_chroma_program(negative.data(), negative.size(), &kept));
    // One byte is too short even for the count.
    EXPECT_FALSE(decode_chroma_program(bytes.data(), 1, &kept));
    EXPECT_EQ(codes(kept), (std::vector<SInt16>{Blue}));

    // An empty line stores a count of 0 and loads as an empty line; a long label is cut.
    const std::vector<unsigned char> empty = encode_chroma_program({});
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_TRUE(decode_chroma_program(empty.data(), empty.size(), &kept));
    // Loading an empty program succeeds and must clear the Blue left in kept, unlike a refused
    // one, which leaves the line alone.
    EXPECT_TRUE(kept.empty());
    std::vector<unsigned char> hostile = encode_chroma_program({E(Red)});
    // Offsets are past the two count bytes. The label begins at byte 14 of an element with its
    // length, leaving 31 of the 46 bytes for characters, so a length of 200 is cut to 31. Byte 9
    // belongs to the list number, which falls outside the five lists and becomes 0.
    hostile[2 + 14] = 200;
    hostile[2 + 9] = 9;
    ASSERT_TRUE(decode_chroma_program(hostile.data(), hostile.size(), &kept));
    EXPECT_EQ(kept[0].label[0], 31);
    EXPECT_EQ(kept[0].list, 0);
}

TEST(ChromaProgramFile, StoredByNameSurvivesClosingTheFile) {
    TestTempFolder tmp;
    const std::string path = tmp / "Presets.rsrc";
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
    // The name is a Pascal string: its length goes first, then the characters without a closing
    // zero.
    spec.name[0] = UInt8(std::strlen("Presets.rsrc"));
    std::memcpy(spec.name + 1, "Presets.rsrc", spec.name[0]);
    ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'rsrc', 0), noErr);
    auto open = [&] {
        FSRef ref;
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        return FSOpenResFile(&ref, fsRdWrPerm);
    };
    // The escape gives the length byte. It ends at the first letter that is not a hex digit, so a
    // name beginning with A to F would need its literal split after the escape.
    const unsigned char invert[] = "\x06Invert", swap[] = "\x04Swap";
    short file = open();
    ASSERT_NE(file, kResFileNotOpened);
    EXPECT_FALSE(chroma_program_exists(file, invert));
    ASSERT_TRUE(store_chroma_program(file, invert, {E(Red), E(Assign), C(4096), E(Sub), E(Red)}));
    ASSERT_TRUE(store_chroma_program(file, swap, {E(Red), E(Assign), E(Green)}));
    // Stored again under the same name it replaces the first.
    ASSERT_TRUE(store_chroma_program(file, swap, {E(Red), E(Assign), E(Blue)}));
    // Closing and opening again makes the checks below read what reached the file.
    CloseResFile(file);

    file = open();
    ASSERT_NE(file, kResFileNotOpened);
    EXPECT_TRUE(chroma_program_exists(file, invert));
    // Three stores under two names leave two programs, so the second Swap replaced the first
    // instead of joining it.
    EXPECT_EQ(chroma_program_names(file).size(), 2u);
    std::vector<element> line;
    ASSERT_TRUE(fetch_chroma_program(file, invert, &line));
    EXPECT_EQ(codes(line), (std::vector<SInt16>{Red, Assign, Const, Sub, Red}));
    EXPECT_EQ(line[2].value, 4096);
    ASSERT_TRUE(fetch_chroma_program(file, swap, &line));
    EXPECT_EQ(codes(line), (std::vector<SInt16>{Red, Assign, Blue}));
    EXPECT_TRUE(remove_chroma_program(file, swap));
    EXPECT_FALSE(fetch_chroma_program(file, swap, &line));
    // A fetch that fails leaves the caller's line as it was, here the Swap program read before its
    // removal.
    EXPECT_EQ(codes(line), (std::vector<SInt16>{Red, Assign, Blue}));
    CloseResFile(file);
    EXPECT_FALSE(chroma_program_exists(-1, invert));
}
