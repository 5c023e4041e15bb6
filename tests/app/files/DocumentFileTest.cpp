// A document and its file as the running program handles them: picked from the menu bar on the
// screen window, the save question and the save dialog answered. An untitled document is saved
// only where the user says; the window's title, its changed mark and the Window menu follow the
// file at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/ViewToolServices.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/startup/QuitCheck.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/RecentDocuments.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/WindowMenu.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/movies/NumberedFiles.h"
#include "fileio/formats/gif/GIFFormat.h"
#include "app/hosts/MoviesHost.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/native/OutputFiles.h"
#include "fileio/open/FileOpener.h"
#include "materials/ImagePortfolio.h"
#include "platform/ae/AppleEvents.h"
#include "platform/files/Files.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/app/startup/ProgramWindowFixture.h"
#include "tests/SourceTree.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushPaths.h"
#include "tests/support/platform/ProgramResources.h"
#include "brushes/library/BrushLooks.h"
#include "editing/selection/PathLibrary.h"
#include "window/document/Zoom.h"

namespace {

class DocumentFile : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        const new_picture_request r{320, 200, 72.0, 1, 1, 1, 0xFFFFFFFF, 0};
        doc = file_command_services().new_file(r, nullptr);
        ASSERT_NE(doc, nullptr);
        doc->changed = true;
        SetWindowModified(doc->window, true);
    }
    // The File menu's item picked, with the answers after it; every answer used.
    void Pick(const char* item, std::vector<Answer> then) {
        DialogAnswerer answers;
        answers.PickMenuItem("File", {item});
        for (Answer& a : then) answers.Then(std::move(a));
        ClickFileMenu();
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        EXPECT_EQ(answers.pending(), 0u);
    }
    // A file handed over by the desktop in a print request: refused with one alert (no Page
    // Setup or Print dialog) and nothing printed.
    static void ExpectAPrintRequestRefuses(const std::string& path) {
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        bool first_print = true;
        EXPECT_EQ(open_document_file(ref, true, false, &first_print), noErr);
        ASSERT_EQ(answers.asked().size(), 1u) << "one alert, no Page Setup or Print dialog";
        EXPECT_EQ(answers.asked()[0].kind, AskKind::Alert);
        std::string said;
        for (const std::string& l : answers.asked()[0].lines) said += l;
        EXPECT_NE(said.find("not printed"), std::string::npos) << said;
        EXPECT_EQ(answers.pending(), 0u);
        EXPECT_TRUE(first_print) << "nothing was printed";
    }
    // The same file handed over to be opened: no question asked.
    static void ExpectItOpensWithoutAQuestion(const std::string& path) {
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        DialogAnswerer answers;
        EXPECT_EQ(open_document_file(ref, false, false, nullptr), noErr);
        EXPECT_TRUE(answers.asked().empty()) << answers.asked()[0].title;
    }
    // The program's frame stacks for the test's life.
    struct FrameStacks {
        FrameStacks() { install_movies_host(); }
        ~FrameStacks() {
            install_frame_stack_file_services(nullptr);
            install_frame_stack_window_services(nullptr);
            install_frame_stack_creation_services(nullptr);
            install_gif_format_services(nullptr);
        }
    };
    // A frame stack of two 40 × 60 frames in the test's folder; opened through the Open dialog
    // as the only document.
    std::string MakeStack(const char* name) {
        const std::string stack = tmp / name;
        EXPECT_TRUE(make_multiframe_file(TKVStringUTF8(stack.c_str()), 40, 60, kDepth32, 2, false));
        return stack;
    }
    void OpenStack(const std::string& stack) {
        Answer open;
        open.kind = AskKind::GetFile;
        open.paths = {stack};
        Pick("Open...", {open});
        ASSERT_EQ(buffers.size(), 1u);
    }
    static Answer Button(short item) {
        Answer a;
        a.kind = AskKind::Alert;
        a.button = item;
        return a;
    }
    static Answer SaveTo(const std::string& path) {
        Answer a;
        a.kind = AskKind::PutFile;
        a.paths = {path};
        return a;
    }
    static Answer CancelSave() {
        Answer a;
        a.kind = AskKind::PutFile;
        a.cancel = true;
        return a;
    }
    std::string Title() const {
        Str255 t;
        GetWTitle(doc->window, t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    static std::vector<std::string> WindowMenuTexts() {
        std::vector<std::string> texts;
        MenuRef menu = GetMenuInfo("MenuWindow|Window").menu;
        for (MenuItemIndex i = 1; menu && i <= CountMenuItems(menu); ++i) {
            Str255 t;
            GetMenuItemText(menu, i, t);
            texts.emplace_back(reinterpret_cast<const char*>(t + 1), t[0]);
        }
        return texts;
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    canvas* doc = nullptr;
};

// Save in the close question of an untitled document asks where; cancelling that keeps the
// document open (and a quit going through it stops); a place given writes there and closes.
TEST_F(DocumentFile, SavingAnUntitledDocumentAsksWhereAndCancellingKeepsIt) {
    const std::string user = ContentsManager::GetInstance().GetUserFolder();
    const std::string name = doc->getFileName().StrGet();
    Pick("Close", {Button(1), CancelSave()});
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_TRUE(IsValidWindowPtr(doc->window));
    EXPECT_FALSE(std::filesystem::exists(user + "/" + name));
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1).Cancel(AskKind::PutFile);
        EXPECT_FALSE(close_all_documents(true));
        EXPECT_EQ(answers.pending(), 0u);
    }
    EXPECT_EQ(buffers.size(), 1u);
    const std::string file = tmp / "study.png";
    Pick("Close", {Button(1), SaveTo(file)});
    EXPECT_TRUE(buffers.empty());
    short w = 0, h = 0;
    std::vector<UInt32> pixels;
    EXPECT_EQ(read_image_file(file, 4000, w, h, pixels), kImageReadNoErr);
    EXPECT_EQ(w, 320);
    EXPECT_FALSE(std::filesystem::exists(user + "/" + name));
}

