// The libraries the mover shows on its two sides, in each storage form: a resource file, a
// script file or a library container (with, for patterns and nozzles, the program's second
// library whose items the first side lists after its own). Opening, closing and the item
// operations of one side, each refusing a library that cannot be written before anything is
// changed. Headless; main thread only.
#pragma once

#include <string>
#include <vector>

#include "materials/LibraryKinds.h"
#include "materials/LibraryList.h"

struct scr_file;
struct portfolio_port;

struct MoverLibrary {
    LibraryForm form = LibraryForm::Resource;
    // The resource file; 1 while a script file or container is open; -1 for none.
    short file = -1;
    scr_file* script = nullptr;
    portfolio_port* port = nullptr;
    portfolio_port* second = nullptr;  // only read
    std::string path;
    // Opened here, so closed with the side; the program's own libraries never are.
    bool owned = false;
    bool open() const { return file != -1; }
};

// The storage form of the kind's libraries: scripts are kept in script files unless the script
// storage setting says resource files.
LibraryForm mover_form(short kind);
// The file types the open dialog offers for the kind.
std::vector<OSType> mover_file_types(short kind);

// The program's library of that path when it is open already (a global resource file, an open
// script file, the image portfolio, a pattern or nozzle library), else the file opened here.
// False (and `out` empty) when it cannot be opened.
bool open_mover_library(short kind, const std::string& path, MoverLibrary& out);
// The program's library given to the mover: a resource file, a script file or one or two ports.
MoverLibrary given_mover_library(short kind, short file, void* first, void* second);
void close_mover_library(MoverLibrary& library);
// Whether both libraries are one file (so a copy would go onto itself).
bool same_mover_library(const MoverLibrary& a, const MoverLibrary& b);
// The file name shown above the side.
std::string mover_library_name(const MoverLibrary& library);
LibrarySource mover_library_source(short kind, const MoverLibrary& library);
bool mover_library_writable(const MoverLibrary& library);

enum class MoverResult : short { Done, Refused, ReadOnly };
// The item of that name (at most 63 bytes) copied, renamed or removed. ReadOnly, with nothing
// changed, when the library to change cannot be written; Refused when the operation did not
// happen (a missing item, a name in use, a failed copy).
MoverResult copy_mover_item(short kind, const MoverLibrary& from, const MoverLibrary& to,
                            const std::string& name);
MoverResult rename_mover_item(short kind, const MoverLibrary& library, const std::string& old_name,
                              const std::string& new_name);
MoverResult remove_mover_item(short kind, const MoverLibrary& library, const std::string& name);
