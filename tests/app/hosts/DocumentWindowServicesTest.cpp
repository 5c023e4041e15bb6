// The document windows as the program installs them: New, Close and the save caution.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "RunCommand.h"
#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/files/DocumentScripts.h"
#include "app/files/FileCommands.h"
#include "app/files/FileScriptCommands.h"
#include "app/files/SaveFileDialog.h"
#include "app/hosts/DocButtonsHost.h"
#include "app/hosts/DocumentShellServices.h"
#include "app/hosts/DocumentWindowServices.h"
#include "app/resources/ResourceFlippers.h"
#include "color/management/CMDocument.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/KVCharacters.h"
#include "core/files/KVFile.h"
#include "document/DocumentFixture.h"
#include "document/compositing/Composite.h"
#include "effects/tonal/Separations.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/formats/EPSSettings.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/formats/JPEGMaps.h"
#include "framework/data/DataSourceSerializer.h"
#include "framework/strings/StringTable.h"
#include "palettes/classic/PaletteModel.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/support/effects/ShippedPrinterSettings.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "editing/selection/SelectionState.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/CropTool.h"
#include "tools/wand/WandTool.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocButtons.h"
#include "window/frame/DocWindow.h"

namespace {

class DocumentWindowServicesTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        WMResetForTests();
        SetScreenSize(1280, 1024, 22);
        Monitors::instance().recalculate();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        ContentsManager::GetInstance().SetUserFolder(tmp.path() + "/user");
        ASSERT_TRUE(composite_init());
        saved_ = file_command_services();
        install_file_commands();
        install_document_window_services();
        // The formats' own alerts, as start-up shows them.
        DocumentServices d = document_services();
        install_shell_document_services(d);
        install_document_services(&d);
    }
    void TearDown() override {
        close_all_documents(false);
        install_file_command_services(&saved_);
        // The file commands' script handlers it installed: a later initialize_scripts would
        // register them twice and stop at the alert.
        clear_script_handlers();
        install_doc_window_services(nullptr);
        install_document_creation_services(nullptr);
        LmvrEditArea::SetCurrent(nullptr);
        CloseAllResFiles();
        WMResetForTests();
        ContentsManager::GetInstance().SetUserFolder("");
        DocumentTest::TearDown();
    }
    static canvas* New() {
        const new_picture_request r{320, 200, 72.0, 1, 1, 1, 0xFFFFFF, 0};
        return file_command_services().new_file(r, nullptr);
    }
    static UInt32 Pixel(canvas* c, short row, short x) {
        UInt32 v = 0;
        RIP_pb_get(c->pd, row, x, 1, &v);
        return v;
    }
    static void Open(const std::string& path, bool report = true) {
        const TKVStringUTF8 file(path.c_str());
        file_command_services().open_document(&file, false, nullptr, nullptr, report);
    }
    // The bytes of an sRGB profile described as "sRGB built-in".
    std::string SRGBProfile() {
        const std::string icc = tmp / "srgb.icc";
        run_command("/usr/bin/python3 -I -c \"from PIL import ImageCms; open('" + icc +
                    "', 'wb').write(ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())\"");
        std::ifstream in(icc, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    FileCommandServices saved_;
    TestTempFolder tmp;
};

// Bringing a document to the front with the crop tool or the magic wand current starts the tool
// afresh on it: its selection is dropped (the tool-made rectangle's flag too), and with the crop tool its current layer is no longer
// selected. Other tools leave both.
TEST_F(DocumentWindowServicesTest, TheCropToolAndTheWandStartAfreshOnTheDocumentInFront) {
    using namespace Vexlo::Lumivar::Tools;
    struct Case {
        const char* tool_name;
        short tool;
        bool selection_kept, layer_kept;
    };
    register_crop_tool();
    register_magic_wand_tool();
    canvas* first = New();
    canvas* second = New();
    ASSERT_TRUE(first && second);
    for (const Case& c : {Case{"the brush", 1, true, true}, Case{"the crop tool", kCropTool, false, false},
                          Case{"the magic wand", kMagicWandTool, false, true}}) {
        CToolSelector::Instance().SetNewTool(c.tool);
        ASSERT_EQ(CToolSelector::CurrentTool(), c.tool) << c.tool_name;
        goto_buffer(second);
        layer* l = make_clear_layer(first, Rect{10, 10, 40, 40});
        ASSERT_NE(l, nullptr);
        first->AppendChild(l);
        l->selected = 1;
        first->floating_picture = l;
        first->selection_rect = Rect{5, 5, 50, 50};
        first->selection_state = 1;
        first->selection_flags[kSelSelectionActive] = 1;
        goto_buffer(first);
        EXPECT_EQ(is_selection(first, nullptr), c.selection_kept) << c.tool_name;
        EXPECT_EQ(first->floating_picture == l, c.layer_kept) << c.tool_name;
        // The flag of a rectangle the selection tools made goes with the selection.
        EXPECT_EQ(first->selection_state != 0, c.selection_kept) << c.tool_name;
    }
    CToolSelector::Instance().SetNewTool(1);
    CToolSelector::RegisterToolClass(kCropTool, nullptr);
    CToolSelector::RegisterToolClass(kMagicWandTool, nullptr);
}

// Save As asks the tool at work whether it may finish first: a tool that must go on keeps the
// file from being written; one that may is finished and the file written.
namespace refusing {
bool gMayEnd = false;
int gFinished = 0;
class BusyTool : public Vexlo::Lumivar::Tools::CTool {
public:
    bool RequiresReset(unsigned int) const override { return true; }
    bool QueryEndTool() override { return gMayEnd; }
    void Finalize() override { ++gFinished; }
};
}  // namespace refusing

TEST_F(DocumentWindowServicesTest, SaveAsWaitsForTheToolAtWorkToFinish) {
    using namespace Vexlo::Lumivar::Tools;
    // A tool of the program's own that no feature registers a class for: given back to it after.
    constexpr short kBusyTool = 16;
    CToolSelector::RegisterToolClass(kBusyTool, [] { return static_cast<CTool*>(new refusing::BusyTool); });
    CToolSelector::Instance().SetNewTool(kBusyTool);
    ASSERT_EQ(CToolSelector::CurrentTool(), kBusyTool);
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    for (const bool may_end : {false, true}) {
        SCOPED_TRACE(may_end ? "the tool may finish" : "the tool must go on");
        refusing::gMayEnd = may_end;
        refusing::gFinished = 0;
        const std::string path = tmp / (may_end ? "finished.png" : "refused.png");
        DialogAnswerer answers;
        Answer save;
        save.kind = AskKind::PutFile;
        save.paths = {path};
        answers.Then(save);
        EXPECT_EQ(save_as(c), may_end);
        EXPECT_EQ(std::filesystem::exists(path), may_end);
        EXPECT_EQ(refusing::gFinished, may_end ? 1 : 0);
    }
    CToolSelector::Instance().SetNewTool(1);
    CToolSelector::RegisterToolClass(kBusyTool, nullptr);
}

// A new document's window opens clear of the palettes the program shows: the property bar at the
// top, the toolbox at the left and a brush-control sections palette docked at the right; a hidden
// palette takes no room. Columns docked beside a toolbox at the right edge go with it; palette
// columns floating mid-screen take the room's side they stand in; a bar wider than tall does not.
TEST_F(DocumentWindowServicesTest, NewWindowsOpenClearOfThePalettesShown) {
    struct Shown {
        short number;
        Rect bounds;
        bool visible;
    };
    struct Layout {
        const char* what;
        std::vector<Shown> shown;
        short top, left, right;  // of the room; top -1: the screen's own
    } const layouts[] = {
        {"docked at the edges",
         {{3, Rect{22, 0, 60, 1280}, true},
          {1, Rect{60, 0, 700, 80}, true},
          {6, Rect{60, 1060, 600, 1280}, true},
          {7, Rect{600, 600, 1000, 1280}, false}},
         60, 80, 1060},
        {"floating mid-screen",
         {{1, Rect{60, 1230, 700, 1280}, true},
          {6, Rect{40, 700, 420, 880}, true},
          {7, Rect{40, 890, 800, 1080}, true},
          {8, Rect{70, 300, 110, 1200}, true}},
         -1, 0, 700},
        {"docked at the right edge beside the toolbox, as a first start lays them",
         {{3, Rect{22, 0, 60, 1280}, true},
          {1, Rect{60, 1222, 400, 1280}, true},
          {2, Rect{62, 1000, 110, 1215}, true},
          {6, Rect{150, 965, 500, 1182}, true},
          {7, Rect{502, 965, 900, 1182}, true},
          {8, Rect{150, 746, 600, 963}, true}},
         60, 0, 746}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        std::vector<std::unique_ptr<palette>> made;
        for (const Shown& c : l.shown) {
            auto p = std::make_unique<palette>();
            Rect content = c.bounds;
            ASSERT_EQ(CreateNewWindow(kUtilityWindowClass, 0, &content, &p->window), noErr);
            SetWindowBounds(p->window, kWindowStructureRgn, &c.bounds);
            if (c.visible) ShowWindow(p->window);
            CPaletteMgr::SetAt(c.number, p.get());
            made.push_back(std::move(p));
        }
        Rect edit, screen;
        GetMaxEditWindowRect(edit);
        GetMaxWorkingAreaRect(screen);
        EXPECT_EQ(edit.top, l.top < 0 ? screen.top : l.top);
        EXPECT_EQ(edit.left, std::max(l.left, screen.left));
        EXPECT_EQ(edit.right, l.right);
        canvas* doc = New();
        ASSERT_NE(doc, nullptr);
        Rect window;
        GetWindowBounds(doc->edit_area->GetWindow(), kWindowStructureRgn, &window);
        EXPECT_GE(window.left, edit.left);
        EXPECT_LE(window.right, l.right);
        EXPECT_GE(window.top, edit.top);
        close_all_documents(false);
        for (auto& p : made) DisposeWindow(p->window);
        CPaletteMgr::RemoveAll();
    }
}

TEST_F(DocumentWindowServicesTest, PNGAndJPEGPicturesOpenIntoTheirWindows) {
    ScreenPixels picture;
    picture.width = 40;
    picture.height = 30;
    picture.pixels.assign(40 * 30, 0x336699);
    picture.pixels[1 * 40 + 2] = 0xFF0000;
    const std::string png = tmp / "picture.png";
    ASSERT_TRUE(WritePixelsPNG(picture, png));
    Open(png);
    ASSERT_EQ(buffers.size(), 1u);
    canvas* c = buffers.back();
    EXPECT_EQ(c->width, 40);
    EXPECT_EQ(c->height, 30);
    EXPECT_EQ(Pixel(c, 1, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(c, 20, 20), 0xFF336699u);
    EXPECT_EQ(c->getFileName().StrGet(), std::string("picture.png"));
    EXPECT_FALSE(bool(c->changed));
    ASSERT_TRUE(IsValidWindowPtr(c->window));
    // Open again: its window comes forward, nothing new is made.
    Open(png);
    EXPECT_EQ(buffers.size(), 1u);

    // A JPEG chosen in the Open dialog.
    std::vector<UInt32> grey(64 * 48, 0x808080);
    const std::string jpeg = tmp / "photo.jpg";
    ASSERT_EQ(jCompressPixMap(jpeg, 64, 48, grey.data()), kJPEGNoErr);
    {
        DialogAnswerer answers;
        answers.OpenFiles({jpeg});
        do_file_open();
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
    }
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers.back()->width, 64);
    EXPECT_EQ(buffers.back()->height, 48);
    EXPECT_NEAR(double(Pixel(buffers.back(), 10, 10) & 0xFF), 128.0, 3.0);
    EXPECT_EQ(canvas::main_buffer, buffers.back());
    // The format is what the file holds, whatever its name says.
    const std::string renamed = tmp / "photo.dat";
    ASSERT_EQ(jCompressPixMap(renamed, 16, 8, grey.data()), kJPEGNoErr);
    Open(renamed);
    ASSERT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers.back()->width, 16);
}