// Save As renames the window and its Window menu entry, Save clears the changed mark.
TEST_F(DocumentFile, TheTitleAndTheWindowMenuFollowTheFile) {
    const std::string png = tmp / "first.png", jpeg = tmp / "second.jpg";
    Pick("Save As...", {SaveTo(png)});
    EXPECT_EQ(Title().rfind("first.png", 0), 0u) << Title();
    EXPECT_FALSE(IsWindowModified(doc->window));
    EXPECT_TRUE(Has(WindowMenuTexts(), "first.png"));
    // A JPEG save asks its options; OK takes them.
    Answer options;
    options.kind = AskKind::Dialog;
    options.button = 1;
    Pick("Save As...", {SaveTo(jpeg), options});
    EXPECT_EQ(Title().rfind("second.jpg", 0), 0u) << Title();
    EXPECT_TRUE(Has(WindowMenuTexts(), "second.jpg"));
    EXPECT_FALSE(Has(WindowMenuTexts(), "first.png"));
    doc->changed = true;
    SetWindowModified(doc->window, true);
    Pick("Save", {options});
    EXPECT_FALSE(doc->changed);
    EXPECT_FALSE(IsWindowModified(doc->window));
    KeepScreen("saved-as-jpeg");
}

// The physical-pixel chunk of a PNG file: pixels per metre across, 0 without one.
unsigned PngPixelsPerMetre(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("pHYs");
    if (at == std::string::npos || at + 8 > bytes.size()) return 0;
    unsigned v = 0;
    for (size_t i = at + 4; i < at + 8; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
}

// The save dialog offers the kinds the program writes, an untitled document as a native one; a
// name without an extension takes the chosen kind's, and a PNG file keeps the document's
// resolution.
TEST_F(DocumentFile, SaveAsOffersTheKindsItWritesAndNamesTheFileByItsKind) {
    doc->resolution = 150.0f;
    DialogAnswerer answers;
    answers.PickMenuItem("File", {"Save As..."}).SaveAs(tmp / "study");
    ClickFileMenu();
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    ASSERT_GE(answers.asked().size(), 2u);
    const Asked& save = answers.asked()[1];
    EXPECT_NE(std::find(save.lines.begin(), save.lines.end(), "pop-up Lumivar document | TIFF picture | PNG picture | Layered picture (PSD) | BMP picture | PCX picture | Targa picture | GIF picture | JPEG picture | EPS file"), save.lines.end())
        << (save.lines.empty() ? "" : save.lines[0]);
    EXPECT_TRUE(std::filesystem::exists(tmp / "study.rif"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "study"));
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "study.rif");
    EXPECT_EQ(doc->file_type->GetFileType(), 1);
    Pick("Save As...", {SaveTo(tmp / "study.png")});
    const std::string written = tmp / "study.png";
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(doc->file_type->GetFileType(), 3);
    EXPECT_EQ(PngPixelsPerMetre(written), 5905u);  // 150 per inch, truncated
    // The kinds written by their own writers, a Targa file named by its extension.
    Pick("Save As...", {SaveTo(tmp / "study.tga")});
    EXPECT_TRUE(std::filesystem::exists(tmp / "study.tga"));
    EXPECT_EQ(doc->file_type->GetFileType(), 7);
}

// The Save dialog's area: its boxes as the type gives them, another type in the pop-up putting
// its extension in place of the one the dialog appended, and the folder offered again.
TEST_F(DocumentFile, SaveAsShowsTheBoxesAndThePopUpGivesTheNameItsTypesExtension) {
    Pick("Save As...", {SaveTo(tmp / "study")});
    ASSERT_TRUE(std::filesystem::exists(tmp / "study.rif"));
    const std::string other = tmp / "other";
    std::filesystem::create_directory(other);
    DialogAnswerer answers;
    answers.PickMenuItem("File", {"Save As..."}).SaveAsType(1, other);
    ClickFileMenu();
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    ASSERT_GE(answers.asked().size(), 2u);
    const Asked& save = answers.asked()[1];
    EXPECT_EQ(save.detail, "in " + std::string(tmp.path()) + ", named \"study.rif\"");
    std::string lines;
    for (const std::string& l : save.lines) lines += l + "\n";
    for (const char* box : {"custom 1 check box \"Uncompressed\" at", "custom 2 check box \"Save Alpha\" (checked) (disabled)",
                            "custom 3 check box \"Append File Extension\" (checked) at",
                            "custom 4 check box \"Use Lower Case\" (checked) at", "custom 5 check box \"Embed Profile\" at"})
        EXPECT_NE(lines.find(box), std::string::npos) << box << "\n" << lines;
    EXPECT_TRUE(std::filesystem::exists(other + "/study.tif"));
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "study.tif");
    EXPECT_EQ(doc->file_type->GetFileType(), 2);
    // The next Save As starts where this one saved.
    DialogAnswerer again;
    again.PickMenuItem("File", {"Save As..."}).Cancel(AskKind::PutFile);
    ClickFileMenu();
    ASSERT_GE(again.asked().size(), 2u);
    EXPECT_EQ(again.asked()[1].detail, "in " + other + ", named \"study.tif\"");
}

// The Open dialog's area: its numbered-files box and browse button, and once a JPEG picture is
// chosen its size, memory, kind and resolution; the dialog starts in the folder of the last Open.
TEST_F(DocumentFile, OpenShowsTheChosenFilesSizeMemoryKindAndResolution) {
    Answer options;
    options.kind = AskKind::Dialog;
    options.button = 1;
    const std::string pictures = tmp / "pictures";
    std::filesystem::create_directory(pictures);
    const std::string jpeg = pictures + "/study.jpg";
    Pick("Save As...", {SaveTo(jpeg), options});
    ASSERT_TRUE(std::filesystem::exists(jpeg));
    Pick("Close", {});
    DialogAnswerer answers;
    answers.PickMenuItem("File", {"Open..."});
    Answer open;
    open.kind = AskKind::GetFile;
    open.paths = {jpeg};
    answers.Then(open);
    ClickFileMenu();
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    ASSERT_GE(answers.asked().size(), 2u);
    std::string lines;
    for (const std::string& l : answers.asked()[1].lines) lines += l + "\n";
    for (const char* shown : {"custom 2 check box \"Numbered Files\" at",
                              "custom 3 button \"Browse...\" at",
                              "then custom 5 text \"200 pixels high, 320 pixels wide\"",
                              "then custom 6 text \"250 K in memory\"",
                              "then custom 7 text \"JPEG picture\"",
                              "then custom 9 text \"72 pixels per inch\""})
        EXPECT_NE(lines.find(shown), std::string::npos) << shown << "\n" << lines;
    ASSERT_EQ(buffers.size(), 1u);
    // The next Open starts in that folder.
    DialogAnswerer again;
    again.PickMenuItem("File", {"Open..."}).Cancel(AskKind::GetFile);
    ClickFileMenu();
    ASSERT_GE(again.asked().size(), 2u);
    EXPECT_EQ(again.asked()[1].detail, "in " + pictures);
}

