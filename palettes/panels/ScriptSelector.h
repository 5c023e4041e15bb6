// The script selector: a drop-down list of the current script library's scripts, each with its
// thumbnail shrunk to 30 x 30 (a light grey square for a script without one); the chosen one
// becomes the current script. Main thread only.
#pragma once

#include <string>

#include "palettes/classic/DropDownList.h"

class CScriptSelector : public CDropDownListControl {
public:
    CScriptSelector();
    ~CScriptSelector() override;
    // Made and filled on first use.
    static CScriptSelector* getInstance();
    static void finalize();
    // The library's scripts in the order the library lists them (those being recorded left out).
    void ResetData() override;
    void OnSelectionChanged() override;
    // A script command for the cell's script in the open library, owned by the caller.
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
};

// The script palette's selector: drawn in its normal form, a press opening the list.
struct quickdraw_rect_object;
void draw_script_selector(quickdraw_rect_object* object, Rect* area);
void script_selector_hit(quickdraw_rect_object* object, EventRecord* event);
// Installs both as the procedures of the "Current Script" objects.
void install_script_selector_operations();

// The script the selector chose last; empty before any choice.
const std::string& current_script_name();

// A 64 x 64 thumbnail (pixels row by row) shrunk to 30 x 30 by averaging the source pixels each
// target pixel covers; the result's pixels, row by row.
void shrink_script_thumbnail(const UInt32* source, UInt32* target);