// A file's kind: its own type when that is a known one, else its name's extension in any case;
// a name without one, or ending in a dot, says nothing.
TEST_F(DocumentWindowServicesTest, AFilesKindIsItsTypeThenItsExtension) {
    const std::string gif = tmp / "x.gif", photo = tmp / "photo.JPG";
    std::ofstream(gif) << "bytes";
    std::ofstream(photo) << "bytes";
    TKVFile* file = nullptr;
    TKVFile::Create(&file);
    ASSERT_NE(file, nullptr);
    file->SetWithFullPathName(TKVStringUTF8(gif.c_str()), false);
    file->SetPlatformFileType(FOUR_CHAR_CODE("TIFF"));
    file->Release();
    EXPECT_EQ(settled_file_type(gif), FOUR_CHAR_CODE("TIFF"));
    EXPECT_EQ(settled_file_type(photo), FOUR_CHAR_CODE("JPEG"));
    const struct {
        const char* name;
        short save_type;
    } cases[] = {{"a.rif", 1}, {"a.RIFF", 1}, {"a.png", 3}, {"a.jpeg", 9}, {"a.eps", 10},
                 {"a", -1},    {"a.", -1},    {"a.brs", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(get_file_type(TKVStringUTF8(c.name)), c.save_type) << c.name;
        EXPECT_EQ(is_right_extension(TKVStringUTF8(c.name), 1), c.save_type == 1) << c.name;
    }
    // A file of a kind that is only written opens nothing and says nothing.
    const std::string eps = tmp / "page.eps";
    std::ofstream(eps) << "%!PS";
    DialogAnswerer silent;
    Open(eps);
    EXPECT_TRUE(silent.asked().empty());
    EXPECT_TRUE(buffers.empty());
}

TEST_F(DocumentWindowServicesTest, WhatCannotBeReadIsReportedAndOpensNothing) {
    const std::string text = tmp / "notes.png";
    std::ofstream(text) << "not a picture";
    ScreenPixels picture;
    picture.width = picture.height = 20;
    picture.pixels.assign(400, 0xFFFFFF);
    const std::string full = tmp / "cut.png";
    ASSERT_TRUE(WritePixelsPNG(picture, full));
    std::string bytes;
    {
        std::ifstream in(full, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = tmp / "cut-short.png";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // A FIFO and a folder are refused at once, before anything waits on them.
    const std::string fifo = tmp / "pipe.rif", folder = tmp / "folder.rif";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    for (const std::string& path : {text, cut, tmp / "missing.jpg", fifo, folder}) {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        Open(path);
        EXPECT_EQ(answers.asked().size(), 1u) << path;
        EXPECT_TRUE(buffers.empty()) << path;
    }
    // Without reports nothing is asked either.
    DialogAnswerer silent;
    Open(text, false);
    EXPECT_TRUE(silent.asked().empty());
    EXPECT_TRUE(buffers.empty());
}

TEST_F(DocumentWindowServicesTest, CloseAsksBeforeChangesAreLost) {
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(IsValidWindowPtr(c->window));
    // An unchanged document closes without a question.
    {
        DialogAnswerer answerer;
        EXPECT_TRUE(query_operation("close_file", false, true));
        EXPECT_TRUE(answerer.asked().empty());
    }
    EXPECT_TRUE(buffers.empty());
    c = New();
    ASSERT_NE(c, nullptr);
    c->changed = true;
    {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 2);  // Cancel
        EXPECT_FALSE(query_operation("close_file", false, true));
        ASSERT_EQ(answerer.asked().size(), 1u);
    }
    EXPECT_EQ(buffers.size(), 1u);
    {
        // Save over a folder: the write fails, is reported, the dialog asks again, and once
        // that is cancelled the document stays, with nothing left beside the folder.
        const std::string folder = tmp / "taken.png";
        std::filesystem::create_directory(folder);
        const auto before = std::distance(std::filesystem::directory_iterator(tmp.path()), {});
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1)
            .SaveAs(folder)
            .PressButton(AskKind::Alert, 1)
            .Cancel(AskKind::PutFile);
        EXPECT_FALSE(query_operation("close_file", false, true));
        EXPECT_TRUE(answerer.failures().empty());
        EXPECT_EQ(answerer.asked().size(), 4u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), before);
    }
    EXPECT_EQ(buffers.size(), 1u);
    // The question answered by the keys posted to it.
    Answer by_keys;
    by_keys.kind = AskKind::Alert;
    by_keys.byInput = true;
    {
        // Escape, Command-period and C cancel the question as its Cancel does: the loop ends on
        // the key, leaving what was typed after it.
        struct Key {
            UInt32 message;
            EventModifiers modifiers;
        } keys[] = {{0x351B, 0}, {0x2F2E, cmdKey}, {0x0863, 0}, {0x0843, shiftKey}};
        for (const Key& k : keys) {
            FlushEvents(everyEvent, 0);
            DialogAnswerer answerer;
            answerer.Then(by_keys);
            PostEventRecord(EventRecord{keyDown, k.message, 0, {0, 0}, k.modifiers});
            PostEventRecord(EventRecord{keyDown, 0x0778, 0, {0, 0}, 0});
            EXPECT_FALSE(query_operation("close_file", false, true)) << k.message;
            EventRecord left{};
            EXPECT_TRUE(EventAvail(keyDownMask, &left)) << k.message;
            EXPECT_EQ(left.message & charCodeMask, 'x');
            EXPECT_TRUE(answerer.failures().empty());
            FlushEvents(everyEvent, 0);
        }
    }
    EXPECT_EQ(buffers.size(), 1u);
    {
        // S saves: the untitled document asks where (cancelled here, so it stays).
        FlushEvents(everyEvent, 0);
        DialogAnswerer answerer;
        answerer.Then(by_keys).Cancel(AskKind::PutFile);
        PostEventRecord(EventRecord{keyDown, 0x0173, 0, {0, 0}, 0});
        EXPECT_FALSE(query_operation("close_file", false, true));
        EXPECT_EQ(answerer.asked().size(), 2u);
        EXPECT_TRUE(answerer.failures().empty());
        FlushEvents(everyEvent, 0);
    }
    EXPECT_EQ(buffers.size(), 1u);
    {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 3);  // Don't Save
        EXPECT_TRUE(query_operation("close_file", false, true));
    }
    EXPECT_TRUE(buffers.empty());
    // D closes without saving, as Don't Save does, in either case.
    for (const UInt32 d : {0x0264u, 0x0244u}) {
        c = New();
        ASSERT_NE(c, nullptr);
        c->changed = true;
        FlushEvents(everyEvent, 0);
        DialogAnswerer answerer;
        answerer.Then(by_keys);
        PostEventRecord(EventRecord{keyDown, d, 0, {0, 0}, 0});
        EXPECT_TRUE(query_operation("close_file", false, true)) << d;
        EXPECT_TRUE(answerer.failures().empty());
        EXPECT_TRUE(buffers.empty()) << d;
        FlushEvents(everyEvent, 0);
    }
    // A script playing back closes a changed document without the question.
    c = New();
    ASSERT_NE(c, nullptr);
    c->changed = true;
    {
        DialogAnswerer answerer;
        full_playback = true;
        EXPECT_TRUE(query_operation("close_file", false, true));
        full_playback = false;
        EXPECT_TRUE(answerer.asked().empty());
    }
    EXPECT_TRUE(buffers.empty());
}

