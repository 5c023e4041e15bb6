/*
 * Checks library item lists, their preview cells and the library chooser by building real files on
 * disk and reading results back through the toolkit. The list fixture adds a window to the file
 * fixture it derives from, and the chooser fixture adds service callbacks that record what they
 * receive. A typical test writes a library, closes it where it must be opened by path, calls the
 * function under test, then compares cell data, pixels or recorded values. Chooser tests queue
 * their dialog answers before the call, since the call does not return until the dialog has been
 * answered.
 */
#include "materials/LibraryBrowser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "materials/PaperTexture.h"
#include "platform/nav/Navigation.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ToolkitSettings.h"
#include "platform/ui/MacWindows.h"
#include "tests/materials/LibraryFixture.h"

namespace {

// The parameter binds only to an array of five chars, four letters plus the terminator, so a
// literal of another length does not compile.
constexpr OSType T(const char (&s)[5]) { return FOUR_CHAR_CODE(s); }

// A paper record of side x side texels of one grey.
std::vector<UInt8> Paper(SInt16 side, UInt8 grey) {
    // The whole record is first filled with grey and the header is then zeroed, leaving grey in
    // the texels alone. Paper(4, 0x40) is the header followed by 16 bytes of 0x40.
    std::vector<UInt8> r(kPaperHeaderSize + size_t(side) * size_t(side), grey);
    std::fill(r.begin(), r.begin() + kPaperHeaderSize, 0);
    // Texels start directly after the header, and the record states that offset itself.
    const SInt32 at = kPaperHeaderSize;
    std::memcpy(r.data() + kPaperWidthOffset, &side, 2);
    std::memcpy(r.data() + kPaperHeightOffset, &side, 2);
    std::memcpy(r.data() + kPaperDataOffsetOffset, &at, 4);
    return r;
}

// Adds a 300 by 300 window to draw and build lists in. The base fixture is set up first and torn
// down last, so the window exists only while the base fixture's state does.
class LibraryLists : public LibraryFiles {
protected:
    void SetUp() override {
        LibraryFiles::SetUp();
        const Rect r{0, 0, 300, 300};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window), noErr);
    }
    void TearDown() override {
        DisposeWindow(window);
        LibraryFiles::TearDown();
    }
    // Drops the top byte, so results compare directly with 0xRRGGBB values. The horizontal
    // coordinate comes first, the reverse of the order in Rect and Cell.
    UInt32 Pixel(short h, short v) {
        return GetPixel32(*GetPortPixMap(GetWindowPort(window)), h, v) & 0xFFFFFF;
    }
    WindowRef window = nullptr;
};

