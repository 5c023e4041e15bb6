// The property bar's brush controls: behind the fixed objects of a brush-like tool's page, copies
// of the most useful brush controls for the current brush (size, opacity and grain always, then
// those of its dab type and method category; resources/palettes/property-bar-items.txt), each
// with its label from string list 9877. They are made again whenever the brush or the tool
// changes.
#pragma once

#include "platform/core/MacTypes.h"

struct palette;
struct palette_state;
struct palette_obj;

// Objects made here carry this flag and nothing else marks them.
constexpr UInt32 kObjTemporaryBrushControl = 0x80000;
constexpr short kPropertyBarPalette = 3, kPropertyBarLabels = 9877;

// The current tool's page.
void UpdateBrushPropBar();
// The page of that tool; nothing for a tool without brush controls.
void update_brush_prop_bar(short tool);
// The property-bar page of a tool, or 0 when it has no brush controls.
short brush_prop_bar_state(short tool);
// The control list of a brush: item numbers (0 a divider), as the tables give them.
int brush_prop_bar_items(short dabType, short methodCategory, short source, short* items, int capacity);

void RemoveTempBrushControls(palette* p, palette_state* s);
short AddTempBrushControl(short updateCategory, palette* p, palette_state* s, palette_obj*& after, short& x);
short AddTempBrushLabel(const unsigned char* text, palette* p, palette_state* s, palette_obj*& after, short& x);
short AddTempBrushDivider(palette* p, palette_state* s, palette_obj*& after, short& x);
short AddTempBrushObject(palette_obj* object, palette* p, palette_state* s, palette_obj*& after, short& x);