// With numbered files ticked the browse button is dimmed and the prompt asks for the first file
// of the sequence; unticked again, the button is back and the prompt gone.
TEST_F(DocumentFile, NumberedFilesDimTheBrowseButton) {
    struct Case {
        std::vector<short> clicks;  // on the numbered-files box
        bool dimmed;
        std::string prompt;
    };
    const Case cases[] = {
        {{2}, true, "Select the first file of the numbered sequence."},
        {{2, 2}, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.clicks.size());
        DialogAnswerer answers;
        answers.PickMenuItem("File", {"Open..."});
        Answer open;
        open.kind = AskKind::GetFile;
        open.clicks = k.clicks;
        open.cancel = true;
        answers.Then(open);
        ClickFileMenu();
        ASSERT_GE(answers.asked().size(), 2u);
        std::string browse, prompt = "none";
        for (const std::string& l : answers.asked()[1].lines) {
            if (l.rfind("then custom 3 button", 0) == 0) browse = l;
            if (l.rfind("then custom 4 text", 0) == 0) prompt = l;
        }
        ASSERT_NE(browse, "") << "the area is not shown after the clicks";
        EXPECT_EQ(browse.find("(disabled)") != std::string::npos, k.dimmed) << browse;
        EXPECT_EQ(prompt.find(k.prompt.empty() ? "text \"" : "text \"" + k.prompt + "\"") !=
                      std::string::npos,
                  !k.prompt.empty())
            << prompt;
    }
}

// The Open dialog's type pop-up: its first entry lists every type offered, each other entry its
// type's files alone, a file's type taken from its extension where it has no other.
TEST_F(DocumentFile, OpensTypePopUpListsTheFilesOfTheTypePicked) {
    Answer options;
    options.kind = AskKind::Dialog;
    options.button = 1;
    const std::string jpeg = tmp / "study.jpg", png = tmp / "study.png";
    Pick("Save As...", {SaveTo(jpeg), options});
    Pick("Save As...", {SaveTo(png)});
    Pick("Close", {});
    ASSERT_TRUE(std::filesystem::exists(jpeg) && std::filesystem::exists(png));
    struct Case {
        short entry;  // picked in the pop-up (-1: left at its first)
        std::string file;
        bool shown;
    };
    // The entries: all, the native type, JPEG, PNG, ...
    const Case cases[] = {{-1, png, true}, {0, jpeg, true}, {2, jpeg, true},
                          {2, png, false}, {3, png, true},  {3, jpeg, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.entry) + " " + k.file);
        DialogAnswerer answers;
        answers.PickMenuItem("File", {"Open..."});
        Answer open;
        open.kind = AskKind::GetFile;
        open.paths = {k.file};
        open.popUpEntry = k.entry;
        answers.Then(open);
        ClickFileMenu();
        EXPECT_EQ(answers.failures().empty(), k.shown);
        ASSERT_GE(answers.asked().size(), 2u);
        bool listed = false;
        for (const std::string& l : answers.asked()[1].lines)
            listed |= l.rfind("pop-up All Readable Documents | Lumivar document | JPEG picture | PNG picture", 0) == 0;
        EXPECT_TRUE(listed);
        EXPECT_EQ(buffers.size(), k.shown ? 1u : 0u);
        if (!buffers.empty()) {
            doc = buffers.front();
            Pick("Close", {});
        }
    }
}

