// The script commands of the path library: "path_library_change" switches the current library,
// "place_path" places an item by name and "path_body" carries an item's stored data, so that a
// script places the item on a machine whose library lacks it. Every length and name in a token
// is checked against the token before anything is done.
#pragma once

#include <string>
#include <vector>

#include "core/KVUtils.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

constexpr short kPlacePathToken = 233, kPathBodyToken = 236, kPathLibraryChangeToken = 238;
constexpr long kPathBodyLimit = 1000000;

class canvas;

// What placing needs of the program; start-up installs it.
struct PathLibraryScriptServices {
    // Asks what to do about an item a playing script names that the library lacks; true to
    // place the current item instead, false to stop the playback.
    bool (*lost_item)(const std::string& name) = nullptr;
    // The selection's corner readout follows the placed item.
    void (*update_rt_corner_info)(bool) = nullptr;
    void (*menu_update)() = nullptr;
    // The folder libraries named by scripts are found and made in while no library is current
    // (a fresh home has none); unset, such a script's items go nowhere.
    std::string (*libraries_folder)() = nullptr;
};
void install_path_library_script_services(const PathLibraryScriptServices* services);  // null clears

// Tokens to every recording channel (or, for the change, to one).
void rec_frisket_place(const BPoint& offset, const std::string& item);
void rec_frisket_body(const std::string& library, const std::string& item, const std::vector<UInt8>& data);
void rec_frisket_library_change(session_channel* channel, const std::string& library);
// The path library into one channel as a recording's starting state, the current item's data
// first while recordings are self-contained.
void rec_path_state_direct(session_channel* channel);
// While a script is recorded fully self-contained, the item's stored data ("path_body") goes
// before its placing; otherwise nothing is sent. False, after stop alert 11, when the item could
// not be read.
bool ok_frisket_place(const std::string& item);
// The current library's item placed as the document's selection, moved by offset, its ants
// shown, and recorded; false when the item is missing or refused.
bool place_path_item(canvas* c, const BPoint& offset, short id);
// The library's file name (the last part of its path).
std::string path_library_name(const std::string& path);

bool proc_frisket_place(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_frisket_body(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_frisket_library_change(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_path_library_scripts();