TEST_F(DocumentWindowServicesTest, SaveAsWritesThePictureAndSaveWritesItAgain) {
    const new_picture_request r{30, 20, 72.0, 1, 1, 1, 0x336699, 0};
    canvas* c = file_command_services().new_file(r, nullptr);
    ASSERT_NE(c, nullptr);
    c->changed = true;
    const std::string png = tmp / "saved.png";
    {
        DialogAnswerer answers;
        answers.SaveAs(png);
        do_file_save_as();
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
    }
    ScreenPixels read;
    ASSERT_TRUE(ReadPixelsPNG(png, &read));
    EXPECT_EQ(read.width, 30);
    EXPECT_EQ(read.height, 20);
    EXPECT_EQ(read.at(5, 5), 0x336699u);
    EXPECT_EQ(c->getFileName().StrGet(), std::string("saved.png"));
    EXPECT_FALSE(bool(c->changed));
    // Save writes the same file again without asking.
    RIP_pb_put(c->pd, 5, 5, 1, std::vector<UInt32>{0xFFFF0000}.data());
    c->changed = true;
    {
        DialogAnswerer answers;
        do_file_save(false, true, true);
        EXPECT_TRUE(answers.asked().empty());
    }
    ASSERT_TRUE(ReadPixelsPNG(png, &read));
    EXPECT_EQ(read.at(5, 5), 0xFF0000u);
    // A JPEG by its name; a cancelled Save As writes nothing.
    const std::string jpeg = tmp / "saved.jpg";
    {
        DialogAnswerer answers;
        // The JPEG options are asked and taken.
        answers.SaveAs(jpeg).PressButton(AskKind::Dialog, 1).Cancel(AskKind::PutFile);
        do_file_save_as();
        do_file_save_as();
    }
    EXPECT_EQ(image_file_format(jpeg), ImageFileFormat::JPEG);
    EXPECT_EQ(c->getFileName().StrGet(), std::string("saved.jpg"));
}

