// The registered format module as a format of Open and Save As: a document saved in its type is
// written by the module and opens again with the same pixels; once unregistered it is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/PluginFormats.h"
#include "app/hosts/PluginsHost.h"
#include "document/DocumentFixture.h"
#include "document/compositing/TestLayers.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/SaveDialog.h"
#include "fileio/documents/SavingDocuments.h"
#include "plugins/host/PSImageStrips.h"
#include "plugins/host/PSPlugin.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PSPluginRegistry.h"
#include "tests/support/plugins/PluginTesting.h"
#include "plugins/host/PluginHost.h"

namespace fs = std::filesystem;

namespace {

// Unequal sizes make a swap of rows and columns show. A row is 7 * 3 = 21 bytes, not a multiple of
// four, so padding between rows would show as well.
constexpr short kRows = 5, kColumns = 7;

// With 7 columns and 5 rows red stops at 180 and green at 160, so neither spills into the next
// byte and no two pixels are alike. Pixel (2, 3) is 0x3C7809.
UInt32 original(int x, int y) { return UInt32(x * 30) << 16 | UInt32(y * 40) << 8 | 9; }

// Gives each test a scratch folder with copies of three modules and a registry loaded from a list
// file written there. What is registered, and in which order, follows from Register and not from
// the files lying in the folder.
class PluginFormats : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps test programs running side by side apart. Tests of one process
        // share the name, so the folder is emptied first: copy_file fails on a file that already
        // exists.
        root = fs::path(tmp ? tmp : "/tmp") / ("ps-formats-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "plugins");
        for (const char* module :
             {"test-ps-format", "test-ps-format-two", "test-ps-acquire-export"})
            for (const char* ext : {".so", ".rsrc"})
                fs::copy_file(fs::path(LUMIVAR_TEST_PLUGIN_MODULES) / (std::string(module) + ext),
                              root / "plugins" / (std::string(module) + ext));
        // The other modules are copied but not registered, so kFirstExtraSaveType starts out as
        // the type of this one. Tests that need more call Register again.
        Register({"test-ps-format"});
        install_extra_format_provider(&ps_format_provider());
        plugin_services().report_error = [](const std::string& text) {
            g_reported.push_back(text);
        };
        g_reported.clear();
    }
    // The environment, the services and the registry outlive the fixture object, so everything a
    // test may have set is undone here, whether it was set or not. The folder goes after the
    // registry reset because the modules were registered from it.
    void TearDown() override {
        plugin_services().report_error = nullptr;
        unsetenv("LUMIVAR_PS_FORMAT_FAIL");
        unsetenv("LUMIVAR_PS_EXPORT_FILE");
        unsetenv("LUMIVAR_PS_EXPORT_CANCEL");
        unsetenv("LUMIVAR_PS_ACQUIRE_IMAGES");
        ps_strip_services_installed().open_document_window = nullptr;
        install_extra_format_provider(nullptr);
        reset_ps_plugins_for_tests();
        fs::remove_all(root);
        DocumentTest::TearDown();
    }
    // The registry holds the modules listed, in that order.
    void Register(const std::vector<std::string>& modules) {
        // Opening the stream empties an earlier list, so a second call replaces the modules
        // instead of adding to them.
        std::ofstream list(root / "plugins" / kPSPluginListName);
        for (const std::string& m : modules) list << m << ".so\n";
        // Closed before loading, as the names could otherwise still sit in the stream's buffer
        // when the registry reads the list.
        list.close();
        reset_ps_plugins_for_tests();
        load_ps_plugins((root / "plugins").string());
    }
    // A file that cannot be opened gives an empty string, which the callers' checks of size or
    // leading bytes then catch.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path root;
    inline static std::vector<std::string> g_reported;
};

