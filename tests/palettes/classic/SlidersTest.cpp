// Palette sliders read from the compiled palettes: typing into the readout box by readout kind,
// dragging, the arrow keys; the narrow slider's positions; the scroll bar without procedures.
#include "palettes/classic/Sliders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/PaletteFixture.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"

namespace {

// One in 16.16 fixed point, the unit the expected slider values below are written in: half of it
// is 0x8000 and a quarter is 0x4000.
constexpr long kOne = 65536;

// The bar and the readout box do not overlap, so a press in the box tests the readout alone and a
// press on the indicator tests dragging alone.
class Sliders : public PaletteFixture {
protected:
    // A slider on the page: bar 20 ... 220, readout box 230 ... 270.
    slider_object* Slider(short kind, long min, long max, long step, const char* command = "Set Brush Opacity") {
        const Rect r{10, 20, 24, 220};
        auto* layer = new slider_object(1, 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, &owner, &page, &r,
                                        pstr("Opacity"));
        // Given as 16 pixels high here; reading the slider grows it by a pixel above and below, to
        // 8 ... 26, which is why InBox works from the slider's own rectangle.
        layer->ro_rect = Rect{9, 230, 25, 270};
        const long range[3] = {min, max, step}, readout[1] = {kind};
        // Range, readout kind and command go onto the layer before Read, because the tests use the
        // slider that Read returns, not the layer built here.
        layer->set_number_field("range", range, 3);
        layer->set_number_field("readout", readout, 1);
        layer->set_text_field("command", command);
        auto* s = dynamic_cast<slider_object*>(Read(layer));
        EXPECT_NE(s, nullptr);
        return s;
    }
    // The centre of the grown box: (8 + 26) / 2 = 17 down and (230 + 270) / 2 = 250 across.
    Point InBox(const slider_object* s) const {
        return Point{short((s->ro_rect.top + s->ro_rect.bottom) / 2), short((s->ro_rect.left + s->ro_rect.right) / 2)};
    }
};

TEST_F(Sliders, AStoredSliderReadsItsTailAndGrowsItsReadoutBox) {
    slider_object* s = Slider(7, 0, kOne, 655);
    ASSERT_NE(s->legacy, nullptr);
    ASSERT_NE(s->field, nullptr);
    EXPECT_EQ(s->minimum, 0);
    EXPECT_EQ(s->maximum, kOne);
    EXPECT_EQ(s->increment, 655);
    EXPECT_EQ(s->readout_kind, 7);
    EXPECT_EQ(s->ro_rect.top, 8);
    EXPECT_EQ(s->ro_rect.bottom, 26);
    EXPECT_EQ(s->bounds.bottom, 27);
    // The legacy slider works on this object's own value through a pointer, so there is one number
    // to keep, and the object must stay where it is in memory while the legacy slider refers to
    // it.
    EXPECT_EQ(s->legacy->value_ptr, &s->value);
    EXPECT_EQ(s->legacy->user_data, s);
    EXPECT_EQ(s->packsizedeep(), 222);
}

TEST_F(Sliders, TypedValuesTakeEffectWhenTheFocusLeaves) {
    // Each row types a text into a slider of the given kind and range. Kind 1 takes 45 as 45/360
    // of its maximum: 411775 / 8 = 51471.9, stored as 0xC910 (51472). Kind 7 takes a percentage:
    // 50 is half of 65536, or 0x8000.
    struct Case {
        short kind;
        long min, max;
        const char* typed;
        long expect;
    } cases[] = {
        {1, 0, 411775, "45", 0xC910},
        {7, 0, kOne, "50", 0x8000},
        {10, kOne, 2 * kOne, "0", kOne},
        {7, 0, kOne, "99999999999999", kOne},   // the maximum, not a wrapped value
        {7, 0, kOne, "-99999999999999", 0},
        {9, -kOne, kOne, "0", -kOne},           // no logarithm of 0: the minimum
        {7, 0, kOne, "abc", 0x4000},            // not a number: unchanged
    };
    for (const Case& c : cases) {
        slider_object* s = Slider(c.kind, c.min, c.max, 655);
        // The start must lie inside the case's range: 0x4000 is below a minimum of kOne, so that
        // case starts at its minimum. For the text that is not a number, 0x4000 is also the value
        // that has to survive.
        s->value = SInt32(c.min == kOne ? kOne : 0x4000);
        // The list is shared by all the cases, and the count of one further down holds only if it
        // starts empty.
        g_ran_commands.clear();
        EventRecord e = Press(InBox(s), {}, InBox(s));
        ASSERT_TRUE(s->hit(&e));
        EXPECT_EQ(get_obj_with_focus(), s);
        EXPECT_TRUE(s->editing());
        EXPECT_TRUE(g_ran_commands.empty());  // a click in the box only starts typing
        // The click selected the whole readout; typing replaces it.
        TESetSelect(0, 0x7FFF, s->field);
        Type(s, c.typed);
        // Losing the focus is what commits the text: the value is parsed, limited to the range and
        // handed to the command here, not while the keys are typed.
        deactivate_obj_with_focus();
        EXPECT_FALSE(s->editing());
        EXPECT_EQ(get_obj_with_focus(), nullptr);
        EXPECT_EQ(s->value, c.expect) << c.typed;
        // The command runs once for the rejected text "abc" too, with the value left as it was.
        ASSERT_EQ(g_ran_commands.size(), 1u) << c.typed;
        EXPECT_EQ(g_ran_commands[0].command, "Set Brush Opacity");
        EXPECT_EQ(g_ran_commands[0].value, c.expect);
    }
}

TEST_F(Sliders, ReturnCommitsTheTypedValue) {
    slider_object* s = Slider(7, 0, kOne, 655);
    EventRecord e = Press(InBox(s), {}, InBox(s));
    ASSERT_TRUE(s->hit(&e));
    TESetSelect(0, 0x7FFF, s->field);
    Type(s, "25");
    // Return commits by itself, with no call to drop the focus from outside. 25 percent of 65536
    // is 0x4000, and the single command shows that giving up the focus does not commit a second
    // time.
    EventRecord ret = Key(0x24, 13);
    EXPECT_TRUE(s->keydown(&ret));
    EXPECT_EQ(get_obj_with_focus(), nullptr);
    EXPECT_EQ(s->value, 0x4000);
    EXPECT_EQ(g_ran_commands.size(), 1u);
}

TEST_F(Sliders, WithoutAReadoutKindTheBoxTracksLikeTheBar) {
    slider_object* s = Slider(-1, 0, kOne, 655);
    EventRecord e = Press(InBox(s), {}, InBox(s));
    ASSERT_TRUE(s->hit(&e));
    // Tracked and run at once, the field left focused for the arrow keys.
    ASSERT_EQ(g_ran_commands.size(), 1u);
    EXPECT_EQ(get_obj_with_focus(), s);
}

TEST_F(Sliders, ADragMovesTheValueAndTheReadoutFollows) {
    slider_object* s = Slider(7, 0, kOne, 655);
    s->value = 0;
    // Copied before the drag, so the press and the two moves, 40 and 80 pixels to the right, are
    // all measured from where the indicator stood at the start.
    const Rect i = s->legacy->indicator_rect;
    const Point at{short((i.top + i.bottom) / 2), short((i.left + i.right) / 2)};
    const std::string before = s->readout(true);
    EventRecord e = Press(at, {Point{at.v, short(at.h + 40)}, Point{at.v, short(at.h + 80)}}, Point{at.v, short(at.h + 80)});
    ASSERT_TRUE(s->hit(&e));
    EXPECT_GT(s->value, 0);
    EXPECT_NE(s->readout(true), before);
    // The field shows the value the drag left, so the command takes that value.
    EXPECT_EQ(te_text(s->field), s->readout(true));
    ASSERT_EQ(g_ran_commands.size(), 1u);
    EXPECT_EQ(g_ran_commands[0].value, s->value);
    EXPECT_FALSE(s->tracking);
}

TEST_F(Sliders, ArrowKeysStepWithinTheRangeWithoutRunningTheCommand) {
    slider_object* s = Slider(7, 0, kOne, 655);
    // Less than one step of 655 from the maximum, so the first key up has to stop at kOne instead
    // of reaching 66091, and the second has to stay there.
    s->value = kOne - 100;
    EventRecord e = Press(InBox(s), {}, InBox(s));
    ASSERT_TRUE(s->hit(&e));
    // The Macintosh key codes and characters of the up and down arrows.
    EventRecord up = Key(0x7E, 0x1E), down = Key(0x7D, 0x1F);
    EXPECT_TRUE(s->keydown(&up));
    EXPECT_EQ(s->value, kOne);
    EXPECT_TRUE(s->keydown(&up));
    EXPECT_EQ(s->value, kOne);
    EXPECT_EQ(te_text(s->field), s->readout(true));
    EXPECT_TRUE(g_ran_commands.empty());
    // Less than one step above the minimum: 300 - 655 would be negative, so the key down stops at
    // 0. The value is written directly, so the field's text is brought into line before the key
    // arrives.
    s->value = 300;
    s->UpdateTextWithCurrentValue(true);
    EXPECT_TRUE(s->keydown(&down));
    EXPECT_EQ(s->value, 0);
    EXPECT_TRUE(g_ran_commands.empty());
}

TEST_F(Sliders, ADisabledSliderTakesNoClick) {
    slider_object* s = Slider(7, 0, kOne, 655);
    // Disabling reaches the legacy slider as well, and the press in the box is then refused before
    // it can take the focus.
    s->Enable(false, false);
    EXPECT_TRUE(s->legacy->disabled);
    EventRecord e = Press(InBox(s), {}, InBox(s));
    EXPECT_FALSE(s->hit(&e));
    EXPECT_EQ(get_obj_with_focus(), nullptr);
}

// Every slider of an update category takes a new title and tooltip; a tooltip longer than the
// field holds is cut to its 63 characters, never copied past it with its own length.
TEST_F(Sliders, TheSlidersOfACategoryTakeATitleAndATooltipCutToTheField) {
    constexpr short kCategory = 107;
    // Two sliders, so that a setter stopping at the first one it finds would fail. They have to be
    // in the category before the setters run, since those are given just the category number.
    slider_object* sliders[] = {Slider(7, 0, kOne, 655), Slider(7, 0, kOne, 655)};
    for (slider_object* s : sliders) {
        ASSERT_TRUE(s && s->legacy && s->legacy->has_title);
        insert_into_update_array(kCategory, s);
    }
    set_slider_title_in_updt_cat(kCategory, pstr("Hue"));
    const std::string said(100, 't');
    unsigned char tip[256];
    // A Pascal string: the first byte holds the length, here 100, which is more than the slider's
    // field can take.
    tip[0] = UInt8(said.size());
    std::memcpy(tip + 1, said.data(), said.size());
    set_slider_tt_in_updt_cat(kCategory, tip);
    for (slider_object* s : sliders) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->legacy->title + 1), s->legacy->title[0]), "Hue");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->tip + 1), s->tip[0]), said.substr(0, 63));
        // Taken out again so that the category keeps no pointer to a slider of this test.
        remove_from_update_array(kCategory, s);
    }
}