TEST_F(LibraryLists, TheKindTableGivesEachKindsTypes) {
    const std::vector<std::pair<short, std::string>> rows = {
        {1, "FSPP FSPG"}, {2, "FSPF FSKT"}, {3, "FSBL BLKS"}, {4, "L4SD RECS"}, {5, "PICD PICT"},
        {6, "FSGZ FSRI"}, {7, "FSWZ FSWI"}, {8, "FSLZ LITE"}, {9, "PATL PICT"}, {10, "NOZL PICT"}};
    // Undoes the packing of a four-character code, highest byte first, so a mismatch prints as
    // readable letters.
    auto code = [](OSType t) {
        return std::string{char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
    };
    for (const auto& [kind, types] : rows)
        EXPECT_EQ(code(get_library_ostype(kind)) + " " + code(get_library_item_icon_ostype(kind)), types)
            << "kind " << kind;
    // An unknown kind has library type 0, whereas the item icon lookup falls back to PICT, as kind
    // 0 shows.
    EXPECT_EQ(get_library_ostype(11), 0u);
    EXPECT_EQ(get_library_item_icon_ostype(0), T("PICT"));
    // Gradients have three types: FSGZ for the file, FSRI for the icon and FSRA for what the mover
    // handles.
    EXPECT_EQ(get_library_mover_ostype(6), T("FSRA"));
    Str255 noun{0};
    get_library_item_str(1, noun);
    // The noun is a Pascal string: byte 0 is the length and the text follows without a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(noun + 1), noun[0]), "paper");
    // Kind 8 has no noun, and the buffer's length byte must survive the call. A caller therefore
    // has to initialise the string beforehand.
    Str255 kept = {3, 'a', 'b', 'c'};
    get_library_item_str(8, kept);
    EXPECT_EQ(kept[0], 3);
}

TEST_F(LibraryLists, ItemsFillTheGridInReadingOrder) {
    const short file = Library("seven.papers", T("FSPP"));
    const char* names[] = {"g", "a", "f", "b", "e", "c", "d"};
    // Ids run down from 100 to 94 and the names are shuffled, so sorting by id or by name would
    // give a different grid. The expected order is that of adding: g a f, then b e c, then d.
    for (short i = 0; i < 7; ++i) Add(file, T("FSPG"), short(100 - i), names[i], Paper(4, 0x40));
    const Rect area{0, 0, 200, 119};  // three columns
    ListHandle list = build_library_list(window, nullptr, library_source(kPaperLibrary, file, nullptr),
                                         area, LibraryListUse::Browser);
    ASSERT_TRUE(list);
    EXPECT_EQ(LColumnCount(list), 3);
    // Seven items in three columns need three rows, and the last row keeps two blank cells.
    EXPECT_EQ(LRowCount(list), 3);
    EXPECT_EQ((*list)->cellSize.v, kBrowserCellHeight);
    char cell[8];
    // The length is the buffer's capacity on entry and the byte count on return, so it is reset
    // before each LGetCell. The cell text has no terminator.
    short length = sizeof cell;
    LGetCell(cell, &length, Cell{0, 1}, list);  // row 0, column 1
    EXPECT_EQ(std::string(cell, size_t(length)), "a");
    length = sizeof cell;
    LGetCell(cell, &length, Cell{2, 0}, list);
    EXPECT_EQ(std::string(cell, size_t(length)), "d");
    length = sizeof cell;
    LGetCell(cell, &length, Cell{2, 1}, list);
    EXPECT_EQ(length, 0);
    // None: no rows.
    list = build_library_list(window, list, library_source(kPaperLibrary, -1, nullptr), area,
                              LibraryListUse::MoverLeft);
    ASSERT_TRUE(list);
    EXPECT_EQ(LRowCount(list), 0);
    EXPECT_EQ((*list)->cellSize.v, kMoverCellHeight);
    LDispose(list);
}

TEST_F(LibraryLists, TheBackgroundRecordingIsNotListed) {
    scr_file* file = ScriptFile("bg.scripts");
    Script(file, "One", {1});
    const short bg = Script(file, "Background", {2});
    Script(file, "Two", {3});
    // Both flags are set because the pair is what hides a script. Clearing the recording flag
    // below brings it back, although it is still marked as the background session.
    set_script_flags(file, bg, kScriptIsBackgroundSession | kScriptBeingRecorded);
    EXPECT_EQ(library_item_names(library_source(kScriptLibrary, 1, file)),
              std::vector<std::string>({"One", "Two"}));
    clear_script_flags(file, bg, kScriptBeingRecorded);
    EXPECT_EQ(library_item_names(library_source(kScriptLibrary, 1, file)).size(), 3u);
}

TEST_F(LibraryLists, ALibraryOpenedForWritingIsSearchedBelowTheProgramsResources) {
    const short made = Library("chain.papers", T("FSPP"));
    // Closed first so that the call under test does the opening, by path.
    CloseResFile(made);
    const short saved = CurResFile();
    const short file = open_library_rsrc_file(tmp / "chain.papers");
    ASSERT_NE(file, kResFileNotOpened);
    // Opening a resource file normally makes it the current one, so the function has to put the
    // previous file back.
    EXPECT_EQ(CurResFile(), saved);
    // The library sits directly after the program's own file in the search chain, so a resource id
    // present in both resolves to the program's copy when the search starts there.
    EXPECT_EQ(GetNextResourceFile(program), file);
    EXPECT_FALSE(is_global_rsrcid(file));
    EXPECT_TRUE(is_global_rsrcid(program));
    close_library_rsrc_file(file);
    // An empty path shows that the reference number no longer belongs to an open file.
    EXPECT_EQ(GetResFilePath(file), "");
    // Not a resource file at all: alert, and no library.
    std::ofstream(tmp / "junk.papers") << "not a library";
    EXPECT_EQ(open_library_rsrc_file(tmp / "junk.papers"), kResFileNotOpened);
    // One entry in total, so the earlier successful open raised no alert.
    EXPECT_EQ(alerts, std::vector<short>({14500}));
}

// Papers are tiled from their grain; icons are drawn only when they hold their pixels.
TEST_F(LibraryLists, CellsDrawTheirPreviewOrALightGreyBlock) {
    const short papers = Library("draw.papers", T("FSPP"));
    Add(papers, T("FSPG"), 1, "Grain", Paper(4, 0x40));
    // The header will claim 2000 texels across and 4 down, 8000 in all, while only 16 bytes follow
    // it. Drawing must check the claimed size against the record's length.
    std::vector<UInt8> lying = Paper(4, 0x40);
    const SInt16 huge = 2000;
    std::memcpy(lying.data() + kPaperWidthOffset, &huge, 2);
    Add(papers, T("FSPG"), 2, "Lying", lying);
    const LibrarySource paper = library_source(kPaperLibrary, papers, nullptr);
    SetPortWindowPort(window);
    const Rect cell{0, 0, 55, 40};
    const unsigned char grain[] = "Grain";
    draw_library_item_icon(window, paper, grain, 5, cell, false, false);
    EXPECT_EQ(Pixel(20, 20), 0x404040u);
    EXPECT_EQ(Pixel(0, 0), 0x000000u);  // framed
    // Light grey shows between the frame and the preview, so this pixel tells the cell's
    // background apart from the paper's grain.
    EXPECT_EQ(Pixel(2, 2), 0xC0C0C0u);
    const Rect cell2{0, 50, 55, 90};
    const unsigned char lie[] = "Lying";
    draw_library_item_icon(window, paper, lie, 5, cell2, false, false);
    // The second cell spans 50 to 90 horizontally, so 70 is the same spot within it as 20 was in
    // the first.
    EXPECT_NE(Pixel(70, 20), 0x404040u);  // the damaged record is not drawn

    const short gradients = Library("draw.gradients", T("FSGZ"));
    // A gradient's name is listed from its FSRA resource and its picture comes from the FSRI with
    // the same id. Id 1 has no picture, id 2 has half of one and id 3 a complete one.
    Add(gradients, T("FSRA"), 1, "Iconless", {1});
    Add(gradients, T("FSRA"), 2, "Short", {1});
    std::vector<UInt8> cut = PictureBlock(30, 30, 0xFF0000);
    cut.resize(cut.size() / 2);
    Add(gradients, T("FSRI"), 2, "Short", cut);
    Add(gradients, T("FSRA"), 3, "Whole", {1});
    Add(gradients, T("FSRI"), 3, "Whole", PictureBlock(30, 30, 0xFF0000));
    const LibrarySource ramps = library_source(kGradientLibrary, gradients, nullptr);
    struct Case { const char* name; bool icon; };
    short left = 100;
    for (const Case c : {Case{"Iconless", false}, Case{"Short", false}, Case{"Whole", true}}) {
        const Rect r{0, left, 55, short(left + 40)};
        draw_library_item_icon(window, ramps, reinterpret_cast<const unsigned char*>(c.name),
                               short(std::strlen(c.name)), r, false, false);
        // Comparing the match with the flag checks both directions: red must appear for the whole
        // icon and must not for the other two.
        EXPECT_EQ(Pixel(short(left + 20), 20) == 0xFF0000u, c.icon) << c.name;
        // Cells are 40 wide with a gap of 5, so they start at 100, 145 and 190 and stay inside the
        // window.
        left = short(left + 45);
    }
    // An empty cell is white and unframed.
    const Rect empty{100, 0, 155, 40};
    draw_library_item_icon(window, ramps, nullptr, 0, empty, false, false);
    // This is the cell's top left corner, where a frame would have left black.
    EXPECT_EQ(Pixel(0, 100), 0xFFFFFFu);
}

// The browser ---------------------------------------------------------------------------------

class Browser : public LibraryLists {
protected:
    void SetUp() override {
        // Runs before the base setup so that toolkit settings are already redirected when the
        // window is made.
        KeepToolkitSettingsInTestFolder();
        LibraryLists::SetUp();
        // Answers with a fixed path in the test folder and reports success, as if the user had
        // confirmed a name.
        browser.ask_new_library = [this](const std::string& prompt, const std::string&, OSType type,
                                         short kind, std::string& path) {
            asked.push_back(prompt);
            asked_type = type;
            asked_kind = kind;
            path = tmp / "New Library";
            return true;
        };
        browser.remembered_folder = [this](short) { return remembered; };
        browser.remember_folder = [this](short kind, const std::string& folder) {
            remembered = folder;
            remembered_kind = kind;
        };
        browser.open_web = [this](const std::string& address) { web = address; };
        // The installed pointer refers to a member of this fixture, so TearDown must uninstall it
        // before the object is destroyed.
        install_library_browser_services(&browser);
    }
    void TearDown() override {
        install_library_browser_services(nullptr);
        LibraryLists::TearDown();
    }
    // Type 0 leaves the file without a type, so its name alone decides whether it is listed. The
    // temporary stream closes at the end of its statement, before the type is set.
    std::string Typed(const std::string& name, OSType type) {
        const std::string path = tmp / name;
        std::ofstream(path) << "x";
        if (type) SetType(path, type);
        return path;
    }
    static void SetType(const std::string& path, OSType type) {
        FSRef ref;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
        // The zeroed structure is written as the whole Finder info, so the other fields, such as
        // the creator, become zero too.
        FSCatalogInfo info{};
        info.finderInfo.fileType = type;
        FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
    }
    LibraryBrowserServices browser;
    std::vector<std::string> asked;
    OSType asked_type = 0;
    short asked_kind = 0, remembered_kind = 0;
    std::string remembered, web;
};

// A file qualifies by its type or by its extension, whatever the letter case. Folders show for
// both kinds, so the user can still navigate through them.
TEST_F(Browser, OnlyTheKindsLibrariesAreListed) {
    mkdir((tmp / "folder").c_str(), 0755);
    struct Case { std::string path; bool papers, gradients; };
    const std::vector<Case> cases = {
        {Typed("typed", T("FSPP")), true, false},
        {Typed("named.PAPERS", 0), true, false},
        {Typed("named.pap", 0), true, false},
        {Typed("ramps.GRD", 0), false, true},
        {Typed("ramps2.gradients", 0), false, true},
        {Typed("presets", T("PPRE")), false, true},
        {Typed("notes.txt", 0), false, false},
        {Typed("noextension", 0), false, false},
        {tmp / "folder", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library_browser_shows(kPaperLibrary, c.path), c.papers) << c.path;
        EXPECT_EQ(library_browser_shows(kGradientLibrary, c.path), c.gradients) << c.path;
    }
}

TEST_F(Browser, ChoosingALibraryPreviewsItsItemsAndRemembersItsFolder) {
    const short file = Library("mine.papers", T("FSPP"));
    Add(file, T("FSPG"), 1, "Rough", Paper(4, 0x40));
    Add(file, T("FSPG"), 2, "Smooth", Paper(4, 0x80));
    CloseResFile(file);
    // The counter is compared as a difference because earlier tests may already have raised it.
    const int opened = library_browser_preview().opened;
    DialogAnswerer answers;
    answers.OpenFiles({tmp / "mine.papers"});
    std::string path;
    ASSERT_TRUE(library_browser(kPaperLibrary, path));
    EXPECT_EQ(path, tmp / "mine.papers");
    EXPECT_EQ(remembered, tmp.path());
    EXPECT_EQ(remembered_kind, kPaperLibrary);
    EXPECT_EQ(library_browser_preview().file, tmp / "mine.papers");
    EXPECT_EQ(library_browser_preview().names, std::vector<std::string>({"Rough", "Smooth"}));
    // One choice opens the library once; confirming the dialog does not open it again.
    EXPECT_EQ(library_browser_preview().opened, opened + 1);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "Open a Paper Library");
    EXPECT_TRUE(answers.failures().empty());
    // The previewed library was closed again with the dialog.
    FSRef ref;
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    // Walks the whole chain of open resource files, since a leftover one could sit anywhere in it.
    for (short f = GetTopResourceFile(); f != kResFileNotOpened; f = GetNextResourceFile(f))
        EXPECT_NE(GetResFilePath(f), path);
}

