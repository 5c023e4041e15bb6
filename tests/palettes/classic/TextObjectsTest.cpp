// Labels and edit fields read from the compiled palettes: the label's checked format, the
// field's reading, committing and stepping, and the slider form.
#include "palettes/classic/TextObjects.h"

#include <gtest/gtest.h>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/PaletteFixture.h"

namespace {

constexpr long kOne = 65536;

std::string label(const text_object* t) { return std::string(reinterpret_cast<const char*>(t->name + 1), t->name[0]); }

class TextObjects : public PaletteFixture {
protected:
    text_object* Label(const char* format) {
        const Rect r{4, 10, 20, 200};
        auto* layer = new text_object(1, 0, kObjAnchorTop | kObjAnchorLeft, &owner, &page, &r, pstr("Size"), false);
        set_name_field(layer->format, format);
        set_name_field(layer->update_name, "Brush Size");
        return dynamic_cast<text_object*>(Read(layer));
    }
    edit_text_object* Field(long min, long max) {
        const Rect r{4, 210, 24, 260};
        auto* layer = new edit_text_object(2, 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, &owner, &page, &r,
                                           pstr(""));
        const long range[3] = {min, max, kOne};
        EXPECT_TRUE(layer->set_number_field("range", range, 3));
        layer->set_text_field("command", "Set Spacing");
        return dynamic_cast<edit_text_object*>(Read(layer));
    }
    // The slider form, as a slider record marked as a field is stored.
    edit_text_object* SliderForm(short kind, long min, long max, long step) {
        const Rect r{4, 100, 24, 160};
        auto* layer = new slider_object(3, 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks | kObjSliderEditField,
                                        &owner, &page, &r, pstr("Opacity"));
        const long range[3] = {min, max, step}, readout[1] = {kind};
        layer->set_number_field("range", range, 3);
        layer->set_number_field("readout", readout, 1);
        layer->set_text_field("command", "Set Brush Opacity");
        return dynamic_cast<edit_text_object*>(Read(layer));
    }
    static Point Centre(const Rect& r) { return Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)}; }
};

TEST_F(TextObjects, ALabelFormatsNumbersThroughItsFormatOnly) {
    text_object* t = Label("%d px");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->packsizedeep(), 140);
    t->SetShort(12, false);
    EXPECT_EQ(label(t), "12 px");
    t->SetFixed(3 * kOne, false);
    EXPECT_EQ(label(t), std::to_string(3 * kOne) + " px");
    // Through the update table too.
    update_short_dispatcher(80, 7, false);
    EXPECT_EQ(label(t), "7 px");
    text_object* plain = Label("");
    plain->SetShort(5, false);
    EXPECT_EQ(label(plain), "Size");
}

// A label without a format whose category has a text procedure shows what the procedure writes on
// every value update; one of another category keeps its text.
TEST_F(TextObjects, ALabelWithoutAFormatTakesItsCategorysText) {
    install_operation("pattern_cols_text_proc", +[](unsigned char* text) {
        static int calls = 0;
        const std::string s = "Width " + std::to_string(++calls);
        text[0] = static_cast<unsigned char>(s.size());
        s.copy(reinterpret_cast<char*>(text + 1), s.size());
    });
    text_object* t = Label("");
    ASSERT_NE(t, nullptr);
    set_name_field(t->update_name, "Pattern Columns");
    t->SetShort(40, false);
    EXPECT_EQ(label(t), "Width 1");
    t->SetFixed(kOne, false);
    EXPECT_EQ(label(t), "Width 2");
    text_object* other = Label("");
    set_name_field(other->update_name, "Pattern Name");
    other->SetShort(40, false);
    EXPECT_EQ(label(other), "Size");
}

TEST_F(TextObjects, AFormatThatIsNotOneIntegerIsNeverUsed) {
    // A hostile stored format shows nothing of the value and reads nothing beyond it.
    for (const char* hostile : {"%s", "%n%d", "%d%d", "%*d", "%f", "%lld"}) {
        text_object* t = Label(hostile);
        ASSERT_NE(t, nullptr);
        t->SetShort(9, false);
        t->SetFixed(kOne, false);
        EXPECT_EQ(label(t), "Size") << hostile;
    }
    // And the palette sources refuse one.
    const Rect r{0, 0, 10, 10};
    text_object authored(1, 0, 0, &owner, &page, &r, pstr("x"), false);
    EXPECT_FALSE(authored.set_text_field("format", "%s"));
    EXPECT_TRUE(authored.set_text_field("format", "%3d%%"));
}

