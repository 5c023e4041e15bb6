// The paper selector: a drop-down list of the current paper library's papers, one cell per icon
// in the order the icons are kept, drawn in its small square form; the paper chosen becomes the
// current paper with its own settings, recorded for scripts. A paper without an icon shows a grey
// square. Main thread only.
#pragma once

#include "palettes/classic/DropDownList.h"

struct quickdraw_rect_object;

class CPaperSelector : public CDropDownListControl {
public:
    CPaperSelector();
    ~CPaperSelector() override;
    static CPaperSelector* getInstance();
    // The workspace customisation's own list of the same papers.
    static CPaperSelector* getWorkspaceInstance();
    // The list or the customisation's list when it has been made (null otherwise): nothing is made.
    static CPaperSelector* getExistingInstance(bool workspace);
    // Both lists go, and the papers' settings are written into the library (exit).
    static void finalize();
    // The library's papers, the current one selected.
    void ResetData() override;
    void OnSelectionChanged() override;
    // A preview drawn from the cell's paper; the current paper stays as it is.
    void CreatePreviewIcon(CellInfo& cell, short width, short height) override;
    std::string GetWorkspaceClassName() const override { return "papers"; }
    // A paper command for the cell's paper in the open library, owned by the caller.
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
};

// Makes the paper of cell i current; nothing for a cell that is not there.
void set_paper_by_index(short index);
// Selects cell i in the palette's list, when that list has been made, and makes its paper
// current (as set_paper_by_index); false when there is no list to select in.
bool select_paper_by_index(short index);
// Selects the named cell as a pick would; an empty name does nothing.
void goto_texture_by_key(ConstStr255Param name);
// Rebuilds the lists from the library, keeping the current paper when it is still there; then
// tells the listener (the papers' previews, installed at start-up), when there is one.
void update_paper_selector();
void set_paper_selector_listener(void (*listener)());

void draw_paper_selector(quickdraw_rect_object* object, Rect* area);
void paper_selector_hit(quickdraw_rect_object* object, EventRecord* event);
// Installs both as the procedures of the "Current Paper" objects.
void install_paper_selector_operations();
