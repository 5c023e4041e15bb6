// The image portfolio in scripts and in the document: placing an item as a new layer of the
// current document, the item carried as floater data so that playback recreates it where it is
// missing, the switch to another portfolio file, their three script commands, and the glue to
// the image list panel (refresh, its rectangle, the library button). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "materials/PortfolioFile.h"
#include "platform/ui/MacWindows.h"

class cruiser;
struct session_channel;
struct token_header;

constexpr short kPortfolioChangeToken = 102, kPortfolioPlaceToken = 103, kFloaterBodyToken = 170;
// Words of the floater data's head before its rows.
constexpr SInt32 kFloaterHead = 24;
// Stop alert: a group cannot be carried inside a script.
constexpr short kGroupNotCarriedAlert = 31600;

// What the program above installs at start-up; null entries decline.
struct PortfolioScriptServices {
    // The key of a legacy item name; empty for none.
    std::string (*legacy_key)(const std::string& name) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
    // The layer adjuster becomes the tool, after a placement.
    void (*layer_tool)() = nullptr;
    void (*menu_update)() = nullptr;
    // Asks for an image portfolio file; true with its path.
    bool (*choose_portfolio)(std::string& path) = nullptr;
    // The chosen portfolio remembered for the next start, and the panel reloaded from the workspace.
    void (*remember_portfolio)(const std::string& path) = nullptr;
};
void install_portfolio_script_services(const PortfolioScriptServices* services);

// Floater data: height, width, mask protect, mask inverted, feathered, opacity, feather,
// composite method, 16 zero words, then the rows; host order.
using FloaterData = std::vector<UInt32>;
// Positive sizes within a document's largest side and every row the head claims.
bool floater_data_valid(const FloaterData& data);

// The item (looked up by name when where is null) as floater data; empty when it cannot be
// read, or after stop alert 543 for a group.
FloaterData load_floater_from_library(ConstStr255Param name, attr_pointer where);
// Whether the portfolio (the open one when library names it, else that file beside it) holds
// the item; unless check_only a missing one is stored from data (which must be valid), the file
// made when missing. A legacy name is replaced in place by its key.
bool assure_floater(bool check_only, ConstStr255Param library, unsigned char* name, const FloaterData* data);
bool is_legacy_floater(unsigned char* name);
void Common2Mac_portfolio_library(unsigned char* name);
void Mac2Common_portfolio_library(unsigned char* name);

// Before a placement is recorded self-contained: the item's data recorded first. False when it
// cannot be had.
bool ok_portfolio_place(ConstStr255Param name);
// Places the item (looked up by name when where is null) at point as a new layer over the
// current one, made current with one undo step, and records it; the layer, or null.
cruiser* place_portfolio_item(Point point, ConstStr255Param name, attr_pointer where);

void rec_portfolio_place(Point point, ConstStr255Param name);
void rec_portfolio_change(ConstStr255Param library);
void rec_portfolio_change_direct(session_channel* channel, ConstStr255Param library);
// The open portfolio into one channel as a recording's starting state, the current item's data
// first while recordings are self-contained (so a player lacking it has it in its portfolio).
void rec_portfolio_state_direct(session_channel* channel);

// The panel refreshed; its palette's window and rectangle (clipped to the window), false when
// it is not shown.
void redo_portfolio();
bool get_portfolio_window_info(WindowRef* window, Rect* rect);
// The panel's library button: another portfolio chosen, opened, remembered and recorded.
bool portfolio_library_btn_proc();

bool proc_floater_body(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_portfolio_place(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_portfolio_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_portfolio_scripts();
