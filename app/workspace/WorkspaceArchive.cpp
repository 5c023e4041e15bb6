/*
 * Packs a workspace's content folder and preference files into a ZIP archive, and unpacks such an
 * archive as a new workspace. Writing goes to a temporary file that replaces the old archive at
 * the very end. Reading first checks the whole list of entries in read_entries, which the plain
 * check and the extraction share. Extraction then fills a staging folder, moves the preference
 * files out of it and renames it to a free workspace name. The libzip calls go through a module
 * loaded at run time, so zip_module must be seen to be there before Z is used.
 */
#include "app/workspace/WorkspaceArchive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/workspace/WorkspaceSelection.h"
#include "app/workspace/ZipCalls.h"
#include "platform/core/MacErrors.h"
#include "platform/files/FileReplacement.h"
#include "platform/system/ProgramModule.h"

const char* const kArchivePreferencesFolder = "Workspace Preferences";

namespace {

// Null when the module cannot be opened: no archive is then read or written.
const ZipCalls* zip_module() {
    // Opened on the first call only. The result is kept, a null one too, so a failed opening is
    // not tried again.
    static const ZipCalls* const calls =
        OpenProgramModule<ZipCalls>("lumivar-archive.so", "lumivar_archive_module");
    return calls;
}
// Only once zip_module() was seen to be there.
const ZipCalls& Z() { return *zip_module(); }

// The only names taken from a preferences folder, in both directions; other files in the archive's
// folder are not carried over.
const char* const kPreferenceFiles[] = {"Lumivar Settings", "UserPrefs.xml"};

// Closes what it holds when it goes.
struct Archive {
    // Discarding frees the handle without writing changes. After a successful close the pointer
    // must be set to null, as the handle is gone by then.
    zip_t* z = nullptr;
    ~Archive() {
        if (z) Z().discard(z);
    }
};
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    // Not copyable, since two owners would close the same number twice, and it could by then
    // belong to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool is_kind(const std::string& path, mode_t kind) {
    struct stat st;
    // lstat looks at a link itself, so a link to a file or folder is neither kind here.
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// The folder levels of an entry's name (a folder's ends in "/"); false for a name that could
// lead anywhere but below the folder it is extracted into.
bool split_entry_name(const std::string& name, const ArchiveLimits& limits,
                      std::vector<std::string>& parts, bool& folder) {
    // "a/b/" gives the parts "a" and "b" with folder true, and "a/b" the same parts with folder
    // false. "a//b" fails for its empty part and "../a" for its first one. On false, parts may
    // hold the levels read so far.
    parts.clear();
    if (name.empty() || name.size() > limits.name_bytes || name[0] == '/') return false;
    folder = name.back() == '/';
    const std::string body = folder ? name.substr(0, name.size() - 1) : name;
    size_t from = 0;
    while (true) {
        const size_t slash = body.find('/', from);
        const std::string part = body.substr(from, slash == std::string::npos ? std::string::npos
                                                                             : slash - from);
        // The set of refused characters is built with its length, 2; without it the string would
        // end at the NUL and hold the backslash alone.
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string("\\\0", 2)) != std::string::npos)
            return false;
        parts.push_back(part);
        if (int(parts.size()) > limits.depth) return false;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return true;
}

// One archive entry as checked. Its place in the vector is also its index in the archive, which
// the extraction relies on.
struct Entry {
    std::vector<std::string> parts;
    bool folder = false;
    uint64_t size = 0;
};