TEST_F(PluginFormats, ASaveInTheModulesTypeOpensAgainWithTheSamePixels) {
    const std::vector<ExtraFormat> formats = extra_formats();
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].name, "PS Test Raw");
    EXPECT_EQ(formats[0].extensions, std::vector<std::string>({"lrw"}));
    EXPECT_EQ(save_type_count(), kSaveTypeListCount + 1);
    // The extension is matched whatever its case: the module lists "lrw" and the name ends in
    // "LRW".
    EXPECT_EQ(get_file_type(TKVStringUTF8("scan.LRW")), kFirstExtraSaveType);

    canvas* doc = make_picture(kRows, kColumns, TKVStringUTF8("scan"), 0, false);
    ASSERT_NE(doc, nullptr);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            UInt32 v = original(x, y);
            // The pixel buffer is addressed row first, the other way round from original(x, y).
            RIP_pb_put(doc->pd, short(y), short(x), 1, &v);
        }
    const std::string path = (root / "scan.lrw").string();
    // 400 bytes are more than the 113 the module writes, so a tail left from the old file would
    // show in the size check. The temporary stream is closed at the end of the statement, before
    // the save starts.
    std::ofstream(path, std::ios::binary) << std::string(400, 'x');  // an older, longer file
    doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
    doc->file_type->SetFileType(kFirstExtraSaveType);
    ASSERT_EQ(write_out_file(doc, 0, false, false, false), 0);
    dispose_picture(doc);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Eight bytes of header and three bytes a pixel: 8 + 5 * 7 * 3 = 113.
    ASSERT_EQ(bytes.size(), 8u + size_t(kRows) * kColumns * 3);
    EXPECT_EQ(bytes.substr(0, 4), "LRW1");

    canvas* read = nullptr;
    short type = 0;
    ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &read, &type, false,
                                     false, false, false, false));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(type, kFirstExtraSaveType);
    EXPECT_EQ(read->window, nullptr);  // the file layer makes the window
    ASSERT_EQ(read->width, kColumns);
    ASSERT_EQ(read->height, kRows);
    int differing = 0;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            UInt32 v = 0;
            RIP_pb_get(read->pd, short(y), short(x), 1, &v);
            // The top byte is masked off, as original() sets the three colour bytes alone.
            // Differences are counted, so a wrong picture gives one failure and not up to 35.
            differing += (v & 0xFFFFFF) != original(x, y);
        }
    EXPECT_EQ(differing, 0);
    dispose_picture(read);

    // A file that is not the module's kind is refused, nothing opened.
    std::ofstream(path, std::ios::binary) << "not a raw file";
    // The pointer still holds the picture just disposed of. Cleared, it shows below that a refused
    // open hands nothing back.
    read = nullptr;
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &read, &type, false,
                                      false, false, false, false));
    EXPECT_EQ(read, nullptr);

    // Unregistered, the module's type is offered no longer.
    reset_ps_plugins_for_tests();
    // The count falls back to the built-in types, and an extension no format claims gives -1.
    EXPECT_EQ(save_type_count(), kSaveTypeListCount);
    EXPECT_EQ(get_file_type(TKVStringUTF8("scan.lrw")), -1);
}

// A document of two layers: the white canvas and, over its left half, an opaque red layer.
constexpr short kLayeredRows = 4, kLayeredColumns = 6;
canvas* layered_document() {
    canvas* doc =
        make_picture(kLayeredRows, kLayeredColumns, TKVStringUTF8("layered"), 0xFFFFFF, false);
    // The rectangle is top, left, bottom, right, so the layer covers columns 0 to 2 and leaves 3
    // to 5 white. A null document is passed on for the caller's ASSERT to report.
    if (doc)
        add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, kLayeredRows, kLayeredColumns / 2});
    return doc;
}

// The map is deleted and its pointer cleared before the picture goes, so dispose_picture meets a
// null and not a deleted map. Deleting a null map does nothing.
void dispose_layered(canvas* doc) {
    delete doc->impasto_map;
    doc->impasto_map = nullptr;
    dispose_picture(doc);
}

// The pointer is borrowed from the registry's list and must not be deleted. Look it up after
// Register, which resets that list; null means no plug-in has the name.
sPluginInfo* registered(const std::string& name) {
    for (const auto& r : ps_plugin_list())
        if (r->name == name) return r.get();
    return nullptr;
}

