// Workspace archives (".pws"): a ZIP archive whose top level holds a workspace's content folder's
// files and folders, and, in the folder kArchivePreferencesFolder, the workspace's two
// preference files. An archive comes from outside: it is read entry by entry against fixed caps,
// and nothing of it lands in the workspaces folder unless all of it was extracted.
#pragma once

#include <cstdint>
#include <string>

// The archive's folder of the workspace's preference files.
extern const char* const kArchivePreferencesFolder;

struct ArchiveLimits {
    uint64_t entries = 100000;
    // Each entry's and the whole archive's extracted bytes.
    uint64_t entry_bytes = uint64_t(1) << 31;
    uint64_t total_bytes = uint64_t(4) << 30;
    // Of an entry's name, in bytes and in folder levels.
    size_t name_bytes = 1024;
    int depth = 32;
};

enum class ArchiveResult {
    ok,
    unreadable,   // not there, not an archive, or inconsistent
    unsafe_name,  // absolute, empty, "." or ".." component, backslash, NUL
    not_plain,    // a link or a special file
    encrypted,
    duplicate,
    too_large,    // past a count or size cap
    damaged,      // the data disagrees with what the archive said
    no_free_name,
    cannot_write,
    empty,        // an archive that lists nothing, or a workspace with nothing to archive
};

// Writes the content folder's plain files and folders (links and special files are left out,
// never followed) and the preference folder's two files to the archive path. The archive is
// written beside it and renamed over it only when complete: a failure, or a workspace with
// nothing to archive (empty), leaves an old file whole.
ArchiveResult WriteWorkspaceArchive(const std::string& content, const std::string& preferences,
                                    const std::string& archive);

// Checks every entry's name, kind, encryption and declared size against the caps, before any
// byte is extracted.
ArchiveResult CheckWorkspaceArchive(const std::string& archive,
                                    const ArchiveLimits& limits = ArchiveLimits());

// Extracts the archive into a hidden staging folder of the workspaces folder, then renames it to
// the first free name of `base`, `base`1 ... `base`998 (which `name` receives); the preference
// files go to that name's folder in the preferences root. Nothing is left behind on a failure.
ArchiveResult ExtractWorkspaceArchive(const std::string& archive, const std::string& workspaces,
                                      const std::string& preferencesRoot, const std::string& base,
                                      std::string& name,
                                      const ArchiveLimits& limits = ArchiveLimits());

// The folder name an import of base would take: the first of base, base1 ... base998 that
// nothing in the workspaces folder holds; empty when none is free.
std::string FreeWorkspaceName(const std::string& workspaces, const std::string& base);
