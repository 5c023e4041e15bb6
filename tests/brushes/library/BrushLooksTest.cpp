/*
 * Runs the brush looks library against a real resource file in a temporary folder, from packing a
 * single picture up to editing a look's recording. The fixture opens an empty library, and tests
 * either write records straight into it or go through the library's own save and import calls.
 * What the library holds is then read back through the shared CLookSelector, which has to be
 * finalized or reset after records are written directly. Hooks and services are installed for the
 * whole program, so tests that install them take them out again before they end.
 */
#include "brushes/library/BrushLooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushFileServices.h"
#include "brushes/library/BrushContent.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/ScriptServices.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/LookSessions.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/document/undo/UndoFixture.h"

namespace {

// An empty looks library in a temporary folder, open; documents to cut previews from.
class BrushLooks : public UndoTest {
protected:
    // The base set-up runs first, and the library is written before it is opened. A fatal
    // assertion here makes GoogleTest skip the test body, so no test runs against a library that
    // failed to open.
    void SetUp() override {
        UndoTest::SetUp();
        path = folder / "Looks";
        const std::vector<UInt8> empty = ResForkEmptyFile();
        ASSERT_EQ(FSReplaceFileContents(path, empty.data(), empty.size()), noErr);
        ASSERT_TRUE(open_brush_looks_file(path));
    }
    // The library is closed while the folder member that holds its file still exists; members are
    // destroyed only after TearDown.
    void TearDown() override {
        close_brush_looks_library();
        UndoTest::TearDown();
    }
    // A picture of a rows x columns source, every pixel its own colour.
    static PicHandle Picture(short rows, short columns, UInt32 base) {
        // Pixels are numbered along the rows, so row r, column c holds base + r * columns + c.
        // With base 0x100 and 10 columns, row 1, column 1 holds 0x100 + 11.
        std::vector<UInt32> pixels(size_t(rows) * size_t(columns));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = base + UInt32(i);
        const Rect frame{0, 0, rows, columns};
        GWorldPtr world = nullptr;
        EXPECT_EQ(NewGWorld(&world, 32, &frame), noErr);
        // OpenPicture records what is drawn in the current port, so the port is set before it and
        // the CopyBits falls before ClosePicture.
        SetPort(world);
        PicHandle pic = OpenPicture(&frame);
        PixMap from;
        from.baseAddr = reinterpret_cast<Ptr>(pixels.data());
        from.rowBytes = columns * 4;
        from.bounds = frame;
        CopyBits(&from, *GetGWorldPixMap(world), &frame, &frame, srcCopy, nullptr);
        ClosePicture();
        // The port is let go before its world is disposed, so that the current port never points
        // at a disposed world.
        SetPort(nullptr);
        DisposeGWorld(world);
        return pic;
    }
    // Writes a record into the open looks file without telling the selector, which goes on showing
    // what it had until it is finalized or reset.
    void Add(OSType type, short id, const std::string& name, const void* bytes, size_t size) {
        const short saved = CurResFile();
        // AddResource adds to the current resource file, so the looks file is made current for the
        // call and the previous one is put back at the end.
        UseResFile(GetBrushLooksRsrcid());
        Handle h = NewHandle(Size(size));
        std::memcpy(*h, bytes, size);
        Str255 n;
        CopyCStringToPascal(name.c_str(), n, sizeof n);
        AddResource(h, type, id, n);
        // After AddResource the handle belongs to the resource file. Writing first puts the bytes
        // on disk, and detaching then turns it back into a plain handle that DisposeHandle may
        // free.
        WriteResource(h);
        DetachResource(h);
        DisposeHandle(h);
        UseResFile(saved);
    }
    void AddPICT(short id, const std::string& name, short rows, short columns) {
        PicHandle pic = Picture(rows, columns, 0x100);
        // Add copies the bytes into a handle of its own, so the picture can be killed right after
        // it.
        Add(FOUR_CHAR_CODE("PICT"), id, name, *pic, size_t(GetHandleSize(reinterpret_cast<Handle>(pic))));
        KillPicture(pic);
    }
    TestTempFolder folder;
    std::string path;
};

TEST_F(BrushLooks, SmallPicturesReadBackAndHostileOnesAreRefused) {
    LookPicture p;
    p.rows = 2;
    p.columns = 3;
    p.pixels = {1, 2, 3, 4, 5, 6};
    const std::vector<UInt8> bytes = pikt_bytes(p);
    // Eight bytes of bounds come first, then four big-endian bytes a pixel: 2 x 3 x 4 = 24. The
    // sixth and last pixel therefore starts at 8 + 20.
    EXPECT_EQ(bytes.size(), 8u + 24u);
    EXPECT_EQ(ReadBigEndian32(bytes.data() + 8 + 20), 6u);
    LookPicture back;
    ASSERT_TRUE(pikt_picture(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.pixels, p.pixels);
    // One byte short of the last pixel, then one byte short of the bounds themselves.
    EXPECT_FALSE(pikt_picture(bytes.data(), bytes.size() - 1, back));
    EXPECT_FALSE(pikt_picture(bytes.data(), 7, back));
    std::vector<UInt8> bad = bytes;
    WriteBigEndian16(bad.data(), 5);  // top below bottom
    EXPECT_FALSE(pikt_picture(bad.data(), bad.size(), back));
    // The top goes back to 0 so that the bottom alone is wrong: 32000 rows are claimed with only
    // 24 bytes of pixels behind them.
    WriteBigEndian16(bad.data(), 0);
    WriteBigEndian16(bad.data() + 4, 32000);
    EXPECT_FALSE(pikt_picture(bad.data(), bad.size(), back));
}

TEST_F(BrushLooks, PICTPreviewsAloneListEveryLookAtTheirOwnSize) {
    AddPICT(200, "Wide", 4, 10);
    AddPICT(201, "Tall", 12, 3);
    // Both records were written directly, so the shared selector is dropped and getInstance lists
    // the library afresh.
    CLookSelector::finalize();
    CLookSelector* s = CLookSelector::getInstance();
    ASSERT_EQ(s->GetCount(), 2);
    const auto* cell = dynamic_cast<const CLookSelector::CLookCellInfo*>(s->GetCell(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->look_id, 200);
    EXPECT_EQ(cell->preview_rows, 4);
    EXPECT_EQ(cell->preview_columns, 10);
    // In a picture 10 wide, index 11 is row 1, column 1, which shows that the rows are neither
    // padded nor scaled. The icon beside it has 900 pixels although the picture has only 40.
    EXPECT_EQ(cell->preview_icon[11], 0x100u + 11);
    EXPECT_EQ(cell->icon.size(), 900u);
    EXPECT_EQ(s->GetRsrcid(1), 201);
    // An index past the last look gives 0 rather than a resource id.
    EXPECT_EQ(s->GetRsrcid(2), 0);
    // Once a small picture is there, the small pictures alone are counted.
    LookPicture p;
    p.rows = p.columns = 1;
    p.pixels = {7};
    const std::vector<UInt8> b = pikt_bytes(p);
    Add(FOUR_CHAR_CODE("PIKT"), 202, "Dot", b.data(), b.size());
    Add(FOUR_CHAR_CODE("PIKT"), 203, "Dot too", b.data(), b.size());
    s->ResetData();
    EXPECT_EQ(s->GetCount(), 2);
    // The count is 2 before and after, so the selection tells the lists apart: 203 exists only as
    // a small picture.
    s->SelectByRsrcid(203);
    EXPECT_EQ(s->GetSelectedRsrcid(), 203);
    // An id that is not listed leaves the selection where it was.
    s->SelectByRsrcid(999);
    EXPECT_EQ(s->GetSelectedRsrcid(), 203);
}

TEST_F(BrushLooks, APreviewSamplesTheAreaAndBothPicturesShowTheSame) {
    canvas* doc = Doc(40, 80, 0x00FFFFFF);
    std::vector<UInt32> row(80);
    for (short y = 0; y < 40; ++y) {
        // Columns 0 to 14 get one colour and the rest another. The area cut below spans columns 10
        // to 19, so the edge falls inside it and the two ends of a preview row must differ.
        for (short x = 0; x < 80; ++x) row[size_t(x)] = UInt32(x < 15 ? 0x0000FF : 0xFF0000);
        RIP_pb_put(doc->pd, y, 0, 80, row.data());
    }
    PicHandle pict = nullptr;
    LookPicture pikt;
    // An area 10 wide: a step below a pixel, neighbouring columns sample one pixel.
    ASSERT_TRUE(make_brush_look_preview_of(doc, Rect{0, 10, 40, 20}, pict, pikt));
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(pikt.rows, kLookRows);
    EXPECT_EQ(pikt.columns, kLookColumns);
    EXPECT_EQ(pikt.pixels[0], 0x0000FFu);
    EXPECT_EQ(pikt.pixels[1], pikt.pixels[0]);
    EXPECT_EQ(pikt.pixels[kLookColumns - 1], 0xFF0000u);
    LookPicture drawn;
    // Drawing the PICT back into pixels must give the small picture exactly, so both come from the
    // same samples.
    ASSERT_TRUE(PICT_to_PIKT(pict, drawn));
    EXPECT_EQ(drawn.pixels, pikt.pixels);
    Str255 name;
    CopyCStringToPascal("Blue and red", name, sizeof name);
    ASSERT_TRUE(save_brush_look_pictures(name, pict, pikt));
    // Saving leaves the picture with the caller, who still has to kill it.
    KillPicture(pict);
    CLookSelector* s = CLookSelector::getInstance();
    ASSERT_EQ(s->GetCount(), 1);
    Str255 key;
    ASSERT_TRUE(s->GetKey(0, key));
    // The key is a Pascal string: its length is in byte 0 and its text starts at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key + 1), key[0]), "Blue and red");
    // Without a recording the look is named current but cannot be applied.
    EXPECT_FALSE(set_brush_looks(s->GetRsrcid(0)));
    EXPECT_EQ(current_brush_look_name()[0], name[0]);
    EXPECT_FALSE(export_look_to_file(folder / "out.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
}

TEST_F(BrushLooks, AnUnreadableLibraryKeepsTheOpenOne) {
    const short open = GetBrushLooksRsrcid();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the open is tried.
    std::ofstream(folder / "junk") << "not a resource file";
    EXPECT_FALSE(open_brush_looks_file(folder / "junk"));
    EXPECT_EQ(GetBrushLooksRsrcid(), open);
    EXPECT_EQ(GetBrushLooksFilePath(), path);
    // Opening the path that is already open succeeds and keeps the same reference number.
    EXPECT_TRUE(open_brush_looks_file(path));
    EXPECT_EQ(GetBrushLooksRsrcid(), open);
}

// Kept outside the test because the hook reading it is a lambda without captures, which cannot
// reach the fixture's folder.
std::string gDefaultLooks;

// The user's looks library, made by a first start and left empty by a crash before it reached
// the disk, is made again and opened at the next start; one with records in it is kept.
TEST_F(BrushLooks, ADefaultLibraryLeftEmptyIsMadeAgainAtStartUp) {
    gDefaultLooks = folder / "Default Looks";
    BrushLookHooks hooks{};
    hooks.default_library_path = [](short domain) {
        return domain == 3 ? gDefaultLooks : std::string();
    };
    install_brush_look_hooks(&hooks);
    // Leaves a file of zero bytes, less than even a resource file without records takes up.
    std::ofstream{gDefaultLooks};
    EXPECT_TRUE(open_start_up_looks_library(""));
    EXPECT_EQ(GetBrushLooksFilePath(), gDefaultLooks);
    EXPECT_EQ(std::filesystem::file_size(gDefaultLooks), ResForkEmptyFile().size());
    // Add writes to whichever looks file is open, here the default library just made again. The
    // second start must then leave the file at this larger size.
    AddPICT(128, "Kept", 4, 4);
    const auto kept = std::filesystem::file_size(gDefaultLooks);
    EXPECT_TRUE(open_start_up_looks_library(""));
    EXPECT_EQ(std::filesystem::file_size(gDefaultLooks), kept);
    install_brush_look_hooks(nullptr);
}

}  // namespace

namespace {

// Both alert callbacks append here, so the order of alerts across the two services can be checked.
std::vector<short> gLookAlerts;

// Edit Look of a text the user emptied: the look keeps its recording and the user is told.
TEST_F(BrushLooks, AnEditedLookLeftBlankKeepsItsRecordingAndSaysSo) {
    // Handlers left by other tests go first; the tables and the parser must then be ready before
    // the import below turns text into a recording.
    clear_script_handlers();
    ASSERT_TRUE(initialize_scripts());
    ASSERT_TRUE(init_parsing());
    BrushContentServices content{};
    content.caution_alrt = [](short alert) {
        gLookAlerts.push_back(alert);
        return short(1);  // Done
    };
    install_brush_content_services(&content);
    BrushFileServices files{};
    files.stop_alrt = [](short alert) {
        gLookAlerts.push_back(alert);
        return short(1);
    };
    install_brush_file_services(&files);
    BrushLookHooks hooks{};
    // Plays the part of the text editor: it overwrites the file it is given and is done before it
    // returns, so edit_look finds blank text.
    hooks.open_in_default_application = [](const std::string& path) {
        std::ofstream(path) << "  \n\t\n";  // the user empties the text and saves it
        return true;
    };
    install_brush_look_hooks(&hooks);
    gLookAlerts.clear();

    Str255 name;
    CopyCStringToPascal("Soft", name, sizeof name);
    std::ofstream(folder / "soft.txt") << "undo\n";
    ASSERT_EQ(import_brush_look(name, (folder / "soft.txt").c_str(), false), kLookImported);
    PicHandle pict = Picture(4, 4, 0x100);
    LookPicture pikt;
    ASSERT_TRUE(PICT_to_PIKT(pict, pikt));
    // Saved under the name the recording was imported with, so recording and pictures make up one
    // look and the count is 1.
    ASSERT_TRUE(save_brush_look_pictures(name, pict, pikt));
    KillPicture(pict);
    CLookSelector* s = CLookSelector::getInstance();
    ASSERT_EQ(s->GetCount(), 1);
    // A look plays without saving frames, which a script saving them would have started; the
    // switch is the user's again afterwards.
    const ScriptServices before = script_services();
    // A copy of the services in use with two entries replaced. The document is just some address
    // that is not null, and starts counts the calls that would begin frame output.
    ScriptServices frames = before;
    static int starts;
    starts = 0;
    frames.current_document = []() -> void* { return &starts; };
    frames.start_frame_output = [] { return ++starts > 0; };
    install_script_services(&frames);
    save_frames_on_playback = true;
    set_brush_looks(s->GetRsrcid(0));
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(save_frames_on_playback);
    save_frames_on_playback = false;
    install_script_services(&before);
    // edit_look takes no argument and works on the current look, so Soft must be current by now.
    // Only the length bytes are compared.
    ASSERT_EQ(current_brush_look_name()[0], name[0]);

    edit_look();
    EXPECT_EQ(gLookAlerts, (std::vector<short>{501, 621}));
    ASSERT_GE(find_brush_look(name), 0);
    // Exporting turns the stored recording back into text, so getting the imported line back shows
    // that the blank edit replaced nothing.
    ASSERT_TRUE(export_look_to_file(folder / "back.txt"));
    std::ifstream in(folder / "back.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "undo\n");

    install_brush_look_hooks(nullptr);
    install_brush_file_services(nullptr);
    install_brush_content_services(nullptr);
    clear_script_handlers();
    terminate_script_tables();
}

}  // namespace