// These kinds are written through the port file functions instead of as plain resource files, yet
// must yield the same kind of preview.
TEST_F(Browser, AContainerLibraryPreviewsItsItems) {
    struct Case { short kind; OSType type; const char* file; };
    for (const Case c : {Case{kImagePortfolioLibrary, T("PICD"), "pictures.portfolio"},
                         Case{kPatternLibrary, T("PATL"), "tiles.patterns"},
                         Case{kNozzleLibrary, T("NOZL"), "sprays.nozzles"}}) {
        const std::string path = tmp / c.file;
        ASSERT_TRUE(create_port_file(path, c.type));
        portfolio_port* port = open_port_file(path);
        ASSERT_TRUE(port);
        PortfolioItem(port, "Apple");
        PortfolioItem(port, "Berry");
        close_port_file(port);
        SetType(path, c.type);
        const int opened = library_browser_preview().opened;
        DialogAnswerer answers;
        answers.OpenFiles({path});
        std::string chosen;
        ASSERT_TRUE(library_browser(c.kind, chosen)) << c.file;
        EXPECT_EQ(library_browser_preview().file, path);
        std::vector<std::string> names = library_browser_preview().names;
        // Sorted first, so the test does not depend on the order in which the container returns
        // its items.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, std::vector<std::string>({"Apple", "Berry"})) << c.file;
        EXPECT_EQ(library_browser_preview().opened, opened + 1);
        EXPECT_TRUE(answers.failures().empty());
    }
}

