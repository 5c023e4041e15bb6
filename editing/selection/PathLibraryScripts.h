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

// Tokens to every recording channel (or, for the change, to one).
void rec_frisket_place(const BPoint& offset, const std::string& item);
void rec_frisket_body(const std::string& library, const std::string& item, const std::vector<UInt8>& data);
void rec_frisket_library_change(session_channel* channel, const std::string& library);
// The library's file name (the last part of its path).
std::string path_library_name(const std::string& path);

bool proc_frisket_place(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_frisket_body(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_frisket_library_change(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_path_library_scripts();
