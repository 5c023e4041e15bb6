/*
 * Drives a set of Mac edit fields, sliders, combo boxes and a curved slider through real window
 * events and checks what reaches the data sources behind them, and what comes back. The fixture
 * writes an XML layout to a temporary folder, loads it through the item factory and keeps pointers
 * to the controls it finds. A test then either sets a source and reads the control, or feeds keys
 * and mouse events, drains the queue and reads the source. Numeric sources hold 16.16 fixed-point
 * values, while the slider controls hold thousandths, so 0.3 is 19661 in a source and 300 in a
 * control.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacComboBox.h"
#include "framework/mac/MacCurvedSlider.h"
#include "framework/mac/MacLabel.h"
#include "framework/mac/MacMaskedEdit.h"
#include "framework/mac/MacPalette.h"
#include "framework/mac/MacSlider.h"
#include "framework/strings/StringTable.h"
#include "platform/cf/CFBase.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Controls.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;
using FRect = Vexlo::Lumivar::Framework::Rect;

namespace {

// A free palette at (100, 50) of an edit field, a slider with caption, tick captions, ticks and
// edit field, a discrete slider without edit field, a combo box of numbered items and one of a
// list source; another at (500, 50) filled by a curved slider.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="320" height="220" caption="Edits" visible="true">
    <masked-edit x="10" y="10" width="60" height="20" data-source="edit-test-size"
                 format="float" precision="1" min="0" max="100" step="1"/>
    <slider x="10" y="40" width="200" height="54" caption="Opacity" ticks="true" edit="true"
            start-tick-caption="Low" end-tick-caption="Test|High" data-source="edit-test-opacity"
            enabled="data-source:edit-test-enabled"
            min="0" max="1" step="0.1" format="float" precision="3"/>
    <slider x="10" y="100" width="200" height="36" mode="discrete" min="0" max="1"
            step="0.25" data-source="edit-test-steps" thumb="sideways"/>
    <combo x="10" y="150" width="150" height="35" caption="Grain" item_0="Test|Fine"
           item_1="Test|Coarse" item_3="Test|Never" data-source="edit-test-grain"/>
    <combo x="170" y="150" width="120" height="20" items="data-source:edit-test-papers"
           data-source="edit-test-paper"/>
  </palette>
  <palette x="500" y="50" width="300" height="300" caption="Arc" visible="true">
    <curved-slider caption="Angle" data-source="edit-test-angle" format="float" precision="2"
                   angular-width="90" update="release"/>
  </palette>
</lumivar-ui>
)";

// Owns the data sources, the layout folder and the pointers to the loaded controls. The sources
// are members, so they exist before SetUp loads the layout and are destroyed after TearDown has
// finalized the factory.
class EditsSlidersCombos : public EventsFixture {
protected:
    // The order matters: the services, the string table and the layout folder have to be in place
    // before the load, since building the controls uses them. A failed ASSERT here ends SetUp, and
    // gtest then skips the test body but still runs TearDown.
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices services = framework_services();
        // A ::Rect is ordered top, left, bottom, right, so this is a screen 1024 wide and 768
        // high, whatever display the tests run on.
        services.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        // The lambda reads the static at each call rather than once, so a test can switch the
        // system version after the controls have been built.
        services.system_version = [] { return version; };
        install_framework_services(&services);
        String::Table& strings = String::Table::instance();
        // These are the entries behind the "Test|..." captions and items of the layout. The
        // layout's "Low" has no such prefix and is shown as written.
        strings.setString(L"Test", L"Fine", L"Fine", 0);
        strings.setString(L"Test", L"Coarse", L"Coarse", 1);
        strings.setString(L"Test", L"Never", L"Never", 2);
        strings.setString(L"Test", L"High", L"High", 3);
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Edits.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        // The file has to be closed before the load, or part of the text could still sit in the
        // stdio buffer and the factory would read a truncated layout.
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        ASSERT_EQ(ItemFactory::instance()->roots().size(), 2u);
        // Roots come in the order of the layout: the palette of edits first, the one with the arc
        // last.
        palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        arcPalette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().back());
        ASSERT_TRUE(palette && arcPalette);
        // Children are sorted by type and keep the layout's order, so sliders[0] is the full
        // "Opacity" slider, sliders[1] the discrete one, combos[0] the numbered "Grain" list and
        // combos[1] the list of papers. Adding a control of these types to the layout shifts the
        // indices the tests rely on.
        for (IFrameworkObject* child : palette->getChildren()) {
            if (auto* e = dynamic_cast<Mac::MaskedEdit*>(child)) edit = e;
            if (auto* s = dynamic_cast<Mac::Slider*>(child)) sliders.push_back(s);
            if (auto* c = dynamic_cast<Mac::ComboBox*>(child)) combos.push_back(c);
        }
        ASSERT_TRUE(edit);
        ASSERT_EQ(sliders.size(), 2u);
        ASSERT_EQ(combos.size(), 2u);
        ASSERT_EQ(arcPalette->getChildren().size(), 1u);
        arc = dynamic_cast<Mac::CurvedSlider*>(arcPalette->getChildren().front());
        ASSERT_TRUE(arc);
        // Empties the queue of whatever building the windows left there, so that a test begins
        // with its own events only.
        Pump();
    }
    // The controls go first, while the sources they are bound to are still alive. The version is
    // static and outlives the fixture, so it is put back here; otherwise the test that lowers it
    // would change the ones run after it.
    void TearDown() override {
        ItemFactory::finalize();
        version = 0x1058;
        EventsFixture::TearDown();
    }
    // Takes events until none is waiting. The records themselves are thrown away: the effect comes
    // from the handlers that run while the events are fetched.
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    // Drains the queue after each key, so the field has dealt with one character before the next
    // arrives and a test can check the result straight after the call.
    static void Key(UInt8 ch, UInt32 mods = 0) {
        FeedKey(0, ch, mods);
        Pump();
    }
    static void Type(const char* text) {
        for (const char* c = text; *c; ++c) Key(UInt8(*c));
    }
    // A point of a palette's content as a global one.
    static ::Point At(Mac::Palette* p, long h, long v) {
        ::Rect content;
        // The content region leaves out the title bar and is given in global coordinates, so
        // adding an offset within the content gives a place the mouse functions can use. A ::Point
        // takes v before h.
        GetWindowBounds(p->getWindowRef(), kWindowContentRgn, &content);
        return ::Point{short(content.top + v), short(content.left + h)};
    }
    // The rectangle is relative to the window and not to the screen; pass it through At before
    // clicking on it.
    static ::Rect Bounds(ControlRef c) {
        ::Rect r{0, 0, 0, 0};
        GetControlBounds(c, &r);
        return r;
    }
    // The result starts as null, so a window in which no control has the focus gives null.
    static ControlRef FocusOf(WindowRef w) {
        ControlRef c = nullptr;
        GetKeyboardFocus(w, &c);
        return c;
    }
    // The end of 32767 lies beyond any text used here and selects up to the last character. The
    // next typed character then replaces the old text instead of being inserted into it.
    static void SelectAll(ControlRef field) {
        const ControlEditTextSelectionRec all{0, 32767};
        SetControlData(field, kControlEntireControl, kControlEditTextSelectionTag, sizeof all, &all);
    }
    // Asks sliders[0], the one declared with edit="true"; the discrete slider has no field.
    Mac::MaskedEdit* SliderEdit() {
        return dynamic_cast<Mac::MaskedEdit*>(sliders[0]->getEditControl());
    }

    // Hexadecimal digits read as a version: 0x1058 is 10.5.8 and 0x1049 is 10.4.9. It is static so
    // that the service lambda can read it without capturing the fixture.
    static long version;
    // Declared before the palettes are built: the controls bind to them by name.
    DataSource<long> size_{"edit-test-size", 10 * 65536, false};
    // 0.3 * 65536 is 19660.8, rounded to 19661.
    DataSource<long> opacity_{"edit-test-opacity", 19661, false};
    DataSource<long> steps_{"edit-test-steps", 0, false};
    // This combo box stores the index of its item; the one bound to paper_ stores the item's text.
    DataSource<short> grain_{"edit-test-grain", 1, false};
    DataSource<std::vector<std::wstring>> papers_{
        "edit-test-papers", std::vector<std::wstring>{L"Laid", L"Rough", L"Smooth"}, false};
    DataSource<std::wstring> paper_{"edit-test-paper", L"Rough", false};
    DataSource<long> angle_{"edit-test-angle", 65536, false};
    DataSource<bool> enabled_{"edit-test-enabled", true, false};
    FrameworkTestServices services_;
    TestTempFolder folder_;
    Mac::Palette* palette = nullptr;
    Mac::Palette* arcPalette = nullptr;
    Mac::MaskedEdit* edit = nullptr;
    std::vector<Mac::Slider*> sliders;
    std::vector<Mac::ComboBox*> combos;
    Mac::CurvedSlider* arc = nullptr;
};
long EditsSlidersCombos::version = 0x1058;

// Counts the changes of a source and keeps the values it took.
struct Changes : IDataListener {
    explicit Changes(DataSource<long>& source) { source.registerForChangeNotifications(this, false); }
    void onSourceChanged(const IDataSource* source) override {
        seen.push_back(static_cast<const DataSource<long>*>(source)->getValue());
    }
    std::vector<long> seen;
};

}  // namespace

// The first half checks the rectangles worked out within the slider, the second where the child
// controls really ended up in the window, which is the same rectangle shifted by the slider's
// place.
TEST_F(EditsSlidersCombos, SlidersLayOutCaptionTicksAndEditField) {
    Mac::Slider* full = sliders[0];
    struct Case {
        FRect got, want;
    };
    // 200 x 54: an 18-pixel caption band, the track, an 18-pixel tick-caption band.
    for (const Case& c : {Case{full->getDefaultSliderRect(), FRect(0, 18, 160, 18)},
                          Case{full->getDefaultChildLabelRect(), FRect(0, 0, 200, 18)},
                          Case{full->getDefaultChildEditRect(), FRect(168, 18, 32, 18)},
                          Case{full->getDefaultStartTickLabelRect(), FRect(0, 36, 168, 18)},
                          Case{full->getDefaultEndTickLabelRect(), FRect(84, 36, 84, 18)},
                          Case{sliders[1]->getDefaultSliderRect(), FRect(0, 0, 200, 36)}}) {
        EXPECT_EQ(c.got.x, c.want.x);
        EXPECT_EQ(c.got.y, c.want.y);
        EXPECT_EQ(c.got.width, c.want.width);
        EXPECT_EQ(c.got.height, c.want.height);
    }
    // The children sit there in the window, beside the slider at (10, 40).
    auto* caption = dynamic_cast<Mac::Label*>(full->getCaptionLabel());
    auto* end = dynamic_cast<Mac::Label*>(full->getEndTickLabel());
    ASSERT_TRUE(caption && end && full->getStartTickLabel() && SliderEdit());
    EXPECT_EQ(caption->getCaption(), L"Opacity");
    EXPECT_EQ(end->getCaption(), L"High");
    EXPECT_EQ(dynamic_cast<Mac::Label*>(full->getStartTickLabel())->getCaption(), L"Low");
    EXPECT_EQ(Bounds(caption->getControl()).left, 10);
    EXPECT_EQ(Bounds(caption->getControl()).top, 40);
    // 10 + 84 across and 40 + 36 down: the slider's place plus the end caption's rectangle.
    EXPECT_EQ(Bounds(end->getControl()).left, 94);
    EXPECT_EQ(Bounds(end->getControl()).top, 76);
    ControlFontStyleRec style{};
    GetControlFontStyle(end->getControl(), &style);
    // -1 is right justification, so the end caption finishes at the right edge of its rectangle.
    EXPECT_EQ(style.just, -1);
    const ::Rect field = Bounds(SliderEdit()->getControlRef());
    // 10 + 168, and 32 wide, which ends at 210, the right edge of the slider as a whole.
    EXPECT_EQ(field.left, 178);
    EXPECT_EQ(field.right, 210);
    EXPECT_EQ(Bounds(full->getControlRef()).left, 10);
    EXPECT_EQ(Bounds(full->getControlRef()).right, 170);
    // The bare slider has no edit field and keeps its thumb for a word it does not know.
    EXPECT_EQ(sliders[1]->getEditControl(), nullptr);
    EXPECT_EQ(sliders[1]->getThumb(), Slider::kThumbBottom);
    EXPECT_EQ(sliders[1]->getCaptionLabel(), nullptr);
    EXPECT_TRUE(full->hasTicks() && !full->isDiscrete() && sliders[1]->isDiscrete());
}

// The control is coarser than the source, so a value that came back from the control would be
// altered: 1 becomes 0 thousandths and 32767 becomes 500, which is 32768. The source must keep
// exactly what was set.
TEST_F(EditsSlidersCombos, ValuesSetFromOutsideStayAsTheyAre) {
    Mac::Slider* slider = sliders[0];
    Changes changes(opacity_);
    // Each value differs from the one before it, so each assignment should give one notification.
    // A second entry in "seen" would mean that the slider had written its rounded value back.
    for (long v : {1L, 19661L, 32767L, 32768L, 43690L, 65535L, 65536L, 65000L}) {
        changes.seen.clear();
        opacity_ = v;
        EXPECT_EQ(opacity_.getValue(), v);
        EXPECT_EQ(changes.seen, std::vector<long>{v}) << v;
        // For example 43690 / 65536 * 1000 is 666.65, which the control holds as 667.
        EXPECT_EQ(GetControl32BitValue(slider->getControlRef()),
                  std::lround(double(v) / 65536.0 * 1000.0))
            << v;
        EXPECT_EQ(slider->getEditValue().getValue(), v);
    }
    opacity_ = 19661;
    EXPECT_EQ(SliderEdit()->getText(), L"0.300");
    EXPECT_EQ(GetControl32BitValue(slider->getControlRef()), 300);
}

// Unlike the continuous slider, a discrete one does write back: the source itself moves to the
// nearest step.
TEST_F(EditsSlidersCombos, DiscreteSlidersSnapToTheirStep) {
    steps_ = 19661;  // 0.3
    // 0.3 is 300 thousandths, or 1.2 steps of 250, and rounds to one step. 250 thousandths is
    // 16384 in the source.
    EXPECT_EQ(GetControl32BitValue(sliders[1]->getControlRef()), 250);
    EXPECT_EQ(steps_.getValue(), 16384);
    steps_ = 45875;  // 0.7
    // 700 / 250 is 2.8 and rounds to three steps, 750 thousandths: 0.75 * 65536 = 49152.
    EXPECT_EQ(steps_.getValue(), 49152);
    // A step below a thousandth snaps to thousandths, never dividing by zero.
    EXPECT_EQ(Mac::Slider::snapInterval(0.0), 1);
    EXPECT_EQ(Mac::Slider::snapInterval(0.0001), 1);
    EXPECT_EQ(Mac::Slider::snapInterval(0.25), 250);
    // -130 / 250 is -0.52, so the nearest multiple is -250. Negative values round to the nearest
    // step too and are not cut towards zero.
    EXPECT_EQ(Mac::Slider::snap(-130, 250), -250);
    EXPECT_EQ(Mac::Slider::snap(374, 250), 250);
    // 375 is exactly halfway, 1.5 steps, and goes up; 374 still goes down.
    EXPECT_EQ(Mac::Slider::snap(375, 250), 500);
}

// The limits of 1e20 are far outside 32 bits once turned into thousandths. They have to be pinned
// before the conversion, since converting a double that is out of range to an integer is undefined
// in C++.
TEST_F(EditsSlidersCombos, RangesBeyondTheControlAreHeldAtItsEnds) {
    Mac::Slider wide(palette);
    Object::Attributes a{{"min", "-1e20"}, {"max", "1e20"}, {"step", "1e30"}, {"mode", "discrete"},
                         {"ticks", "true"}, {"data-source", "edit-test-steps"}};
    wide.initializeAttributes(a);
    wide.create();
    EXPECT_EQ(GetControl32BitMaximum(wide.getControlRef()), INT32_MAX);
    EXPECT_EQ(GetControl32BitMinimum(wide.getControlRef()), INT32_MIN);
    steps_ = LONG_MAX;
    EXPECT_EQ(GetControl32BitValue(wide.getControlRef()), INT32_MAX);
    // The conversion to fixed point saturates in the same way at the ends of a long.
    EXPECT_EQ(Slider::toFixed(1e300), LONG_MAX);
    // The slider is a local object that the palette lists as a child. It is taken out before it
    // goes out of scope, so the palette does not keep a pointer to a dead object.
    palette->removeChild(&wide);
}

// Follows one drag through the whole chain: the mouse moves the control, the control's thousandths
// are written to the source, and the source updates the field.
TEST_F(EditsSlidersCombos, ADragMovesTheSourceLiveAndTheFieldFollows) {
    Changes changes(opacity_);
    ControlRef track = sliders[0]->getControlRef();
    const ::Rect b = Bounds(track);
    // The vertical middle of the track, so the press lands on the control whatever its height.
    const short v = short((b.top + b.bottom) / 2);
    const ::Point start = At(palette, b.left + 20, v);
    // Presses at the first point, moves through the two listed ones and releases. The second move
    // goes further right than the first, hence the rising values checked below.
    Click(start, {At(palette, b.left + 60, v), At(palette, b.right - 5, v)});
    Pump();
    // Each move of the thumb wrote the source at once, and the field shows the last.
    ASSERT_GE(changes.seen.size(), 2u);
    EXPECT_LT(changes.seen.front(), changes.seen.back());
    // After a drag the source holds the control's thousandths turned into fixed point, so its
    // precision is that of the control.
    EXPECT_EQ(opacity_.getValue(),
              Slider::toFixed(GetControl32BitValue(track) / 1000.0));
    EXPECT_EQ(sliders[0]->getEditValue().getValue(), opacity_.getValue());
    const std::wstring shown = SliderEdit()->getText();
    // The field shows three decimals, so the text may be off by up to 0.0005; the tolerance is
    // just above that.
    EXPECT_NEAR(std::wcstod(shown.c_str(), nullptr), opacity_.getValue() / 65536.0, 0.0006);
}

TEST_F(EditsSlidersCombos, TypingCommitsOnReturnAndLettersAreRefused) {
    ControlRef field = edit->getControlRef();
    WindowRef w = palette->getWindowRef();
    EXPECT_EQ(edit->getText(), L"10.0");
    const ::Rect b = Bounds(field);
    // The focus is gained here by a real click, which also covers the mouse path into the field.
    Click(At(palette, b.left + 5, (b.top + b.bottom) / 2));
    Pump();
    ASSERT_EQ(FocusOf(w), field);
    // Without this the typed characters would be added to "10.0" instead of replacing it.
    SelectAll(field);
    Type("2x5.5");
    // Typing alone leaves the source; the letter never reached the field.
    EXPECT_EQ(edit->getText(), L"25.5");
    EXPECT_EQ(size_.getValue(), 10 * 65536);
    // Return parses the text and writes the source; with the version at 0x1058 it also gives up
    // the focus.
    Key('\r');
    EXPECT_EQ(size_.getValue(), long(25.5 * 65536));
    EXPECT_EQ(FocusOf(w), nullptr);
    // The up arrow steps the source by the step.
    SetKeyboardFocus(w, field, kControlEditTextPart);
    Key(0x1E);
    // 25.5 plus the layout's step of 1. An arrow writes the source at once, without a Return, and
    // the text follows.
    EXPECT_EQ(size_.getValue(), long(26.5 * 65536));
    EXPECT_EQ(edit->getText(), L"26.5");
}

// Three ways of committing a typed value, run with a system version below 10.5, where Return
// commits but leaves the focus in the field.
TEST_F(EditsSlidersCombos, ReturnKeepsTheFocusBeforeTenFiveAndTabAndFocusLossCommit) {
    // Set after the palettes were built; it still takes effect because the service reads the
    // variable at each call.
    version = 0x1049;
    ControlRef field = SliderEdit()->getControlRef();
    WindowRef w = palette->getWindowRef();
    SetKeyboardFocus(w, field, kControlEditTextPart);
    SelectAll(field);
    Type("0.5");
    Changes typed(opacity_);
    Key('\r');
    EXPECT_EQ(opacity_.getValue(), 32768);
    // One entry shows that the way back through the slider adds no second write: 32768 is 500
    // thousandths, which converts to 32768 again.
    EXPECT_EQ(typed.seen, std::vector<long>{32768});
    // The same text again parses the same value: nothing is told.
    Key('\r');
    EXPECT_EQ(typed.seen.size(), 1u);
    EXPECT_EQ(GetControl32BitValue(sliders[0]->getControlRef()), 500);
    EXPECT_EQ(FocusOf(w), field);
    // Typed, then the focus moves on with Tab: committed.
    SelectAll(field);
    Type("0.25");
    Key('\t');
    // 0.25 * 65536 = 16384. The next assertion only asks that the focus has left the field, not
    // where it went.
    EXPECT_EQ(opacity_.getValue(), 16384);
    EXPECT_NE(FocusOf(w), field);
    // Typed, then the focus is taken away.
    SetKeyboardFocus(w, edit->getControlRef(), kControlEditTextPart);
    SelectAll(edit->getControlRef());
    Type("7");
    // No key is involved here: losing the focus is enough by itself to commit the 7 typed before.
    ClearKeyboardFocus(w);
    EXPECT_EQ(size_.getValue(), 7 * 65536);
}

// The layout binds "enabled" to a source of its own. One write to it must reach the slider and the
// parts it created, in both directions.
TEST_F(EditsSlidersCombos, DisablingASliderDisablesItsLabelsAndField) {
    enabled_ = false;
    Mac::Slider* slider = sliders[0];
    EXPECT_FALSE(IsControlActive(slider->getControlRef()));
    EXPECT_FALSE(IsControlActive(SliderEdit()->getControlRef()));
    for (IFrameworkObject* label :
         {slider->getCaptionLabel(), slider->getStartTickLabel(), slider->getEndTickLabel()})
        EXPECT_FALSE(label->isEnabled());
    enabled_ = true;
    EXPECT_TRUE(IsControlActive(slider->getControlRef()));
    EXPECT_TRUE(slider->getEndTickLabel()->isEnabled());
}

// The field is built by hand on the palette and shares its source with "edit". It gives no
// precision, and the value 10 shows with one decimal.
TEST_F(EditsSlidersCombos, AReadOnlyFieldShowsItsValueAndRefusesTyping) {
    Mac::MaskedEdit locked(palette);
    Object::Attributes a{{"read-only", "true"}, {"format", "float"}, {"style", "small"},
                         {"data-source", "edit-test-size"}};
    locked.initializeAttributes(a);
    locked.create(std::string(), FRect(200, 10, 60, 20));
    EXPECT_EQ(locked.getText(), L"10.0");
    ControlFontStyleRec style{};
    GetControlFontStyle(locked.getControlRef(), &style);
    EXPECT_EQ(style.font, kControlFontSmallSystemFont);
    // Asks for the focus before typing, so the key has a chance to reach the field; the text must
    // stay the same.
    SetKeyboardFocus(palette->getWindowRef(), locked.getControlRef(), kControlEditTextPart);
    Type("5");
    EXPECT_EQ(locked.getText(), L"10.0");
    palette->removeChild(&locked);
}

// Without a "format" there is no number to step or limit, so the stepping call reports failure
// instead of changing the text.
TEST_F(EditsSlidersCombos, FieldsWithoutANumericFormatterNeitherStepNorLimit) {
    Mac::MaskedEdit text(palette);
    // "yes" is not taken as true, so the field stays editable.
    Object::Attributes a{{"read-only", "yes"}};
    text.initializeAttributes(a);
    text.create(std::string(), FRect(200, 10, 60, 20));
    EXPECT_FALSE(text.isReadOnly());
    EXPECT_FALSE(text.stepUp());
    EXPECT_EQ(text.getProxyType(), -1);
    EXPECT_EQ(edit->getProxyType(), 1);
    SInt16 code = 0, up = 0x1E;
    EventModifiers mods = 0;
    // The filter is called directly with the up arrow. With no number to step it passes the key
    // on, leaving the text field to treat it as an ordinary arrow.
    EXPECT_EQ(Mac::MaskedEdit::customKeyFilter(text.getControlRef(), &code, &up, &mods),
              kControlKeyFilterPassKey);
    palette->removeChild(&text);
}

// Covers both kinds of combo box: one with numbered items that stores an index, and one fed by a
// list source that stores a text. Picks by mouse, values set from outside and a replaced list are
// tried in turn.
TEST_F(EditsSlidersCombos, CombosListTheirItemsAndStoreThePick) {
    Mac::ComboBox* grain = combos[0];
    Mac::ComboBox* paper = combos[1];
    // Items 0 and 1; the list ends at the missing 2, so 3 is never read.
    EXPECT_EQ(grain->getItems(), (std::vector<std::wstring>{L"Fine", L"Coarse"}));
    EXPECT_EQ(grain->getSelectedItem(), 1);
    EXPECT_EQ(grain->getSelectedLabel(), L"Coarse");
    EXPECT_EQ(CountMenuItems(GetControlPopupMenuHandle(grain->getControlRef())), 2);
    ASSERT_TRUE(grain->getLabel());
    // The box starts at y 150 with a caption above it, which takes the top 14 pixels.
    EXPECT_EQ(Bounds(grain->getControlRef()).top, 150 + 14);
    {
        DialogAnswerer answers;
        // The answer is prepared before the click because a pop-up menu tracks the mouse until an
        // item is chosen; with no answer waiting, the click would have nobody to end it. The block
        // limits the answerer to this one menu.
        answers.PickPopUpItem({"Fine"});
        const ::Rect b = Bounds(grain->getControlRef());
        Click(At(palette, b.left + 10, (b.top + b.bottom) / 2));
        Pump();
    }
    EXPECT_EQ(grain_.getValue(), 0);
    grain_ = 5;  // outside the list: no selection
    // A pop-up control counts its items from 1, so 0 stands for no item, while getSelectedItem
    // counts from 0 and gives -1 for none.
    EXPECT_EQ(GetControl32BitValue(grain->getControlRef()), 0);
    EXPECT_EQ(grain->getSelectedLabel(), L"");

    EXPECT_EQ(paper->getSelectedLabel(), L"Rough");
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"Smooth"});
        const ::Rect b = Bounds(paper->getControlRef());
        Click(At(palette, b.left + 10, (b.top + b.bottom) / 2));
        Pump();
    }
    EXPECT_EQ(paper_.getValue(), L"Smooth");
    // The item shown picked again is a pick its listeners hear of, though the value stays.
    struct Told : Vexlo::Lumivar::Framework::IDataListener {
        int times = 0;
        void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource*) override { ++times; }
    } told;
    paper_.registerForChangeNotifications(&told, false);
    paper->notifySelectionChanged(paper->getSelectedItem());
    EXPECT_EQ(told.times, 1);
    EXPECT_EQ(paper_.getValue(), L"Smooth");
    // The listener is a local that dies before the source does, and the source changes again
    // below.
    paper_.unregisterForChangeNotifications(&told);
    // A new list rebuilds the menu and shows the stored text in it again.
    papers_ = std::vector<std::wstring>{L"Smooth", L"Laid"};
    EXPECT_EQ(CountMenuItems(GetControlPopupMenuHandle(paper->getControlRef())), 2);
    // "Smooth" was item 2 of the old list and is item 0 of the new one. The selection is found
    // again by its text; keeping the old index would point past the end.
    EXPECT_EQ(paper->getSelectedItem(), 0);
    paper_ = L"Hot pressed";
    EXPECT_EQ(paper->getSelectedItem(), -1);
    // Index 7 is beyond the two items, so the pick stores no item's text and nothing is read past
    // the list.
    paper->notifySelectionChanged(7);
    EXPECT_EQ(paper_.getValue(), L"");
}

// Sizes are derived from the palette's width of 300: with a unit of 10 the image takes 3 units, or
// 30, and the label 4.5 units, or 45. The radius is half the width less a margin of 15.4.
TEST_F(EditsSlidersCombos, TheCurvedSliderFollowsItsWidthAndItsSource) {
    // 300 wide: a unit of 10.
    EXPECT_DOUBLE_EQ(arc->geometry(CurvedSlider::kImageSize), 30);
    EXPECT_DOUBLE_EQ(arc->geometry(CurvedSlider::kLabelWidth), 45);
    EXPECT_DOUBLE_EQ(arc->geometry(CurvedSlider::kLabelHeight), 18.75);
    EXPECT_DOUBLE_EQ(arc->geometry(CurvedSlider::kArcRadius), 150 - 15.4);
    EXPECT_EQ(arc->getCentreButton(), nullptr);
    ASSERT_TRUE(arc->getLabelControl());
    EXPECT_EQ(arc->getLabelControl()->getCaption(), L"1.00");
    angle_ = 98304;
    // 98304 / 65536 is 1.5, held as 1500 thousandths and shown with the two decimals of the
    // layout's precision.
    EXPECT_EQ(GetControl32BitValue(arc->getControlRef()), 1500);
    EXPECT_EQ(arc->getLabelControl()->getCaption(), L"1.50");

    // Clamps of the angles.
    struct Case {
        const char* width;
        const char* pos;
        double wantWidth, wantPos;
    };
    // The first case is below both lower limits, the second above the upper limit of the width
    // with a position that is in range and must pass unchanged.
    for (const Case& c : {Case{"5", "-270", 10, -180}, Case{"200", "30", 180, 30}}) {
        Mac::CurvedSlider turned(arcPalette);
        Object::Attributes a{{"angular-width", c.width}, {"angular-pos", c.pos}};
        turned.initializeAttributes(a);
        EXPECT_DOUBLE_EQ(turned.geometry(CurvedSlider::kAngularWidth), c.wantWidth);
        EXPECT_DOUBLE_EQ(turned.geometry(CurvedSlider::kAngularPos), c.wantPos);
        arcPalette->removeChild(&turned);
    }
}

// With a position of 30 the high values lie at the left. The test works on the slider's own
// geometry, without mouse events: a value is turned into a point, the point is turned back by
// UnrotatePoint, and the slider must find the same value again.
TEST_F(EditsSlidersCombos, ATurnedCurvedSliderRunsTheOtherWay) {
    Mac::CurvedSlider turned(arcPalette);
    Object::Attributes a{{"angular-pos", "30"}, {"update", "live"}, {"caption", "Turned"},
                         {"data-source", "edit-test-angle"}};
    turned.initializeAttributes(a);
    turned.create();
    // The left end of the chord, turned with the slider: near the maximum.
    const ::Point left = turned.pointOfValue(1.95);
    turned.UpdateSlider(turned.UnrotatePoint(left), false);
    // The point has whole-pixel coordinates, so the value that comes back is only close to 1.95.
    // With "update" set to live, the source has it without any release.
    EXPECT_NEAR(angle_.getValue() / 65536.0, 1.95, 0.02);
    EXPECT_TRUE(turned.ThumbHit(turned.UnrotatePoint(left)));
    // Below the track, or beyond its ends by more than the thumb: no hit.
    const CGPoint centre = CGPointMake(CGFloat(turned.geometry(CurvedSlider::kCentreX)),
                                       CGFloat(turned.geometry(CurvedSlider::kCentreY)));
    EXPECT_FALSE(turned.ThumbHit(centre));
    const double R = turned.geometry(CurvedSlider::kArcRadius);
    // This point is at the right distance from the centre but level with it, outside the span of
    // the arc. It shows that a hit depends on the angle as well as on the radius.
    EXPECT_FALSE(turned.ThumbHit(CGPointMake(CGFloat(centre.x + R), centre.y)));
    arcPalette->removeChild(&turned);
}

// The layout gives this slider update="release", so the control's own value and the source differ
// while the button is down. The press, the move and the release are fed separately to look at that
// state.
TEST_F(EditsSlidersCombos, ADragAlongTheArcWritesOnReleaseAndTheLabelFollows) {
    Changes changes(angle_);
    const ::Point from = arc->pointOfValue(1.0), to = arc->pointOfValue(1.8);
    const ::Point middle = arc->pointOfValue(1.4);
    // Below the track: not the slider's.
    const ::Point below{short(from.v + 40), from.h};
    Click(At(arcPalette, below.h, below.v));
    Pump();
    EXPECT_TRUE(changes.seen.empty());

    // There is no release yet: Click would finish the gesture, and the state in the middle of the
    // drag could not be checked.
    Mouse(kEventMouseDown, At(arcPalette, from.h, from.v).h, At(arcPalette, from.h, from.v).v);
    Mouse(kEventMouseDragged, At(arcPalette, middle.h, middle.v).h,
          At(arcPalette, middle.h, middle.v).v);
    Pump();
    // Not live: the thumb and the label follow, the source waits for the release.
    EXPECT_TRUE(changes.seen.empty());
    EXPECT_NEAR(arc->getValue(), 1.4, 0.02);
    // Only the first decimal is compared, as the second depends on which whole pixel the point
    // fell on.
    EXPECT_EQ(arc->getLabelControl()->getCaption().substr(0, 3), L"1.4");
    // The button comes up at 1.8, not where the last move was, so the place of the release decides
    // the value.
    Mouse(kEventMouseUp, At(arcPalette, to.h, to.v).h, At(arcPalette, to.h, to.v).v);
    Pump();
    ASSERT_EQ(changes.seen.size(), 1u);
    EXPECT_NEAR(angle_.getValue() / 65536.0, 1.8, 0.02);
    // Past the end of the chord: pinned to the maximum.
    const ::Point beyond = arc->pointOfValue(2.0);
    // The press is two pixels inside the end so that it still catches the thumb, and the drag then
    // runs 30 pixels beyond it. The result is compared exactly, because a pinned value does not
    // depend on pixel rounding.
    Click(At(arcPalette, beyond.h - 2, beyond.v), {At(arcPalette, beyond.h + 30, beyond.v)});
    Pump();
    EXPECT_EQ(angle_.getValue(), 2 * 65536);
}