TEST_F(DocumentWindowServicesTest, TheSaveDialogsProfileBoxSaysWhetherTheFileCarriesTheProfile) {
    DocumentServices d = document_services();
    d.create_cm_document = [] { return new CMDocument; };
    d.destroy_cm_document = [](CMDocument* cm) { delete cm; };
    install_document_services(&d);
    const new_picture_request r{24, 16, 72.0, 1, 1, 1, 0x336699, 0};
    canvas* c = file_command_services().new_file(r, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getCMDoc(), nullptr);
    const std::string bytes = SRGBProfile();
    ASSERT_GT(bytes.size(), 128u);
    c->getCMDoc()->setProfile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Each kind that can hold a profile, with the options dialog its writer asks answered.
    struct Case {
        const char* name;
        bool asks_options;
    };
    const Case cases[] = {{"boxed.png", false}, {"boxed.jpg", true}, {"boxed.tif", false},
                          {"boxed.psd", false}};
    constexpr short kProfileBox = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = tmp / k.name;
        // Pressed once the box is on, pressed again off.
        for (bool on : {true, false}) {
            DialogAnswerer answers;
            Answer save;
            save.kind = AskKind::PutFile;
            save.paths = {path};
            save.clicks = {kProfileBox};
            answers.Then(save);
            if (k.asks_options) answers.PressButton(AskKind::Dialog, 1);
            do_file_save_as();
            EXPECT_TRUE(answers.failures().empty())
                << (answers.failures().empty() ? "" : answers.failures()[0]);
            EXPECT_EQ(c->getCMDoc()->embedProfile(), on);
            EXPECT_EQ(run_command("/usr/bin/exiftool -s -s -s -ProfileDescription " + path),
                      on ? "sRGB built-in\n" : "");
        }
    }
}

