// The registered format module as a format of Open and Save As: a document saved in its type is
// written by the module and opens again with the same pixels; once unregistered it is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/PluginFormats.h"
#include "document/DocumentFixture.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/SaveDialog.h"
#include "fileio/documents/SavingDocuments.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PSPluginRegistry.h"
#include "plugins/testing/PluginTesting.h"

namespace fs = std::filesystem;

namespace {

constexpr short kRows = 5, kColumns = 7;

UInt32 original(int x, int y) { return UInt32(x * 30) << 16 | UInt32(y * 40) << 8 | 9; }

class PluginFormats : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        const char* tmp = std::getenv("TMPDIR");
        root = fs::path(tmp ? tmp : "/tmp") / ("ps-formats-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "plugins");
        for (const char* ext : {".so", ".rsrc"})
            fs::copy_file(
                fs::path(LUMIVAR_TEST_PLUGIN_MODULES) / (std::string("test-ps-format") + ext),
                root / "plugins" / (std::string("test-ps-format") + ext));
        std::ofstream(root / "plugins" / kPSPluginListName) << "test-ps-format.so\n";
        reset_ps_plugins_for_tests();
        load_ps_plugins((root / "plugins").string());
        install_extra_format_provider(&ps_format_provider());
    }
    void TearDown() override {
        install_extra_format_provider(nullptr);
        reset_ps_plugins_for_tests();
        fs::remove_all(root);
        DocumentTest::TearDown();
    }
    fs::path root;
};

TEST_F(PluginFormats, ASaveInTheModulesTypeOpensAgainWithTheSamePixels) {
    const std::vector<ExtraFormat> formats = extra_formats();
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].name, "PS Test Raw");
    EXPECT_EQ(formats[0].extensions, std::vector<std::string>({"lrw"}));
    EXPECT_EQ(save_type_count(), kSaveTypeListCount + 1);
    EXPECT_EQ(get_file_type(TKVStringUTF8("scan.LRW")), kFirstExtraSaveType);

    canvas* doc = make_picture(kRows, kColumns, TKVStringUTF8("scan"), 0, false);
    ASSERT_NE(doc, nullptr);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            UInt32 v = original(x, y);
            RIP_pb_put(doc->pd, short(y), short(x), 1, &v);
        }
    const std::string path = (root / "scan.lrw").string();
    std::ofstream(path, std::ios::binary) << std::string(400, 'x');  // an older, longer file
    doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
    doc->file_type->SetFileType(kFirstExtraSaveType);
    ASSERT_EQ(write_out_file(doc, 0, false, false, false), 0);
    dispose_picture(doc);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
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
            differing += (v & 0xFFFFFF) != original(x, y);
        }
    EXPECT_EQ(differing, 0);
    dispose_picture(read);

    // A file that is not the module's kind is refused, nothing opened.
    std::ofstream(path, std::ios::binary) << "not a raw file";
    read = nullptr;
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &read, &type, false,
                                      false, false, false, false));
    EXPECT_EQ(read, nullptr);

    // Unregistered, the module's type is offered no longer.
    reset_ps_plugins_for_tests();
    EXPECT_EQ(save_type_count(), kSaveTypeListCount);
    EXPECT_EQ(get_file_type(TKVStringUTF8("scan.lrw")), -1);
}

}  // namespace
