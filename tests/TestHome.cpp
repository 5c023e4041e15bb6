// Every test process works in a home of its own, made before anything else runs and removed when
// it ends: nothing a test does reaches the user's own settings, documents or caches, and nothing an
// earlier run left there reaches a test. The home is held while the process runs; the homes and
// test folders of processes killed or ended early are removed as the next test process starts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/platform/TempFolder.h"

namespace {

// Plain storage: this runs before the C++ objects of the program are made.
char g_home[4096];
pid_t g_owner = 0;

void remove_home() {
    // A child that ends through exit() (a death test) leaves the folder to the process it shares.
    if (!g_home[0] || getpid() != g_owner) return;
    RemoveFolderTree(g_home);
}

__attribute__((constructor(101))) void make_home() {
    const char* base = std::getenv("TMPDIR");
    // A death test runs again as a child of its test: it keeps the home it was given.
    char prefix[sizeof g_home];
    std::snprintf(prefix, sizeof prefix, "%s/lumivar-home-", base && *base ? base : "/tmp");
    const char* given = std::getenv("HOME");
    struct stat st;
    if (given && std::strncmp(given, prefix, std::strlen(prefix)) == 0 && stat(given, &st) == 0 &&
        S_ISDIR(st.st_mode))
        return;
    RemoveLeftTestFolders(base && *base ? base : "/tmp", std::time(nullptr));
    const int n = std::snprintf(g_home, sizeof g_home, "%s/%sXXXXXX", base && *base ? base : "/tmp",
                                kHeldTestFolderPrefixes[1]);
    if (n <= 0 || size_t(n) >= sizeof g_home - 16 || !mkdtemp(g_home) || HoldTestFolder(g_home) < 0) {
        std::perror("lumivar tests: no home of their own");
        std::_Exit(1);
    }
    g_owner = getpid();
    std::atexit(remove_home);
    setenv("HOME", g_home, 1);
    const struct {
        const char* variable;
        const char* folder;
    } xdg[] = {{"XDG_CONFIG_HOME", "/config"},
               {"XDG_DATA_HOME", "/data"},
               {"XDG_CACHE_HOME", "/cache"},
               {"XDG_STATE_HOME", "/state"},
               // The toolkit's runtime folder, which it would otherwise make in the temporary
               // folder and leave there.
               {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& x : xdg) {
        char path[sizeof g_home + 16];
        std::snprintf(path, sizeof path, "%s%s", g_home, x.folder);
        mkdir(path, 0700);
        setenv(x.variable, path, 1);
    }
    // An empty system data path: what the machine has installed (colour profiles) is not seen.
    char dirs[sizeof g_home + 16];
    std::snprintf(dirs, sizeof dirs, "%s/share", g_home);
    mkdir(dirs, 0700);
    setenv("XDG_DATA_DIRS", dirs, 1);
}

}  // namespace
