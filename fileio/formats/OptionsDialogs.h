// What the formats' save-options dialogs share: their check boxes and radio buttons by item,
// and the filter of their modal loop, which keeps the program's other windows alive and offers
// a press to the preview for panning.
#pragma once

#include <initializer_list>

#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

class CPreviewCtrl;
struct slider;

ControlRef options_item_control(DialogRef d, short item);
void set_options_box(DialogRef d, short item, bool on);

// Null events go to the dispatcher (the loop ends as `cancel` when it declines); a press in the
// dialog that the preview takes ends as `preview_item`. *press receives every press's point.
bool options_dialog_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit,
                           CPreviewCtrl& preview, short cancel, short preview_item, Point* press);

// The percentage slider of 0 to 1.0 (16.16) in a user item, inset by a pixel at top and bottom
// and by the title's space and that of the widest value text (a Pascal string); titled by item
// `label` of the slider labels. Null when it cannot be made.
slider* make_options_percent_slider(DialogRef d, short item, short label, short title_space,
                                    const unsigned char* widest_value, SInt32* value);
// The space a slider's title takes: the widest of the labels' texts and a margin.
short options_slider_title_space(std::initializer_list<short> labels);
