// The mixer's two files: the colour file (42 swatches as text lines) and the pad file (five
// text lines, then the pad's pixels as big-endian AARRGGBB words). Both are kept in the user's
// workspace from one run to the next, read the first time the mixer palette is drawn and
// written at quit when the mixer changed; the artist saves and loads them through the file
// dialogs. Writing always replaces a file whole, so a failed write leaves the old file.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/MacTypes.h"

// The mixer's files were read once (since start-up or since another workspace was chosen).
extern bool g_fLoadedPrefs;

// The files' names in a content folder.
extern const char* const kMixerColorsFileName;
extern const char* const kMixerPadFileName;

// The colour file's contents for the current swatches.
std::string mixer_colors_text();
// Sets the swatches from a colour file's bytes, from swatch 0, one a matching line (other
// lines and lines with a value outside 0 to 255 are skipped), at most 42. Gives the number of
// swatches set.
int read_mixer_colors(const char* bytes, size_t length);

enum class MixerPadRead {
    kRead,      // the file's settings (and pixels, when it has them) were taken
    kNothing,   // none of the file's lines was found: nothing changed
    kBadSize,   // its width or height lies outside 1 to the pad's size: nothing changed
    kTruncated  // its pixels stop short: nothing changed
};
// The pad file's header for the pad as it is now.
std::string mixer_pad_header();
// Reads a pad file's bytes into the pad: its scale, pan and pad colour, and its pixels to the
// pad's top left (the rest of the pad cleared when it is smaller). redraw: whether the palette
// area is redrawn.
MixerPadRead read_mixer_pad(const UInt8* bytes, size_t length, bool redraw);

// Writing to a path; false (and the old file as it was) on failure.
bool save_mixer_colors_file(const std::string& path);
bool save_mixer_scratch_file(const std::string& path);
// Reading a path; the pad's reading gives why it failed, with kNothing for a file not read.
bool load_mixer_colors_file(const std::string& path);
MixerPadRead load_mixer_scratch_file(const std::string& path);
// The reader's words for a pad file it did not take.
std::string mixer_pad_read_error(MixerPadRead result);

// The first drawing of the mixer palette: both files from the user's folder, the pad from the
// program's own folder when the user has none; then g_fLoadedPrefs.
void load_mixer_files_at_first_use(const std::string& userFolder, const std::string& programFolder);
// The quit: both files written into the folder when the mixer changed. False when a write
// failed (what failed named in failed), and the mixer stays marked changed.
bool ColorMixPersistData(const std::string& folder, std::string* failed);
// Another workspace was chosen: its files are read at the next drawing; the swatches go back to
// their defaults and the pad is cleared, without a redraw.
void ResetColorMixer();