// A layered document saved as a native file through the dialog and opened again, from the Open
// dialog and from the recent documents, gives back its layers and pixels; a write that cannot
// be done leaves the old file as it was and says so.
class NativeDocumentFile : public DocumentFile {
protected:
    void SetUp() override {
        DocumentFile::SetUp();
        DocumentServices s = document_services();
        install_native_document_services(s);
        install_document_services(&s);
        backups_ = prefs.keep_backup;
        prefs.keep_backup = 0;
    }
    void TearDown() override {
        prefs.keep_backup = backups_;
        set_free_space_probe(nullptr);
        DocumentFile::TearDown();
    }
    static std::vector<UInt32> Pixels(picture_database& db, short rows, short width, short row0 = 0,
                                      short col0 = 0) {
        std::vector<UInt32> out(size_t(rows) * size_t(width));
        for (short y = 0; y < rows; ++y)
            RIP_pb_get(db, short(row0 + y), col0, width, out.data() + size_t(y) * size_t(width));
        return out;
    }
    static std::vector<cruiser*> Items(canvas* c) {
        std::vector<cruiser*> out;
        CruiserIterator it(&c->children, true, true);
        while (cruiser* item = it.next_item()) out.push_back(item);
        return out;
    }
    // A band painted across the canvas and a second, smaller layer over it.
    void Paint() {
        std::vector<UInt32> row(size_t(doc->width));
        for (short y = 40; y < 60; ++y) {
            for (short x = 0; x < doc->width; ++x) row[size_t(x)] = 0xFF000000u | UInt32(y * 977 + x * 31);
            RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
        }
        const Rect r{10, 20, 50, 90};
        layer* l = make_floating_picture(doc, &r, 0xFF2266AA);
        ASSERT_NE(l, nullptr);
        l->bounds = r;
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->name.FromCPtr("Second");
        doc->AppendChild(l);
        doc->changed = true;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    UInt8 backups_ = 0;
};

TEST_F(NativeDocumentFile, SavedAsNativeAndOpenedAgainGivesBackLayersAndPixels) {
    Paint();
    const std::vector<UInt32> canvas_pixels = Pixels(doc->pd, doc->height, doc->width);
    const std::vector<cruiser*> items = Items(doc);
    ASSERT_EQ(items.size(), 1u);
    layer* second = static_cast<layer*>(items[0]);
    const short lw = short(second->bounds.right - second->bounds.left);
    const short lh = short(second->bounds.bottom - second->bounds.top);
    const std::vector<UInt32> layer_pixels = Pixels(second->pd, lh, lw, second->data_top, second->data_left);
    const Rect layer_bounds = second->bounds;

    Pick("Save As...", {SaveTo(tmp / "layered.rif")});
    ASSERT_TRUE(std::filesystem::exists(tmp / "layered.rif"));
    EXPECT_EQ(doc->file_type->GetFileType(), 1);
    EXPECT_FALSE(doc->changed);
    Pick("Close", {});
    ASSERT_TRUE(buffers.empty());

    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road == 0 ? "Open dialog" : "recent documents");
        if (road == 0) {
            Answer open;
            open.kind = AskKind::GetFile;
            open.paths = {tmp / "layered.rif"};
            Pick("Open...", {open});
        } else {
            ASSERT_GT(global_recent_documents.count(), 0);
            EXPECT_EQ(global_recent_documents.entries[0].path,
                      std::string(tmp / "layered.rif"));
            open_recent_document(short(current_recent_document_menu_index + 1), true);
        }
        ASSERT_EQ(buffers.size(), 1u);
        canvas* back = buffers.back();
        EXPECT_EQ(std::string(back->getFileName().StrGet()), "layered.rif");
        EXPECT_FALSE(back->changed);
        ASSERT_EQ(back->width, 320);
        EXPECT_EQ(Pixels(back->pd, back->height, back->width), canvas_pixels);
        const std::vector<cruiser*> read = Items(back);
        ASSERT_EQ(read.size(), 1u);
        layer* l = static_cast<layer*>(read[0]);
        EXPECT_EQ(std::string(l->name.StrGet()), "Second");
        EXPECT_EQ(l->bounds.top, layer_bounds.top);
        EXPECT_EQ(l->bounds.right, layer_bounds.right);
        EXPECT_EQ(Pixels(l->pd, lh, lw, l->data_top, l->data_left), layer_pixels);
        ASSERT_TRUE(IsValidWindowPtr(back->window));
        // The screen shows the band it was saved with, and the second layer over it.
        EXPECT_EQ(ShownOnScreen(back, 200, 50), UInt32(50 * 977 + 200 * 31) & 0xFFFFFFu);
        UInt32 composited = 0;
        pb_get_composited(back, 45, 30, 1, &composited, false, false, false);
        EXPECT_EQ(ShownOnScreen(back, 30, 45), composited & 0xFFFFFFu);
        EXPECT_NE(composited & 0xFFFFFFu, 0xFFFFFFu);
        if (road == 0) KeepScreen("reopened-native");
        Pick("Close", {});
    }
}

// A print request from the desktop opens each document, prints it and closes it again; only
// the request's first asks Page Setup and the Print dialog, the next prints with those choices.
// A document open already is printed and stays open.
TEST_F(DocumentFile, APrintRequestPrintsEachDocumentAndClosesItAgain) {
    const std::string kept = tmp / "kept.rif", handed = tmp / "handed.rif", pdf = tmp / "job.pdf";
    Pick("Save As...", {SaveTo(kept)});
    ASSERT_TRUE(std::filesystem::exists(kept));
    std::filesystem::copy_file(kept, handed);
    DialogAnswerer answers;
    answers.AnswerPrint({{"paper", "A4"}}).AnswerPrint({{"destination", "file:" + pdf}});
    bool first_print = true;
    for (const std::string& file : {handed, kept}) {
        std::filesystem::remove(pdf);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
        EXPECT_EQ(open_document_file(ref, true, false, &first_print), noErr);
        EXPECT_FALSE(first_print);
        EXPECT_TRUE(std::filesystem::exists(pdf)) << file << " was not printed";
    }
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    EXPECT_EQ(answers.pending(), 0u);
    ASSERT_EQ(buffers.size(), 1u) << "the handed document is closed again, the open one stays";
    EXPECT_EQ(buffers[0], doc);
}

// A frame stack opened through the Open dialog enters the recent documents as a picture does,
// and the list read back as the next start reads it still holds it.
// An image portfolio handed over by the desktop becomes the open portfolio; in a print request
// it is refused with its alert and nothing is opened, printed or made a document.
TEST_F(DocumentFile, AHandedLibraryOpensInItsPanelAndIsNeverPrinted) {
    const std::string handed = tmp / "handed.por";
    const std::string was = current_image_portfolio() ? current_image_portfolio()->path : std::string();
    ASSERT_TRUE(open_image_portfolio(handed));  // made empty
    close_image_portfolio();
    ExpectAPrintRequestRefuses(handed);
    EXPECT_EQ(current_image_portfolio(), nullptr) << "the portfolio was not opened";
    ExpectItOpensWithoutAQuestion(handed);
    ASSERT_NE(current_image_portfolio(), nullptr);
    EXPECT_EQ(current_image_portfolio()->path, handed);
    EXPECT_EQ(buffers.size(), 1u) << "no document was made of it";
    close_image_portfolio();
    if (!was.empty() && std::filesystem::exists(was)) open_portfolio(was);
}

