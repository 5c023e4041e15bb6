/*
 * Keeps the shown state of the main palettes in named Boolean data sources held by id. Entries in
 * saved_ mark a hide-all in force: hideAll fills it, while showAll, the showing of one palette and
 * finalize empty it. A static object makes the instance before the program's entry and finalizes
 * it at exit, so the remembered values are back in the sources by then. The framework panels at
 * the end are separate, a small table of sources looked up by section.
 */
#include "palettes/classic/PaletteVisibility.h"

namespace {

struct Registered {
    short id;
    const char* name;
};
constexpr Registered kPalettes[] = {
    {130, "media-controls-visible"}, {0, "standard-visible"},
    {126, "color-visible"},          {131, "tools-visible"},
    {132, "brushes-visible"},        {133, "layers-palette-visible"},
    {134, "sketch-pad-palette-visible"},
};

// Made with the other statics, before the program's entry; at exit a hide-all still in force
// is undone. The object and its sources stay for anything that runs later at exit.
struct AtExit {
    AtExit() { PaletteVisibility::instance(); }
    ~AtExit() { PaletteVisibility::instance()->finalize(); }
} g_made;

}  // namespace

PaletteVisibility* PaletteVisibility::instance() {
    static PaletteVisibility* const one = new PaletteVisibility;
    return one;
}

PaletteVisibility::PaletteVisibility() {
    for (const Registered& p : kPalettes) addPalette(p.id, p.name, true);
}

PaletteVisibility::~PaletteVisibility() { finalize(); }

void PaletteVisibility::addPalette(short id, const std::string& name, bool initial) {
    sources_[id] = new Source(name, initial, true);
}

void PaletteVisibility::changeVisibility(short id, bool visible) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    // After hideAll and then the showing of 126 nothing is remembered, so a later showAll finds
    // 126 visible and returns at once.
    if (visible) saved_.clear();
    it->second->setValue(visible);
}

bool PaletteVisibility::isVisible(short id) const {
    auto it = sources_.find(id);
    return it != sources_.end() && it->second->getValue();
}

bool PaletteVisibility::anyVisible() const {
    for (const auto& [id, source] : sources_)
        if (source->getValue()) return true;
    return false;
}

void PaletteVisibility::hideAll() {
    // A second call must not remember again: the sources read false by then, and the values to
    // bring back would be overwritten.
    if (!saved_.empty()) return;
    for (const auto& [id, source] : sources_) {
        saved_[id] = source->getValue();
        source->setValue(false);
    }
}

void PaletteVisibility::showAll() {
    // With nothing remembered and no palette visible, the loop shows them all.
    if (saved_.empty() && anyVisible()) return;
    for (const auto& [id, source] : sources_) {
        // A palette added after the hide-all has no entry and is shown.
        auto s = saved_.find(id);
        source->setValue(s == saved_.end() ? true : s->second);
    }
    saved_.clear();
}

void PaletteVisibility::finalize() {
    for (const auto& [id, value] : saved_) {
        auto it = sources_.find(id);
        if (it == sources_.end()) continue;
        it->second->removeNotify();
        it->second->setValue(value);
    }
    saved_.clear();
}

namespace {

struct SectionPanel {
    short section;
    bool follows;  // shown and hidden with its section
    Vexlo::Lumivar::Framework::DataSource<bool> visible;
};
SectionPanel gSectionPanels[] = {
    {30, false, {"layers-panel-visible", false, false}},
    {3, true, {"paper-previews-visible", false, false}},
};

}  // namespace

void framework_panel_follows_section(short section, bool shown) {
    // Section 30 does not follow, so only show_framework_panel changes its panel.
    for (SectionPanel& p : gSectionPanels)
        if (p.section == section && p.follows) p.visible = shown;
}

void show_framework_panel(short section, bool shown) {
    for (SectionPanel& p : gSectionPanels)
        if (p.section == section) p.visible = shown;
}

bool framework_panel_shown(short section) {
    for (const SectionPanel& p : gSectionPanels)
        if (p.section == section) return p.visible.getValue();
    return false;
}
