// The document commands in scripts: open, save, save as, close and revert, recorded when the
// user performs them and played back through the File commands.
#pragma once

#include <string>

#include "editing/selection/PathsToShapes.h"
#include "scripts/registry/ScriptRegistry.h"

enum : short {
    kOpenToken = 55,
    kCloseNameToken = 59,
    kCloseToken = 57,
    kSaveToken = 140,
    kSaveAsToken = 141,
    kRevertDocumentToken = 230,
};

// Save-as options: what the played save writes.
enum : short {
    kSaveAsAlpha = 1,
    kSaveAsUncompressed = 2,
};

// The answer to whether stored paths become shapes, carried by a recorded open (0 to 2), is
// convert_paths_reply (editing/selection/PathsToShapes.h).

// Stop alert 13600 with the path: it is longer than a script's path holds, and nothing was
// recorded. Cutting it would name another file.
constexpr short kPathTooLongAlert = 13600;

// The recorders; each writes to every recording channel. A path is a full POSIX path, recorded
// in script form; one that does not fit is refused (false, after the alert while the user
// records a script) and nothing is recorded.
bool rec_save_as(const std::string& path, short type, short options);
void rec_save();
// With a name, a name token 59 first.
void rec_close(bool with_name, const std::string& name);
void rec_revert();
bool rec_open(const std::string& path);

// The script form of a full path: a Pascal string, '/' as ':'; false when it does not fit.
bool script_path_of(const std::string& path, unsigned char out[256]);

bool proc_open(short mode, session_channel* channel, token_header* header, char** text,
               bool alternate);
bool proc_close(short mode, session_channel* channel, token_header* header, char** text,
                bool alternate);
bool proc_save(short mode, session_channel* channel, token_header* header, char** text,
               bool alternate);
bool proc_save_as(short mode, session_channel* channel, token_header* header, char** text,
                  bool alternate);
bool proc_revert(short mode, session_channel* channel, token_header* header, char** text,
                 bool alternate);

// Adds the five handlers to those that start-up registers.
void install_document_scripts();