// A path library or a brush looks file handed over by the desktop becomes the open library of
// its kind, where both were refused as documents; no document is made of either.
TEST_F(DocumentFile, HandedPathAndLooksLibrariesBecomeTheOpenOnes) {
    const std::string paths_before = path_library_path(), looks_before = GetBrushLooksFilePath();
    struct Case {
        const char* file;
        std::string (*open_now)();
    } const cases[] = {
        {"handed.frs", [] { return path_library_path(); }},
        {"handed.blk", [] { return GetBrushLooksFilePath(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const ResFileRefNum made = CreateResourceFileForTest(tmp.path(), k.file);
        ASSERT_NE(made, kResFileNotOpened);
        CloseResFile(made);
        const std::string handed = tmp / k.file;
        ExpectItOpensWithoutAQuestion(handed);
        EXPECT_EQ(k.open_now(), handed);
    }
    EXPECT_EQ(buffers.size(), 1u) << "no document was made of them";
    if (!paths_before.empty() && std::filesystem::exists(paths_before)) open_path_library(paths_before);
    else close_path_library();
    if (!looks_before.empty() && std::filesystem::exists(looks_before)) open_brush_looks_file(looks_before);
    else close_brush_looks_library();
}

// A brush library file handed over becomes a library folder of the user's and the current
// library, its variant recorded for scripts; a print request refuses it.
TEST_F(DocumentFile, AHandedBrushLibraryBecomesTheCurrentLibrary) {
    const std::string before = shown_brush_library();
    const std::string handed = tmp / "Old Pens.brs";
    const std::string command =
        ResourceCompilerPath() + " '" + handed + "' '" + TestDataPath("brushes/legacy-library.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ExpectAPrintRequestRefuses(handed);
    EXPECT_EQ(shown_brush_library(), before);
    ExpectItOpensWithoutAQuestion(handed);
    // The new folder takes the file's name, numbered when a library of that name exists.
    const std::string imported = shown_brush_library();
    EXPECT_NE(imported, before);
    EXPECT_EQ(imported.rfind("Old Pens Brushes", 0), 0u) << imported;
    EXPECT_EQ(buffers.size(), 1u) << "no document was made of it";
    const auto pascal = [](const std::string& s, unsigned char* out) {
        out[0] = UInt8(std::min<size_t>(s.size(), 255));
        std::memcpy(out + 1, s.data(), out[0]);
    };
    Str255 name;
    pascal(imported, name);
    TKVStringUTF8 folder;
    compute_library_path(name, folder, 1);
    pascal(before, name);
    if (!before.empty()) open_brush_library(name, true, false);
    if (imported != before) {
        std::error_code ignored;
        std::filesystem::remove_all(folder.StrGet(), ignored);
    }
}

TEST_F(DocumentFile, AnOpenedFrameStackIsARecentDocumentAfterARestart) {
    const FrameStacks stacks;
    Pick("Close", {Button(3)});
    ASSERT_TRUE(buffers.empty());
    const std::string stack = MakeStack("Reel.frm");
    {
        std::fstream out(stack, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(kFrameStackHeaderSize);
        const std::vector<UInt32> frames(size_t(40) * 60 * 2, 0xFFCC2211u);
        out.write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size() * 4));
    }
    global_recent_documents.entries.clear();
    OpenStack(stack);
    ASSERT_GT(global_recent_documents.count(), 0);
    EXPECT_EQ(global_recent_documents.entries[0].path, stack);
    EXPECT_EQ(global_recent_documents.entries[0].name, L"Reel.frm");
    // The next start reads the list from the preferences.
    global_recent_documents.entries.clear();
    load_recent_documents();
    ASSERT_GT(global_recent_documents.count(), 0);
    EXPECT_EQ(global_recent_documents.entries[0].path, stack);
}

// Closing a frame stack's window puts the frame painted into the stack's file without asking.
TEST_F(DocumentFile, ClosingAFrameStackKeepsItsFrameWithoutAQuestion) {
    const FrameStacks stacks;
    Pick("Close", {Button(3)});
    ASSERT_TRUE(buffers.empty());
    const std::string stack = MakeStack("Walk.frm");
    const auto frame_row = [&](int row) {
        std::ifstream in(stack, std::ios::binary);
        in.seekg(kFrameStackHeaderSize + std::streamoff(row) * 60 * 4);
        std::vector<char> bytes(60 * 4);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        return bytes;
    };
    const std::vector<char> before = frame_row(5);
    OpenStack(stack);
    canvas* frame = canvas::main_buffer;
    ASSERT_NE(frame, nullptr);
    const std::vector<UInt32> row(60, 0xFF102030u);
    RIP_pb_put(frame->pd, 5, 0, 60, row.data());
    frame->changed = true;
    Pick("Close", {});
    EXPECT_TRUE(buffers.empty());
    EXPECT_NE(frame_row(5), before);
}

// With backups on, Save keeps the version it replaces beside the new one, and again each time.
TEST_F(NativeDocumentFile, SaveWithBackupsOnKeepsThePreviousVersion) {
    Paint();
    const std::string file = tmp / "kept.rif", backup = tmp / "kept backup.rif";
    Pick("Save As...", {SaveTo(file)});
    EXPECT_FALSE(std::filesystem::exists(backup));
    prefs.keep_backup = 1;
    for (int round = 0; round < 2; ++round) {
        const std::string before = Bytes(file);
        std::vector<UInt32> row(40, 0xFF00FF00u + UInt32(round));
        RIP_pb_put(doc->pd, 5, 0, 40, row.data());
        doc->changed = true;
        Pick("Save", {});
        EXPECT_FALSE(doc->changed);
        EXPECT_EQ(Bytes(backup), before);
        EXPECT_NE(Bytes(file), before);
    }
}

// With backups on, Save keeps the version it replaces beside the new one with the old file's
// mode, and again each time; a file already under the temporary name is left alone, and a
// backup name that cannot be replaced gives way to a numbered one.
TEST_F(NativeDocumentFile, TheTemporaryAndBackupNamesTakeNoOtherFile) {
    Paint();
    const std::string file = tmp / "kept.rif";
    Pick("Save As...", {SaveTo(file)});
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    const std::string other = tmp / "kept temp001";
    { std::ofstream(other) << "someone else's"; }
    std::filesystem::create_directories(tmp / "kept backup.rif/inside");
    prefs.keep_backup = 1;
    const std::string before = Bytes(file);
    doc->changed = true;
    Pick("Save", {});
    EXPECT_FALSE(doc->changed);
    EXPECT_EQ(Bytes(other), "someone else's");
    EXPECT_EQ(Bytes(tmp / "kept backup_001.rif"), before);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "kept.rif");
    EXPECT_FALSE(std::filesystem::exists(tmp / "kept temp002"));
}

// A save killed midway leaves its partial files beside the document: the next save of it and
// the next opening of it remove them, and the Open dialog never offers one, though its writer
// gave it the document's type. A file of the user's under such a name, not empty, stays.
TEST_F(NativeDocumentFile, WhatASaveKilledMidwayLeftGoesWhenTheDocumentIsSavedOrOpened) {
    Paint();
    const std::string file = tmp / "kept.rif";
    Pick("Save As...", {SaveTo(file)});
    const std::string partial = file + ".tmp-a1B2c3", reserved = tmp / "kept temp001",
                      reserved_partial = reserved + ".tmp-x9Y8z7", mine = tmp / "kept temp002";
    auto leave = [&] {
        for (const std::string& f : {partial, reserved_partial}) {
            std::ofstream(f) << "RIFF partial";
            FSRef ref;
            FSPathMakeRef(reinterpret_cast<const UInt8*>(f.c_str()), &ref, nullptr);
            FSCatalogInfo info{};
            info.finderInfo.fileType = FOUR_CHAR_CODE("RIFF");
            FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
        }
        std::ofstream{reserved};
    };
    std::ofstream(mine) << "someone else's";
    auto gone = [&] {
        for (const std::string& f : {partial, reserved, reserved_partial})
            EXPECT_FALSE(std::filesystem::exists(f)) << f;
        EXPECT_EQ(Bytes(mine), "someone else's");
    };
    leave();
    DialogAnswerer offered;
    offered.PickMenuItem("File", {"Open..."}).OpenFiles({partial});
    ClickFileMenu();
    ASSERT_EQ(offered.failures().size(), 1u);
    EXPECT_NE(offered.failures()[0].find("is not a file the dialog shows"), std::string::npos);

    doc->changed = true;
    Pick("Save", {});
    EXPECT_FALSE(doc->changed);
    gone();
    leave();
    Pick("Close", {});
    ASSERT_TRUE(buffers.empty());
    Answer open;
    open.kind = AskKind::GetFile;
    open.paths = {file};
    Pick("Open...", {open});
    ASSERT_EQ(buffers.size(), 1u);
    gone();
}

// A save that cannot be done leaves the old file byte for byte with its mode and says so;
// Save then offers Save As, and Save As asks again, until the user cancels.
class FailingSave : public NativeDocumentFile {
protected:
    // Saved once as `file`, mode 0640; the document changed again.
    void SaveFirst(const std::string& file) {
        Paint();
        Pick("Save As...", {SaveTo(file)});
        std::filesystem::permissions(file, std::filesystem::perms(0640));
        before_ = Bytes(file);
        ASSERT_FALSE(before_.empty());
        doc->changed = true;
    }
    // Save and Save As each fail with an alert saying `said` and are cancelled in the dialog
    // they lead to.
    void ExpectSavesFailAndKeep(const std::string& file, const std::string& said) {
        const std::string folder = file.substr(0, file.rfind('/'));
        const auto files_before = Entries(folder);
        DialogAnswerer answers;
        answers.PickMenuItem("File", {"Save"}).PressButton(AskKind::Alert, 1).Cancel(AskKind::PutFile);
        ClickFileMenu();
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        EXPECT_EQ(answers.pending(), 0u);
        DialogAnswerer again;
        again.PickMenuItem("File", {"Save As..."})
            .SaveAs(folder + "/other.rif")
            .PressButton(AskKind::Alert, 1)
            .Cancel(AskKind::PutFile);
        ClickFileMenu();
        for (const std::string& f : again.failures()) ADD_FAILURE() << f;
        EXPECT_EQ(again.pending(), 0u);
        for (const DialogAnswerer* a : {&answers, &again}) {
            std::string text;
            for (const Asked& q : a->asked())
                if (q.kind == AskKind::Alert)
                    for (const std::string& line : q.lines) text += line + "\n";
            EXPECT_NE(text.find(said), std::string::npos) << text;
        }
        EXPECT_EQ(Bytes(file), before_);
        EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
        EXPECT_TRUE(doc->changed);
        EXPECT_EQ(std::string(doc->getFileName().StrGet()), "kept.rif");
        EXPECT_EQ(Entries(folder), files_before);  // nothing left beside the kept file
    }
    static std::set<std::string> Entries(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename());
        return names;
    }
    std::string before_;
};

TEST_F(FailingSave, TooLittleRoomSaidBeforeWriting) {
    std::filesystem::create_directory(tmp / "keep");
    SaveFirst(tmp / "keep/kept.rif");
    set_free_space_probe([](const std::string&, UInt64& free_bytes) {
        free_bytes = 16;
        return true;
    });
    ExpectSavesFailAndKeep(tmp / "keep/kept.rif", "The document could not be written.");
}

TEST_F(FailingSave, OnAReadOnlyVolume) {
    SmallFileSystem volume(tmp.path(), "size=4m,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    SaveFirst(volume.path() + "/kept.rif");
    ASSERT_TRUE(volume.MakeReadOnly());
    ExpectSavesFailAndKeep(volume.path() + "/kept.rif", "The file could not be saved.");
}

// A file system genuinely full: the room is found wanting before writing; and when the room
// seems enough but runs out while the writer writes, the write fails midway just the same.
TEST_F(FailingSave, OnAFullVolumeAndAWriterFailingMidway) {
    SmallFileSystem volume(tmp.path(), "size=2m,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    const std::string file = volume.path() + "/kept.rif";
    SaveFirst(file);
    ASSERT_GT(before_.size(), 8192u);
    // The rest of the volume filled, then a little freed: less than the document needs.
    const std::string filler = volume.path() + "/filler";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 4096);
    ExpectSavesFailAndKeep(file, "The document could not be written.");
    set_free_space_probe([](const std::string&, UInt64& free_bytes) {
        free_bytes = UInt64(1) << 30;
        return true;
    });
    ExpectSavesFailAndKeep(file, "The document could not be written.");
}

// A volume with no room left at all: Save and Save As over the file each say so in one alert,
// not two in a row, whether the room is found wanting first or the writer fails midway.
TEST_F(FailingSave, OnAVolumeWithNoRoomLeftEachSaveShowsOneAlert) {
    SmallFileSystem volume(tmp.path(), "size=2m,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    const std::string file = volume.path() + "/kept.rif";
    SaveFirst(file);
    {
        std::ofstream out(volume.path() + "/filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    for (const bool room_seems_enough : {false, true}) {
        if (room_seems_enough)
            set_free_space_probe([](const std::string&, UInt64& free_bytes) {
                free_bytes = UInt64(1) << 30;
                return true;
            });
        for (const std::string item : {"Save", "Save As..."}) {
            DialogAnswerer answers;
            answers.PickMenuItem("File", {item});
            if (item != "Save") answers.SaveAs(file);
            // Room for more alerts than one, so that a second is counted, not failed.
            for (int i = 0; i < 3; ++i) answers.PressButton(AskKind::Alert, 1);
            answers.Cancel(AskKind::PutFile);
            ClickFileMenu();
            int alerts = 0;
            std::string shown;
            for (const Asked& q : answers.asked()) {
                if (q.kind != AskKind::Alert) continue;
                ++alerts;
                for (const std::string& line : q.lines) shown += line + "\n";
            }
            EXPECT_EQ(alerts, 1) << item << (room_seems_enough ? ", room seeming enough" : "") << "\n" << shown;
            EXPECT_EQ(Bytes(file), before_);
        }
    }
}

// A layered document saved as a flat picture asks first: declined, nothing is written and the
// dialog asks again; agreed, the picture is written. As a native document it asks nothing.
TEST_F(NativeDocumentFile, FlatteningTheLayersIsAskedFirst) {
    Paint();
    const std::string flat = tmp / "flat.png";
    Pick("Save As...", {SaveTo(flat), Button(2), CancelSave()});
    EXPECT_FALSE(std::filesystem::exists(flat));
    EXPECT_TRUE(doc->changed);
    Pick("Save As...", {SaveTo(flat), Button(1)});
    EXPECT_TRUE(std::filesystem::exists(flat));
    EXPECT_FALSE(doc->changed);
    EXPECT_EQ(doc->file_type->GetFileType(), 3);
}

// Revert reads a native document again into its own window: the layers and pixels it was
// saved with come back, and its changes and undo go.
TEST_F(NativeDocumentFile, RevertReadsTheSavedLayersAgain) {
    Paint();
    const std::vector<UInt32> saved = Pixels(doc->pd, doc->height, doc->width);
    Pick("Save As...", {SaveTo(tmp / "revert.rif")});
    std::vector<UInt32> row(size_t(doc->width), 0xFF123456u);
    RIP_pb_put(doc->pd, 45, 0, doc->width, row.data());
    const Rect r{0, 0, 10, 10};
    layer* extra = make_floating_picture(doc, &r, 0xFF00FF00);
    ASSERT_NE(extra, nullptr);
    extra->bounds = r;
    doc->AppendChild(extra);
    doc->changed = true;
    ASSERT_EQ(Items(doc).size(), 2u);
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        do_file_revert(false);
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        EXPECT_EQ(answers.pending(), 0u);
    }
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0], doc);
    EXPECT_FALSE(doc->changed);
    EXPECT_EQ(Pixels(doc->pd, doc->height, doc->width), saved);
    const std::vector<cruiser*> items = Items(doc);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::string(static_cast<layer*>(items[0])->name.StrGet()), "Second");
}

