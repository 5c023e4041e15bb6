// The look selector on the brush selector bar: the selected look's picture and name, and on a
// click a pop-up of every look, the one chosen applied.
#pragma once

struct quickdraw_rect_object;
struct Rect;
struct EventRecord;

// On the brush selector bar the selector is one row (the look's icon beside its name);
// elsewhere it shows the look's whole preview above its name.
void draw_look_selector(quickdraw_rect_object* object, Rect* area);
// Lists the looks under the selector; the one picked becomes the selected look and is applied.
void look_selector_hit(quickdraw_rect_object* object, EventRecord* event);

// Installs both as the palette procedures of the "Current Brush Look" objects.
void install_look_selector_operations();
