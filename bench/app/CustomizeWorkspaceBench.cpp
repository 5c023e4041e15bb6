// Customize Workspace opened and closed on a workspace of 1,000 variants (one library, ten
// categories of 100): the dialog made, the element tree loaded into its list, then Done, which
// saves the workspace's tree file and resets the selectors; against listing the same library
// folders (the library, its category folders and their 1,000 variant files) with
// std::filesystem. Counters:
//   times_listing   ours over the listing (lower is better)
//   listing_us      the listing's time
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "app/workspace/WorkspaceCommands.h"
#include "app/workspace/WorkspaceDialogs.h"
#include "app/workspace/WorkspaceSelection.h"
#include "app/workspace/WorkspaceTree.h"
#include "bench/SmokeRun.h"
#include "commands/table/CommandParams.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCategories = 10, kVariantsEach = 100;
constexpr short kDone = 1;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The library's folders as a library keeps them: a folder a category, a file a variant.
bool make_library(const std::filesystem::path& library) {
    std::error_code ec;
    for (int c = 0; c < kCategories; ++c) {
        const std::filesystem::path category = library / ("Category " + std::to_string(c));
        std::filesystem::create_directories(category, ec);
        if (ec) return false;
        for (int v = 0; v < kVariantsEach; ++v) {
            std::ofstream out(category / ("Variant " + std::to_string(v) + ".xml"));
            out << "<variant/>\n";
            if (!out) return false;
        }
    }
    return true;
}

// The workspace's tree naming the same library, categories and variants.
void fill_tree(CWSMRootElement& root) {
    CWSMElement* brushes = root.FindInTree("brushes", "");
    if (!brushes) return;
    CWSMElement* library = brushes->child("brushlibrary", "Bench Library");
    for (int c = 0; c < kCategories; ++c) {
        CWSMElement* category = library->child("brushcategory", "Category " + std::to_string(c));
        for (int v = 0; v < kVariantsEach; ++v) category->child("variant", "Variant " + std::to_string(v));
    }
}

size_t list_folders(const std::filesystem::path& library) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(library, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        n += it->path().filename().string().size() > 0;
    return n;
}

}  // namespace

static void BM_CustomizeWorkspaceOnAThousandVariants(benchmark::State& state) {
    WMResetForTests();
    SetScreenSize(1024, 768, 22);
    if (OpenProgramResourcesForTest(LUMIVAR_PROGRAM_RESOURCES) == kResFileNotOpened) {
        state.SkipWithError("no program resources");
        return;
    }
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home && *home ? home : "/tmp") + "/.lumivar-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no folder for the workspace");
        return;
    }
    const std::filesystem::path root(pattern);
    WorkspaceSelection& selection = WorkspaceSelection::GetInstance();
    selection.SetWorkspacesFolder((root / "ws").string(), (root / "prefs").string());
    std::filesystem::create_directories(root / "ws" / selection.GetCurrentWSFolderName());
    const std::filesystem::path library = root / "library" / "Bench Library";
    if (!make_library(library)) {
        state.SkipWithError("the library folders could not be made");
        return;
    }
    CWSMRootElement& tree = CWorkspaceManager::GetInstance().getRootElement();
    fill_tree(tree);
    double ours = 0, listing = 0;
    int runs = 0;
    for (auto _ : state) {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, kDone));
        const auto t0 = Clock::now();
        CustomizeDlg::CMDCustomizeWorkspace(CMDParams());
        const double s = since(t0);
        if (answers.pending() != 0 || !answers.failures().empty()) {
            state.SkipWithError("the dialog did not close on Done");
            break;
        }
        state.SetIterationTime(s);
        ours += s;
        const auto l0 = Clock::now();
        const size_t listed = list_folders(library);
        listing += since(l0);
        if (listed != size_t(kCategories) * (kVariantsEach + 1)) {
            state.SkipWithError("the listing missed entries");
            break;
        }
        ++runs;
    }
    // Done saved the tree it showed: every variant is in the workspace's file.
    std::ifstream saved(CWorkspaceManager::GetInstance().GetCurrentWorkspaceSettingsFileName());
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    size_t variants = 0;
    for (size_t at = text.find("<variant"); at != std::string::npos; at = text.find("<variant", at + 1)) ++variants;
    if (runs && variants != size_t(kCategories) * kVariantsEach) {
        state.SkipWithError("the saved workspace lost variants");
        runs = 0;
    }
    tree.reset();
    CloseAllResFiles();
    WMResetForTests();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    if (!runs) return;
    state.counters["times_listing"] = listing > 0 ? ours / listing : 0;
    state.counters["listing_us"] = listing * 1e6 / runs;
}
BENCHMARK(BM_CustomizeWorkspaceOnAThousandVariants)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(SmokeIterations(20));
