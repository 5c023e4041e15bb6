// The current weave library: a resource file of weaves ('WEAV', one a resource, named with the
// weave's key) each with a 30 x 30 icon ('FSWI', the same id and name). Opening a library,
// loading a weave of it into the current weave, saving the current weave into it, and making
// the icons. Every record read from a library is checked before it is used. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

struct weaving;

constexpr OSType kWeaveResourceType = FOUR_CHAR_CODE("WEAV");
constexpr OSType kWeaveIconType = FOUR_CHAR_CODE("FSWI");
constexpr OSType kWeaveLibraryType = FOUR_CHAR_CODE("FSWZ");
constexpr OSType kWeaveCreator = FOUR_CHAR_CODE("DED1");
constexpr long kWeaveRecordSize = 6420;
constexpr short kWeaveTextSlot = 1024;
// Weaves added by saving take ids from here up.
constexpr short kFirstSavedWeaveId = 1024;

// Palette update categories that show the current weave.
constexpr short kCurrentWeaveCategory = 148, kWeaveMenuUpdateCategory = 99;
// Alerts: a library that cannot be opened, a name too long, replacing a weave; the naming
// dialog's string and the display names of older weaves.
constexpr short kWeaveLibraryNotOpenedAlert = 16901, kWeaveNameTooLongAlert = 335, kWeaveReplaceAlert = 190,
                kWeavePatternAlert = 16903, kWeaveMemoryAlert = 11;
constexpr short kLegacyWeaveNames = 17504;

// A 'WEAV' record (native byte order, as read) into w; false, w untouched, when its size,
// counts or texts do not fit their slots.
bool weave_from_record(const void* data, long size, weaving* w);
// The current state of w as a 'WEAV' record; false when a text passes its slot.
bool weave_to_record(const weaving* w, std::vector<UInt8>& out);

struct WeaveLibraryServices {
    // The naming dialog with `name` filled in: 1 with the name taken, 0 on Cancel.
    int (*ask_name)(unsigned char* name) = nullptr;
    short (*caution_alert)(short alert) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
    // The user's copy of the default library (fresh: made again from the shipped one).
    std::string (*default_library)(bool fresh) = nullptr;
    void (*remember_library)(const std::string& path) = nullptr;
    // The display name of a key.
    std::string (*display_name)(const std::string& key) = nullptr;
    // A weave could not be written into the library file in the folder (its disk full).
    void (*not_kept)(const std::string& folder) = nullptr;
};
void install_weave_library_services(const WeaveLibraryServices* services);
const WeaveLibraryServices* weave_library_services();

short GetWeavingRsrcid();
ConstStringPtr GetWeavingFileName();
const std::string& GetWeavingFilePath();

// Makes the library at the path current (read-write, else read-only); stop alert 313 and the
// previous library stays when it cannot be opened.
bool open_weaving_file(const std::string& path);
void close_weaving_file();
// Back to a fresh copy of the default library.
bool weaving_library_default_proc();

// A new record loaded from the current library, derived; null when missing or refused.
weaving* open_weaving(ConstStr255Param name);
// Makes the named weave current and records the change; false, and the previous weave stays
// current, when it cannot be loaded. A weave picked after another also becomes the fill
// source; one made current as the list is read (picked false) leaves the fill source alone.
bool set_weaving(ConstStr255Param name, bool picked = true);
// A legacy display name replaced in place by its key.
bool is_legacy_weaving(unsigned char* name);
// Adds the record (memory order) to the library file under name with a new id of 1024 or more,
// written; false, the file unchanged, when it cannot be (stop alert 11 without memory).
bool add_weave_record(short file, ConstStr255Param name, const std::vector<UInt8>& record);
// Stores the current weave under name (replacing one of that name once the new one is in),
// then icons, selector and current weave follow.
bool store_weaving(ConstStr255Param name);
// The Save Weave command: asks the name, confirms a replacement, stores.
void save_weaving_btn();
// Icons for weaves without one, orphan icons removed.
void build_weaving_icons();
// The icon names in icon order.
std::vector<std::string> weaving_icon_names();
