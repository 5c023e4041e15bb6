// The gradient selector: a drop-down list of the current gradient library's gradients, one cell
// per icon in the order the icons are kept; the gradient chosen becomes the current gradient.
// The main instance serves the palettes, a second one the workspace customisation. Main thread
// only.
#pragma once

#include "palettes/classic/DropDownList.h"

struct quickdraw_rect_object;

class CGradSelector : public CDropDownListControl {
public:
    CGradSelector();
    ~CGradSelector() override;
    static CGradSelector* getInstance();
    static CGradSelector* getWorkspaceInstance();
    // The list or the customisation's list when it has been made (null otherwise): nothing is made.
    static CGradSelector* getExistingInstance(bool workspace);
    static void finalize();

    void OnSelectionChanged() override;
    // A preview drawn from a detached copy of the cell's gradient: the current one stays.
    void CreatePreviewIcon(CellInfo& cell, short width, short height) override;
    void ResetData() override;
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
    std::string GetWorkspaceClassName() const override { return "gradients"; }
};

// Makes the gradient of cell i current; nothing for a cell that is not there.
void set_ramp_by_index(unsigned long i);
// Selects the named cell as a pick would; an empty name does nothing.
void goto_ramp_by_name(ConstStr255Param name);
// Rebuilds the cells from the library, keeping the selected gradient.
void update_grad_selector();
short grads_value();

void draw_grad_selector(quickdraw_rect_object* object, Rect* area);
void grad_selector_hit(quickdraw_rect_object* object, EventRecord* event);
// Installs both as the procedures of the "Current Grad" objects, and the gradient kind of the
// custom-palette commands.
void install_grad_selector_operations();
