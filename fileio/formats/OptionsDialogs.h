// What the formats' save-options dialogs share: their check boxes and radio buttons by item,
// and the filter of their modal loop, which keeps the program's other windows alive and offers
// a press to the preview for panning.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

class CPreviewCtrl;

ControlRef options_item_control(DialogRef d, short item);
void set_options_box(DialogRef d, short item, bool on);

// Null events go to the dispatcher (the loop ends as `cancel` when it declines); a press in the
// dialog that the preview takes ends as `preview_item`. *press receives every press's point.
bool options_dialog_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit,
                           CPreviewCtrl& preview, short cancel, short preview_item, Point* press);