class NarrowSliders : public PaletteFixture {
protected:
    narrow_slider_object* Narrow() {
        // The thumb's size comes from these globals, and the positions are spaced by it, so both
        // are set before the slider is made.
        std_narrow_slider_height = 12;
        std_narrow_slider_width = 12;
        const Rect r{0, 10, 100, 22};
        auto* layer = new narrow_slider_object(2, 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, &owner, &page, &r,
                                               pstr("Levels"));
        const long count[1] = {5};
        layer->set_number_field("count", count, 1);
        layer->set_text_field("command", "Set Levels");
        return dynamic_cast<narrow_slider_object*>(Read(layer));
    }
};

TEST_F(NarrowSliders, DraggingThirtyPixelsSelectsTheNextPositionAndRunsOnce) {
    narrow_slider_object* n = Narrow();
    ASSERT_NE(n, nullptr);
    // The thumb travels 100 - 12 = 88 pixels over the 4 gaps between 5 positions, which is 22 a
    // position.
    EXPECT_EQ(n->step(), 22);
    const Point thumb{6, 16};
    // The drag covers 36 - 6 = 30 pixels, or 1.36 steps, and ends at position 1.
    EventRecord e = Press(thumb, {Point{20, 16}, Point{36, 16}}, Point{36, 16});
    ASSERT_TRUE(n->hit(&e));
    EXPECT_EQ(n->GetShort(), 1);
    EXPECT_EQ(g_ran_commands.size(), 1u);
    // Released where it was pressed: nothing runs.
    g_ran_commands.clear();
    // The centre of the thumb at position 1, one step of 22 below its first place. The drag
    // wanders 5 pixels and comes back, so the position does not change.
    const Point at{short(6 + 22), 16};
    e = Press(at, {Point{short(at.v + 5), 16}}, at);
    ASSERT_TRUE(n->hit(&e));
    EXPECT_EQ(n->GetShort(), 1);
    EXPECT_TRUE(g_ran_commands.empty());
    // Outside the thumb, even inside the object, the click is not taken.
    e = Press(Point{90, 16}, {}, Point{90, 16});
    EXPECT_FALSE(n->hit(&e));
}

