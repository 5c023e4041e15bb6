/*
 * Loads a small palette layout from a temporary file through the item factory, then drives its
 * check boxes and labels with queued mouse events and reads the results back from the native
 * controls. Named data sources held by the fixture join the two sides: a click must reach the
 * source, and a change of the source must reach the control, its caption or its help tag. The last
 * test needs no fixture and scans the layout files of the source tree as text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/controls/TooltipControl.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacCheckBox.h"
#include "framework/mac/MacLabel.h"
#include "framework/mac/MacPalette.h"
#include "framework/strings/StringTable.h"
#include "platform/cf/CFBase.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/HelpTags.h"
#include "tests/SourceTree.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// A free palette at (100, 50): two check boxes (one bound, with a bound tool tip; one free,
// small, with a fixed one) and labels of a percentage, a wrapped text and a truncated one.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="300" height="160" caption="Checks" visible="true">
    <checkbox x="10" y="10" width="120" height="20" caption="Wet paint"
              data-source="check-test-wet" tool-tip="data-source:check-test-tip"/>
    <checkbox x="150" y="10" width="120" height="20" caption="Free" style="small"
              tool-tip="Toggles itself"/>
    <label x="10" y="40" width="120" height="14" data-source="check-test-amount"
           format="percent"/>
    <label x="10" y="60" width="60" height="40" caption="A caption long enough to wrap"
           text-style="wrap"/>
    <label x="150" y="60" width="60" height="14" caption="A caption cut at its end"
           text-style="right"/>
  </palette>
</lumivar-ui>
)";

class CheckBoxesAndLabels : public EventsFixture {
protected:
    // The order matters: the services and the percent string are in place before the load, because
    // the labels format their captions from them, and the layout has to be on disk before the
    // factory reads it.
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        // A Rect lists top, left, bottom, right, so this is a screen 1024 wide and 768 tall,
        // whatever display the test runs on.
        s.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        install_framework_services(&s);
        String::Table::instance().setString(L"NTS_General", L"Percent", L"%");
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Checks.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        // Children are sorted by type in the order the palette holds them, and the tests rely on
        // that order: boxes[0] is the bound box, boxes[1] the free one, and labels run percentage,
        // wrapped, truncated.
        for (IFrameworkObject* child : palette->getChildren()) {
            if (auto* c = dynamic_cast<Mac::CheckBox*>(child)) boxes.push_back(c);
            if (auto* l = dynamic_cast<Mac::Label*>(child)) labels.push_back(l);
        }
        // The tests index both vectors without checking, so a wrong count has to stop here.
        ASSERT_EQ(boxes.size(), 2u);
        ASSERT_EQ(labels.size(), 3u);
        Pump();
    }
    void TearDown() override {
        // The items go first, while the data sources they are bound to, members of this fixture,
        // still exist.
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    // A point of the palette's content as a global one.
    static ::Point At(short h, short v) { return ::Point{short(50 + v), short(100 + h)}; }
    // Takes a global point, as At returns. Press and release are both queued before the pump, so
    // the release is already waiting when the press is handled.
    static void ClickAt(::Point p) {
        Mouse(kEventMouseDown, p.h, p.v);
        Mouse(kEventMouseUp, p.h, p.v);
        Pump();
    }
    // Keeps two failures apart: "(none)" when the control gives no help content, an empty string
    // when the content is not a CFString.
    static std::wstring HelpText(ControlRef control) {
        HMHelpContentRec help;
        if (HMGetControlHelpContent(control, &help) != noErr) return L"(none)";
        if (help.content[kHMMinimumContentIndex].contentType != kHMCFStringContent) return L"";
        return CFStringGetWideString(help.content[kHMMinimumContentIndex].tagCFString);
    }

    // Declared before the palette is built: the controls bind to them by name.
    DataSource<bool> wet_{"check-test-wet", false, false};
    DataSource<std::wstring> tip_{"check-test-tip", L"Paints into wet paint", false};
    // Percentages are in 65536ths: 32768 / 65536 shows as 50%, 16384 as 25%.
    DataSource<long> amount_{"check-test-amount", 32768, false};
    FrameworkTestServices services_;
    TestTempFolder folder_;
    // These pointers are borrowed from the factory's items and are good only until TearDown
    // finalizes it.
    Mac::Palette* palette = nullptr;
    std::vector<Mac::CheckBox*> boxes;
    std::vector<Mac::Label*> labels;
};

}  // namespace

TEST_F(CheckBoxesAndLabels, AClickFlipsTheBoundSourceAndTheBoxFollowsIt) {
    ControlRef bound = boxes[0]->getControlRef();
    ASSERT_TRUE(bound);
    EXPECT_EQ(GetControl32BitValue(bound), 0);
    // At(20, 20) is global (120, 70), inside the bound box, which spans 10 to 130 across and 10 to
    // 30 down in the palette.
    ClickAt(At(20, 20));
    EXPECT_TRUE(wet_.getValue());
    EXPECT_EQ(GetControl32BitValue(bound), 1);
    ClickAt(At(20, 20));
    EXPECT_FALSE(wet_.getValue());
    EXPECT_EQ(GetControl32BitValue(bound), 0);
    // A change from outside shows.
    wet_ = true;
    EXPECT_EQ(GetControl32BitValue(bound), 1);

    // Without a source the box toggles itself.
    ControlRef free = boxes[1]->getControlRef();
    ClickAt(At(160, 20));
    EXPECT_EQ(GetControl32BitValue(free), 1);
    // Still true from the assignment above: the free box's click must not leak into the other
    // box's source.
    EXPECT_TRUE(wet_.getValue());
    ControlSize size = 0;
    GetControlData(free, kControlEntireControl, kControlSizeTag, sizeof size, &size, nullptr);
    EXPECT_EQ(size, kControlSizeSmall);
    ControlFontStyleRec style{};
    GetControlFontStyle(free, &style);
    // The font field means something only when its flag is set, so the flag is checked first.
    EXPECT_TRUE(style.flags & kControlUseFontMask);
    EXPECT_EQ(style.font, kControlFontSmallSystemFont);
}

// Moved and sized, the box's control takes the object's place and size, which anchoring may
// change from those given.
TEST_F(CheckBoxesAndLabels, AMovedBoxTakesTheObjectsSize) {
    Mac::CheckBox& box = *boxes[0];
    box.moveAndSize(10, 30, 90, 18);
    ::Rect r;
    GetControlBounds(box.getControlRef(), &r);
    // A Rect holds edges, not a size: right is 10 + 90 = 100 and bottom 30 + 18 = 48.
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{10, 30, 100, 48}));
    // Anchored to both sides: as wide as the palette's client area.
    box.setAnchorStyle(IFrameworkObject::kAnchorLeft | IFrameworkObject::kAnchorRight);
    // The same numbers as before, but now the anchors decide the width and the 90 gives way; the
    // height of 18 stays.
    box.moveAndSize(10, 30, 90, 18);
    const long wide = palette->getClientRect().width;
    // Were the client area no wider than 90, the checks below could not tell a stretched box from
    // an unstretched one.
    ASSERT_GT(wide, 90);
    ASSERT_EQ(box.getObjectRect().width, wide);
    GetControlBounds(box.getControlRef(), &r);
    EXPECT_EQ(r.right - r.left, wide);
    EXPECT_EQ(r.bottom - r.top, 18);
}

TEST_F(CheckBoxesAndLabels, LabelsShowTheirSourceFormattedAndWrapOrTruncate) {
    EXPECT_EQ(labels[0]->getCaption(), L"50%");
    amount_ = 16384;
    EXPECT_EQ(labels[0]->getCaption(), L"25%");
    CFStringRef shown = nullptr;
    GetControlData(labels[0]->getControl(), kControlEntireControl, kControlStaticTextCFStringTag,
                   sizeof shown, &shown, nullptr);
    ASSERT_TRUE(shown);
    EXPECT_EQ(CFStringGetWideString(shown), L"25%");
    // The string read from the control comes with a reference that the caller must release.
    CFRelease(shown);

    struct Case {
        Mac::Label* label;
        Boolean multiline;
        TruncCode trunc;
        SInt16 just;
    };
    // A truncation code of -1 means none and 0 cuts at the end; a justification of 0 is the
    // default and -1 is flush right.
    for (const Case& c : {Case{labels[1], true, TruncCode(-1), 0}, Case{labels[2], false, 0, -1}}) {
        // Both start at values the case does not expect, so a read that writes nothing fails the
        // test.
        Boolean multiline = !c.multiline;
        TruncCode trunc = 7;
        GetControlData(c.label->getControl(), kControlEntireControl,
                       kControlStaticTextIsMultilineTag, sizeof multiline, &multiline, nullptr);
        GetControlData(c.label->getControl(), kControlEntireControl, kControlStaticTextTruncTag,
                       sizeof trunc, &trunc, nullptr);
        ControlFontStyleRec style{};
        GetControlFontStyle(c.label->getControl(), &style);
        EXPECT_EQ(multiline, c.multiline);
        EXPECT_EQ(trunc, c.trunc);
        EXPECT_EQ(style.just, c.just);
    }
}

TEST_F(CheckBoxesAndLabels, DisabledLabelsBlendTheirTextIntoTheBackground) {
    // 216 widened to 16 bits is 216 * 257 = 55512, and a quarter of black text over it leaves
    // 55512 * 0.75 = 41634.
    EXPECT_EQ(Mac::Label::disabledComponent(216, 0.25f), 41634);
    Mac::Label* label = labels[1];
    label->setDisabledAlpha(0.25f);
    label->disable();
    ControlFontStyleRec style{};
    GetControlFontStyle(label->getControl(), &style);
    // A compositing label stays readable through a blended text colour, while the other kind is
    // simply deactivated, so each has its own evidence.
    if (label->isCompositing()) {
        EXPECT_TRUE(style.flags & kControlUseForeColorMask);
        EXPECT_EQ(style.foreColor.red, Mac::Label::disabledComponent(217, 0.25f));
        label->enable();
        GetControlFontStyle(label->getControl(), &style);
        EXPECT_EQ(style.foreColor.red, 0);
    } else {
        EXPECT_FALSE(IsControlActive(label->getControl()));
        label->enable();
        EXPECT_TRUE(IsControlActive(label->getControl()));
    }
}

TEST_F(CheckBoxesAndLabels, ToolTipsAreHelpTagsFixedOrFollowingTheirSource) {
    EXPECT_EQ(HelpText(boxes[0]->getControlRef()), L"Paints into wet paint");
    EXPECT_EQ(HelpText(boxes[1]->getControlRef()), L"Toggles itself");
    // No pump follows: the help content must change as soon as the source does.
    tip_ = L"Dries the paint";
    EXPECT_EQ(HelpText(boxes[0]->getControlRef()), L"Dries the paint");

    // Shown after the rest of half a second on the control.
    EventRecord e;
    Mouse(kEventMouseMoved, At(60, 20).h, At(60, 20).v);
    WaitNextEvent(everyEvent, &e, 24, nullptr);  // 0.4 s
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));
    // The waits add up: 24 + 12 = 36 ticks, past the 30 that make half a second.
    WaitNextEvent(everyEvent, &e, 12, nullptr);  // 0.6 s
    std::string text;
    ASSERT_TRUE(HMShownTag(&text, nullptr));
    EXPECT_EQ(text, "Dries the paint");
}

// A label laid out two lines or more tall in a shipped layout wraps its text: otherwise it draws
// one line and the rest of a question's text is never shown.
TEST(ShippedLayouts, TallLabelsWrapTheirText) {
    // The label pattern runs to the next ">", across line breaks, since an element's attributes
    // may be spread over several lines.
    const std::regex label(R"(<label\b[^>]*>)"), height(R"(\bheight="(\d+)\")"),
        style(R"(\btext-style="([^"]*)\")");
    int tall = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceTreePath("resources"))) {
        if (entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), label), end; it != end; ++it) {
            const std::string element = it->str();
            std::smatch h, s;
            // Labels without a numeric height are skipped along with the short ones; 30 already
            // counts as tall, 29 does not.
            if (!std::regex_search(element, h, height) || std::stoi(h[1]) < 30) continue;
            ++tall;
            // The style may hold several words, so "wrap" is looked for anywhere in it; a tall
            // label with no text-style fails.
            const bool wraps = std::regex_search(element, s, style) && s[1].str().find("wrap") != std::string::npos;
            EXPECT_TRUE(wraps) << entry.path().filename() << ": " << element;
        }
    }
    // Without this the test would pass when the scan found no tall label at all.
    EXPECT_GT(tall, 0);  // the question of a CMYK image's profiles has one
}
