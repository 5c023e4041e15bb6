// The current paper library: a resource file of named paper records ('FSPG', or 'FSFP' for an
// old-style library), a 30 x 30 icon of each ('FSPI', the same id and name), the papers'
// remembered settings ('PDTA') and a marker that the library was changed ('MODI'). The library
// in use is the user's working copy: opening another one copies it over that copy first, so the
// chosen file itself is never written. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

constexpr OSType kPaperRecordType = FOUR_CHAR_CODE("FSPG");
constexpr OSType kOldPaperRecordType = FOUR_CHAR_CODE("FSFP");
constexpr OSType kPaperIconType = FOUR_CHAR_CODE("FSPI");
constexpr OSType kPaperModifiedType = FOUR_CHAR_CODE("MODI");
constexpr OSType kPaperLibraryType = FOUR_CHAR_CODE("FSPP");
constexpr short kPaperIconSide = 30;
// Papers added while a script plays take ids from here up.
constexpr short kPlaybackPaperIds = 1024;
// Alerts: a library that cannot be opened or is none, a name too long, a replacement to
// confirm, a paper that cannot be stored, no memory for a captured paper, a library whose
// volume is full or locked (shared with the pattern library's).
constexpr short kPaperLibraryNotOpenedAlert = 14, kNotPaperLibraryAlert = 15500, kPaperNameTooLongAlert = 335,
                kPaperReplaceAlert = 97, kPaperNotStoredAlert = 562, kPaperNoMemoryAlert = 15501,
                kPaperLibraryModifiedAlert = 15502, kPaperLibraryFullAlert = 563;
// The capture dialog (OK 1, Cancel 2, the name 3, the crossfade slider 4) and its defaults.
constexpr short kCapturePaperDialog = 98, kCapturedPaperNameIndex = 6;
constexpr short kDefaultCrossfade = 16;
// The display-name substitution's table of legacy paper names.
constexpr short kLegacyPaperNames = 17500;

// What the program above installs at start-up; null entries act as declined.
struct PaperLibraryServices {
    // The user's working copy of the paper library (the file the library in use is); empty
    // when there is none (then a library is opened as it stands, read only).
    std::string (*working_copy)() = nullptr;
    short (*caution_alert)(short alert) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
    // The capture dialog with the name and crossfade filled in: 1 on OK with both taken in,
    // 0 on Cancel, -1 when it cannot be shown.
    int (*ask_capture)(unsigned char* name, short* crossfade) = nullptr;
    // The selectors rebuilt after the library or its papers changed.
    void (*library_changed)() = nullptr;
    // The key of a legacy paper display name; empty when it is none.
    std::string (*legacy_key)(const std::string& name) = nullptr;
};
void install_paper_library_services(const PaperLibraryServices* services);

// Opens the library file read-only and makes it the current one (the one before is closed);
// false, with the current library unchanged, when it cannot be opened.
bool open_paper_library(const std::string& path);
// Makes the library at the path current through the working copy: the chosen file is checked
// (a file that holds resources but no papers is refused with alert 15500; an empty one is a
// library just made), copied beside the working copy and renamed
// over it, and the copy opened for reading and writing. The remembered settings are written into
// the library being left and read from the new one. On any failure the library that was
// current stays open and its file untouched.
bool open_grain_file(const std::string& path);
void close_paper_library();
// Whether a paper can be added to the current library: its volume has room and is not
// read-only, and the file may be written.
bool paper_library_takes_papers();
// The open resource file of the current library, -1 for none.
short GetGrainRsrcid();
const std::string& GetGrainFilePath();

// A copy of the named record of the current library, owned by the caller; null when it is
// missing or cannot be read.
Handle get_paper_handle_by_name(ConstStr255Param name);
// The name of the library's first paper; false when it has none.
bool first_paper_name(Str255 name);
// The names of the library's papers in the order it holds them; none without a library.
std::vector<std::string> paper_names();
bool library_has_paper(ConstStr255Param name);

// Stores the record under the name in the current library and takes the record over. A paper of
// that name is replaced (asked first with alert 97 when `ask`) only once the new one is written.
// With rebuild, icons and selectors are brought up to date. False when it was not stored.
bool save_texture(Handle record, ConstStr255Param name, bool rebuild, bool ask);
// Makes sure the library named as a script carries it (the current one, or a file of that name
// beside the working copy, made when missing) holds the paper: unless check_only, record (memory
// order, checked first; the caller keeps it) is added under an id of 1024 or more. The name must
// be one path component. A paper name the library lacks that is a legacy display name is replaced
// in place by its key and looked for (or added) under that. False when the library does not hold
// the paper afterwards.
bool assure_paper(bool check_only, ConstStr255Param library, unsigned char* paper, Handle record);
// A legacy display name of a paper replaced in place by its key; false when it is none.
bool is_legacy_paper(unsigned char* name);
// A library name a script may carry: one path component, no "/" or NUL, not starting with ".".
bool plain_paper_library_name(ConstStr255Param name);
// Library names as scripts carry them and as their files are named: string list 3 holds the
// pairs from entry 80 on (the script's name, then the file's). Common2Mac turns a file name into
// the script's name, testing every pair in turn; Mac2Common turns a script's name into the file
// name at the first pair it matches. A name no pair holds stays as it is.
void Common2Mac_grain_library(unsigned char* name);
void Mac2Common_grain_library(unsigned char* name);

// The seamless tile of a grey raster (rows x columns bytes): its left and top `crossfade`
// texels blended into the columns and rows that follow its right and bottom edges with a cos²
// ramp, the top-left (columns - o) x (rows - o) kept, o the crossfade held to half of each side.
// Null without memory or for an empty raster.
Handle capture_texture(const UInt8* grey, int columns, int rows, int crossfade);
// The grey value of a 0RGB pixel as capture takes it.
UInt8 capture_grey(UInt32 pixel);
// Capture Paper: the current document's selected rectangle, named and cross-faded in the
// dialog, becomes a paper of the library and the current one. False when nothing was added.
bool do_capture_texture();
extern short capture_crossfade;

// Makes the missing or stale icons, removes those whose paper is gone, and writes the 'MODI'
// marker of a modified library.
void build_paper_icons();
// A picture block of the named paper's grain, width x height; the current texture, its settings
// and name are put back afterwards. Null when the paper cannot be had.
Handle build_one_paper_icon(ConstStr255Param name, short width, short height);
// The names of the library's icons in their order (the selector's order); the papers' names
// when the library has no icons.
std::vector<std::string> paper_icon_names();
// A copy of the named paper's icon; null when there is none.
Handle paper_icon_copy(ConstStr255Param name);
// After the library changed: icons, selectors and the recorded paper brought up to date.
void change_paper_lib();