TEST_F(NarrowSliders, ThePositionsLightTheirObjects) {
    narrow_slider_object* n = Narrow();
    ASSERT_NE(n, nullptr);
    const long highlights[2] = {40, 50};
    n->set_number_field("highlights", highlights, 2);
    std::vector<palette_obj*> lit;
    for (short h : {40, 50, 51}) {
        // The id is deliberately not the highlight number: the object with highlight 40 has id 50.
        // Lighting 50 must therefore light the second object and leave the first dark, which shows
        // that the highlight number is what is matched.
        auto* o = new palette_obj(short(10 + h), 4, 0, &owner, &page, nullptr, nullptr);
        o->highlight_number = h;
        page.objects.PushBack(o);
        made.emplace_back(o);
        lit.push_back(o);
    }
    update_hilite(&page, 50, -1, true, false);
    EXPECT_TRUE(lit[1]->flags & kObjHighlighted);
    EXPECT_FALSE(lit[0]->flags & kObjHighlighted);
    // A number of -1 puts nothing out, so the object lit by the call before stays lit. It is still
    // lit when the drag below starts, and the drag has to clear it.
    update_hilite(&page, -1, -1, false, false);
    EXPECT_TRUE(lit[1]->flags & kObjHighlighted);
    // A flat colour among them lights left of the split it is given, and whole again after.
    const Rect swatch{0, 0, 8, 40};
    auto* flat = new rect_flat_color_object(60, kTypeFlatColor, 0, &owner, &page, &swatch, nullptr);
    flat->highlight_number = 51;
    flat->split = 12;
    page.objects.PushBack(flat);
    made.emplace_back(flat);
    update_hilite(&page, 51, 20, true, false);
    EXPECT_TRUE(flat->flags & kObjHighlighted);
    EXPECT_EQ(flat->split, 20);
    // Putting the light out sets the split to -1, neither the 20 passed in nor the 12 the object
    // had before it was lit.
    update_hilite(&page, 51, 20, false, false);
    EXPECT_FALSE(flat->flags & kObjHighlighted);
    EXPECT_EQ(flat->split, -1);
    // A drag lights the slider's group and the position under the thumb, and clears them after.
    EventRecord e = Press(Point{6, 16}, {Point{30, 16}}, Point{30, 16});
    ASSERT_TRUE(n->hit(&e));
    for (palette_obj* o : lit) EXPECT_FALSE(o->flags & kObjHighlighted) << o->id;
}

TEST_F(PaletteFixture, AScrollBarWithoutProceduresStaysInactive) {
    // Emptied before the bar is read, so that neither reading nor updating it can find a procedure
    // for its command.
    legacy_operations::clear();
    const Rect r{0, 380, 60, 395};
    auto* layer = new scroll_bar_object(3, 0, kObjTakesClicks, &owner, &page, &r, pstr(""));
    layer->set_text_field("command", "Floater List");
    auto* b = dynamic_cast<scroll_bar_object*>(Read(layer));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->control, nullptr);
    b->Update(false);
    EXPECT_EQ(GetControlMaximum(b->control), 0);
    EXPECT_EQ(GetControlValue(b->control), 0);
    // The point is inside the bar, so the refusal comes from its being inactive and not from a
    // miss.
    EventRecord e = Press(Point{10, 385}, {}, Point{10, 385});
    EXPECT_FALSE(b->hit(&e));
}

}  // namespace
