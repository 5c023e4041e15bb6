/*
 * Checks how dialog text becomes numbers and numbers become text, how lengths convert between
 * units and pixels, and how arrow keys step a field. The fixture opens the program's resources and
 * strings and builds a small dialog whose edit fields the tests fill directly. Reading and writing
 * share the global decimal_point, which must be set or looked up before a number means anything.
 * Alerts raised by refused text are answered from a queue, so the list of alerts asked also proves
 * which calls stayed silent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/NumericFields.h"
#include "app/resources/ToolboxUtilities.h"
#include "core/KVStringUTF8.h"
#include "framework/strings/StringTable.h"
#include "tests/framework/strings/ProgramStrings.h"
#include "SourceTree.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/MacWindows.h"

namespace {

using Vexlo::Lumivar::Framework::String::Table;

class NumericFields : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        LoadProgramStrings();
        const Rect bounds{100, 100, 200, 400};
        dialog = NewDialogWithItems(&bounds, "Size", movableDBoxProc,
                                    {{{10, 10, 26, 100}, editText, "", 0},
                                     {{40, 10, 56, 100}, editText, "", 0},
                                     {{70, 10, 86, 100}, statText, "", 0}},
                                    false);
        ASSERT_NE(dialog, nullptr);
        // Fixed by hand so that the tests read a point whatever the number format resource says.
        // The value 0 means not looked up yet, and TearDown leaves it so.
        decimal_point = '.';
    }
    void TearDown() override {
        DisposeDialog(dialog);
        CloseAllResFiles();
        Table::finalize();
        decimal_point = 0;
    }
    void Type(short item, const std::string& text) { SetDialogItemString(dialog, item, text); }
    std::string Text(short item) { return GetDialogItemString(dialog, item); }
    // The message of every alert asked, with its template.
    std::vector<std::string> Alerts() {
        std::vector<std::string> out;
        for (const Asked& a : answerer.asked()) out.push_back(a.title);
        return out;
    }
    // Builds a Pascal string, with the length in byte 0 and the characters after it, so s may hold
    // at most 255 characters.
    static bool FromString(const std::string& s, double* v, double low, double high, bool alert) {
        Str255 p;
        p[0] = UInt8(s.size());
        std::memcpy(p + 1, s.data(), s.size());
        return GetDoubleFromString(p, v, low, high, alert);
    }
    DialogRef dialog = nullptr;
    DialogAnswerer answerer;
};

TEST_F(NumericFields, TheSystemsDecimalSeparatorIsReadOnFirstUse) {
    // A resource file whose number format has a comma, read before any number was written.
    TestTempFolder folder;
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.path().c_str());
    // The name is a Pascal string too: \x09 counts the nine characters, and ten bytes are copied
    // to take the length byte along.
    std::memcpy(spec.name, "\x09" "itl0.rsrc", 10);
    ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    ASSERT_NE(FSpOpenResFile(&spec, fsRdWrPerm), kResFileNotOpened);
    Handle h = nullptr;
    PtrToHand(",", &h, 1);
    // AddResource writes to the current resource file, which is the one opened last, so the file
    // has to be opened before this. That file is also searched first when the separator is looked
    // up.
    AddResource(h, FOUR_CHAR_CODE("itl0"), 0, nullptr);
    // Undoes the point set by SetUp; without this the comma would never be looked up.
    decimal_point = 0;
    double v = 0;
    EXPECT_TRUE(FromString("  12,25", &v, 0, 100, true));
    EXPECT_DOUBLE_EQ(v, 12.25);
    EXPECT_EQ(decimal_point, ',');
    // An exponent is accepted: 3,5e1 is 3.5 times 10, which makes 35.
    Type(1, "3,5e1");
    EXPECT_TRUE(GetDoubleIText(dialog, 1, &v, 0, 100, true));
    EXPECT_DOUBLE_EQ(v, 35);
    PutDoubleUText(dialog, 1, 3.14159, kUnitInches);
    EXPECT_EQ(Text(1), "3,142");
    EXPECT_TRUE(answerer.asked().empty());
}

TEST_F(NumericFields, WrongNumbersAreAnsweredWithTheirAlerts) {
    answerer.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    // Starts at 7 so that a refused reading can be seen to leave the variable alone.
    double v = 7;
    EXPECT_FALSE(FromString("12x", &v, 0, 100, true));  // alert 87
    EXPECT_FALSE(FromString("120", &v, 0, 100, true));  // alert 13
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(FromString("12x", &v, 0, 100, false));
    // A low limit above the high one switches the range check off. In that mode malformed text is
    // still refused, but without an alert even when one is requested.
    EXPECT_FALSE(FromString("12x", &v, 1, 0, true));  // not checked: no alert
    EXPECT_TRUE(FromString("120", &v, 1, 0, true));
    EXPECT_EQ(v, 120);
    EXPECT_TRUE(FromString("   ", &v, -1, 1, true));  // empty is 0
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(FromString("+-", &v, 1, 0, false));  // its characters, but no number
    ASSERT_EQ(Alerts(), std::vector<std::string>({"stop alert 6", "stop alert 6"}));
    // Both messages come from the general list: 87, then 13.
    EXPECT_NE(answerer.asked()[0].lines[1].find("Please enter a number:"), std::string::npos)
        << answerer.asked()[0].lines[1];
    EXPECT_NE(answerer.asked()[1].lines[1].find("out of range"), std::string::npos);

    // A float keeps its value when the text is refused.
    float f = 2.5f;
    Type(1, "abc");
    EXPECT_FALSE(GetFloatIText(dialog, 1, &f, 0, 10, false));
    EXPECT_EQ(f, 2.5f);
    Type(1, "4.5");
    EXPECT_TRUE(GetFloatIText(dialog, 1, &f, 0, 10, false));
    EXPECT_EQ(f, 4.5f);
}

TEST_F(NumericFields, WholeNumbersTakeBlanksAndALeadingMinusOnly) {
    // Three answers for the three alerts marked below. The refusals made with the limits 1 and 0
    // raise none, which the count at the end confirms.
    answerer.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    long v = 0;
    // Blanks are dropped even between digits, so this reads as -42. A field of blanks alone is
    // refused here, whereas the double reading takes it as 0.
    Type(1, " - 4 2 ");
    EXPECT_TRUE(GetLongIText(dialog, 1, &v, -100, 100));
    EXPECT_EQ(v, -42);
    Type(1, "4-2");
    EXPECT_FALSE(GetLongIText(dialog, 1, &v, -100, 100));  // alert 12
    Type(1, "   ");
    EXPECT_FALSE(GetLongIText(dialog, 1, &v, -100, 100));  // alert 12
    Type(1, "101");
    EXPECT_FALSE(GetLongIText(dialog, 1, &v, -100, 100));  // alert 13
    EXPECT_TRUE(GetLongIText(dialog, 1, &v, 1, 0));  // unchecked
    EXPECT_EQ(v, 101);
    Type(1, "99999999999999999999999");
    EXPECT_FALSE(GetLongIText(dialog, 1, &v, 1, 0));  // too long for any field
    short s = 0;
    // A short ends at 32767, so 70000 is refused although the range check is off.
    Type(1, "70000");
    EXPECT_FALSE(GetShortIText(dialog, 1, &s, 1, 0));
    Type(1, "-300");
    EXPECT_TRUE(GetShortIText(dialog, 1, &s, -1000, 1000));
    EXPECT_EQ(s, -300);
    EXPECT_EQ(answerer.asked().size(), 3u);
    EXPECT_TRUE(answerer.failures().empty());
}

TEST_F(NumericFields, TheQuickReadingStartsOnlyWithAMinusOrADigit) {
    struct Case {
        const char* text;
        // The quick reading stops at the first character that cannot continue the number, so
        // 12.5kg gives 12.5, and it gives 0 when it cannot start. A full value of -1 marks refused
        // text, because v holds -1 before the call.
        double quick, full;
    } cases[] = {{" 12.5kg", 12.5, -1}, {".5", 0, 0.5}, {"+5", 0, 5}, {"-3", -3, -3}, {"x", 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Type(1, c.text);
        EXPECT_DOUBLE_EQ(QGetDoubleIText(dialog, 1), c.quick);
        double v = -1;
        FromString(c.text, &v, 1, 0, false);
        EXPECT_DOUBLE_EQ(v, c.full);
    }
}

TEST_F(NumericFields, LengthsConvertAndAreWrittenWithTheirUnitsPrecision) {
    // The third argument is pixels per inch and the fourth the length that percent counts against.
    // One centimetre at 254 is 254 / 2.54 = 100 pixels, and 50 pixels against 200 are 25 percent.
    EXPECT_DOUBLE_EQ(units2pixels(1, kUnitPoints, 72.27, 0), 1);
    EXPECT_DOUBLE_EQ(units2pixels(1, kUnitCentimetres, 254, 0), 100);
    EXPECT_DOUBLE_EQ(pixels2units(50, kUnitPercent, 72, 200), 25);
    EXPECT_DOUBLE_EQ(units2pixels(2, kUnitPicas, 6.0225, 0), 2);
    EXPECT_DOUBLE_EQ(units2pixels(1.5, kUnitTwoInches, 100, 0), 300);
    // Unit numbers without a conversion, here 0 and 99, leave the value unchanged in both
    // directions.
    EXPECT_DOUBLE_EQ(units2pixels(7, 0, 300, 0), 7);
    EXPECT_DOUBLE_EQ(pixels2units(7, 99, 300, 0), 7);
    // Pixels are written whole, with halves rounded away from zero. The other units drop trailing
    // zeros but keep one decimal, so -0.0004 inches becomes -0.0 with its sign.
    struct Case {
        double value;
        short unit;
        const char* text;
    } cases[] = {{3.14159, kUnitInches, "3.142"}, {7.6, kUnitPixels, "8"},
                 {2.5, kUnitPixels, "3"},        {-2.5, kUnitPixels, "-3"},
                 {2.5, kUnitCentimetres, "2.5"}, {2.0, kUnitPoints, "2.0"},
                 {40000.4, kUnitPixels, "40000"}, {-0.0004, kUnitInches, "-0.0"},
                 {1234567.25, kUnitPicas, "1234567.25"}};
    for (const Case& c : cases) {
        PutDoubleUText(dialog, 2, c.value, c.unit);
        EXPECT_EQ(Text(2), c.text) << c.value << " in unit " << c.unit;
    }
}

TEST_F(NumericFields, ArrowKeysStepRegisteredFieldsWithinTheirLimits) {
    EditControlHelper helper(dialog);
    helper.TrapUpDownArrow(1, 0L, 100L, 5L);
    short unit = kUnitInches;
    double resolution = 100;
    // Limits and step are in pixels whatever unit is shown. The helper keeps the address of unit,
    // so that variable must live as long as the helper is used.
    helper.TrapUpDownArrow(2, 0.0, 300.0, 10.0, &unit, &resolution);
    auto key = [](UInt8 code, EventKind what = keyDown) {
        EventRecord e{};
        e.what = what;
        // The key code sits in the second byte of the message. The character byte stays 0, so
        // these keys are recognised by code alone: 0x7E up, 0x7D down, 0x7B left.
        e.message = UInt32(code) << 8;
        return e;
    };
    EventRecord up = key(0x7E), down = key(0x7D), repeat = key(0x7E, autoKey), left = key(0x7B);
    // 98 plus the step of 5 would be 103 and is held at 100. All three digits are then selected,
    // so typing replaces them.
    Type(1, "98");
    EXPECT_TRUE(helper.HandleEvent(1, &up));
    EXPECT_EQ(Text(1), "100");
    TEHandle te = GetDialogTextEditHandle(dialog);
    ASSERT_NE(te, nullptr);
    EXPECT_EQ((*te)->selStart, 0);
    EXPECT_EQ((*te)->selEnd, 3);
    EXPECT_TRUE(helper.HandleEvent(1, &repeat));  // held at its limit, still handled
    EXPECT_EQ(Text(1), "100");
    Type(1, "1");
    EXPECT_TRUE(helper.HandleEvent(1, &down));
    EXPECT_EQ(Text(1), "0");
    EXPECT_FALSE(helper.HandleEvent(1, &left));
    Type(1, "abc");
    EXPECT_FALSE(helper.HandleEvent(1, &up));
    Type(1, "200");  // beyond its limits: not a value it steps
    EXPECT_FALSE(helper.HandleEvent(1, &up));
    EventRecord mouse{};
    mouse.what = mouseDown;
    EXPECT_FALSE(helper.HandleEvent(1, &mouse));
    EXPECT_FALSE(helper.HandleEvent(3, &up));  // not registered

    // In inches at 100 pixels an inch, steps of 10 pixels; the unit is read at each key.
    Type(2, "1.0");
    EXPECT_TRUE(helper.HandleEvent(2, &up));
    EXPECT_EQ(Text(2), "1.1");
    Type(2, "2.95");
    EXPECT_TRUE(helper.HandleEvent(2, &up));
    EXPECT_EQ(Text(2), "3.0");
    unit = kUnitPixels;
    Type(2, "295");
    EXPECT_TRUE(helper.HandleEvent(2, &down));
    EXPECT_EQ(Text(2), "285");
    Type(2, "3.5");  // 350 pixels: beyond the limit
    unit = kUnitInches;
    EXPECT_FALSE(helper.HandleEvent(2, &up));

    // A helper made without a dialog refuses to register fields. It throws a plain const char*,
    // which a handler for std::exception would not catch.
    EditControlHelper unbound;
    EXPECT_THROW(unbound.TrapUpDownArrow(1, 0L, 1L, 1L), const char*);
}

}  // namespace