// Reverting to a file damaged since it was saved reads it apart from the document: the alert
// says so, and the document keeps its layers, pixels and changes.
TEST_F(NativeDocumentFile, RevertingToADamagedFileChangesNothing) {
    Paint();
    const std::string file = tmp / "damaged-later.rif";
    Pick("Save As...", {SaveTo(file)});
    std::vector<UInt32> row(size_t(doc->width), 0xFF123456u);
    RIP_pb_put(doc->pd, 45, 0, doc->width, row.data());
    doc->changed = true;
    const std::vector<UInt32> before = Pixels(doc->pd, doc->height, doc->width);
    const size_t items = Items(doc).size();
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << "RIFF but nothing more"; }
    DialogAnswerer answers;
    answers.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    do_file_revert(false);
    EXPECT_EQ(answers.pending(), 0u);
    std::string text;
    for (const Asked& q : answers.asked())
        for (const std::string& line : q.lines) text += line + "\n";
    EXPECT_NE(text.find("The document is damaged and cannot be read."), std::string::npos) << text;
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0], doc);
    EXPECT_TRUE(doc->changed);
    EXPECT_EQ(Items(doc).size(), items);
    EXPECT_EQ(Pixels(doc->pd, doc->height, doc->width), before);
}

// Files of kinds without a reader here, brush libraries, a damaged native document, a damaged
// TIFF and a damaged GIF say so in words and open nothing.
TEST_F(NativeDocumentFile, KindsWithoutAReaderSaySo) {
    const struct {
        const char* name;
        const char* said;
    } cases[] = {
        {"scan.tif", "The file is not a TIFF file, or its header is damaged."},
        {"scan.gif", "The file is not a GIF picture, or it is damaged before its picture begins."},
        {"notes.txt", "The document is of a kind that cannot be opened."},
        {"inks.brs", "Brush libraries and looks files are opened from the brush selector"},
        {"damaged.rif", "The document is damaged and cannot be read."},
    };
    Pick("Close", {Button(3)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(tmp / c.name) << "some bytes"; }
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        const TKVStringUTF8 path(std::string(tmp / c.name).c_str());
        file_command_services().open_document(&path, true, nullptr, nullptr, true);
        EXPECT_EQ(answers.pending(), 0u);
        std::string text;
        for (const Asked& q : answers.asked())
            for (const std::string& line : q.lines) text += line + "\n";
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_TRUE(buffers.empty());
    }
}

}  // namespace