TEST_F(Browser, TheNewLibraryButtonMakesAnEmptyLibraryOfTheKind) {
    DialogAnswerer answers;
    // The final list holds the number of the dialog button to press: 1 makes a new library here,
    // and 2 is the web button in the last test.
    answers.Then(Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {1}});
    std::string path;
    ASSERT_TRUE(library_browser(kPathLibrary, path));
    EXPECT_EQ(path, tmp / "New Library");
    EXPECT_EQ(asked, std::vector<std::string>({"Name the new selection library:"}));
    EXPECT_EQ(asked_type, T("FSPF"));
    EXPECT_EQ(asked_kind, kPathLibrary);
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(info.finderInfo.fileType, T("FSPF"));
    const short saved = CurResFile();
    const short made = FSOpenResFile(&ref, fsRdPerm);
    ASSERT_NE(made, kResFileNotOpened);
    // Count1Types looks at the current resource file only, so the new file is made current and the
    // old one restored afterwards. Zero types in a file that opens means a valid but empty
    // library.
    UseResFile(made);
    EXPECT_EQ(Count1Types(), 0);
    UseResFile(saved);
    // A script library is a new script file.
    answers.Then(Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {1}});
    // The naming callback returns the same path again, so the first library is deleted to let the
    // script file be created there.
    std::remove(path.c_str());
    ASSERT_TRUE(library_browser(kScriptLibrary, path));
    Str255 full;
    // The path is turned into a Pascal string, with its length in byte 0 and no terminator.
    full[0] = UInt8(path.size());
    std::memcpy(full + 1, path.data(), path.size());
    scr_file* script = open_script_file(full, 0, 0, 1);
    ASSERT_TRUE(script);
    EXPECT_EQ(get_number_scripts(script), 0);
    EXPECT_TRUE(answers.failures().empty());
}

TEST_F(Browser, TheWebButtonCancelAndUnknownKindsChooseNothing) {
    DialogAnswerer answers;
    // Two answers are queued, one for each of the first two calls.
    answers.Then(Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {2}}).Cancel(AskKind::GetFile);
    std::string path;
    EXPECT_FALSE(library_browser(kGradientLibrary, path));
    EXPECT_EQ(web, "https://www.lumivar.org/materials");
    EXPECT_FALSE(library_browser(kGradientLibrary, path));
    // An unknown kind fails before any dialog appears, which is why only two questions are counted
    // below.
    EXPECT_FALSE(library_browser(13, path));
    // None of the three calls may write to the path, so a caller can rely on it being unchanged
    // after a false result.
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(answers.asked().size(), 2u);
    EXPECT_TRUE(answers.failures().empty());
}

}  // namespace
