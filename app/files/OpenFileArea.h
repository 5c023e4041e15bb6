// The Open dialog's own area ('DLOG' and 'DITL' 904): the numbered-files box, the browse button (the
// thumbnail browser over the folder shown, whose pick the dialog opens)
// and the selected file's size, memory, kind and frame lines.
#pragma once

#include <string>
#include <vector>

#include "platform/nav/Navigation.h"

constexpr short kOpenAreaDialog = 904;
constexpr short kOpenAreaStrings = 13602;

// The Open dialog's event procedure for its area; `can_number` lets the numbered-files box be
// used in this run.
void reset_open_area(bool can_number);
void open_area_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data);
// Whether the user turned numbered files on in the last run.
bool open_area_numbered();
// With numbered files on, the first file selected after the box was turned on (the sequence's
// first picture); empty otherwise.
std::string open_area_first_numbered();
// The files the dialog chose, with the sequence's first picture put before the one chosen last
// when numbered files were on and the user chose that one alone.
std::vector<std::string> numbered_choice(const std::vector<std::string>& chosen);