// The embed-profile box names the profile the file would carry: the document's, or for a document
// set not to be colour managed the profile of unmanaged documents, the box then unticked whatever
// the document's switch says.
TEST_F(DocumentWindowServicesTest, TheEmbedProfileBoxNamesTheProfile) {
    DocumentServices d = document_services();
    d.create_cm_document = [] { return new CMDocument; };
    d.destroy_cm_document = [](CMDocument* cm) { delete cm; };
    install_document_services(&d);
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    CMDocument* cm = c->getCMDoc();
    ASSERT_NE(cm, nullptr);
    {
        DialogAnswerer answers;
        answers.SaveAs(tmp / "named.png");
        do_file_save_as();
        ASSERT_TRUE(answers.failures().empty()) << answers.failures()[0];
    }
    const std::string bytes = SRGBProfile();
    ASSERT_GT(bytes.size(), 128u);
    // The label's text as the program's string table holds it.
    struct Label {
        Label() { set(L"Embed Profile “{1}”"); }
        ~Label() { set(L""); }
        static void set(const wchar_t* text) {
            Vexlo::Lumivar::Framework::String::Table::instance().setString(
                L"SaveOpen Dialog", L"Embed Profile", text);
        }
    } shipped_label;
    // Where no profile of unmanaged documents is installed the box keeps its plain label.
    const std::string unmanaged = w_to_utf8(getCurentDoNotColorManageProfile().getName());
    const auto label = [](const std::string& profile) {
        return profile.empty() ? std::string("\"Embed Profile\"")
                               : "\"Embed Profile “" + profile + "”\"";
    };
    struct Case {
        bool managed, embed;
        std::string profile;
        bool ticked;
    };
    const Case cases[] = {
        {true, true, "sRGB built-in", true},
        {true, false, "sRGB built-in", false},
        {false, true, unmanaged, false},
        {false, false, unmanaged, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.managed ? "managed" : "unmanaged") + (k.embed ? ", embed" : ""));
        if (k.managed) cm->setProfile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        else cm->doNotColorManage(true);
        cm->embedProfile() = k.embed;
        DialogAnswerer answers;
        answers.Cancel(AskKind::PutFile);
        do_file_save_as();
        ASSERT_EQ(answers.asked().size(), 1u);
        std::string box;
        for (const std::string& line : answers.asked()[0].lines)
            if (line.rfind("custom 5 ", 0) == 0) box = line;
        EXPECT_NE(box.find(label(k.profile)), std::string::npos) << box;
        EXPECT_EQ(box.find("(checked)") != std::string::npos, k.ticked) << box;
        // A cancelled Save As leaves the document's switch alone.
        EXPECT_EQ(cm->embedProfile(), k.embed);
    }
}