// Every entry, checked; nothing is extracted.
ArchiveResult read_entries(zip_t* z, const ArchiveLimits& limits, std::vector<Entry>& entries) {
    const zip_int64_t count = Z().get_num_entries(z, 0);
    if (count < 0) return ArchiveResult::unreadable;
    // Nothing to make a workspace of: never imported as an empty one.
    if (count == 0) return ArchiveResult::empty;
    // Tested before the loop, so an archive with too many entries costs no walk through them.
    if (uint64_t(count) > limits.entries) return ArchiveResult::too_large;
    std::set<std::string> seen;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        Z().stat_init(&st);
        // libzip marks in valid which fields it filled in; an entry without a name or size cannot
        // be checked and fails the archive.
        if (Z().stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name ||
            !(st.valid & ZIP_STAT_SIZE))
            return ArchiveResult::unreadable;
        // An entry whose encryption is not known is refused like an encrypted one.
        if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method != ZIP_EM_NONE)
            return ArchiveResult::encrypted;
        Entry e;
        if (!split_entry_name(st.name, limits, e.parts, e.folder)) return ArchiveResult::unsafe_name;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (Z().file_get_external_attributes(z, i, 0, &system, &attributes) != 0)
            return ArchiveResult::unreadable;
        if (system == ZIP_OPSYS_UNIX) {
            // Archives made on Unix keep the file mode in the upper 16 bits of the attributes. A
            // kind of 0 means that no type was stored and is let through; otherwise it must be a
            // file or folder and agree with the name's ending slash.
            const mode_t kind = mode_t(attributes >> 16) & S_IFMT;
            if (kind != 0 && kind != S_IFREG && kind != S_IFDIR) return ArchiveResult::not_plain;
            if ((kind == S_IFDIR) != e.folder && kind != 0) return ArchiveResult::not_plain;
        }
        if (e.folder && st.size != 0) return ArchiveResult::damaged;
        if (st.size > limits.entry_bytes) return ArchiveResult::too_large;
        // Each size was capped just before and total was within its own cap, so the sum cannot
        // wrap: with the default limits it is at most 4 GiB + 2 GiB when tested.
        total += st.size;
        if (total > limits.total_bytes) return ArchiveResult::too_large;
        std::string key;
        // Each part ends in a slash, whether the entry is a file or a folder, so the file "a" and
        // the folder "a/" both give "a/" and count as duplicates.
        for (const std::string& p : e.parts) key += p + "/";
        if (!seen.insert(key).second) return ArchiveResult::duplicate;
        e.size = st.size;
        entries.push_back(std::move(e));
    }
    return ArchiveResult::ok;
}

ArchiveResult open_archive(const std::string& archive, Archive& a) {
    // Only a plain file: never a link, a pipe or a device.
    if (!is_kind(archive, S_IFREG) || !zip_module()) return ArchiveResult::unreadable;
    int error = 0;
    // Read only, and with ZIP_CHECKCONS, which makes libzip refuse an archive whose directory and
    // entry headers disagree.
    a.z = Z().open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    return a.z ? ArchiveResult::ok : ArchiveResult::unreadable;
}

