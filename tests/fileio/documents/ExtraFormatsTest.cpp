// Formats a provider adds to Open and Save As: offered, saved and opened through it only while
// it is installed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "document/compositing/CompositeServices.h"
#include "document/compositing/TestLayers.h"
#include "document/layers/CruiserIterator.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/SaveDialog.h"
#include "fileio/documents/SavingDocuments.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Two formats that read and write, one that only reads, one that only writes; a save writes
// "grey<index>" to the path, an open makes a 4 × 4 document.
class FakeProvider : public ExtraFormatProvider {
public:
    std::vector<ExtraFormat> formats() const override {
        return {{"Fake Grey", {"fgr", "fgrey"}},
                {"Fake Raw", {"FRW"}},
                {"Fake Scan", {"fsc"}, true, false},
                {"Fake Out", {"fou"}, false, true}};
    }
    bool open(size_t index, const std::string& path, canvas** out, bool) override {
        opened.emplace_back(index, path);
        *out = fail ? nullptr : make_picture(4, 4, "", 0xFFFFFFFF, false);
        return !fail;
    }
    short save(size_t index, canvas* document, const std::string& path, bool ask_options) override {
        asked_options.push_back(ask_options);
        saved.emplace_back(index, path);
        saved_document = document;
        if (document) {
            CruiserIterator it(&document->children, false, true);
            while (cruiser* c = it.next_item())
                if (c->kind == kCruiserShape) {
                    shape_laid.push_back(static_cast<shape*>(c)->fill_raster != nullptr);
                    break;
                }
        }
        if (fail) return 1;
        std::ofstream(path, std::ios::binary) << "grey" << index;
        return 0;
    }
    std::vector<std::pair<size_t, std::string>> opened, saved;
    // Whether the document's first shape held its fill raster while each save ran.
    std::vector<bool> shape_laid;
    std::vector<bool> asked_options;
    canvas* saved_document = nullptr;
    bool fail = false;
};

class ExtraFormats : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        FileKindServices k{};
        k.stop_message = [](short) -> short { return 1; };
        install_file_kind_services(&k);
    }
    void TearDown() override {
        install_extra_format_provider(nullptr);
        install_file_kind_services(nullptr);
        DocumentTest::TearDown();
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    FakeProvider provider;
    TestTempFolder tmp;
};

TEST_F(ExtraFormats, ThePopUpOffersTheFormatsOnlyWhileInstalled) {
    EXPECT_EQ(save_type_count(), kSaveTypeListCount);
    EXPECT_EQ(get_file_type(TKVStringUTF8("a.fgr")), -1);
    install_extra_format_provider(&provider);
    // The formats that write follow the program's own types; the one that only reads is not
    // offered.
    ASSERT_EQ(save_type_count(), kSaveTypeListCount + 3);
    EXPECT_EQ(save_type_entry(kSaveTypeListCount + 1).save_type, kFirstExtraSaveType + 1);
    EXPECT_EQ(save_type_entry(kSaveTypeListCount + 2).save_type, kFirstExtraSaveType + 3);
    EXPECT_EQ(save_type_entry(2).save_type, kSaveTypeList[2].save_type);
    EXPECT_EQ(save_type_index(kFirstExtraSaveType + 1), kSaveTypeListCount + 1);
    EXPECT_EQ(save_type_index(kFirstExtraSaveType + 2), 0);
    EXPECT_EQ(save_type_index(kFirstExtraSaveType + 3), kSaveTypeListCount + 2);
    // A name's extension, in either case, says the format.
    const struct {
        const char* name;
        short type;
    } names[] = {{"a.fgr", kFirstExtraSaveType},
                 {"a.FGREY", kFirstExtraSaveType},
                 {"a.frw", kFirstExtraSaveType + 1},
                 {"a.fg", -1},
                 {"fgr", -1}};
    for (const auto& c : names) EXPECT_EQ(get_file_type(TKVStringUTF8(c.name)), c.type) << c.name;

    // Picking the format's entry appends its first extension in place of the one appended.
    SaveDialogState s;
    start_save_dialog(s, 1, 0, false);
    show_start_boxes(s);
    EXPECT_EQ(pick_save_type(s, kSaveTypeListCount + 1, "study.rif"), "study.frw");
    EXPECT_EQ(s.sot, kFirstExtraSaveType + 1);
    EXPECT_EQ(pick_save_type(s, 0, "study.frw"), "study.rif");

    install_extra_format_provider(nullptr);
    EXPECT_EQ(save_type_count(), kSaveTypeListCount);
    EXPECT_EQ(save_type_index(kFirstExtraSaveType + 1), 0);
    EXPECT_EQ(pick_save_type(s, kSaveTypeListCount + 1, "study.rif"), "study.rif");
}