namespace {

// What the alert shown while the program did something said.
std::string AlertText(const DialogAnswerer& answers) {
    std::string text;
    for (const Asked& q : answers.asked())
        if (q.kind == AskKind::Alert)
            for (const std::string& line : q.lines) text += line + "\n";
    return text;
}

class DocumentAlerts : public ProgramWindowTest {
protected:
    // The next alert is shown on the screen as the user sees it; once it has drawn, the screen
    // is kept as a PNG file and a click on the button answers it, as the user would.
    static void ClickShownAlertButton(const char* grab, short button) {
        static std::string name;
        static short item = 0;
        static int polls = 0;
        name = grab;
        item = button;
        polls = 0;
        RepeatFromWindowSystem([]() -> bool {
            WindowRef front = FrontWindow();
            DialogRef alert = front ? GetDialogFromWindow(front) : nullptr;
            if (!alert) return ++polls < 200;
            if (++polls < 4) return true;  // a few rounds of the modal loop draw it
            if (const char* dir = std::getenv("LUMIVAR_SCREEN_PNG_DIR"))
                GrabScreenToPNG(std::string(dir) + "/" + name + ".png");
            DialogItemType type = 0;
            Handle handle = nullptr;
            Rect r{}, content{};
            GetDialogItem(alert, item, &type, &handle, &r);
            GetWindowBounds(front, kWindowContentRgn, &content);
            const short h = short(content.left + (r.left + r.right) / 2);
            const short v = short(content.top + (r.top + r.bottom) / 2);
            InjectMouse(kEventMouseDown, h, v);
            InjectMouse(kEventMouseUp, h, v);
            return false;
        });
    }
};

// A file that cannot be read says so in words, whatever is wrong with it.
TEST_F(DocumentAlerts, AnUnreadableFileSaysWhy) {
    const std::string empty = tmp / "empty.png", text = tmp / "text.png";
    { std::ofstream(empty.c_str()); }
    { std::ofstream(text.c_str()) << "not a picture\n"; }
    for (const std::string& file : {empty, text}) {
        SCOPED_TRACE(file);
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        const TKVStringUTF8 path(file.c_str());
        file_command_services().open_document(&path, false, nullptr, nullptr, true);
        EXPECT_EQ(answers.pending(), 0u);
        const std::string said = AlertText(answers);
        EXPECT_NE(said.find("The document is not in a format that can be read."), std::string::npos)
            << said;
        EXPECT_EQ(said.find('~'), std::string::npos) << said;
    }
    EXPECT_TRUE(buffers.empty());
}

// Shown on the screen, the alerts say it in words, and the close question's buttons lie inside
// its alert: a click on its Cancel cancels the close.
TEST_F(DocumentAlerts, ShownOnTheScreenTheAlertsAreWhole) {
    const std::string missing = tmp / "missing.png";
    ASSERT_EQ(InstallAppleEventHandlers(), noErr);
    const char* argv[] = {"Lumivar", missing.c_str()};
    ASSERT_EQ(AESendLaunchEvent(2, argv, nullptr), noErr);
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(highLevelEventMask, &e));
    ClickShownAlertButton("alert-file-not-found", 1);
    AEProcessAppleEvent(&e);
    RemoveAppleEventHandlers();
    const std::string empty = tmp / "empty.png";
    { std::ofstream(empty.c_str()); }
    const TKVStringUTF8 path(empty.c_str());
    ClickShownAlertButton("alert-unreadable-file", 1);
    file_command_services().open_document(&path, false, nullptr, nullptr, true);
    EXPECT_TRUE(buffers.empty());
    const new_picture_request r{320, 200, 72.0, 1, 1, 1, 0xFFFFFFFF, 0};
    canvas* doc = file_command_services().new_file(r, nullptr);
    ASSERT_NE(doc, nullptr);
    doc->changed = true;
    Settle();
    ClickShownAlertButton("alert-save-changes", 2);
    EXPECT_FALSE(query_operation("close_file", false, true));
    EXPECT_EQ(buffers.size(), 1u);
}

