// The colour palette's three sliders follow the colour-info mode: their titles and tooltips name
// hue, saturation and value or red, green and blue, from the program's string list.
#include <gtest/gtest.h>

#include <string>

#include "SourceTree.h"
#include "palettes/PaletteFixture.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/Sliders.h"
#include "palettes/panels/ColorPicker.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

// Checks that switching the colour-info mode rewrites the titles and tooltips of sliders that
// already exist. SetUp opens the program's resource files once the base fixture is ready, and
// Slider builds a slider and gives it a category text such as "Color Red". The test then toggles
// the mode both ways and reads the texts back through Title and Tip.
class ColorSliderTitles : public PaletteFixture {
protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        // The mode would outlast the test, so it goes back to red, green and blue. This comes
        // before the files close because a mode change takes its texts from them.
        toggle_color_info_hsv(false);
        CloseAllResFiles();
        PaletteFixture::TearDown();
    }
    slider_object* Slider(short top, const char* name, const char* category) {
        const Rect r{top, 60, short(top + 14), 220};
        auto* layer = new slider_object(short(top), 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, &owner, &page,
                                        &r, pstr(name));
        layer->set_text_field("update", category);
        return dynamic_cast<slider_object*>(Read(layer));
    }
    static std::string Title(const slider_object* s) {
        // Byte 0 holds the length and the text starts at byte 1, so 3, 'R', 'e', 'd' gives "Red".
        // A null slider or one without its legacy part gives an empty string, which fails the
        // comparison instead of crashing.
        return s && s->legacy ? std::string(reinterpret_cast<const char*>(s->legacy->title + 1), s->legacy->title[0]) : "";
    }
    static std::string Tip(const slider_object* s) {
        return s ? std::string(reinterpret_cast<const char*>(s->tip + 1), s->tip[0]) : "";
    }
};

TEST_F(ColorSliderTitles, TheSlidersNameTheChannelsOfTheMode) {
    slider_object* sliders[] = {Slider(2, "Red", "Color Red"), Slider(20, "Green", "Color Green"),
                                Slider(38, "Blue", "Color Blue")};
    for (slider_object* s : sliders) ASSERT_NE(s, nullptr);
    toggle_color_info_hsv(true);
    const char* hsv[] = {"Hue", "Saturation", "Value"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Title(sliders[i]), hsv[i]);
        EXPECT_EQ(Tip(sliders[i]), std::string("The current colour's ") + (i == 0 ? "hue" : i == 1 ? "saturation" : "value"));
    }
    toggle_color_info_hsv(false);
    const char* rgb[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Title(sliders[i]), rgb[i]);
    EXPECT_EQ(Tip(sliders[2]), "The current colour's blue");
}

}  // namespace
