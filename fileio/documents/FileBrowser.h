// The Open dialog's thumbnail browser's entries: the image files of one folder, each with the
// type settled for it, its pixel size from its format's size reader (0 by 0 when the reader
// gives none) and its name, packed one after another and sorted by name byte by byte.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// One packed entry: 32-bit type, 16-bit width, 16-bit height (all big-endian), 32 bits not
// used, then the name as a Pascal string.
constexpr UInt32 kBrowserEntryHeader = 12;

struct BrowserEntry {
    UInt32 type = 0;
    short width = 0, height = 0;
    std::string name;
};

// Offsets and the count are 32-bit: a folder's names may pass what 16 bits reach.
class BrowserEntries {
public:
    // Names past 255 bytes cannot be kept in an entry and are refused (false).
    bool add(UInt32 type, short width, short height, const std::string& name);
    UInt32 count() const { return UInt32(offsets_.size()); }
    BrowserEntry at(UInt32 index) const;  // an empty entry past the end
    // The packed bytes of one entry, as a grid cell keeps them; empty past the end.
    std::string packed(UInt32 index) const;
    // An entry from packed bytes; an empty one from fewer than a header and a length byte, and
    // a name cut to the bytes there are.
    static BrowserEntry unpack(const void* data, size_t length);
    // Stable, by the names' bytes taken as signed 8-bit values (so a name beginning with a byte
    // of 128 or more comes before plain ASCII ones), a shorter name before a longer one it
    // begins.
    void sort_by_name();
    UInt32 packed_size() const { return UInt32(packed_.size()); }

private:
    std::vector<UInt8> packed_;
    std::vector<UInt32> offsets_;
};

// Whether a file of the settled type is listed; with native only, native documents alone.
bool browser_lists_type(UInt32 type, bool native_only);
// The folder's listed files, sorted; an unreadable folder lists nothing.
BrowserEntries scan_browser_folder(const std::string& folder, bool native_only);
// The native preview stored in the named file of the folder, or null (other formats, no
// preview, a file that cannot be read).
Handle extract_browser_thumbnail(const std::string& folder, const std::string& name);