// A change of a document's colour management reaches what its window shows of it: the
// colour-management button's switch, the title and the thumbnails drawn through the old
// transform.
TEST_F(DocumentWindowServicesTest, AColourManagementChangeRefreshesTheButtonTitleAndThumbnails) {
    static std::vector<canvas*> emptied;
    emptied.clear();
    DocumentServices d = document_services();
    d.create_cm_document = [] { return new CMDocument; };
    d.destroy_cm_document = [](CMDocument* cm) { delete cm; };
    d.empty_thumbnails = [](canvas* doc) { emptied.push_back(doc); };
    install_document_services(&d);
    install_doc_buttons_host();
    struct Buttons {
        ~Buttons() { install_doc_button_services(nullptr); }
    } buttons;
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->edit_area, nullptr);
    ASSERT_NE(c->edit_area->GetDocWindow(), nullptr);
    LmvrColorManagementButton* button = c->edit_area->GetDocWindow()->GetColorManagementButton();
    ASSERT_NE(button, nullptr);
    CMDocument* cm = c->getCMDoc();
    ASSERT_NE(cm, nullptr);
    for (bool on : {!cm->enabled(), cm->enabled()}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        emptied.clear();
        cm->enabled(on);
        const std::string name = on ? "managed picture" : "plain picture";
        c->setFileName(TKVStringUTF8(name.c_str()));
        call_operation("canvas::OnColorManagementChanged", c);
        EXPECT_EQ(button->GetState(), on ? 0 : 1);
        Str255 title{};
        GetWTitle(c->window, title);
        EXPECT_NE(std::string(reinterpret_cast<const char*>(title + 1), title[0]).find(name),
                  std::string::npos);
        EXPECT_EQ(emptied, std::vector<canvas*>{c});
    }
    // A profile assigned to a managed document: the button's tip names it.
    const std::string bytes = SRGBProfile();
    ASSERT_GT(bytes.size(), 128u);
    cm->enabled(true);
    call_operation("canvas::OnColorManagementChanged", c);
    cm->setProfile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    call_operation("canvas::OnColorManagementChanged", c);
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_EQ(button->GetToolTipString(), L"sRGB built-in");
}

