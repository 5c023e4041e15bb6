// The paper selector: a drop-down list of the current paper library's papers, drawn in its
// small square form; the paper chosen becomes the current paper, recorded for scripts. Until
// the library keeps paper icons each paper shows a grey square. Main thread only.
#pragma once

#include "palettes/classic/DropDownList.h"

struct quickdraw_rect_object;

class CPaperSelector : public CDropDownListControl {
public:
    CPaperSelector();
    ~CPaperSelector() override;
    static CPaperSelector* getInstance();
    static void finalize();
    // The library's papers, the current one selected.
    void ResetData() override;
    void OnSelectionChanged() override;
    std::string GetWorkspaceClassName() const override { return "papers"; }
    // A paper command for the cell's paper in the open library, owned by the caller.
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
};

void draw_paper_selector(quickdraw_rect_object* object, Rect* area);
void paper_selector_hit(quickdraw_rect_object* object, EventRecord* event);
// Installs both as the procedures of the "Current Paper" objects.
void install_paper_selector_operations();
