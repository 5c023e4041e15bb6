// Checking library items out and adding them back: the current pattern or nozzle opened as an
// ordinary document (the nozzle at a scale asked for, its cells scaled whole), the current
// document added to the user's pattern library and the image hose's source document to the
// user's nozzle library, each under a name asked for. Main thread only.
#pragma once

#include <string>

#include "materials/PortfolioFile.h"

class canvas;

constexpr short kCheckOutNozzleToken = 301, kCheckOutPatternToken = 302;
enum : short {
    kCheckOutScaleDialog = 224,
    kCheckOutScaleField = 3,
    kAddPatternDialog = 126,
    kAddNozzleDialog = 32240,
    kAddNameField = 3,
    kAddPatternPrompt = 4,
    kNoScaleDialogAlert = 217,
    kReplaceNozzleAlert = 32241,
    kReplaceLibraryPatternAlert = 134,
    kItemNameTooLongAlert = 335,
    kStoreLayerDialog = 32242,
    kReplacePortfolioItemAlert = 32243,
};
// The check-out scale of nozzles, 16.16, 1.0 at first; kept while the program runs.
extern long checkout_scale;
// The scale dialog's limits, in percent.
constexpr short kSmallestCheckOutPercent = 1, kLargestCheckOutPercent = 10000;
// The percent the dialog shows for a scale, and the scale an accepted percent gives.
short checkout_percent(long scale);
long checkout_scale_of(short percent);

// What the program above installs at start-up; missing entries decline.
struct LibraryCheckoutServices {
    // The scale dialog over checkout_scale: -1 when it cannot be made, 0 cancelled, 1 accepted.
    int (*ask_scale)() = nullptr;
    // A naming dialog (OK only with a name; 32 characters or more refused with alert 335):
    // -1 when it cannot be made, 0 cancelled, 1 with the name.
    int (*ask_name)(short dialog, ConstStr255Param initial, Str255 name) = nullptr;
    short (*caution_alert)(short alert) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
    // The library item's name as the document's file name (its display text, a valid file name).
    std::string (*file_name_of)(ConstStr255Param item_name) = nullptr;
    // The document's file name as a library name.
    void (*name_of_file)(const std::string& file_name, Str255 name) = nullptr;
    // The new-document settings (resolution and units, paper colour) given to a checked-out one.
    void (*new_document_defaults)(canvas* doc) = nullptr;
    // Opens the document's window, making it current; false (the document gone) when it cannot.
    bool (*open_window)(canvas* doc) = nullptr;
    void (*menu_update)() = nullptr;
};
void install_library_checkout_services(const LibraryCheckoutServices* services);

portfolio_port* GetCurrentNozzleLibraryPort();
portfolio_port* GetCurrentPatternLibraryPort();
portfolio_port* GetUserNozzleLibraryPort();
portfolio_port* GetUserPatternLibraryPort();
// A listed item of that name is in the library.
bool portfolio_item_exists(portfolio_port* port, ConstStr255Param name);

// The note a checked-out nozzle carries for its index rank (1 to 3; any other gives none).
std::string nozzle_note(short index_rank, const short rank_items[3], short item_height, short item_width);
// The check-outs: the new document, current in its window; null when nothing was made.
canvas* check_out_pattern();
canvas* check_out_nozzle();
// Adding to the user libraries; true when the item was written.
bool add_image_to_pattern_library();
bool add_sclone_to_nozzle_library();
// The current layer (or group) of the current document stored in the image portfolio under a
// name asked for, the document left as it is; an item of that name is replaced only when the
// caution alert allows. True when it was written; it is then the portfolio's current item.
bool store_layer_in_portfolio();
