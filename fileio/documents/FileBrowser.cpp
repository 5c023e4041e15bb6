/*
 * Lists the image files of a folder as packed records and finds the preview of a single file.
 * scan_browser_folder settles each file's type, filters on it, reads the size and adds a record,
 * then sorts once at the end. Records stay where they were added and sorting moves only their
 * offsets, so an index is good only until the next sort. add, packed and unpack share one byte
 * layout and have to change together.
 */
#include "fileio/documents/FileBrowser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fileio/documents/FileKinds.h"
#include "fileio/documents/OpenDialogInfo.h"
#include "fileio/native/EmbeddedPreview.h"

bool BrowserEntries::add(UInt32 type, short width, short height, const std::string& name) {
    // The length is stored in a single byte, so 255 is the most it can tell.
    if (name.size() > 255) return false;
    offsets_.push_back(UInt32(packed_.size()));
    // A width of 640, 0x0280, is stored as 2 and 128. Going through UInt16 keeps the bits of a
    // negative value, which unpack turns back into the same short.
    const UInt8 head[kBrowserEntryHeader] = {
        UInt8(type >> 24), UInt8(type >> 16), UInt8(type >> 8), UInt8(type),
        UInt8(UInt16(width) >> 8), UInt8(width), UInt8(UInt16(height) >> 8), UInt8(height),
        0, 0, 0, 0};
    packed_.insert(packed_.end(), head, head + kBrowserEntryHeader);
    packed_.push_back(UInt8(name.size()));
    packed_.insert(packed_.end(), name.begin(), name.end());
    return true;
}

std::string BrowserEntries::packed(UInt32 index) const {
    if (index >= offsets_.size()) return std::string();
    const UInt8* p = packed_.data() + offsets_[index];
    // The length byte sits right after the header: a 7-byte name gives 12 + 1 + 7 = 20 bytes.
    return std::string(reinterpret_cast<const char*>(p), kBrowserEntryHeader + 1 + p[kBrowserEntryHeader]);
}

BrowserEntry BrowserEntries::unpack(const void* data, size_t length) {
    BrowserEntry e;
    if (!data || length < kBrowserEntryHeader + 1) return e;
    const auto* p = static_cast<const UInt8*>(data);
    e.type = UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
    e.width = short(UInt16(p[4] << 8 | p[5]));
    e.height = short(UInt16(p[6] << 8 | p[7]));
    // The stored length is not taken beyond the data: 16 bytes in all leave 3 for the name, even
    // if the length byte says 10.
    const size_t n = std::min<size_t>(p[kBrowserEntryHeader], length - kBrowserEntryHeader - 1);
    e.name.assign(reinterpret_cast<const char*>(p + kBrowserEntryHeader + 1), n);
    return e;
}

BrowserEntry BrowserEntries::at(UInt32 index) const {
    if (index >= offsets_.size()) return BrowserEntry();
    // The length passed runs to the end of the whole buffer; the entry's own length byte ends the
    // name.
    return unpack(packed_.data() + offsets_[index], packed_.size() - offsets_[index]);
}

void BrowserEntries::sort_by_name() {
    const UInt8* base = packed_.data();
    // The base pointer stays good throughout because packed_ is not touched while the offsets
    // move.
    std::stable_sort(offsets_.begin(), offsets_.end(), [base](UInt32 a, UInt32 b) {
        const UInt8* na = base + a + kBrowserEntryHeader;
        const UInt8* nb = base + b + kBrowserEntryHeader;
        return std::lexicographical_compare(na + 1, na + 1 + na[0], nb + 1, nb + 1 + nb[0],
                                            [](UInt8 x, UInt8 y) { return SInt8(x) < SInt8(y); });
    });
}

bool browser_lists_type(UInt32 type, bool native_only) {
    if (native_only) return type == FOUR_CHAR_CODE("RIFF");
    for (const char* k : {"RIFF", "TIFF", "PNGf", "BMP ", "GIFf", "JPEG", "8BPS", "PCX ", "TPIC",
                          "MooV", "AVI ", "FSFS", "PICT", "EPSF"})
        if (type == (UInt32(UInt8(k[0])) << 24 | UInt8(k[1]) << 16 | UInt8(k[2]) << 8 | UInt8(k[3])))
            return true;
    return false;
}

BrowserEntries scan_browser_folder(const std::string& folder, bool native_only) {
    namespace fs = std::filesystem;
    BrowserEntries entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // A failing step ends the scan, and the entries found up to then are still sorted and
    // returned.
    for (; !ec && it != end; it.increment(ec)) {
        // A separate error code lets one file that cannot be examined be skipped without ending
        // the loop.
        std::error_code fe;
        if (!it->is_regular_file(fe) || fe) continue;
        const std::string name = it->path().filename().string();
        // Names too long for an entry are dropped here, before any work is spent on the file's
        // type and size.
        if (name.empty() || name[0] == '.' || name.size() > 255) continue;
        const std::string path = it->path().string();
        const UInt32 type = settled_file_type(path);
        if (!browser_lists_type(type, native_only)) continue;
        const OpenFileInfo info = open_file_info(path, type);
        // A file whose size could not be read is still listed, as 0 by 0.
        entries.add(type, info.shown ? info.width : short(0), info.shown ? info.height : short(0), name);
    }
    entries.sort_by_name();
    return entries;
}

Handle extract_browser_thumbnail(const std::string& folder, const std::string& name) {
    // The name must be a bare entry of the folder; with a slash in it the joined path could lead
    // elsewhere.
    if (name.empty() || name.find('/') != std::string::npos) return nullptr;
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (settled_file_type(path) != FOUR_CHAR_CODE("RIFF")) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // Starts null, so a file for which the reader sets nothing gives null.
    Handle out = nullptr;
    FSSpec spec{};
    read_RIFF_preview(in, spec, out);
    return out;
}
