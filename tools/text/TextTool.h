// The text tool (tool 15): a press on the current text layer's text box places the caret or
// selects (a drag, a double click for a word, shift to extend); a press anywhere else starts a
// new text layer there, which becomes the current layer and takes the typing. An option-click
// picks up a colour instead.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

class CTextTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    // Option: the dropper's cursor; else the text cursor over the current text's box.
    void OnTrackCursor(const DocEvent& event) override;
    // The font menu is built anew for the tool's page.
    bool ChangePaletteState() override;
};

void register_text_tool();

}  // namespace Vexlo::Lumivar::Tools