// Append File Extension and Use Lower Case keep what the user left in them once a Save As is
// accepted: the next dialog shows it and the preferences hold it. A cancelled one keeps nothing.
TEST_F(DocumentWindowServicesTest, TheSaveDialogsRememberedBoxesKeepTheUsersChoice) {
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    using Vexlo::Lumivar::Framework::DataSourceSerializer;
    const auto stored = [](const wchar_t* key) {
        std::wstring text;
        DataSourceSerializer::Instance(std::wstring())->Read(std::wstring(key), text);
        return text;
    };
    const auto reset = [] {
        *so_appendextension(false) = true;
        *so_lowercase(false) = true;
        so_appendextension(true);
        so_lowercase(true);
    };
    constexpr short kAppendBox = 3, kLowerCaseBox = 4;
    struct Case {
        const char* what;
        short box;
        bool cancel;
        bool append, lower;
    };
    const Case cases[] = {
        {"append unticked", kAppendBox, false, false, true},
        {"lower case unticked", kLowerCaseBox, false, true, false},
        {"append unticked, then cancelled", kAppendBox, true, true, true},
        {"lower case unticked, then cancelled", kLowerCaseBox, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset();
        {
            DialogAnswerer answers;
            Answer save;
            save.kind = AskKind::PutFile;
            save.clicks = {k.box};
            if (k.cancel) save.cancel = true;
            else save.paths = {tmp / "kept.png"};
            answers.Then(save);
            do_file_save_as();
            EXPECT_TRUE(answers.failures().empty())
                << (answers.failures().empty() ? "" : answers.failures()[0]);
        }
        EXPECT_EQ(*so_appendextension(false), k.append);
        EXPECT_EQ(*so_lowercase(false), k.lower);
        EXPECT_EQ(stored(L"Dialog-FileSave-AppendExtension"), k.append ? L"1" : L"0");
        EXPECT_EQ(stored(L"Dialog-FileSave-LowerCase"), k.lower ? L"1" : L"0");
        // The next Save dialog starts with the boxes so.
        DialogAnswerer answers;
        answers.Cancel(AskKind::PutFile);
        do_file_save_as();
        ASSERT_EQ(answers.asked().size(), 1u);
        const std::vector<std::string>& lines = answers.asked()[0].lines;
        const auto shown = [&](const std::string& label) {
            for (const std::string& line : lines)
                if (line.find("\"" + label + "\"") != std::string::npos)
                    return line.find("(checked)") != std::string::npos;
            ADD_FAILURE() << label << " not shown";
            return false;
        };
        EXPECT_EQ(shown("Append File Extension"), k.append);
        EXPECT_EQ(shown("Use Lower Case"), k.lower);
    }
    reset();
}

// A recorded Save As says the type, path and flags; an EPS one carries the EPS options too, so
// that the script writes the file the same way again.
TEST_F(DocumentWindowServicesTest, ARecordedSaveAsOfAnEPSFileKeepsItsOptions) {
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    const auto be16 = [](const std::vector<UInt8>& b, size_t at) {
        return SInt16(UInt16(b[at] << 8 | b[at + 1]));
    };
    struct Case {
        short entry;  // of the type pop-up
        const char* name;
        short type;
        UInt16 token;
        size_t fields;  // 16-bit fields after the path
    };
    // A path too long for a script's name field records nothing, EPS or not (it was cut short).
    const std::string deep = std::string(130, 'd') + "/" + std::string(130, 'e');
    std::filesystem::create_directories(tmp / deep);
    const std::string too_long = deep + "/recorded.eps";
    const Case cases[] = {{2, "recorded.png", 3, kSaveAsToken, 2},
                          {9, "recorded.eps", 10, kSaveAsEpsToken, 4},
                          {9, too_long.c_str(), 10, 0, 0}};
    // The EPS writer separates through the shipped printer settings.
    SeparationServices separations;
    separations.open_settings = OpenShippedPrinterSettings;
    separations.close_settings = [](short f) { CloseResFile(f); };
    // The resources load into this machine's order, as the program's start-up has them, and the
    // records are read back as stored.
    InstallFlippers();
    separations.stored_order = [](UInt32 type, void* data, size_t size) {
        flip_resource(false, type, UInt32(size), data);
    };
    install_separation_services(&separations);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        session_channel* recording = token_start(0, 1);
        ASSERT_NE(recording, nullptr);
        recording->flags |= kChannelReceivesBroadcast;
        {
            DialogAnswerer answers;
            Answer save;
            save.kind = AskKind::PutFile;
            save.popUpEntry = k.entry;
            save.paths = {tmp / k.name};
            answers.Then(save);
            // The EPS options, composited in grey.
            if (k.type == 10) answers.Then(TypedAnswer({}, 1, {12}));
            do_file_save_as();
            EXPECT_TRUE(answers.failures().empty())
                << (answers.failures().empty() ? "" : answers.failures()[0]);
        }
        const std::vector<UInt8> b = written_bytes(recording);
        token_end(recording);
        session_free(recording);
        if (k.token == 0) {
            EXPECT_TRUE(b.empty()) << b.size() << " bytes recorded";
            continue;
        }
        ASSERT_GE(b.size(), 10u);
        EXPECT_EQ(UInt16(be16(b, 0)), k.token);
        const size_t after = 8 + size_t((b[8] + 2) & ~1);
        ASSERT_EQ(b.size(), after + 2 * k.fields);
        EXPECT_EQ(be16(b, after), k.type);
        EXPECT_EQ(be16(b, after + 2), 0);
        if (k.token == kSaveAsEpsToken) {
            EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 9 + b[8]), tmp / k.name);
            EXPECT_EQ(be16(b, after + 4), eps_flags());
            EXPECT_EQ(be16(b, after + 6), eps_spot_type);
        }
    }
    install_separation_services(nullptr);
}

