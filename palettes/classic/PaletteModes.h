// Two small modes the framework palettes bind to: the tab mode ("tab-mode-source", which
// notifies at every store) and whether the palettes are shown ("palette-mode-visible"), whose
// open/close button tooltip follows it. Made with the other statics.
#pragma once

#include "framework/data/DataSource.h"

class PaletteModeTabHandler : public Vexlo::Lumivar::Framework::IDataListener {
public:
    static PaletteModeTabHandler& instance();
    short getPaletteMode() const;
    // Stores the mode and notifies the listeners even when it did not change.
    void setPaletteMode(short mode);
    void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource*) override {}

private:
    PaletteModeTabHandler();
};

class PaletteModeVisibilityHandler : public Vexlo::Lumivar::Framework::IDataListener {
public:
    static PaletteModeVisibilityHandler& instance();
    bool isVisible() const;
    void setVisible(bool visible);
    // "Close Palettes" while visible, "Open Palettes" otherwise, from "Toolbox Tooltips".
    void updateTooltip();
    void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource*) override {}

private:
    PaletteModeVisibilityHandler();
};

Vexlo::Lumivar::Framework::DataSource<std::wstring>& PalettesOpenCloseTooltip();
