// A hostile workspace archive: whatever its bytes, an import either makes one new workspace
// folder inside the workspaces folder or leaves the folder exactly as it was, and never writes
// outside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzFolder.h"
#include "app/workspace/WorkspaceArchive.h"

namespace {

size_t count_below(const std::string& folder) {
    size_t n = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = FuzzFolder();
    const std::string archive = folder + "/In.pws";
    const std::string workspaces = folder + "/Workspaces";
    std::error_code ec;
    std::filesystem::remove_all(workspaces, ec);
    std::filesystem::remove_all(folder + "/Prefs", ec);
    std::filesystem::create_directories(workspaces + "/Default", ec);
    if (FILE* f = std::fopen(archive.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ArchiveLimits limits;
    limits.entries = 64;
    limits.entry_bytes = 1 << 20;
    limits.total_bytes = 4 << 20;
    std::string name;
    const ArchiveResult r =
        ExtractWorkspaceArchive(archive, workspaces, folder + "/Prefs", "In", name, limits);
    // Only the archive, the workspaces folder and what an import may make are there.
    size_t entries = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ++entries;
    if (entries > 3) std::abort();
    if (r != ArchiveResult::ok) {
        if (!name.empty() || count_below(workspaces) != 1) std::abort();
    } else if (name != "In" || !std::filesystem::is_directory(workspaces + "/In")) {
        std::abort();
    }
    return 0;
}
