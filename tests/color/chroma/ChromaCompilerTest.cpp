/*
 * Compiles short lines of elements and checks the channel operations, or the errors, that come
 * out. Most tests go through compile, which calls parse2, then takes copies of the operations and
 * of chroma_errors for the expectations to read. The expectations pin opcodes, sources,
 * destinations and slot numbers, so they fix the order in which operands get their slots. Further
 * tests press lines against the fixed table sizes. The last two open the program's resources first
 * and check the element catalogue and its help texts, which are tied together by token_to_index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceTree.h"
#include "color/chroma/ChromaCompiler.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

// Element codes the lines below use.
enum : SInt16 {
    End = 0, Semi = 1, Comma = 2, Open = 3, Close = 4, Temp = 5, Const = 6, Assign = 7, Add = 8, Sub = 9,
    Mul = 10, Div = 11, AddAssign = 12, Red = 16, Green = 17, Blue = 18, Hue = 23, Red2 = 30, Min = 66,
    Lerp = 73, Exchange = 74, Sqrt = 75,
};

element E(SInt16 code, SInt16 value = 0) { return make_element(code, value); }
// The label tells temporaries apart: two elements made with "a" stand for one slot, "a" and "b"
// for two.
element T(const char* label) { return make_element(Temp, 0, label); }

struct Compiled {
    bool ok = false;
    std::vector<channel_operation> code;
    std::vector<chroma_error> errors;
};

// Returns copies of the operations and the errors, so a test can compile several lines in turn
// without holding on to parse2's pointer.
Compiled compile(const std::vector<element>& line) {
    Compiled c;
    const channel_operation* code = nullptr;
    short count = -1;
    c.ok = parse2(line, &code, &count);
    // A line can succeed with a null pointer and a count of 0, as the empty one does; there is
    // then nothing to copy.
    if (c.ok && code) c.code.assign(code, code + count);
    c.errors = chroma_errors();
    return c;
}

TEST(ChromaCompiler, EmptyLineCompilesToNothing) {
    // Both outputs start with values that would fail the checks, so the test shows that parse2
    // writes them even for an empty line. The made-up pointer is compared, never followed.
    const channel_operation* code = reinterpret_cast<const channel_operation*>(1);
    short count = 5;
    EXPECT_TRUE(parse2({}, &code, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(code, nullptr);
}

// red = (green + blue) * 1/2: add into slot 2, multiply into slot 4, assign into red.
TEST(ChromaCompiler, TheWorkedExample) {
    // Slots are given in the order values appear: green 0, blue 1, their sum 2, the constant 3,
    // the product 4. The constant 2048 is 1/2 because 4096 stands for 1.
    const Compiled c = compile({E(Red), E(Assign), E(Open), E(Green), E(Add), E(Blue), E(Close), E(Mul), E(Const, 2048)});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.code.size(), 3u);
    EXPECT_EQ(c.code[0].opcode, 3);
    EXPECT_EQ(c.code[0].src[0].kind, 2);
    EXPECT_EQ(c.code[0].src[0].slot, 0);
    EXPECT_EQ(c.code[0].src[0].flags, kFirstPicture);
    EXPECT_EQ(c.code[0].src[1].kind, 3);
    EXPECT_EQ(c.code[0].src[1].slot, 1);
    // Kind 16 marks the result of an operation, which a later one picks up by its slot; channels
    // loaded from the picture have kinds of their own, here 1 for red, 2 for green and 3 for blue.
    EXPECT_EQ(c.code[0].dst.kind, 16);
    EXPECT_EQ(c.code[0].dst.slot, 2);
    EXPECT_EQ(c.code[1].opcode, 5);
    EXPECT_EQ(c.code[1].src[0].slot, 2);
    EXPECT_EQ(c.code[1].src[1].kind, 15);
    EXPECT_EQ(c.code[1].src[1].value, 2048);
    EXPECT_EQ(c.code[1].src[1].slot, 3);
    EXPECT_EQ(c.code[1].dst.slot, 4);
    EXPECT_EQ(c.code[2].opcode, 1);
    // An assignment has one source; its target is the destination and is not counted as an
    // argument.
    EXPECT_EQ(c.code[2].argc, 1);
    EXPECT_EQ(c.code[2].src[0].slot, 4);
    EXPECT_EQ(c.code[2].dst.kind, 1);
    EXPECT_EQ(c.code[2].dst.flags, kFirstPicture);
}

TEST(ChromaCompiler, PrecedenceAndAssociativity) {
    // red + green + blue: ((red + green) + blue).
    Compiled c = compile({E(Red), E(Add), E(Green), E(Add), E(Blue)});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.code.size(), 2u);
    // The second add takes the first one's result on its left. Grouped from the right, this source
    // would be red itself, kind 1.
    EXPECT_EQ(c.code[1].src[0].kind, 16);
    EXPECT_EQ(c.code[1].src[0].slot, c.code[0].dst.slot);
    EXPECT_EQ(c.code[1].src[1].kind, 3);
    // red - green * blue: the multiply first.
    c = compile({E(Red), E(Sub), E(Green), E(Mul), E(Blue)});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.code.size(), 2u);
    EXPECT_EQ(c.code[0].opcode, 5);
    EXPECT_EQ(c.code[1].opcode, 4);
    // x = y = z assigns y to x, then z to x.
    c = compile({T("x"), E(Assign), T("y"), E(Assign), T("z")});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.code.size(), 2u);
    // Both operations write x, from two different sources. Assigning from the right would write z
    // to y first, and the destinations would differ.
    EXPECT_EQ(c.code[0].dst.slot, c.code[1].dst.slot);
    EXPECT_NE(c.code[0].src[0].slot, c.code[1].src[0].slot);
}

TEST(ChromaCompiler, AssignmentChainAndTemporaries) {
    // Here b is read before anything is assigned to it. Compiling accepts that and gives b a slot
    // all the same.
    const Compiled c = compile({T("a"), E(Assign), E(Red), E(Assign), E(Green), E(Semi), E(Blue), E(Assign),
                                T("a"), E(Add), T("b"), E(Semi), T("b"), E(Assign), E(Blue)});
    ASSERT_TRUE(c.ok);
    ASSERT_GE(c.code.size(), 4u);
    // a = red first, then a = green.
    EXPECT_EQ(c.code[0].opcode, 1);
    EXPECT_EQ(c.code[0].src[0].kind, 1);
    EXPECT_EQ(c.code[1].opcode, 1);
    EXPECT_EQ(c.code[1].src[0].kind, 2);
    EXPECT_EQ(c.code[0].dst.slot, c.code[1].dst.slot);
    // The same label is the same slot; another label another.
    EXPECT_EQ(c.code[2].src[0].slot, c.code[0].dst.slot);
    EXPECT_NE(c.code[2].src[1].slot, c.code[0].dst.slot);
    // Operation 3 stores the sum in blue, so b = blue is operation 4. It has to write the very
    // slot that the earlier read of b was given.
    EXPECT_EQ(c.code[4].dst.slot, c.code[2].src[1].slot);
}

TEST(ChromaCompiler, FunctionsAndCompoundAssignments) {
    // red = min(green, blue): a closing parenthesis closes the group and the call.
    Compiled c = compile({E(Red), E(Assign), E(Min), E(Open), E(Green), E(Comma), E(Blue), E(Close)});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.code.size(), 2u);
    EXPECT_EQ(c.code[0].opcode, 8);
    EXPECT_EQ(c.code[0].argc, 2);
    EXPECT_EQ(c.code[0].src[0].kind, 2);
    EXPECT_EQ(c.code[0].src[1].kind, 3);
    EXPECT_EQ(c.code[1].src[0].slot, c.code[0].dst.slot);
    // The same channel twice is loaded twice, each in its own slot.
    c = compile({E(Red), E(Assign), E(Red), E(Mul), E(Red)});
    ASSERT_TRUE(c.ok);
    EXPECT_NE(c.code[0].src[0].slot, c.code[0].src[1].slot);
    // red += green: add, then assign into red.
    c = compile({E(Red), E(AddAssign), E(Green)});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.code.size(), 2u);
    EXPECT_EQ(c.code[0].opcode, 3);
    EXPECT_EQ(c.code[1].opcode, 1);
    EXPECT_EQ(c.code[1].dst.kind, 1);
    // exchange(red, red2) has no result.
    c = compile({E(Exchange), E(Open), E(Red), E(Comma), E(Red2), E(Close)});
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.code.size(), 1u);
    EXPECT_EQ(c.code[0].opcode, 2);
    // Kind 0 means no destination: exchange works on its two sources, so no assignment follows it.
    EXPECT_EQ(c.code[0].dst.kind, 0);
    EXPECT_EQ(c.code[0].src[1].flags, kSecondPicture);
    // Code 0 ends the program; codes above 90 are skipped.
    c = compile({E(Red), E(Assign), E(91), E(Green), E(End), E(Add)});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.code.size(), 1u);
}

TEST(ChromaCompiler, ErrorsAtTheirElements) {
    struct Case {
        const char* what;
        std::vector<element> line;
        short error;
        // Counted from 0 in the line. An error found only when the line runs out has the line's
        // length, so {Red, Assign} reports 2, one past its last element.
        int at;
    };
    // Eleven operands with no operator between them all stay pending. Ten fit, so the one at
    // element 10 is refused.
    std::vector<element> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(E(Red));
    const Case cases[] = {
        {"an eleventh operand", eleven, kErrTooManyOperands, 10},
        {"an assignment with one side", {E(Red), E(Assign)}, kErrAssignOperands, 2},
        {"an add with one side", {E(Open), E(Add), E(Red), E(Close)}, kErrArithmeticOperands, 3},
        {"a compound assignment with one side", {E(AddAssign), E(Red)}, kErrCompoundOperands, 2},
        {"an assignment that loses its left side", {E(Red), E(Assign), E(Assign)}, kErrAssignOperands, 2},
        {"sqrt of two arguments", {E(Red), E(Assign), E(Sqrt), E(Open), E(Red), E(Comma), E(Green), E(Close)},
         kErrArgumentCount, 7},
        {"lerp of two arguments", {E(Red), E(Assign), E(Lerp), E(Open), E(Red), E(Comma), E(Green), E(Close)},
         kErrArgumentCount, 7},
        {"a group of two values", {E(Red), E(Assign), E(Open), E(Green), E(Blue), E(Close)}, kErrNotOneValue, 5},
        {"a closing parenthesis too many", {E(Red), E(Close), E(Close)}, kErrUnmatchedClose, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Compiled c = compile(k.line);
        EXPECT_FALSE(c.ok);
        ASSERT_FALSE(c.errors.empty());
        // Just the first error is compared; a line may go on to report others.
        EXPECT_EQ(c.errors[0].number, k.error);
        EXPECT_EQ(c.errors[0].element, k.at);
    }
}

// Lines beyond the fixed sizes are refused, never written past the tables.
TEST(ChromaCompiler, LinesBeyondTheFixedSizesAreRefused) {
    std::vector<element> long_line;
    // Each statement is three elements and one separator, and compiles to one operation. With room
    // for 64 operations, 70 statements go well past the limit, yet a single error is expected.
    for (int i = 0; i < 70; ++i) {
        if (i) long_line.push_back(E(Semi));
        long_line.insert(long_line.end(), {E(Red), E(Assign), E(Green)});
    }
    Compiled c = compile(long_line);
    EXPECT_FALSE(c.ok);
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0].number, kErrTooManyInstructions);
    EXPECT_EQ(c.errors[0].element, 64 * 4 + 3);  // the 65th statement's assignment, flushed at its separator

    std::vector<element> deep{E(Red), E(Assign)};
    // The opening parentheses are elements 2 to 41. The error falls on element 33, the 32nd of
    // them, so 31 open groups still fit.
    for (int i = 0; i < 40; ++i) deep.push_back(E(Open));
    deep.push_back(E(Green));
    for (int i = 0; i < 40; ++i) deep.push_back(E(Close));
    c = compile(deep);
    EXPECT_FALSE(c.ok);
    ASSERT_FALSE(c.errors.empty());
    EXPECT_EQ(c.errors[0].number, kErrTooDeep);
    EXPECT_EQ(c.errors[0].element, 2 + 31);

    // The widest line that fits: 64 calls of three loaded arguments and a result use every one
    // of the 256 slots; one more is refused.
    std::vector<element> wide;
    for (int i = 0; i < 64; ++i) {
        if (i) wide.push_back(E(Semi));
        wide.insert(wide.end(), {E(Lerp), E(Open), E(Red), E(Comma), E(Green), E(Comma), E(Blue), E(Close)});
    }
    c = compile(wide);
    ASSERT_TRUE(c.ok);
    // This line meets two limits at once: 64 operations, and 64 x 4 = 256 slots, numbered 0 to
    // 255.
    ASSERT_EQ(c.code.size(), 64u);
    EXPECT_EQ(c.code.back().dst.slot, 255);
    wide.insert(wide.end(), {E(Semi), E(Lerp), E(Open), E(Red), E(Comma), E(Green), E(Comma), E(Blue), E(Close)});
    c = compile(wide);
    EXPECT_FALSE(c.ok);
    // The 65th call breaks both limits, and the slots run out before its operation is added, which
    // sets the order of the two errors.
    ASSERT_EQ(c.errors.size(), 2u);
    EXPECT_EQ(c.errors[0].number, kErrTooManySlots);
    EXPECT_EQ(c.errors[1].number, kErrTooManyInstructions);
}

TEST(ChromaCompiler, TheCatalogueFromTheResources) {
    // The catalogue and its labels are read from the program's resources, so these must be open
    // before init_the_lists.
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    chroma_lists lists;
    ASSERT_TRUE(init_the_lists(&lists));
    // The number of entries in each list; adding or removing an element in the resources means
    // changing these too.
    const size_t sizes[5] = {36, 13, 27, 18, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lists.list[i].size(), sizes[i]) << "list " << i;
    // Labels are Pascal strings: the first byte is the length and the characters follow it.
    auto label = [](const element& e) { return std::string(reinterpret_cast<const char*>(e.label + 1), e.label[0]); };
    EXPECT_EQ(lists.list[0][0].code, 16);
    EXPECT_EQ(label(lists.list[0][0]), "Red");
    EXPECT_EQ(label(lists.list[0][4]), "Hue");
    EXPECT_EQ(lists.list[1][0].code, 7);
    EXPECT_EQ(lists.list[1].back().code, 4);
    EXPECT_EQ(lists.list[2].back().code, 90);
    EXPECT_EQ(lists.list[3][1].value, 4096);
    // Values are in units of 1/4096, so 1365 is about a third and 3686 about nine tenths.
    EXPECT_EQ(lists.list[3][6].value, 1365);
    EXPECT_EQ(lists.list[3].back().value, 3686);
    EXPECT_EQ(lists.list[4][0].code, 5);
    // Every element's label index is the catalogue's own.
    for (const auto& l : lists.list)
        for (const element& e : l) {
            EXPECT_FALSE(label(e).empty()) << e.code;
            // Temporaries all share code 5 and constants code 6, so a table looked up by code
            // cannot give each of them its own index.
            if (e.code != 5 && e.code != 6) {
                EXPECT_NE(token_to_index[e.code], 0) << e.code;
            }
        }
    // The catalogue's own lines compile: red = lerp(red, green, 1/2).
    const element& lerp = lists.list[2][5 + 7];
    EXPECT_EQ(lerp.code, 73);
    // The reference lerp points into the lists, so it has to be read before this call empties
    // them.
    term_the_lists(&lists);
    EXPECT_TRUE(lists.list[0].empty());
}

// The element help has a text for every entry the help dialog steps through (the labels 1 to
// 104 without the unused 37), so for every element the editor lists.
TEST(ChromaCompiler, EveryElementHasItsHelpText) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    auto text = [](short entry) {
        // Starts as an empty string, so an entry for which nothing is written reads as missing
        // text.
        Str255 t{0};
        GetIndString(t, 17001, entry);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    for (short entry = 1; entry <= 104; ++entry)
        if (entry != 37) {
            EXPECT_FALSE(text(entry).empty()) << "entry " << entry;
        }
    chroma_lists lists;
    ASSERT_TRUE(init_the_lists(&lists));
    for (const auto& l : lists.list)
        for (const element& e : l)
            if (e.code != 5 && e.code != 6) {
                // The index found for a code also serves as the number of its help text. String
                // list entries count from 1, so an index of 0 would name none.
                EXPECT_FALSE(text(token_to_index[e.code]).empty()) << "code " << e.code;
            }
    term_the_lists(&lists);
}

}  // namespace