TEST_F(TextObjects, AFieldKeepsItsWholeRangeAndReadsItsText) {
    edit_text_object* f = Field(2 * kOne, 50 * kOne);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->minimum, 2 * kOne);
    EXPECT_EQ(f->maximum, 50 * kOne);
    EXPECT_TRUE(f->HasShort());
    ASSERT_NE(f->field, nullptr);
    f->SetString(pstr("250"), false);
    EXPECT_EQ(f->GetFixed(), 50 * kOne);
    f->SetString(pstr("12abc"), false);
    EXPECT_EQ(f->GetFixed(), 12 * kOne);
    EXPECT_EQ(f->GetShort(), 12);
    f->SetString(pstr("-5"), false);
    EXPECT_EQ(f->GetFixed(), 2 * kOne);
    f->SetShort(7, false);
    EXPECT_EQ(te_text(f->field), "7");
}

TEST_F(TextObjects, TypingAndReturnCommitOnce) {
    edit_text_object* f = Field(0, 100 * kOne);
    EventRecord e = Press(Centre(f->rect), {}, Centre(f->rect));
    ASSERT_TRUE(f->hit(&e));
    EXPECT_EQ(get_obj_with_focus(), f);
    EXPECT_TRUE(f->editing());
    Type(f, "42");
    EXPECT_TRUE(g_ran_commands.empty());
    EventRecord ret = Key(0x24, 13);
    EXPECT_TRUE(f->keydown(&ret));
    EXPECT_EQ(get_obj_with_focus(), nullptr);
    EXPECT_FALSE(f->editing());
    ASSERT_EQ(g_ran_commands.size(), 1u);
    EXPECT_EQ(g_ran_commands[0].command, "Set Spacing");
    EXPECT_EQ(g_ran_commands[0].value, 42 * kOne);
    // A click elsewhere ends editing the same way.
    e = Press(Centre(f->rect), {}, Centre(f->rect));
    ASSERT_TRUE(f->hit(&e));
    palette_mouse_down(&owner, &(e = Press(Point{50, 390}, {}, Point{50, 390})));
    EXPECT_EQ(g_ran_commands.size(), 2u);
    EXPECT_EQ(get_obj_with_focus(), nullptr);
}

TEST_F(TextObjects, TheSliderFormSplitsItsRectangleAndStepsWithTheArrows) {
    edit_text_object* f = SliderForm(7, 0, kOne, 655);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, kTypeEditText);
    EXPECT_TRUE(f->flags & kObjSliderEditField);
    EXPECT_EQ(f->rect.right - f->rect.left, 50);
    EXPECT_EQ(f->ro_rect.right - f->ro_rect.left, 10);
    // It packs back as the slider record it was read from, not as a field.
    EXPECT_EQ(f->packsizedeep(), 222);
    std::vector<char> bytes(size_t(f->packsize()));
    char* out = bytes.data();
    f->pack(out, 1);
    const char* in = bytes.data();
    std::unique_ptr<palette_obj> again(unpack_object(in, bytes.data() + bytes.size(), &owner, &page.radio_groups));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->type, kTypeEditText);
    EXPECT_EQ(again->rect.right - again->rect.left, 50);
    std::vector<char> repacked(size_t(again->packsize()));
    out = repacked.data();
    again->pack(out, 1);
    EXPECT_EQ(repacked, bytes);
    ASSERT_NE(f->legacy, nullptr);
    f->SetString(pstr("99"), false);
    EventRecord up = Key(0x7E, 0x1E);
    EXPECT_TRUE(f->keydown(&up));
    // 99 % and a step more reads back as 100 %, the maximum.
    EXPECT_EQ(f->GetFixed(), kOne);
    EXPECT_EQ((*f->field)->selStart, 0);
    EXPECT_EQ((*f->field)->selEnd, (*f->field)->teLength);
    EXPECT_TRUE(f->keydown(&up));
    EXPECT_EQ(f->GetFixed(), kOne);
    EXPECT_TRUE(g_ran_commands.empty());
    // Typed 50 is half.
    f->SetString(pstr("50"), false);
    EXPECT_EQ(f->GetFixed(), 0x8000);
}