// The folder below `at` named `part`, made when it is not there; -1 when it is anything but a
// real folder.
int open_folder(int at, const std::string& part) {
    // A folder already there is fine: an earlier entry may have made it. The opening then decides,
    // and refuses a file or a link of that name.
    if (::mkdirat(at, part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    return ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

ArchiveResult extract_entry(zip_t* z, zip_uint64_t index, const Entry& e, int root) {
    // The folders above it, one level at a time, each opened without following a link.
    int at = ::dup(root);
    // A copy of root, because the loop closes each level it leaves while root must stay open for
    // the next entries.
    if (at < 0) return ArchiveResult::cannot_write;
    // A folder entry makes all its parts, a file entry all but the last. "a/b.txt" therefore makes
    // "a" even if the archive has no entry for it.
    const size_t folders = e.folder ? e.parts.size() : e.parts.size() - 1;
    for (size_t i = 0; i < folders; ++i) {
        const int next = open_folder(at, e.parts[i]);
        ::close(at);
        if (next < 0) return ArchiveResult::cannot_write;
        at = next;
    }
    // Takes over the last level reached, which is closed on every return from here on.
    Descriptor parent(at);
    if (e.folder) return ArchiveResult::ok;
    // O_EXCL makes an existing file of that name an error, so no entry can write over another.
    Descriptor out(::openat(parent.fd, e.parts.back().c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.fd < 0) return ArchiveResult::cannot_write;
    zip_file_t* in = Z().fopen_index(z, index, 0);
    if (!in) return ArchiveResult::damaged;
    // The stored length is not trusted: more bytes than it said, or fewer, is damage.
    std::vector<char> buffer(1 << 16);
    uint64_t written = 0;
    ArchiveResult result = ArchiveResult::ok;
    while (true) {
        const zip_int64_t n = Z().fread(in, buffer.data(), buffer.size());
        if (n < 0) {
            result = ArchiveResult::damaged;
            break;
        }
        if (n == 0) break;
        written += uint64_t(n);
        // Tested before the block is written, so the file on disk never grows past the declared
        // size, which was checked against the caps.
        if (written > e.size) {
            result = ArchiveResult::damaged;
            break;
        }
        // write may take only part of the block, so it is repeated from where it stopped; an
        // interrupted call is simply tried again.
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer.data() + done, size_t(n - done));
            if (w <= 0) {
                if (w < 0 && errno == EINTR) continue;
                // The entry's handle has no owner that closes it, so this early return must do it
                // by hand.
                Z().fclose(in);
                return ArchiveResult::cannot_write;
            }
            done += w;
        }
    }
    if (Z().fclose(in) != 0 && result == ArchiveResult::ok) result = ArchiveResult::damaged;
    // Catches an entry that ended early; one too long was already stopped in the loop.
    if (result == ArchiveResult::ok && written != e.size) result = ArchiveResult::damaged;
    return result;
}

// Moves the staged preference files into the new workspace's preferences folder.
void place_preferences(const std::string& staged, const std::string& preferences) {
    // The folder was extracted among the content files. It is removed at the end, so that it does
    // not become part of the workspace's content, even when there is no preferences folder to move
    // the files to.
    const std::string from = staged + "/" + kArchivePreferencesFolder;
    if (!is_kind(from, S_IFDIR)) return;
    std::error_code ec;
    if (!preferences.empty()) std::filesystem::create_directories(preferences, ec);
    if (!preferences.empty() && is_kind(preferences, S_IFDIR))
        for (const char* file : kPreferenceFiles)
            if (is_kind(from + "/" + file, S_IFREG))
                std::filesystem::rename(from + "/" + file, preferences + "/" + file, ec);
    std::filesystem::remove_all(from, ec);
}

// A content folder's plain files and folders, below `relative`, in name order.
bool add_folder(zip_t* z, const std::string& folder, const std::string& relative) {
    std::vector<std::filesystem::path> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename());
    // A listing that broke off fails the whole archive, so that no partial one passes for
    // complete.
    if (ec) return false;
    std::sort(names.begin(), names.end());
    for (const std::filesystem::path& n : names) {
        const std::string path = folder + "/" + n.string();
        const std::string entry = relative + n.string();
        struct stat st;
        // An entry that cannot be looked at, such as one removed since the listing, is left out.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const zip_int64_t at = Z().dir_add(z, entry.c_str(), ZIP_FL_ENC_UTF_8);
            if (at < 0) return false;
            // The mode goes into the upper 16 bits, where read_entries looks for it: a folder is
            // stored as 0x41ED0000 and a file as 0x81A40000.
            Z().file_set_external_attributes(z, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFDIR | 0755) << 16);
            // The slash is added for the entries below: "a" is followed by "a/b".
            if (!add_folder(z, path, entry + "/")) return false;
        } else if (S_ISREG(st.st_mode)) {
            zip_source_t* source = Z().source_file(z, path.c_str(), 0, -1);
            if (!source) return false;
            const zip_int64_t at = Z().file_add(z, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (at < 0) {
                // libzip takes over the source only when the adding succeeds; after a failure it
                // is still ours to free.
                Z().source_free(source);
                return false;
            }
            Z().file_set_external_attributes(z, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | 0644) << 16);
        }
    }
    return true;
}

}  // namespace