// A save a playing script makes that cannot write asks for no name: the alert says why and the
// save fails, so the script stops there. Without a script the Save dialog is offered.
TEST_F(DocumentWindowServicesTest, ASaveThatFailsWhileAScriptPlaysAsksNoName) {
    const new_picture_request r{30, 20, 72.0, 1, 1, 1, 0x336699, 0};
    canvas* c = file_command_services().new_file(r, nullptr);
    ASSERT_NE(c, nullptr);
    const std::string folder = tmp / "gone";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    {
        DialogAnswerer answers;
        answers.SaveAs(folder + "/saved.png");
        do_file_save_as();
        ASSERT_TRUE(answers.failures().empty()) << answers.failures()[0];
    }
    std::filesystem::remove_all(folder);
    c->changed = true;
    playback_state playing;
    playback_start(&playing);
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        EXPECT_FALSE(file_command_services().write_file(c, false, false, false));
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].kind, AskKind::Alert);
    }
    playback_stop(true);
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1).Cancel(AskKind::PutFile);
        EXPECT_FALSE(file_command_services().write_file(c, false, false, false));
        ASSERT_EQ(answers.asked().size(), 2u);
        EXPECT_EQ(answers.asked()[1].kind, AskKind::PutFile);
    }
}

TEST_F(DocumentWindowServicesTest, RevertReadsThePictureAgainOnlyWhenItStillFits) {
    ScreenPixels picture;
    picture.width = 12;
    picture.height = 10;
    picture.pixels.assign(120, 0x336699);
    const std::string png = tmp / "revert.png";
    ASSERT_TRUE(WritePixelsPNG(picture, png));
    Open(png);
    ASSERT_EQ(buffers.size(), 1u);
    canvas* c = buffers.back();
    RIP_pb_put(c->pd, 3, 4, 1, std::vector<UInt32>{0xFFFF0000}.data());
    c->changed = true;
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        do_file_revert(false);
        EXPECT_TRUE(answers.failures().empty());
        EXPECT_EQ(answers.asked().size(), 1u);
    }
    EXPECT_EQ(Pixel(c, 3, 4), 0xFF336699u);
    EXPECT_FALSE(bool(c->changed));
    // The file now holds a picture of another size: reported, and the document keeps its paint.
    RIP_pb_put(c->pd, 3, 4, 1, std::vector<UInt32>{0xFFFF0000}.data());
    picture.width = 5;
    picture.pixels.assign(50, 0x000000);
    ASSERT_TRUE(WritePixelsPNG(picture, png));
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
        do_file_revert(false);
        EXPECT_EQ(answers.asked().size(), 2u);
    }
    EXPECT_EQ(Pixel(c, 3, 4), 0xFFFF0000u);
}

}  // namespace