TEST_F(ExtraFormats, ASaveInTheFormatIsWrittenByTheProviderOverTheFile) {
    canvas* doc = make_picture(8, 8, "", 0xFFFFFFFF, false);
    ASSERT_NE(doc, nullptr);
    const std::string target = tmp.path() + "/study.frw";
    std::ofstream(target, std::ios::binary) << "an older and longer file";
    doc->setFullPathPOSIX(TKVStringUTF8(target.c_str()));
    doc->file_type->SetFileType(kFirstExtraSaveType + 1);
    // Without the provider the format is not written and the old file stays.
    EXPECT_EQ(write_out_file(doc, 0, false, false, false), -1);
    EXPECT_EQ(Bytes(target), "an older and longer file");

    install_extra_format_provider(&provider);
    EXPECT_EQ(write_out_file(doc, 0, false, false, false), 0);
    ASSERT_EQ(provider.saved.size(), 1u);
    EXPECT_EQ(provider.saved[0].first, 1u);
    EXPECT_NE(provider.saved[0].second, target);  // written beside, then renamed over
    EXPECT_EQ(provider.saved_document, doc);
    EXPECT_EQ(Bytes(target), "grey1");
    EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), target);

    // A format that only reads writes nothing.
    doc->file_type->SetFileType(kFirstExtraSaveType + 2);
    EXPECT_EQ(write_out_file(doc, 0, false, false, false), -1);
    EXPECT_EQ(provider.saved.size(), 1u);
    EXPECT_EQ(Bytes(target), "grey1");
    doc->file_type->SetFileType(kFirstExtraSaveType + 1);

    // Only the user's own save asks the format's options.
    EXPECT_EQ(write_out_file(doc, 0, true, false, true), 0);
    EXPECT_EQ(provider.asked_options, (std::vector<bool>{false, true}));

    // A failed save leaves the file as it was.
    provider.fail = true;
    EXPECT_NE(write_out_file(doc, 0, false, false, false), 0);
    EXPECT_EQ(Bytes(target), "grey1");
    EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), target);
    dispose_picture(doc);
}

// A kind written as pixels finds the document's shapes laid as rasters while it writes, and
// they are let go again after the save, written or failed.
TEST_F(ExtraFormats, ShapesAreLaidAsRastersWhileTheFormatWrites) {
    const CompositeServices before = composite_services();
    CompositeServices services = before;
    services.rasterize_shape_into_floaters = [](shape* sh, layer** fill, layer** stroke) {
        *stroke = nullptr;
        *fill = make_test_layer(sh->fill_color, 0, 0xFFFF, sh->bounds);
        return true;
    };
    install_composite_services(&services);
    canvas* doc = make_picture(8, 8, "", 0xFFFFFFFF, false);
    ASSERT_NE(doc, nullptr);
    auto* square = new shape;
    square->flags = kShapeFilled;
    square->count = 4;
    square->fill_color = 0x00FF0000;
    square->fill_opacity = square->stroke_opacity = 0xFFFF;
    square->bounds = Rect{1, 1, 5, 5};
    doc->AppendChild(square);
    doc->setFullPathPOSIX(TKVStringUTF8((tmp.path() + "/shapes.frw").c_str()));
    doc->file_type->SetFileType(kFirstExtraSaveType + 1);
    install_extra_format_provider(&provider);
    EXPECT_EQ(write_out_file(doc, 0, false, false, false), 0);
    EXPECT_EQ(square->fill_raster, nullptr);
    provider.fail = true;
    EXPECT_NE(write_out_file(doc, 0, false, false, false), 0);
    EXPECT_EQ(square->fill_raster, nullptr);
    EXPECT_EQ(provider.shape_laid, (std::vector<bool>{true, true}));
    dispose_picture(doc);
    install_composite_services(&before);
}

TEST_F(ExtraFormats, OpeningAFileWithTheExtensionReadsItThroughTheProvider) {
    const std::string path = tmp.path() + "/scan.FGREY";
    std::ofstream(path, std::ios::binary) << "grey0";
    canvas* doc = nullptr;
    short type = 0;
    // Without the provider nothing reaches it.
    open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &doc, &type, false, false, false,
                         false, false);
    EXPECT_TRUE(provider.opened.empty());
    if (doc) dispose_picture(doc);
    doc = nullptr;

    install_extra_format_provider(&provider);
    ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &doc, &type, false,
                                     false, false, false, false));
    ASSERT_EQ(provider.opened.size(), 1u);
    EXPECT_EQ(provider.opened[0], std::make_pair(size_t(0), path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(type, kFirstExtraSaveType);
    EXPECT_EQ(doc->file_type->GetFileType(), kFirstExtraSaveType);
    EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), path);
    dispose_picture(doc);

    // A format that only writes opens nothing; one that only reads opens its files.
    const std::string out_file = tmp.path() + "/scan.fou", scan_file = tmp.path() + "/scan.fsc";
    std::ofstream(out_file) << "out";
    std::ofstream(scan_file) << "scan";
    doc = nullptr;
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(out_file.c_str()), false, true, &doc, &type,
                                      false, false, false, false, false));
    EXPECT_EQ(provider.opened.size(), 1u);
    ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(scan_file.c_str()), false, true, &doc, &type,
                                     false, false, false, false, false));
    EXPECT_EQ(provider.opened.back(), std::make_pair(size_t(2), scan_file));
    dispose_picture(doc);

    provider.fail = true;
    doc = nullptr;
    EXPECT_FALSE(open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &doc, &type, false,
                                      false, false, false, false));
    EXPECT_EQ(doc, nullptr);
}

}  // namespace
