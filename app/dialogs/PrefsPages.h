// What every page of the preferences dialog shares: opening it hidden at the remembered
// place with its separator lines, showing it, closing it with its answer, its buttons and its
// page pop-up.
#pragma once

#include <initializer_list>

#include "app/dialogs/NumericFields.h"
#include "platform/ui/Dialogs.h"

struct popup_record;

DialogRef open_page(short id, std::initializer_list<short> separators = {});
void show_page(DialogRef d);
// Remembers the place, ends the pop-ups and disposes of the dialog; answers result.
short close_page(DialogRef d, short result);
void enable_item(DialogRef d, short item, bool on);
bool item_enabled(DialogRef d, short item);
void invalidate_item(DialogRef d, short item);
// Page pop-ups hold the page's own number; a choice of another page ends the page with it.
void install_page_popup(popup_record& popup, DialogRef d, short item, short* page);

// A page's number fields, stepped by the up and down arrow keys within their ranges while the
// page is up (its modal loop filtered by arrow_step_filter).
struct PageArrowSteps {
    EditControlHelper steps;
    explicit PageArrowSteps(DialogRef d) : steps(d) { set_arrow_step_fields(&steps); }
    ~PageArrowSteps() { set_arrow_step_fields(nullptr); }
    PageArrowSteps(const PageArrowSteps&) = delete;
    PageArrowSteps& operator=(const PageArrowSteps&) = delete;
};