// An export and a save read the document as its window shows it: the red layer comes through.
TEST_F(PluginFormats, AnExportAndASaveOfALayeredDocumentHandTheModuleTheCompositedPixels) {
    install_ps_plugin_services();
    Register({"test-ps-format", "test-ps-acquire-export"});
    canvas* doc = layered_document();
    ASSERT_NE(doc, nullptr);

    const std::string exported = (root / "export.ppm").string();
    // The module learns from the environment where to write, so the variable must be set before
    // DoExport.
    setenv("LUMIVAR_PS_EXPORT_FILE", exported.c_str(), 1);
    sPluginInfo* exporter = registered("PS Test Export");
    ASSERT_NE(exporter, nullptr);
    ASSERT_EQ(TPSPlugin(exporter).DoExport(doc), 0);
    const std::string ppm = Contents(exported);
    // A binary PPM header for 6 columns, 4 rows and a highest value of 255. The pixels follow it
    // as 4 * 6 * 3 = 72 bytes.
    const std::string head = "P6\n6 4\n255\n";
    ASSERT_EQ(ppm.size(), head.size() + size_t(kLayeredRows) * kLayeredColumns * 3);
    ASSERT_EQ(ppm.substr(0, head.size()), head);

    const std::string path = (root / "layered.lrw").string();
    doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
    doc->file_type->SetFileType(kFirstExtraSaveType);
    ASSERT_EQ(write_out_file(doc, 0, false, false, false), 0);
    const std::string raw = Contents(path);
    ASSERT_EQ(raw.size(), 8u + size_t(kLayeredRows) * kLayeredColumns * 3);

    // Past their headers both files hold red, green and blue bytes row by row from the top, so one
    // loop checks the two. Pixel x = 2, y = 1 starts at (1 * 6 + 2) * 3 = 24.
    for (const auto& [what, pixels] :
         {std::pair<const char*, std::string>{"export", ppm.substr(head.size())},
          std::pair<const char*, std::string>{"save", raw.substr(8)}})
        for (int y = 0; y < kLayeredRows; ++y)
            for (int x = 0; x < kLayeredColumns; ++x) {
                const size_t at = (size_t(y) * kLayeredColumns + size_t(x)) * 3;
                // The bytes go through uint8_t because char may be signed: 0xFF would otherwise
                // widen to a negative number and set the bits above its own.
                const UInt32 v = UInt32(uint8_t(pixels[at])) << 16 |
                                 UInt32(uint8_t(pixels[at + 1])) << 8 | uint8_t(pixels[at + 2]);
                EXPECT_EQ(v, x < kLayeredColumns / 2 ? 0xFF0000u : 0xFFFFFFu)
                    << what << " at " << x << ", " << y;
            }
    dispose_layered(doc);
}

// An acquire module that delivers three images opens each in a window of its own, in order.
std::vector<canvas*> g_windows;
// An export its user stops reports the program's cancel, as a save does, not the module's code.
TEST_F(PluginFormats, AnExportItsUserStopsIsCancelled) {
    install_ps_plugin_services();
    Register({"test-ps-acquire-export"});
    canvas* doc = layered_document();
    ASSERT_NE(doc, nullptr);
    setenv("LUMIVAR_PS_EXPORT_CANCEL", "1", 1);
    sPluginInfo* exporter = registered("PS Test Export");
    ASSERT_NE(exporter, nullptr);
    // Compared as unsigned because the expected code has its top bit set and would read as a
    // negative number in a signed result.
    EXPECT_EQ(uint32_t(TPSPlugin(exporter).DoExport(doc)), 0x80010080u);
    dispose_layered(doc);
}

TEST_F(PluginFormats, EachImageOfAMultiImageAcquireOpensInItsOwnWindowInOrder) {
    install_ps_plugin_services();
    g_windows.clear();
    // Set after the services are installed, so that installing cannot put another function in its
    // place. It keeps each document in g_windows and reports success without making a window.
    ps_strip_services_installed().open_document_window = [](canvas* doc) {
        g_windows.push_back(doc);
        return true;
    };
    Register({"test-ps-acquire-export"});
    setenv("LUMIVAR_PS_ACQUIRE_IMAGES", "3", 1);
    sPluginInfo* acquirer = registered("PS Test Acquire");
    ASSERT_NE(acquirer, nullptr);
    canvas* last = nullptr;
    ASSERT_EQ(TPSPlugin(acquirer).DoAcquire(&last), 0);
    ASSERT_EQ(g_windows.size(), 3u);
    // The caller gets back the last image delivered, the same canvas the recorder holds and not a
    // further copy.
    EXPECT_EQ(g_windows.back(), last);
    for (size_t i = 0; i < g_windows.size(); ++i) {
        UInt32 v = 0;
        RIP_pb_get(g_windows[i]->pd, 5, 10, 1, &v);
        // Row 5, column 10 has the same red and green in all three images. Blue tells them apart,
        // 200, 150 and 100 for images 0, 1 and 2, and so proves the order.
        EXPECT_EQ(v & 0xFFFFFF, UInt32(20) << 16 | 5 << 8 | UInt32(200 - 50 * i)) << "image " << i;
        EXPECT_EQ(g_windows[i]->width, 96);
    }
    // With no real windows to own them the documents are disposed of here. The canvas in last is
    // one of the three and must not be disposed of again.
    for (canvas* c : g_windows) dispose_picture(c);
    g_windows.clear();
}

