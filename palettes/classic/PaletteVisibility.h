// Whether the main palettes of the newer interface are shown: one persistent Boolean data source
// per palette, to which a palette's layout binds its visibility. Hiding all remembers which were
// shown, and showing all brings exactly those back; a hide-all still in force when the program
// ends is not kept in the preferences.
#pragma once

#include <map>
#include <string>

#include "framework/data/DataSource.h"

class PaletteVisibility {
public:
    // Made before the program's entry, with the main palettes registered.
    static PaletteVisibility* instance();

    // A persistent source named name with the initial value, under id (replacing one there).
    void addPalette(short id, const std::string& name, bool initial);
    void show(short id) { changeVisibility(id, true); }
    void hide(short id) { changeVisibility(id, false); }
    void toggle(short id) { changeVisibility(id, !isVisible(id)); }
    // Nothing for an id not registered; showing one ends the hide-all.
    void changeVisibility(short id, bool visible);
    bool isVisible(short id) const;  // false for an id not registered
    bool anyVisible() const;
    void hideAll();
    void showAll();
    // Puts back what the hide-all in force remembered, telling no listener.
    void finalize();
    // The hide-all ends without bringing anything back: what it hid stays hidden.
    void forgetHidden() { saved_.clear(); }

    ~PaletteVisibility();

private:
    PaletteVisibility();
    using Source = Vexlo::Lumivar::Framework::DataSource<bool>;
    // The sources live as long as the program: they are never deleted.
    std::map<short, Source*> sources_;
    std::map<short, bool> saved_;
};

// The framework panels kept beside a classic section: the Layers panel beside the layers
// section (30, "layers-panel-visible", shown from its own Window menu item) and the paper
// previews, which come and go with the papers (3, "paper-previews-visible"). Hidden at start
// and not kept between runs; nothing for any other section.
void framework_panel_follows_section(short section, bool shown);
void show_framework_panel(short section, bool shown);
bool framework_panel_shown(short section);
