// The Open dialog's own area ('DLOG' and 'DITL' 904): the numbered-files box, the browse button (the
// thumbnail browser over the folder shown, whose pick the dialog opens)
// and the selected file's size, memory, kind and frame lines.
#pragma once

#include "platform/nav/Navigation.h"

constexpr short kOpenAreaDialog = 904;
constexpr short kOpenAreaStrings = 13602;

// The Open dialog's event procedure for its area; `can_number` lets the numbered-files box be
// used in this run.
void reset_open_area(bool can_number);
void open_area_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data);
// Whether the user turned numbered files on in the last run.
bool open_area_numbered();