// A read or a write the module fails is said, with the file's name.
TEST_F(PluginFormats, AFailedReadOrWriteIsSaidWithTheFilesName) {
    const std::string path = (root / "scan.lrw").string();
    std::ofstream(path, std::ios::binary) << "not a raw file";
    canvas* read = nullptr;
    short type = 0;
    // The last argument asks for errors to be reported. The second read below differs in that
    // argument alone and must stay silent.
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &read, &type, false,
                                      false, false, false, true));
    EXPECT_EQ(read, nullptr);
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(
        g_reported[0],
        "An error occurred while running plug-in. The file \"scan.lrw\" could not be opened.");
    // A read whose errors are not reported says nothing.
    g_reported.clear();
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &read, &type, false,
                                      false, false, false, false));
    EXPECT_TRUE(g_reported.empty());

    g_reported.clear();
    canvas* doc = make_picture(kRows, kColumns, TKVStringUTF8("scan"), 0, false);
    ASSERT_NE(doc, nullptr);
    const std::string saved = (root / "kept.lrw").string();
    doc->setFullPathPOSIX(TKVStringUTF8(saved.c_str()));
    doc->file_type->SetFileType(kFirstExtraSaveType);
    // Makes the module fail its write; TearDown removes the variable so that later saves work
    // again.
    setenv("LUMIVAR_PS_FORMAT_FAIL", "1", 1);
    // A failed save returns 1 where a successful one returns 0.
    EXPECT_EQ(write_out_file(doc, 0, false, false, false), 1);
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0],
              "An error occurred while running plug-in. The file \"kept.lrw\" could not be saved.");
    // The name was not in the folder before, so a file found here would be a remnant of the failed
    // write.
    EXPECT_FALSE(fs::exists(saved));
    dispose_picture(doc);
}

// A save type is known by the module's name and type code: with another format module registered
// before it, the same module is found under its new number and writes its own format.
TEST_F(PluginFormats, TheModuleOfASaveTypeIsFoundByItsNameAndCodeWhereverItIsListed) {
    std::string name;
    UInt32 code = 0;
    ASSERT_TRUE(extra_format_identity(kFirstExtraSaveType, &name, &code));
    EXPECT_EQ(name, "PS Test Raw");
    EXPECT_EQ(code, 0x4C525731u);  // "LRW1"

    // The other module now comes first and takes over kFirstExtraSaveType, so a type number kept
    // from before this call means a different format.
    Register({"test-ps-format-two", "test-ps-format"});
    const short type = extra_save_type_of_identity(name, code);
    EXPECT_EQ(type, kFirstExtraSaveType + 1);
    // The name is right and the code is not: both must match for a type to be found.
    EXPECT_EQ(extra_save_type_of_identity("PS Test Raw", 0x4C525732u), -1);
    canvas* doc = make_picture(kRows, kColumns, TKVStringUTF8("scan"), 0, false);
    ASSERT_NE(doc, nullptr);
    for (const auto& [saved_type, magic] :
         {std::pair<short, const char*>{type, "LRW1"},
          std::pair<short, const char*>{kFirstExtraSaveType, "LRW2"}}) {
        const std::string path = (root / ("scan-" + std::to_string(saved_type) + ".lrw")).string();
        doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
        // Both files end in .lrw, so the type number set here is what picks the module. The
        // leading bytes, "LRW1" or "LRW2", show which one wrote.
        doc->file_type->SetFileType(saved_type);
        ASSERT_EQ(write_out_file(doc, 0, false, false, false), 0);
        EXPECT_EQ(Contents(path).substr(0, 4), magic);
    }
    dispose_picture(doc);
    reset_ps_plugins_for_tests();
    EXPECT_EQ(extra_save_type_of_identity(name, code), -1);
}

}  // namespace
