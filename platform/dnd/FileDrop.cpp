/*
 * Turns drops into open-documents events. A URL list is split into lines, local_path decodes each
 * into a path or refuses it, and the paths go to AESendOpenDocuments together; PNG data is first
 * written by WritePictureInFolderOfItsOwn and then sent as one path. Each folder written is noted
 * in g_folders under g_folders_lock, and RemovePictureFolders, registered with atexit at the first
 * one, deletes them.
 */
#include "platform/dnd/FileDrop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/ae/AppleEvents.h"
#include "platform/core/MacErrors.h"
#include "platform/files/Folders.h"

namespace {

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether a URL may hold the byte as it is: letters, digits and the marks a URL is written
// with. Anything else, a control byte, a space or a byte past ASCII, comes escaped in a well-made
// list; a line holding one raw is no URL, and its decoding would put the byte in a path.
bool allowed_unescaped(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the NUL that closes its string, so 0 needs a test of its own. "%" passes
    // here; its digits are checked while decoding.
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

// The path of one URL, or empty when it is not a local file's.
std::string local_path(std::string url) {
    // Lines are split at '\n', so a list with CRLF ends leaves a '\r' that the byte check below
    // would refuse.
    while (!url.empty() && (url.back() == '\r' || url.back() == ' ' || url.back() == '\t'))
        url.pop_back();
    for (char c : url)
        if (!allowed_unescaped(static_cast<unsigned char>(c))) return std::string();
    const std::string scheme = "file:";
    if (url.size() <= scheme.size()) return std::string();
    for (size_t i = 0; i < scheme.size(); ++i)
        if (char(std::tolower(static_cast<unsigned char>(url[i]))) != scheme[i])
            return std::string();
    std::string rest = url.substr(scheme.size());
    // "//localhost/a" has its slash at 11: the host is "localhost" and rest becomes "/a". "///a"
    // has an empty host, and a plain "/a" skips this step.
    if (rest.rfind("//", 0) == 0) {
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return std::string();
        const std::string host = rest.substr(2, slash - 2);
        if (!host.empty() && host != "localhost") return std::string();
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return std::string();
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') return std::string();  // no plain file's URL
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // "%41" gives 4 * 16 + 1 = 65, "A". A cut-off "/a%2" is refused, as i + 2 reaches the size
        // 4.
        if (i + 2 >= rest.size() || hex(rest[i + 1]) < 0 || hex(rest[i + 2]) < 0)
            return std::string();
        const char c = char(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
        if (c == 0) return std::string();
        path += c;
        i += 2;
    }
    return path;
}

// The picture folders this run made, removed as it ends.
std::mutex g_folders_lock;
// Never deleted, so the list still exists when the exit handler reads it.
std::vector<std::string>* g_folders = nullptr;

void keep_folder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_folders_lock);
    if (!g_folders) {
        g_folders = new std::vector<std::string>;
        std::atexit(RemovePictureFolders);
    }
    g_folders->push_back(folder);
}

}  // namespace

std::vector<std::string> LocalFilesOfURIList(const std::string& list) {
    std::vector<std::string> paths;
    if (list.size() > kMaxURIListBytes) return paths;
    size_t start = 0;
    // The limit counts accepted paths; comments and refused lines use up none of it.
    while (start < list.size() && paths.size() < kMaxDroppedFiles) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        const std::string line = list.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::string path = local_path(line);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

OSErr DropURIList(const std::string& list) {
    const std::vector<std::string> paths = LocalFilesOfURIList(list);
    if (paths.empty()) return fnfErr;
    return AESendOpenDocuments(paths);
}

OSErr DropPictureData(const std::string& png, const std::string& parent) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The literal's array has a ninth byte, its closing NUL, which must stay out of the
    // comparison.
    constexpr size_t kSignatureBytes = 8;
    if (png.size() <= kSignatureBytes || png.size() > kMaxDroppedPictureBytes ||
        std::memcmp(png.data(), kSignature, kSignatureBytes) != 0)
        return paramErr;
    const std::string path =
        WritePictureInFolderOfItsOwn(png, parent, "lumivar-drop-", "Dropped Picture.png");
    if (path.empty()) return ioErr;
    return AESendOpenDocuments({path});
}

std::string DroppedPicturesParent() {
    for (OSType kind : {kCachedDataFolderType, kTemporaryFolderType}) {
        FSRef ref;
        UInt8 path[kFSRefPathCapacity];
        if (FSFindFolder(kUserDomain, kind, kCreateFolder, &ref) == noErr &&
            FSRefMakePath(&ref, path, sizeof path) == noErr)
            return std::string(reinterpret_cast<const char*>(path));
    }
    return "/tmp";
}

std::string WritePictureInFolderOfItsOwn(const std::string& bytes, const std::string& parent,
                                         const std::string& prefix, const std::string& file_name) {
    // mkdtemp needs the six X's at the end and writes the chosen name over them in place; parent
    // must exist already.
    std::string folder = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(folder.data())) return std::string();
    const std::string path = folder + "/" + file_name;
    bool written = false;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose flushes buffered bytes and can fail where fwrite did not. It stands first in the
        // test so that the file is closed after a short write too.
        written = std::fclose(f) == 0 && written;
    }
    std::error_code ec;
    if (!written) {
        std::filesystem::remove_all(folder, ec);
        return std::string();
    }
    keep_folder(folder);
    return path;
}

// Empties the list but keeps it allocated, so a later keep_folder does not register the exit
// handler twice.
void RemovePictureFolders() {
    std::lock_guard<std::mutex> lock(g_folders_lock);
    if (!g_folders) return;
    std::error_code ec;
    for (const std::string& folder : *g_folders) std::filesystem::remove_all(folder, ec);
    g_folders->clear();
}
