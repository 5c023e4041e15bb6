// The paint bucket (tool 30): a click fills the region under it; a drag from the click sets
// a limit rectangle, symmetric about the click, that the fill does not leave.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

class CFillTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    // The palette shows the bucket's settings, also when the bucket becomes the current tool.
    bool ChangePaletteState() override;
    void BeginTool(short previousId) override;
};

// The mouse handling: true when the tool tracks the mouse until the release.
bool bucket_down(const DocEvent& event, bool immediate);
void bucket_move(const DocEvent& event);
void bucket_up(const DocEvent& event);

extern Rect rt_limit_rect;  // the dragged limit in window coordinates
extern bool rt_limit_onscreen;
extern bool rt_limit_yet;  // a script set rt_limit for the next scripted click
extern Point bucketloc;    // the click in pb_picture's coordinates

// The colour the bucket fills with (0x00RRGGBB); null fills black.
extern UInt32 (*bucket_current_colour)();

void register_fill_tool();

}  // namespace Vexlo::Lumivar::Tools
