// The program's settings resource file, opened for one read or one write and closed again with
// the file that was current before made current again; and its presets file, kept open.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

// The file's reference, or -1: for reading when it does not exist, for writing when it cannot
// be made. previous receives the file current before.
short open_settings_file(bool write, short* previous);
// The presets resource file of the user folder, where strokes kept by name live: kept open, for
// reading and writing, from its first use on; -1 when it cannot be had. previous receives the
// file current before, which release_presets_file makes current again, leaving it open.
short open_presets_file(short* previous);
void release_presets_file(short file, short previous);
// Closing the current file would otherwise leave the last one opened current (the display
// names), whose own lists hide the program's messages.
void close_settings_file(short file, short previous);

// Over start-up, the settings file's readers take one opening of it between them: from the hold
// to its end, a reader's closing leaves the file open for the next (see BeginResFileHold).
void hold_settings_file();
void end_settings_file_hold();

// One record of the settings file, as Get1Resource gives it: false when the file or the record
// is missing. The file's records are read in one opening and kept while the file on disk stays
// the same one (its identity, size and time), so the many small readers of start-up (every
// drop-down's and list panel's state) open it once between them.
bool read_settings_record(ResType type, short id, std::vector<UInt8>* out);