// The files named on the command line open; one that is not there is named in an alert.
TEST_F(DocumentAlerts, AFileNamedAtLaunchThatIsNotThereIsSaidSo) {
    ASSERT_EQ(InstallAppleEventHandlers(), noErr);
    const std::string there = tmp / "there.png", missing = tmp / "missing.png";
    ASSERT_EQ(write_image_file(there, ImageFileFormat::PNG, 2, 2, std::vector<UInt32>(4)),
              kImageReadNoErr);
    const char* argv[] = {"Lumivar", missing.c_str(), there.c_str()};
    ASSERT_EQ(AESendLaunchEvent(3, argv, nullptr), noErr);
    DialogAnswerer answers;
    answers.PressButton(AskKind::Alert, 1);
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(highLevelEventMask, &e));
    AEProcessAppleEvent(&e);
    RemoveAppleEventHandlers();
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_NE(AlertText(answers).find("The file \"" + missing + "\" could not be found."),
              std::string::npos)
        << AlertText(answers);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(std::string(buffers[0]->getFileName().StrGet()), "there.png");
}

}  // namespace

namespace {

class DocumentWindows : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        install_view_tool_services();
    }
    void TearDown() override {
        install_zoom_services(nullptr);
        ProgramWindowTest::TearDown();
    }
    // The zoom readout at the window's foot, left of the scroll bar, as the screen shows it.
    static std::vector<UInt32> Readout(WindowRef window) {
        Settle();
        ScreenPixels shot;
        EXPECT_TRUE(GrabScreen(&shot));
        Rect content{};
        GetWindowBounds(window, kWindowContentRgn, &content);
        std::vector<UInt32> pixels;
        for (int v = content.bottom - 14; v < content.bottom; ++v)
            for (int h = content.left; h < content.left + 170; ++h) pixels.push_back(shot.at(h, v));
        return pixels;
    }
};

// A zoom picked from the menu shows in the readout; a second new window does not hide the
// first exactly.
TEST_F(DocumentWindows, TheZoomReadoutFollowsTheZoomAndNewWindowsAreOffset) {
    const new_picture_request r{320, 200, 72.0, 1, 1, 1, 0xFFFFFFFF, 0};
    canvas* first = file_command_services().new_file(r, nullptr);
    ASSERT_NE(first, nullptr);
    const std::vector<UInt32> before = Readout(first->window);
    {
        DialogAnswerer answers;
        answers.PickMenuItem("Window", {"Zoom In"});
        MenuRef menu = FindMenuBarMenuByTitle("Window");
        Rect title{};
        ASSERT_TRUE(menu && GetMenuTitleBounds(menu, &title));
        const short h = short(title.left + 2), v = short((title.top + title.bottom) / 2);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        EventRecord e{};
        ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
        IdleStateParams idle;
        MainDispatcher::instance().Dispatch(e, &idle, false);
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    ASSERT_GT(first->view_scale, 0x10000);
    EXPECT_NE(Readout(first->window), before);

    canvas* second = file_command_services().new_file(r, nullptr);
    ASSERT_NE(second, nullptr);
    Rect a{}, b{};
    GetWindowBounds(first->window, kWindowStructureRgn, &a);
    GetWindowBounds(second->window, kWindowStructureRgn, &b);
    EXPECT_GE(b.top - a.top, 10);
    EXPECT_GE(b.left - a.left, 10);
    SelectWindow(first->window);
    KeepScreen("zoom-readout-and-offset-windows");
}

}  // namespace