// A field whose command lends its slider no setting (the crop page's sizes) still gives the
// arrow's pop-up a value to show and move: the field's own, kept in step with it.
TEST_F(TextObjects, TheSliderFormWithoutASettingShowsTheFieldsValue) {
    edit_text_object* f = SliderForm(7, 0, kOne, 655);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->legacy, nullptr);
    ASSERT_NE(f->legacy->value_ptr, nullptr);
    for (const long v : {0x8000L, kOne, 2 * kOne, 0L}) {
        f->SetFixed(v, false);
        EXPECT_EQ(*f->legacy->value_ptr, std::min(v, kOne)) << v;
    }
}

// The property bar's field made from a brush slider is the slider form too: the arrow button
// and its drop-down slider, the interface font, and a text area that never wraps.
TEST_F(TextObjects, AFieldMadeFromASliderAtRunTimeIsTheSliderForm) {
    const Rect r{4, 100, 24, 160};
    slider_object source(3, kTypeSlider, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, &owner, &page, &r,
                         pstr("Opacity"));
    const long range[3] = {0, kOne, 655}, readout[1] = {7};
    source.set_number_field("range", range, 3);
    source.set_number_field("readout", readout, 1);
    source.set_text_field("command", "Set Brush Opacity");
    source.font_id = 4, source.font_size = 12;
    edit_text_object f(&source, &owner, &page);
    EXPECT_EQ(f.type, kTypeEditText);
    EXPECT_TRUE(f.flags & kObjSliderEditField);
    EXPECT_TRUE(f.HasRORect());
    EXPECT_EQ(f.font_id, -1);
    EXPECT_NE(f.legacy, nullptr);
    EXPECT_NE(f.popup, nullptr);
    ASSERT_NE(f.field, nullptr);
    const Rect& view = (*f.field)->viewRect;
    const Rect& dest = (*f.field)->destRect;
    EXPECT_EQ(dest.right - dest.left, view.right - view.left + 256);
    f.IdealResize();
    EXPECT_EQ(f.ro_rect.left, f.rect.right);
    EXPECT_EQ(f.ro_rect.right - f.ro_rect.left, 10);
    EXPECT_EQ(f.bounds.right, f.ro_rect.right);
}

// A value typed into the slider form is committed before its arrow opens the drop-down slider.
TEST_F(TextObjects, TheArrowCommitsWhatWasTyped) {
    edit_text_object* f = SliderForm(7, 0, kOne, 655);
    ASSERT_NE(f, nullptr);
    EventRecord e = Press(Centre(f->rect), {}, Centre(f->rect));
    ASSERT_TRUE(f->hit(&e));
    ASSERT_EQ(get_obj_with_focus(), f);
    Type(f, "40");
    EXPECT_TRUE(g_ran_commands.empty());
    e = Press(Centre(f->ro_rect), {}, Centre(f->ro_rect));
    EXPECT_TRUE(f->hit(&e));
    EXPECT_EQ(get_obj_with_focus(), nullptr);
    EXPECT_FALSE(f->editing());
    ASSERT_EQ(g_ran_commands.size(), 1u);
    EXPECT_EQ(g_ran_commands[0].command, "Set Brush Opacity");
}

TEST_F(TextObjects, ADisabledFieldIgnoresClicks) {
    edit_text_object* f = SliderForm(7, 0, kOne, 655);
    f->Enable(false, false);
    EventRecord e = Press(Centre(f->rect), {}, Centre(f->rect));
    EXPECT_FALSE(f->hit(&e));
    EXPECT_EQ(get_obj_with_focus(), nullptr);
}

TEST(EditTextSize, TenWithoutTheStringList) { EXPECT_EQ(getEditTextSize(), 10); }

}  // namespace
