// The duplicate-transform dialog: the offsets duplicated shapes are moved by, their scales (kept
// in proportion on request), their turn and their slant, each entry taken or refused as it is
// read. Confirmed, the transform's matrices follow and the whole transform is recorded.
#pragma once

#include "platform/ui/Dialogs.h"

constexpr short kDuplicateTransformDialog = 304;

// True when confirmed. Cancelled, the duplicate transform is left entirely as it was, offsets
// included.
bool set_duplicate_transform();
// Draws items 20, 22 and 24 as frames titled by the item after each; other items are left.
void st_update(DialogRef dialog, DialogItemIndex item);
