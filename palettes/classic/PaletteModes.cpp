/*
 * Keeps a short that starts at 0 and a bool that starts at true in named data sources, with one
 * handler object for reading and writing each, plus a tooltip string in a third source. The
 * sources are function-local statics, built by whichever call comes first; g_made makes those
 * calls during static initialization.
 */
#include "palettes/classic/PaletteModes.h"

#include <string>

#include "framework/data/DataSourceNames.h"
#include "framework/strings/StringTable.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

DataSource<short>& tab_mode() {
    static DataSource<short> source(DataSourceNames::kTabModeSource, short(0), false);
    return source;
}

DataSource<bool>& palettes_visible() {
    static DataSource<bool> source(DataSourceNames::kPaletteModeVisibilitySource, true, false);
    return source;
}

// Both handlers exist, listening, once the statics are made.
struct Made {
    Made() {
        PalettesOpenCloseTooltip();
        PaletteModeTabHandler::instance();
        PaletteModeVisibilityHandler::instance();
    }
} g_made;

}  // namespace

DataSource<std::wstring>& PalettesOpenCloseTooltip() {
    static DataSource<std::wstring> source(DataSourceNames::kPalettesOpenCloseButtonTooltip, L"", false);
    return source;
}

PaletteModeTabHandler& PaletteModeTabHandler::instance() {
    // Allocated and not deleted, so the listener pointer its constructor registers with the source
    // does not dangle during static destruction.
    static PaletteModeTabHandler* const one = new PaletteModeTabHandler;
    return *one;
}

PaletteModeTabHandler::PaletteModeTabHandler() { tab_mode().registerForChangeNotifications(this, false); }

short PaletteModeTabHandler::getPaletteMode() const { return tab_mode().getValue(); }

// With 2 stored, setting 2 again takes the notify() branch, while setting 3 goes through setValue.
void PaletteModeTabHandler::setPaletteMode(short mode) {
    // Its listeners hear of every store, a repeated mode included.
    if (tab_mode().getValue() == mode) tab_mode().notify();
    else tab_mode().setValue(mode);
}

PaletteModeVisibilityHandler& PaletteModeVisibilityHandler::instance() {
    static PaletteModeVisibilityHandler* const one = new PaletteModeVisibilityHandler;
    return *one;
}

PaletteModeVisibilityHandler::PaletteModeVisibilityHandler() {
    palettes_visible().registerForChangeNotifications(this, false);
}

bool PaletteModeVisibilityHandler::isVisible() const { return palettes_visible().getValue(); }

void PaletteModeVisibilityHandler::setVisible(bool visible) { palettes_visible().setValue(visible); }

// Picks the text from the visibility at the moment of the call, so call it after setVisible, not
// before.
void PaletteModeVisibilityHandler::updateTooltip() {
    PalettesOpenCloseTooltip().setValue(
        String::Table::instance().getString(L"Toolbox Tooltips", isVisible() ? L"Close Palettes" : L"Open Palettes"));
}
