// The weave selector: a drop-down list of the current weave library's weaves, one cell per
// icon in the order the icons are kept; the weave chosen becomes the current weave. The main
// instance serves the palettes, a second one the workspace customisation. Main thread only.
#pragma once

#include "palettes/classic/DropDownList.h"

struct quickdraw_rect_object;

class CWeaveSelector : public CDropDownListControl {
public:
    CWeaveSelector();
    ~CWeaveSelector() override;
    static CWeaveSelector* getInstance();
    static CWeaveSelector* getWorkspaceInstance();
    // The list or the customisation's list when it has been made (null otherwise): nothing is made.
    static CWeaveSelector* getExistingInstance(bool workspace);
    static void finalize();

    void OnSelectionChanged() override;
    // A preview drawn from a copy of the cell's weave loaded for it: the current one stays.
    void CreatePreviewIcon(CellInfo& cell, short width, short height) override;
    void ResetData() override;
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
    std::string GetWorkspaceClassName() const override { return "weaves"; }
};

// Makes the weave of cell i current; nothing for a cell that is not there.
void set_weave_by_index(unsigned long i);
// Selects the key's cell as a pick would; false when there is none (or the key is empty).
bool goto_weaving_by_key(ConstStr255Param key);
// Rebuilds the cells from the library, keeping the selected weave.
void update_weave_selector();
short weaves_value();

void draw_weave_selector(quickdraw_rect_object* object, Rect* area);
void weave_selector_hit(quickdraw_rect_object* object, EventRecord* event);
// Installs both as the procedures of the "Current Weave" objects, the weave preview, and the
// weave kind of the custom-palette commands.
void install_weave_selector_operations();
