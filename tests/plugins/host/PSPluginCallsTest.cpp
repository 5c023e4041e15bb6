/*
 * Takes a real plug-in module, the test filter, through its life in the host: listed in a folder,
 * registered, prepared, called and released. The fixture builds a temporary plug-in folder,
 * empties the registry and replaces the error service so that messages collect in g_errors. Most
 * tests get a record from Registered(), then call PreparePluginForExecution, DoPlugIn and
 * ReleasePlugin in that order and look at the record, the block the filter filled in and the
 * collected messages. The registry and plugin_services() belong to the whole process, so TearDown
 * puts both back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "plugins/host/PSAcquireExportRunner.h"
#include "plugins/host/PSHostProcs.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PluginHost.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/plugins/modules/TestPSFilterBlock.h"

namespace fs = std::filesystem;

namespace {

// The build supplies this folder; a module there is a pair of files, name.so and name.rsrc.
const std::string kBuilt = LUMIVAR_TEST_PLUGIN_MODULES;

// Texts handed to the report_error service, in order. SetUp clears it, so a test sees only its own
// messages.
std::vector<std::string> g_errors;

// An installation's "plugins" folder holding a copy of the test filter, in the test's own
// temporary folder.
class PSCalls : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // The process number keeps test programs that run at the same time apart. Tests within one
        // process share the name, which is why the folder is removed before it is built.
        root = fs::path(tmp ? tmp : "/tmp") / ("ps-calls-" + std::to_string(getpid()));
        fs::remove_all(root);
        folder = root / "plugins";
        fs::create_directories(folder / "work");
        Copy("test-ps-filter", "test-ps-filter");
        reset_ps_plugins_for_tests();
        g_errors.clear();
        // The whole set of services is saved before the first one is replaced; tests replace more
        // of them, and TearDown restores all at once.
        saved = plugin_services();
        plugin_services().report_error = [](const std::string& text) { g_errors.push_back(text); };
        char here[PATH_MAX];
        // Calls into a plug-in change the working folder, so the one the program started in is
        // kept for comparison. It stays empty if it cannot be read.
        start_folder = getcwd(here, sizeof here) ? here : "";
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT can leave its plug-in prepared. Releasing comes
        // before the services are restored, so any message it causes still goes to g_errors.
        for (auto& r : ps_plugin_list()) ReleasePlugin(r.get(), 0, 0);
        reset_ps_plugins_for_tests();
        plugin_services() = saved;
        fs::remove_all(root);
    }
    void Copy(const std::string& built, const std::string& as) {
        fs::copy_file(fs::path(kBuilt) / (built + ".so"), folder / (as + ".so"));
        fs::copy_file(fs::path(kBuilt) / (built + ".rsrc"), folder / (as + ".rsrc"));
        // Sets the permissions outright instead of keeping those of the built file: a module that
        // others than its owner may write is left out when the list is loaded.
        fs::permissions(folder / (as + ".so"),
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    // Returns null when the filter is not found, so callers must check before they use it. The
    // record belongs to ps_plugin_list() and is gone once that list is cleared.
    sPluginInfo* Registered() {
        // The stream is a temporary that closes at the end of this statement, so the list is
        // complete on disk before it is loaded.
        std::ofstream(folder / kPSPluginListName) << "test-ps-filter.so\n";
        load_ps_plugins(folder.string());
        sPluginInfo* r = nullptr;
        EXPECT_EQ(Get_PluginInfo_Given_Pluginname("Test Invert", kPSFilterKind, 0, &r), 0);
        return r;
    }
    fs::path root, folder;
    std::string start_folder;
    plugin_host_services saved;
};

TEST_F(PSCalls, TheListRegistersItsPlainFilesAndNotesTheRest) {
    Copy("test-ps-filter", "writable");
    fs::permissions(folder / "writable.so", fs::perms::group_write, fs::perm_options::add);
    // The link's target really exists, so link.so is left out for where it leads and not for being
    // missing.
    std::ofstream(root / "outside.so") << "x";
    fs::create_symlink(root / "outside.so", folder / "link.so");
    std::ofstream(folder / kPSPluginListName)
        << "# the test "
           "filter\ntest-ps-filter.so\n../outside.so\nlink.so\nwritable.so\nmissing.so\n";
    std::vector<std::string> left_out;
    // The notes are sentences for the user, while left_out receives the bare names as the list
    // gives them. Both follow the order of the list, and the comment line adds to neither.
    const std::vector<std::string> notes = load_ps_plugins(folder.string(), {}, &left_out);
    const std::vector<std::string> expected = {
        "plug-in \"../outside.so\" left out: the line is not a plain file name",
        "plug-in \"link.so\" left out: it leads out of the folder",
        "plug-in \"writable.so\" left out: others than its owner may write it",
        "plug-in \"missing.so\" left out: there is no such file",
    };
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(left_out, (std::vector<std::string>{"../outside.so", "link.so", "writable.so", "missing.so"}));
    ASSERT_EQ(ps_plugin_list().size(), 1u);
    const sPluginInfo& r = *ps_plugin_list()[0];
    EXPECT_EQ(r.name, "Test Invert");
    EXPECT_EQ(r.category, "Lumivar Tests");
    EXPECT_EQ(r.entry_name, "TestFilterMain");
    EXPECT_EQ(r.image_modes, 0x50000000u);
    EXPECT_EQ(r.version, 0x0102);
    EXPECT_EQ(r.file, fs::canonical(folder / "test-ps-filter.so").string());
}

TEST_F(PSCalls, NoListRegistersNothing) {
    // The filter's files are in the folder, but without a list they are not picked up. An empty
    // list behaves the same, and neither case produces a note.
    EXPECT_TRUE(load_ps_plugins(folder.string()).empty());
    std::ofstream(folder / kPSPluginListName) << "";
    EXPECT_TRUE(load_ps_plugins(folder.string()).empty());
    EXPECT_TRUE(ps_plugin_list().empty());
}

TEST_F(PSCalls, TheShippedListRegistersNothing) {
    // A missing list also gives no notes, so without this check the test would pass even if the
    // file were not there.
    ASSERT_TRUE(fs::exists(fs::path(LUMIVAR_BUILTIN_PLUGIN_FOLDER) / kPSPluginListName));
    EXPECT_TRUE(load_ps_plugins(LUMIVAR_BUILTIN_PLUGIN_FOLDER).empty());
    EXPECT_TRUE(ps_plugin_list().empty());
}

TEST_F(PSCalls, CallsKeepTheFoldersResourceFileAndWord) {
    sPluginInfo* r = Registered();
    ASSERT_TRUE(r);
    // The program's resource file, current, and another one for the plug-in to make current.
    auto open = [&](const char* name) {
        fs::copy_file(folder / "test-ps-filter.rsrc", root / name);
        FSRef ref{};
        EXPECT_EQ(
            FSPathMakeRef(reinterpret_cast<const UInt8*>((root / name).c_str()), &ref, nullptr),
            noErr);
        return FSOpenResFile(&ref, fsRdPerm);
    };
    const ResFileRefNum other = open("other.rsrc");
    // Opened last because opening a resource file makes it the current one, and this one has to be
    // current when the plug-in is prepared.
    const ResFileRefNum before = open("program.rsrc");
    ASSERT_NE(other, kResFileNotOpened);
    ASSERT_NE(before, kResFileNotOpened);

    ASSERT_EQ(PreparePluginForExecution(r, kPSFilterKind, 0), 0);
    EXPECT_EQ(r->times_prepared, 1);
    EXPECT_TRUE(r->tried);
    EXPECT_NE(r->resource_file, 0);
    // Preparation opened the plug-in's own resource file, yet the program's is current again
    // afterwards.
    EXPECT_EQ(CurResFile(), before);

    const std::string work = fs::canonical(folder / "work").string();
    test_filter_block block;
    // The first call is told to move to another folder and to make another resource file current,
    // so that the next call can show whether the plug-in finds them again.
    block.go_to_folder = work.c_str();
    block.use_resource_file = other;
    intptr_t word = 0;
    // Starts at a value the filter is not expected to give, so the 0 below must have been written
    // by the call.
    int16_t result = -1;
    DoPlugIn(r, kTestFilterCount, &block, &word, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(block.calls_seen, 1);
    EXPECT_EQ(std::string(block.folder), fs::canonical(folder).string());
    EXPECT_EQ(block.resource_file, r->resource_file);
    EXPECT_TRUE(block.name_found);
    // The program's own folder and resource file are back between calls.
    EXPECT_EQ(CurResFile(), before);
    char here[PATH_MAX];
    EXPECT_EQ(std::string(getcwd(here, sizeof here)), start_folder);

    // A fresh block that names no folder or file. What it reports comes from the state the first
    // call left behind, and the count of 2 shows that the filter's own memory lasted too.
    test_filter_block second;
    DoPlugIn(r, kTestFilterCount, &second, &word, &result);
    EXPECT_EQ(second.calls_seen, 2);
    EXPECT_EQ(std::string(second.folder), work);
    EXPECT_EQ(second.resource_file, other);

    EXPECT_EQ(ReleasePlugin(r, 0, 0), 0);
    EXPECT_EQ(r->times_succeeded, 1);
    EXPECT_EQ(r->connection, nullptr);
    EXPECT_EQ(r->resource_file, 0);
    EXPECT_TRUE(r->valid);
    // Released, the plug-in answers nothing.
    DoPlugIn(r, kTestFilterCount, &second, &word, &result);
    // DoPlugIn still sets the result when the plug-in is not prepared: 1, without running the
    // filter.
    EXPECT_EQ(result, 1);
    // Prepared again, it counts its preparations and keeps its success count.
    ASSERT_EQ(PreparePluginForExecution(r, kPSFilterKind, 0), 0);
    DoPlugIn(r, kTestFilterCannotRun, &second, &word, &result);
    EXPECT_EQ(result, kPSCannotRunHere);
    // The filter's result is passed to the release, which reports it, returns it and does not
    // count a success, so times_succeeded stays at 1 while times_prepared reaches 2.
    EXPECT_EQ(ReleasePlugin(r, 0, result), kPSCannotRunHere);
    EXPECT_EQ(r->times_prepared, 2);
    EXPECT_EQ(r->times_succeeded, 1);
    EXPECT_EQ(g_errors, (std::vector<std::string>{"This plug-in cannot run in this program."}));
    CloseResFile(other);
    CloseResFile(before);
}

TEST_F(PSCalls, PreparationRefusesWhatTheRecordDoesNotServe) {
    sPluginInfo* r = Registered();
    ASSERT_TRUE(r);
    EXPECT_NE(PreparePluginForExecution(r, kPSExportKind, 0), 0);
    EXPECT_NE(PreparePluginForExecution(r, kPSFilterKind, kPSReadSubtype), 0);
    EXPECT_NE(PreparePluginForExecution(nullptr, kPSFilterKind, 0), 0);
    // A refused preparation is not counted.
    EXPECT_EQ(r->times_prepared, 0);
    // With no record there is nothing to release, and the answer is 0 even though an error was
    // passed in.
    EXPECT_EQ(ReleasePlugin(nullptr, 0, 5), 0);
}

TEST_F(PSCalls, AFileOfAnotherSystemFailsPreparation) {
    // A shared object of another system's format, with the test filter's list beside it.
    {
        // The inner block closes the stream, so the whole file is written before its permissions
        // are set and it is registered.
        std::ofstream foreign(folder / "foreign.so", std::ios::binary);
        const unsigned char head[] = {0xCF, 0xFA, 0xED, 0xFE, 0x07, 0x00, 0x00, 0x01};
        foreign.write(reinterpret_cast<const char*>(head), sizeof head);
        foreign << std::string(4096, '\0');
    }
    fs::permissions(folder / "foreign.so", fs::perms::owner_all);
    fs::copy_file(folder / "test-ps-filter.rsrc", folder / "foreign.rsrc");
    const std::string path = fs::canonical(folder / "foreign.so").string();
    TPSPluginHost host;
    // Loading answers with an error, yet the record is there afterwards. Code that cannot be
    // loaded does not keep a plug-in from being listed; preparation is where it is turned down.
    EXPECT_EQ(host.LoadPlugins(&path, 1, 0), int32_t(0x80010001));
    ASSERT_EQ(ps_plugin_list().size(), 1u);
    sPluginInfo* r = ps_plugin_list()[0].get();
    EXPECT_EQ(PreparePluginForExecution(r, kPSFilterKind, 0), kPSCannotRunHere);
    // The failed preparation marks the record invalid and leaves neither a connection nor a
    // resource file open.
    EXPECT_FALSE(r->valid);
    EXPECT_EQ(r->connection, nullptr);
    EXPECT_EQ(r->resource_file, 0);
    EXPECT_EQ(g_errors, (std::vector<std::string>{"This plug-in cannot run in this program."}));
    // An invalid record is found no more.
    EXPECT_NE(Get_PluginInfo_Given_Pluginname("Test Invert", kPSFilterKind, 0, &r), 0);
    // Empties the registry here, so TearDown has no record left to release; r must not be used
    // after this.
    ps_plugin_list().clear();
}

TEST_F(PSCalls, AChangedPluginMustBeRegisteredAgain) {
    sPluginInfo* r = Registered();
    ASSERT_TRUE(r);
    // The record keeps the time in nanoseconds, so it is divided down to seconds and moved 100
    // ahead, well clear of the original. UTIME_OMIT leaves the access time as it is.
    const timespec later[2] = {{0, UTIME_OMIT}, {r->modified / 1000000000 + 100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, r->file.c_str(), later, 0), 0);
    EXPECT_EQ(PreparePluginForExecution(r, kPSFilterKind, 0), int32_t(0x80010001));
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(
        g_errors[0].find(
            "\"Test Invert\" has changed since it was registered and must be registered again"),
        std::string::npos);
    intptr_t word = 0;
    int16_t result = 0;
    test_filter_block block;
    DoPlugIn(r, kTestFilterCount, &block, &word, &result);
    // The preparation failed, so the filter never ran: the result changes from 0 to 1 and the
    // block still shows no calls.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(block.calls_seen, 0);
}

TEST_F(PSCalls, TheFilterAnswersItsCallbacks) {
    sPluginInfo* r = Registered();
    ASSERT_TRUE(r);
    // Static so that the lambdas below can reach them without capturing; they are reset here
    // because they would otherwise keep values when the test is repeated.
    static std::string title;
    static std::vector<uint16_t> fractions;
    static int ended = 0;
    title.clear();
    fractions.clear();
    ended = 0;
    plugin_services().index_string = [](short list, short index) {
        // Only this list and index give a text, so the title proves that progress_kind, set to 61
        // below, was used to look it up.
        return list == 1 && index == 61 ? std::string("Filtering") : std::string();
    };
    plugin_services().start_progress = [](const unsigned char* t) {
        // The title is a Pascal string: its first byte is the length and the text follows without
        // a closing zero.
        title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    plugin_services().progress_fraction = [](uint16_t f, bool) {
        fractions.push_back(f);
        return true;
    };
    plugin_services().end_progress = [] { ++ended; };
    plugin_services().test_abort = [] { return true; };

    GWorldPtr world = nullptr;
    const Rect bounds{0, 0, 4, 4};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds), noErr);
    GrafPtr saved_port = nullptr;
    // Pixels are displayed in the current port, so the small world takes its place during the call
    // and the old port is kept for later.
    GetPort(&saved_port);
    SetPort(world);

    ASSERT_EQ(PreparePluginForExecution(r, kPSFilterKind, 0), 0);
    progress_kind = 61;
    // The image an acquire module told: 20 rows of 10 columns in 3 planes.
    const PSAcquireRecord kept_acquire = ps_acquire_block();
    ps_acquire_block().image_rows = 20;
    ps_acquire_block().image_columns = 10;
    ps_acquire_block().planes = 3;
    // The filter receives pointers to these two, so they have to last until DoPlugIn returns.
    PSHandleProcs handles;
    PSBufferProcs buffers;
    Prep_HandleProcS(r, &handles);
    Prep_bufferProcS(r, &buffers);
    test_filter_block block;
    block.abort = NewAbortProc();
    block.progress = NewProgressProc(r);
    block.space = NewSpaceProc();
    block.host = NewHostProc();
    block.colors = NewColorServicesProc();
    block.display = NewDisplayPixelsProc();
    block.handles = &handles;
    block.buffers = &buffers;
    intptr_t word = 0;
    int16_t result = -1;
    DoPlugIn(r, kTestFilterCallbacks, &block, &word, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(title, "Filtering");
    EXPECT_EQ(fractions, (std::vector<uint16_t>{16384}));
    EXPECT_TRUE(block.aborted);
    EXPECT_TRUE(r->cancelled);
    // Four is added to each side and one to the planes: (20 + 4) * (10 + 4) * (3 + 1) = 1344.
    EXPECT_EQ(block.space_answer, 24 * 14 * 4);
    ps_acquire_block() = kept_acquire;
    EXPECT_TRUE(gFailedHostProc);
    EXPECT_EQ(block.handle_size, 32);
    EXPECT_EQ(block.handle_kept, 0x5A);
    EXPECT_EQ(block.buffer_error, 0);
    EXPECT_EQ(block.buffer_kept, 0x33);
    EXPECT_EQ(block.foreign_lock, nullptr);
    EXPECT_EQ(block.converted.components[0], 0);
    EXPECT_EQ(block.converted.components[1], 255);
    EXPECT_EQ(block.converted.components[2], 255);
    EXPECT_EQ(block.display_error, 0);
    // Each channel from its own plane, drawn from row 1, column 1.
    const PixMap* pm = *GetGWorldPixMap(world);
    EXPECT_EQ(GetPixel32(pm, 1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(GetPixel32(pm, 2, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(GetPixel32(pm, 1, 2) & 0xFFFFFF, 0x0000FFu);
    // Three different values, 10, 20 and 30, so planes taken in the wrong order would give another
    // colour. The mask drops the unused top byte.
    EXPECT_EQ(GetPixel32(pm, 2, 2) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(GetPixel32(pm, 0, 0) & 0xFFFFFF, 0u);
    // The old port comes back before the world is disposed of, so the current port never refers to
    // a world that is gone.
    SetPort(saved_port);
    DisposeGWorld(world);

    // The user's stop wins; the unanswered host request is reported; the bar ends.
    EXPECT_EQ(ReleasePlugin(r, 0, 0), int32_t(0x80010080));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(gProgressMeterOwners_PluginInfo, nullptr);
    EXPECT_EQ(g_errors, (std::vector<std::string>{"This plug-in cannot run in this program."}));
}

}  // namespace
