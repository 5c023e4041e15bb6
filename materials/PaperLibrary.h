// The current paper library: a resource file of named paper records ('FSPG', or 'FSFP' for an
// old-style library). Only what making a paper current needs is here: opening the library,
// fetching a record by name and finding its first paper.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

constexpr OSType kPaperRecordType = FOUR_CHAR_CODE("FSPG");
constexpr OSType kOldPaperRecordType = FOUR_CHAR_CODE("FSFP");

// Opens the library file read-only and makes it the current one (the one before is closed);
// false, with the current library unchanged, when it cannot be opened.
bool open_paper_library(const std::string& path);
void close_paper_library();
// The open resource file of the current library, -1 for none.
short GetGrainRsrcid();

// A copy of the named record of the current library, owned by the caller; null when it is
// missing or cannot be read.
Handle get_paper_handle_by_name(ConstStr255Param name);
// The name of the library's first paper; false when it has none.
bool first_paper_name(Str255 name);
// The names of the library's papers in the order it holds them; none without a library.
std::vector<std::string> paper_names();
