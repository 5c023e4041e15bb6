// The script commands of path selections: the whole path list of a document as one token
// ("frisket_selection"), one path combined into the selection ("incremental_frisket_selection")
// and the pixel selection moved by whole pixels ("translate_selection"); the line-oriented text
// form of a packed path; and re-rendering the selection mask from the path list, which is how
// every change of the paths ends.
#pragma once

#include <vector>

#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class picture;

enum : short {
    kFrisketSelectionToken = 26,
    kTranslateSelectionToken = 291,
    kIncrementalFrisketSelectionToken = 293,
};
// Header flag: playing the token saves an undo record first.
constexpr UInt16 kPathTokenCreatesUndo = 0x0100;

// Records the current document's selected and rendered paths, its mask bounds and feather.
void rec_frisket_selection(bool create_undo);
void rec_incremental_frisket_selection(frisket* f, short operation, short antialias, bool create_undo);
// Write the token to the channel, or to every recording channel for null.
void handle_rec_frisket_selection(Handle block, const Rect* r, session_channel* channel, bool create_undo,
                                  bool feather_on, long feather_radius);
void handle_rec_incremental_frisket_selection(Handle block, session_channel* channel, short operation,
                                              short antialias, bool create_undo);
void rec_translate_sel(short dx, short dy);

// Moves the pixel selection by whole pixels, with undo; nothing when it would leave the picture.
void sel_trans(canvas* c, short dh, short dv);
// The mask rendered afresh from the document's path list.
void change_friskets(canvas* c);

// The text form. The parser reads the rest of a "frisket" line at *text and the lines after it
// (through line, a continuation buffer) into a record at offset of block, its holes after it;
// the record's size with its holes, or -1 (-12 for a hole number that is no number).
long parse_a_frisket(char** text, char* line, std::vector<char>& block, long offset);
// Writes the record at offset of a block already checked as a whole; false when it does not fit.
bool unpack_frisket_to_text(const char* block, long size, long offset);
// Checks the 'FSKT' block (and, with count_one, that it holds one path) and writes its paths.
bool packed_block_to_text(const char* block, long size, bool count_one);

bool proc_frisket_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_incremental_frisket_selection(short mode, session_channel* c, token_header* h, char** text,
                                        bool alt);
bool proc_translate_sel(short mode, session_channel* c, token_header* h, char** text, bool alt);

void install_path_scripts();
