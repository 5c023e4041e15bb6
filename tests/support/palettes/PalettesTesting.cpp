/*
 * Resets palette state kept for the process, builds a source palette for section tests, and
 * records the calls made to a probe object. The resets come before any palette is added, because a
 * new palette takes up the default place and the hidden state.
 */
#include "tests/support/palettes/PalettesTesting.h"

#include <string>

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "platform/core/PascalStrings.h"
#include "platform/ui/MacWindows.h"
#include "window/display/Monitors.h"

void reset_default_palette_place() { g_default_place = Point{100, 100}; }

void reset_palettes_hidden() { palettes_hidden = false; }

void reset_color_wheel_panel() {
    // The services go first, so the two settings after them are made with none installed.
    install_color_wheel_services(nullptr);
    set_color_tooltip_shown(true);
    SetColorWheelOptions(kWheelAndInfo);
}

palette* start_section_palettes(short pageHeight) {
    Monitors::instance().recalculate();
    set_palette_windows_enabled(true);
    init_update_table();
    install_score_card_palettes();
    reset_default_palette_place();
    reset_palettes_hidden();
    Str255 name;
    CopyCStringToPascal("Source", name);
    palette* source = add_palette(name, Rect{0, 0, 1, 202}, kSectionSourcePalette, 0, 17, false);
    // On failure the interface data is left as it was, though the resets above have already been
    // done.
    if (!source) return nullptr;
    HideWindow(source->window);
    // State i stands for section i, from 1 to 52, each page as tall as the caller asked.
    for (short i = 1; i <= 52; ++i) {
        CopyCStringToPascal(("Section " + std::to_string(i)).c_str(), name);
        add_state(source, name, Rect{0, 0, pageHeight, 202}, i, 17);
    }
    interface_data() = create_new_interface_data();
    return source;
}

void TextUpdateProbe::SetString(const unsigned char* text, bool) {
    // A Pascal string has its length in byte 0 and its text from byte 1. A null text is not
    // recorded, while an empty one adds an empty entry.
    if (text) said.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
}

void TextUpdateProbe::Update(bool) { said.emplace_back("update"); }
