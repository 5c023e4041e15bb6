/*
 * Opens the settings resource file for a single read or write, and answers requests for single
 * records from memory. An opening hands out the file that was current, and close_settings_file
 * makes that one current again, so the two calls must be paired. read_settings_record instead
 * compares the file on disk with the records kept from the last reading and reads the whole file
 * anew when they differ. Opening for writing drops those records. A hold remembers the path it
 * began with, so that it ends on the same file.
 */
#include "app/workspace/SettingsFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFiles.h"
#include "core/KVStringUTF8.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

// For reading, a missing file gives -1 and leaves previous untouched. For writing, the folders
// above it and an empty file are made first. The current file is noted before the opening, which
// may change it.
short open_user_resource_file(const std::string& path, bool write, short* previous) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (!write) return -1;
        // Made empty for the default records, it is installed again should a crash lose it.
        FSBeginFreshInstall(path);
        const std::filesystem::path p(path);
        std::filesystem::create_directories(p.parent_path(), ec);
        FSRef parent;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(p.parent_path().c_str()), &parent,
                          nullptr) != noErr ||
            create_resource_file(parent, TKVStringUTF8(p.filename().string()), 'pref', 'DED1',
                                 true) != noErr)
            return -1;
    }
    *previous = CurResFile();
    return open_resource_file(TKVStringUTF8(path), write ? fsRdWrPerm : fsRdPerm, true, false);
}

// The settings file's records as one opening read them, and which file that was.
struct KeptRecords {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    // Minus one means nothing is kept: same_file tests for it first, so a fresh KeptRecords
    // matches no file.
    off_t size = -1;
    timespec changed{};
    std::map<std::pair<ResType, short>, std::vector<UInt8>> records;

    bool same_file(const std::string& p, const struct stat& st) const {
        return size >= 0 && path == p && device == st.st_dev && inode == st.st_ino &&
               size == st.st_size && changed.tv_sec == st.st_mtim.tv_sec &&
               changed.tv_nsec == st.st_mtim.tv_nsec;
    }
};

KeptRecords& kept() {
    static KeptRecords k;
    return k;
}

void forget_kept_records() { kept() = KeptRecords{}; }

// Every record of the file, read in one opening; false when it cannot be opened.
bool read_all_records(const std::string& path, const struct stat& st) {
    // Dropped before the opening, so that a failed one leaves nothing kept; size then stays -1
    // until all records are in.
    forget_kept_records();
    short previous = -1;
    const short file = open_user_resource_file(path, false, &previous);
    if (file == -1) return false;
    KeptRecords& k = kept();
    // Resource indexes count from 1, and the Count1 and Get1 calls look only in the current file.
    for (ResourceIndex t = 1; t <= ResourceIndex(Count1Types()); ++t) {
        ResType type = 0;
        Get1IndType(&type, t);
        for (ResourceIndex i = 1; i <= ResourceIndex(Count1Resources(type)); ++i) {
            Handle h = Get1IndResource(type, i);
            if (!h) continue;
            ResID id = 0;
            ResType got = 0;
            Str255 name;
            GetResInfo(h, &id, &got, name);
            // The bytes are copied into the map because the handle is released right after.
            const auto* data = reinterpret_cast<const UInt8*>(*h);
            // The first of a type and id is the one Get1Resource finds.
            if (data) k.records.try_emplace({type, id}, data, data + GetHandleSize(h));
            ReleaseResource(h);
        }
    }
    close_settings_file(file, previous);
    // The identity comes from the stat made before the opening: should the file be replaced in
    // between, the next stat differs and it is read again.
    k.path = path;
    k.device = st.st_dev;
    k.inode = st.st_ino;
    k.size = st.st_size;
    k.changed = st.st_mtim;
    return true;
}

}  // namespace

short open_settings_file(bool write, short* previous) {
    // What is written goes around the kept records: they are read again.
    if (write) forget_kept_records();
    return open_user_resource_file(ContentsManager::GetInstance().GetLumivarSettingsPath(), write,
                                   previous);
}

bool read_settings_record(ResType type, short id, std::vector<UInt8>* out) {
    const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        forget_kept_records();
        return false;
    }
    // Each call costs a stat, but an opening only when the path, identity, size or time has
    // changed.
    if (!kept().same_file(path, st) && !read_all_records(path, st)) return false;
    const auto found = kept().records.find({type, id});
    if (found == kept().records.end()) return false;
    // A null out only asks whether the record exists. An empty record counts as found and gives an
    // empty vector.
    if (out) *out = found->second;
    return true;
}

namespace {

// The path held, should the settings move meanwhile (another workspace's).
std::string& held_settings_path() {
    static std::string path;
    return path;
}

}  // namespace

void hold_settings_file() {
    // Ends an earlier hold first, since only one path can be remembered.
    end_settings_file_hold();
    held_settings_path() = ContentsManager::GetInstance().GetLumivarSettingsPath();
    BeginResFileHold(held_settings_path());
}

void end_settings_file_hold() {
    // An empty path means no hold is on, so a second call does nothing.
    if (held_settings_path().empty()) return;
    EndResFileHold(held_settings_path());
    held_settings_path().clear();
}

short open_presets_file(short* previous) {
    *previous = CurResFile();
    return ContentsManager::GetInstance().GetPresetsFileRefNum();
}

void release_presets_file(short file, short previous) {
    if (previous != kResFileNotOpened && previous != file) UseResFile(previous);
}

void close_settings_file(short file, short previous) {
    CloseResFile(file);
    // Comes after the closing; a previous equal to file has just been closed and cannot be made
    // current.
    if (previous != kResFileNotOpened && previous != file) UseResFile(previous);
}