ArchiveResult WriteWorkspaceArchive(const std::string& content, const std::string& preferences,
                                    const std::string& archive) {
    if (!is_kind(content, S_IFDIR)) return ArchiveResult::unreadable;
    if (!zip_module()) return ArchiveResult::cannot_write;
    int error = 0;
    // The archive is made under a temporary name beside the old one, which it replaces only
    // when whole; libzip would remove the old file itself when closing an archive of nothing.
    FSFileReplacement replacement(archive);
    if (replacement.Begin() != noErr) return ArchiveResult::cannot_write;
    // Declared after replacement and so destroyed before it: on an early return the archive is
    // discarded while its temporary file is still under the replacement's care.
    Archive a;
    // ZIP_TRUNCATE ignores whatever the temporary file holds, so the archive starts out empty.
    a.z = Z().open(replacement.TemporaryPath().c_str(), ZIP_TRUNCATE, &error);
    if (!a.z) return ArchiveResult::cannot_write;
    if (!add_folder(a.z, content, "")) return ArchiveResult::cannot_write;
    if (!preferences.empty() && is_kind(preferences, S_IFDIR)) {
        const std::string folder = std::string(kArchivePreferencesFolder) + "/";
        bool made = false;
        for (const char* file : kPreferenceFiles) {
            const std::string path = preferences + "/" + file;
            if (!is_kind(path, S_IFREG)) continue;
            // The folder entry is added with the first file found, so a workspace without
            // preference files gets none.
            if (!made && Z().dir_add(a.z, kArchivePreferencesFolder, ZIP_FL_ENC_UTF_8) < 0)
                return ArchiveResult::cannot_write;
            made = true;
            zip_source_t* source = Z().source_file(a.z, path.c_str(), 0, -1);
            if (!source) return ArchiveResult::cannot_write;
            if (Z().file_add(a.z, (folder + file).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
                Z().source_free(source);
                return ArchiveResult::cannot_write;
            }
        }
    }
    // Must come before the closing, and returns without a commit, so an old archive stays.
    if (Z().get_num_entries(a.z, 0) <= 0) return ArchiveResult::empty;
    // libzip writes a file of its own and renames it over the temporary one.
    if (Z().close(a.z) != 0) return ArchiveResult::cannot_write;
    a.z = nullptr;
    // Flushed after the closing, as only then does the temporary name lead to the finished bytes,
    // and before the commit, so that these are on disk before they replace the old archive.
    if (FSFlushFileAndFolder(replacement.TemporaryPath()) != noErr || replacement.Commit() != noErr)
        return ArchiveResult::cannot_write;
    return ArchiveResult::ok;
}

// Reads only the list of entries; damage inside an entry's data shows up first in the extraction.
ArchiveResult CheckWorkspaceArchive(const std::string& archive, const ArchiveLimits& limits) {
    Archive a;
    if (ArchiveResult r = open_archive(archive, a); r != ArchiveResult::ok) return r;
    std::vector<Entry> entries;
    return read_entries(a.z, limits, entries);
}

std::string FreeWorkspaceName(const std::string& workspaces, const std::string& base) {
    for (int i = 0; i < 999; ++i) {
        // For the base "Work" the names tried are "Work", "Work1", "Work2" and so on up to
        // "Work998".
        const std::string candidate = i == 0 ? base : base + std::to_string(i);
        struct stat st;
        // Only ENOENT means free: a dangling link counts as taken, and a folder that cannot be
        // searched does not make its names free.
        if (IsUsableWorkspaceName(candidate) &&
            ::lstat((workspaces + "/" + candidate).c_str(), &st) != 0 && errno == ENOENT)
            return candidate;
    }
    return std::string();
}

ArchiveResult ExtractWorkspaceArchive(const std::string& archive, const std::string& workspaces,
                                      const std::string& preferencesRoot, const std::string& base,
                                      std::string& name, const ArchiveLimits& limits) {
    Archive a;
    if (ArchiveResult r = open_archive(archive, a); r != ArchiveResult::ok) return r;
    std::vector<Entry> entries;
    if (ArchiveResult r = read_entries(a.z, limits, entries); r != ArchiveResult::ok) return r;
    const std::string candidate = FreeWorkspaceName(workspaces, base);
    if (candidate.empty()) return ArchiveResult::no_free_name;
    // Made inside the workspaces folder, so that the final step is a rename within one folder and
    // the workspace appears whole. mkdtemp replaces the X's in place and opens the folder to its
    // owner alone, hence the wider mode set afterwards.
    std::string staging = workspaces + "/.import-XXXXXX";
    if (!::mkdtemp(staging.data())) return ArchiveResult::cannot_write;
    ::chmod(staging.c_str(), 0755);
    ArchiveResult result = ArchiveResult::ok;
    {
        Descriptor root(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (root.fd < 0) result = ArchiveResult::cannot_write;
        // Entry i is the archive's index i, as read_entries keeps every entry in order or fails.
        // The first failure ends the loop.
        for (size_t i = 0; result == ArchiveResult::ok && i < entries.size(); ++i)
            result = extract_entry(a.z, zip_uint64_t(i), entries[i], root.fd);
    }
    std::error_code ec;
    if (result == ArchiveResult::ok) {
        place_preferences(staging, preferencesRoot.empty() ? std::string()
                                                           : preferencesRoot + "/" + candidate);
        // Never over a folder that came in the meantime.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, (workspaces + "/" + candidate).c_str(),
                        RENAME_NOREPLACE) != 0)
            result = ArchiveResult::cannot_write;
    }
    if (result != ArchiveResult::ok) {
        std::filesystem::remove_all(staging, ec);
        return result;
    }
    // Set only on success; after a failure the caller's name is as it was.
    name = candidate;
    return ArchiveResult::ok;
}
