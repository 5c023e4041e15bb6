// File > Place as the program runs it: picked from the menu bar on the screen window, the
// picture chosen in the Open dialog, the Place dialog answered; the picture lands as a
// reference layer on top of the document's stack, recorded, and Edit > Undo takes it away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/files/FilesPaths.h"
#include "commands/handlers/EditCommands.h"
#include "commands/table/CommandTable.h"
#include "core/files/KVFile.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/transform/PlaceImage.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/native/NativeDocument.h"
#include "platform/core/PascalStrings.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/Volumes.h"
#include "tests/app/startup/ProgramWindowFixture.h"
#include "window/document/DocumentCreation.h"

namespace {

// Colours are 0xRRGGBB with no alpha byte, the form Shown() returns after masking.
constexpr UInt32 kRed = 0xFF0000, kBlue = 0x0000FF, kPaper = 0xFFFFFF;

// Fixture with one open 300 × 200 document. Place() drives the whole command from menu to dialog,
// Placed() and Shown() look at the document afterwards, and RecordedToken() looks at what was
// written to the session recording.
class FilePlace : public ProgramWindowTest {
protected:
    // The base class goes first because the document is made through the running program's
    // services. The recording channel is fetched last, once the document exists.
    void SetUp() override {
        ProgramWindowTest::SetUp();
        install_edit_menu_undo_services();
        InstallMipServices();
        // These dialog globals outlive a test, and a placing that ends in OK leaves this one at 0,
        // so it is put back to 1 for every test.
        place_first_use = 1;
        const new_picture_request r{300, 200, 72.0, 1, 1, 1, 0xFFFFFFFF, 0};
        const TKVStringUTF8 name("Study");
        doc = file_command_services().new_file(r, &name);
        ASSERT_NE(doc, nullptr);
        recording = Recording();
    }
    void TearDown() override {
        // The services and the picture access are process-wide, so they are cleared while the base
        // fixture is still up and do not reach the next test.
        install_place_services(nullptr);
        RIP_SetPictureAccess(nullptr);
        ProgramWindowTest::TearDown();
    }

    // A 40 × 20 picture, red on its left half and blue on its right.
    std::string Picture(const std::string& name) {
        std::vector<UInt32> pixels(40 * 20);
        // Pixels are stored row by row, so (x, y) is at y * 40 + x: index 59 is the blue right end
        // of row 1 and index 60 the red start of row 2.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) pixels[size_t(y * 40 + x)] = x < 20 ? kRed : kBlue;
        const std::string file = tmp / name;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a string.
        EXPECT_EQ(write_image_file(file, ImageFileFormat::PNG, 40, 20, pixels), kImageReadNoErr);
        return file;
    }
    // File > Place picked from the menu bar, every answer used.
    void PickPlace(DialogAnswerer& answers) {
        // The click runs the command to its end, dialogs included, so answers left over afterwards
        // mean that an expected dialog did not come up.
        ClickFileMenu();
        EXPECT_TRUE(answers.failures().empty())
            << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
    }
    void Place(const std::string& file, Answer dialog) {
        DialogAnswerer answers;
        answers.PickMenuItem("File", {"Place"}).OpenFiles({file}).Then(std::move(dialog));
        PickPlace(answers);
    }
    // The children form a ring, so the link before the list head is the last child, which is the
    // top of the stack. Null means either no children or a top child that is not a layer.
    layer* Placed() {
        if (emptyqueue(&doc->children)) return nullptr;
        return dynamic_cast<layer*>(cruiser::FromLink(doc->children.previous));
    }
    UInt32 Shown(int x, int y) {
        UInt32 p = 0;
        // The row comes before the column in this call, the reverse of Shown()'s own arguments.
        // The mask drops the top byte so results compare with kRed, kBlue and kPaper.
        pb_get_composited(doc, short(y), short(x), 1, &p, false, false, false);
        return p & 0xFFFFFF;
    }
    UInt32 OnScreen(short x, short y) { return ShownOnScreen(doc, x, y); }
    // Where a w × h picture centred on a window point has its top-left, in the picture.
    Point CornerAt(Point window, short w, short h) {
        // The size is turned into window units before it is halved, so the centring is done at the
        // window's zoom. With 40 × 20 unchanged, a window point at h 150, v 100 gives a corner at
        // h 130, v 90, which is then taken back to picture coordinates.
        doc->_picture_to_window_pair(&w, &h);
        const Point corner{short(window.v - h / 2), short(window.h - w / 2)};
        Point p;
        doc->_window_point_to_picture_point(&corner, &p);
        return p;
    }
    // The same for the middle of the visible part.
    Point ExpectedCorner(short w, short h) {
        return CornerAt(Point{short((doc->view_rect.top + doc->view_rect.bottom) / 2),
                              short((doc->view_rect.left + doc->view_rect.right) / 2)},
                        w, h);
    }
    // The last recorded `place` token's bytes; empty when none was recorded.
    std::vector<UInt8> RecordedToken() {
        const std::vector<UInt8> b = written_bytes(recording);
        std::vector<UInt8> found;
        // Walks the recording token by token: a two-byte code at 0, a four-byte length at 4, and
        // the length counts the eight-byte header too. The condition makes sure a whole header can
        // be read.
        for (size_t at = 0; at + 8 <= b.size();) {
            const size_t length = size_t(be32(b, at + 4));
            // A length under 8 could leave the position where it is and loop for ever, and one
            // past the end would copy bytes that are not there, so either ends the walk.
            if (length < 8 || at + length > b.size()) break;
            // A later match replaces an earlier one, so after several placings the newest token is
            // returned.
            if (be16(b, at) == kPlaceToken) found.assign(b.begin() + long(at), b.begin() + long(at + length));
            at += length;
        }
        return found;
    }
    // Its two flags; false when none was recorded.
    bool RecordedPlace(SInt16* retain, SInt16* pyramid) {
        // The flags sit at bytes 8 and 10, so 12 bytes are needed. On false the outputs are left
        // as they were, which is why callers start them at -1.
        const std::vector<UInt8> t = RecordedToken();
        if (t.size() < 12) return false;
        *retain = SInt16(be16(t, 8));
        *pyramid = SInt16(be16(t, 10));
        return true;
    }
    static UInt16 be16(const std::vector<UInt8>& b, size_t at) { return UInt16(b[at] << 8 | b[at + 1]); }
    // Tokens are big-endian: 00 00 01 2C is 300. The bytes are widened to UInt32 before the shift,
    // since a byte of 0x80 or more shifted by 24 would not fit a signed int.
    static UInt32 be32(const std::vector<UInt8>& b, size_t at) {
        return UInt32(b[at]) << 24 | UInt32(b[at + 1]) << 16 | UInt32(b[at + 2]) << 8 | b[at + 3];
    }

    canvas* doc = nullptr;
    session_channel* recording = nullptr;
};

TEST_F(FilePlace, OKPlacesThePictureInTheMiddleOnTopAndUndoTakesItAway) {
    Place(Picture("place.png"), TypedAnswer({}, kPlaceOK));
    layer* l = Placed();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::string(l->name.StrGet()), "place.png");
    EXPECT_EQ(l->ref_kind, kRefPicture);
    EXPECT_EQ(doc->floating_picture, l);
    EXPECT_TRUE(l->selected);
    EXPECT_EQ(l->opacity, 0xFFFF);
    const Point corner = ExpectedCorner(40, 20);
    EXPECT_EQ(l->bounds.left, corner.h);
    EXPECT_EQ(l->bounds.top, corner.v);
    EXPECT_EQ(l->bounds.right - l->bounds.left, 40);
    EXPECT_EQ(l->bounds.bottom - l->bounds.top, 20);
    // The six samples pin down the edges: columns 0 to 19 are red, 20 to 39 blue, and one pixel
    // outside on either side is still paper.
    EXPECT_EQ(Shown(corner.h, corner.v), kRed);
    EXPECT_EQ(Shown(corner.h + 19, corner.v + 19), kRed);
    EXPECT_EQ(Shown(corner.h + 20, corner.v), kBlue);
    EXPECT_EQ(Shown(corner.h + 39, corner.v + 19), kBlue);
    EXPECT_EQ(Shown(corner.h - 1, corner.v), kPaper);
    EXPECT_EQ(Shown(corner.h + 40, corner.v + 20), kPaper);
    SInt16 retain = -1, pyramid = -1;
    ASSERT_TRUE(RecordedPlace(&retain, &pyramid));
    EXPECT_EQ(retain, 0);
    EXPECT_EQ(pyramid, 0);
    // The token: header, the flags, the layer's twelve transform values in their order, then
    // the file's colon path padded to even.
    const std::vector<UInt8> token = RecordedToken();
    char colon[256] = {0};
    FSSpec spec{};
    const std::string file = tmp / "place.png";
    Str255 name;
    c2pstrcpy(name, file.c_str());
    // The spec supplies the volume and parent folder numbers that filepath() needs to build the
    // same colon path the command recorded.
    ASSERT_EQ(FSMakeFSSpec(0, 0, name, &spec), noErr);
    filepath("place.png", spec.vRefNum, spec.parID, colon);
    ASSERT_NE(colon[0], 0);
    const size_t n = std::strlen(colon);
    // 60 is the 8-byte header, two 2-byte flags and twelve 4-byte values. The path follows as a
    // length byte and n characters, rounded up to even: n = 9 takes 10 bytes, n = 10 takes 12.
    ASSERT_EQ(token.size(), 60 + ((n + 2) & ~size_t(1)));
    EXPECT_EQ(be32(token, 4), token.size());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(SInt32(be32(token, 12 + 4 * size_t(i))), l->ref_transform.v[i]) << i;
    EXPECT_EQ(token[60], n);
    EXPECT_EQ(std::string(token.begin() + 61, token.begin() + 61 + long(n)), colon);
    // The dialog is remembered where OK left it.
    EXPECT_EQ(place_first_use, 0);
    // The window shows it.
    EXPECT_EQ(OnScreen(corner.h + 5, corner.v + 5), kRed);
    EXPECT_EQ(OnScreen(corner.h + 35, corner.v + 15), kBlue);

    // Undo must remove the layer and also clear floating_picture, which would otherwise still
    // point at the layer taken away.
    execute_command("MenuEdit|Undo", CMDParams(0, 0, true));
    EXPECT_EQ(Placed(), nullptr);
    EXPECT_EQ(doc->floating_picture, nullptr);
    EXPECT_EQ(Shown(corner.h, corner.v), kPaper);
}

TEST_F(FilePlace, ANativeDocumentIsPlacedFlattenedWithItsLayers) {
    // A native document of the program's own: the red and blue halves on its canvas, and a
    // green layer over the top-left corner.
    const std::string file = tmp / "layered.rif";
    // The height comes first here: 20 rows by 40 columns.
    canvas* source = make_picture(20, 40, TKVStringUTF8(file.c_str()), 0xFFFFFFFF, false);
    ASSERT_NE(source, nullptr);
    for (short y = 0; y < 20; ++y) {
        std::vector<UInt32> row(40);
        for (short x = 0; x < 40; ++x) row[size_t(x)] = 0xFF000000u | (x < 20 ? kRed : kBlue);
        RIP_pb_put(source->pd, y, 0, 40, row.data());
    }
    // A Rect is top, left, bottom, right, so this box is 8 wide and 5 high.
    const Rect corner_box{0, 0, 5, 8};
    layer* green = make_floating_picture(source, &corner_box, 0xFF00FF00);
    ASSERT_NE(green, nullptr);
    green->bounds = corner_box;
    // The origin is the offset that brings the layer's data to its bounds: data_left plus origin_h
    // gives the box's left again, and likewise for the top.
    green->origin_h = short(corner_box.left - green->data_left);
    green->origin_v = short(corner_box.top - green->data_top);
    source->AppendChild(green);
    {
        // The inner block closes the stream, so the file is complete on disk before it is placed.
        std::ofstream out(file, std::ios::binary);
        ASSERT_EQ(write_RIFF(&out, source, true, false), 0);
    }
    // With the source gone, the pixels checked below can come from the file alone.
    dispose_picture(source);

    Place(file, TypedAnswer({}, kPlaceOK));
    layer* l = Placed();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::string(l->name.StrGet()), "layered.rif");
    EXPECT_EQ(l->ref_kind, kRefPicture);
    EXPECT_EQ(l->bounds.right - l->bounds.left, 40);
    EXPECT_EQ(l->bounds.bottom - l->bounds.top, 20);
    const Point corner = ExpectedCorner(40, 20);
    EXPECT_EQ(Shown(corner.h, corner.v), 0x00FF00u);
    // Right and bottom are exclusive, so (7, 4) is the last green pixel of the 8 × 5 layer and (8,
    // 4) shows the red beneath it.
    EXPECT_EQ(Shown(corner.h + 7, corner.v + 4), 0x00FF00u);
    EXPECT_EQ(Shown(corner.h + 8, corner.v + 4), kRed);
    EXPECT_EQ(Shown(corner.h + 19, corner.v + 19), kRed);
    EXPECT_EQ(Shown(corner.h + 20, corner.v), kBlue);
    EXPECT_EQ(Shown(corner.h + 39, corner.v + 19), kBlue);
    // One document still: the placed one is read, never opened.
    EXPECT_EQ(buffers.size(), 1u);
}

TEST_F(FilePlace, TheDialogsScaleAndOptionsShapeThePlacing) {
    // One run of the dialog: the texts typed and items clicked, whether an alert follows, and the
    // layer size and pyramid flag expected. The picture is 40 × 20, so 50 % of both sides gives 20
    // × 10, and a refused scale leaves 40 × 20.
    struct Case {
        const char* what;
        std::vector<std::pair<short, std::string>> texts;
        std::vector<short> clicks;
        bool alert;  // the kit refuses the text with an alert
        short width, height, pyramid;
    } cases[] = {
        {"50 % constrained scales both sides", {{kPlaceHScale, "50"}}, {kPlaceHScale}, false, 20, 10, 0},
        {"unconstrained, the height alone", {{kPlaceVScale, "50"}}, {kPlaceConstrain, kPlaceVScale}, false, 40, 10, 0},
        {"above 1000 % refused", {{kPlaceHScale, "5000"}}, {kPlaceHScale}, true, 40, 20, 0},
        {"below 0.1 % refused", {{kPlaceHScale, "0.05"}}, {kPlaceHScale}, true, 40, 20, 0},
        {"not a number refused", {{kPlaceHScale, "big"}}, {kPlaceHScale}, true, 40, 20, 0},
        // No mask in the picture: placed as if unchecked, and recorded so.
        {"retain mask without a mask", {}, {kPlaceRetainMask}, false, 40, 20, 0},
        {"pyramid kept as the choice", {}, {kPlacePyramid}, false, 40, 20, 1},
    };
    const std::string file = Picture("place.png");
    for (const Case& c : cases) {
        DialogAnswerer answers;
        answers.PickMenuItem("File", {"Place"}).OpenFiles({file}).Then(
            TypedAnswer(c.texts, kPlaceOK, c.clicks));
        // A refused text is the kit's alert, and the scale stays as it was.
        if (c.alert) answers.PressButton(AskKind::Alert, 1);
        PickPlace(answers);
        layer* l = Placed();
        ASSERT_NE(l, nullptr) << c.what;
        EXPECT_EQ(l->bounds.right - l->bounds.left, c.width) << c.what;
        EXPECT_EQ(l->bounds.bottom - l->bounds.top, c.height) << c.what;
        EXPECT_EQ(ref_retain_mask(*l), 0) << c.what;
        SInt16 retain = -1, pyramid = -1;
        // The recording keeps growing through the loop, but the token read is the last one, which
        // belongs to this case.
        ASSERT_TRUE(RecordedPlace(&retain, &pyramid)) << c.what;
        EXPECT_EQ(retain, 0) << c.what;
        EXPECT_EQ(pyramid, c.pyramid) << c.what;
        // Undone so that the next case starts with no layer, and Placed() cannot return this
        // one's.
        execute_command("MenuEdit|Undo", CMDParams(0, 0, true));
        EXPECT_EQ(Placed(), nullptr) << c.what;
    }
}

TEST_F(FilePlace, APictureTooLargeToBeALayerIsTheMemoryAlertAndPlacesNothing) {
    const std::string file = tmp / "wide.png";
    // At the 1000 % typed below, 4000 columns become 40000, more than the 32767 a signed 16-bit
    // value can hold. 1000 % itself is within the dialog's limit, so the alert is about the size
    // and not the scale.
    ASSERT_EQ(write_image_file(file, ImageFileFormat::PNG, 4000, 1, std::vector<UInt32>(4000, kRed)),
              kImageReadNoErr);
    DialogAnswerer answers;
    answers.PickMenuItem("File", {"Place"}).OpenFiles({file}).Then(
        TypedAnswer({{kPlaceHScale, "1000"}}, kPlaceOK, {kPlaceHScale}));
    answers.PressButton(AskKind::Alert, 1);
    PickPlace(answers);
    EXPECT_EQ(Placed(), nullptr);
    SInt16 retain = -1, pyramid = -1;
    EXPECT_FALSE(RecordedPlace(&retain, &pyramid));
    // The alert comes after the menu pick and both dialogs, so it is the last thing asked.
    const Asked& alert = answers.asked().back();
    ASSERT_EQ(alert.kind, AskKind::Alert);
    bool says_memory = false;
    for (const std::string& line : alert.lines) says_memory |= line.find("memory") != std::string::npos;
    EXPECT_TRUE(says_memory) << DescribeAsked(alert);
}

TEST_F(FilePlace, CancelPlacesNothingAndALongNameIsCutTo32Characters) {
    // The name has 26 letters, 10 digits and ".png", 40 characters in all. The first 32 are the
    // letters and "012345", so the extension is lost with the rest.
    const std::string file = Picture("abcdefghijklmnopqrstuvwxyz0123456789.png");
    Place(file, TypedAnswer({}, kPlaceCancel));
    EXPECT_EQ(Placed(), nullptr);
    SInt16 retain = -1, pyramid = -1;
    EXPECT_FALSE(RecordedPlace(&retain, &pyramid));
    // Cancel must not count as a first use; OK is what turns this to 0.
    EXPECT_EQ(place_first_use, 1);

    Place(file, TypedAnswer({}, kPlaceOK));
    layer* l = Placed();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::string(l->name.StrGet()), "abcdefghijklmnopqrstuvwxyz012345");
}

TEST_F(FilePlace, AClickInTheDocumentPlacesThePictureCentredOnTheClick) {
    // The dialog away from the document, where it was last accepted.
    place_first_use = 0;
    place_dialog_left = 700;
    place_dialog_top = 500;
    canvas* image = file_command_services().read_picture(Picture("place.png"), true);
    ASSERT_NE(image, nullptr);
    Rect content{};
    ASSERT_EQ(GetWindowBounds(doc->window, kWindowContentRgn, &content), noErr);
    // A point in the window's own coordinates, 30 down and 50 right of the visible part's corner.
    // The content's left and top are added below, because mouse events are given in screen
    // coordinates.
    const Point local{short(doc->view_rect.top + 30), short(doc->view_rect.left + 50)};
    // Both events are queued before the call, since place_image_reference() does not return until
    // the placing is settled and nothing could be sent from here meanwhile.
    InjectMouse(kEventMouseDown, short(content.left + local.h), short(content.top + local.v));
    InjectMouse(kEventMouseUp, short(content.left + local.h), short(content.top + local.v));
    // An empty Pascal string: one length byte of 0.
    const unsigned char path[] = {0};
    ASSERT_TRUE(place_image_reference(image, nullptr, path));
    layer* l = Placed();
    ASSERT_NE(l, nullptr);
    const Point expected = CornerAt(local, 40, 20);
    EXPECT_EQ(l->bounds.left, expected.h);
    EXPECT_EQ(l->bounds.top, expected.v);
    EXPECT_EQ(Shown(expected.h, expected.v), kRed);
    // A click does not move the remembered place of the dialog.
    EXPECT_EQ(place_dialog_left, 700);
    EXPECT_EQ(place_dialog_top, 500);
}

TEST_F(FilePlace, ReturnPlacesUnderTheOutlineWhileThePointerRestsOverTheDocument) {
    place_first_use = 0;
    place_dialog_left = 700;
    place_dialog_top = 500;
    Rect content{};
    ASSERT_EQ(GetWindowBounds(doc->window, kWindowContentRgn, &content), noErr);
    const Point local{short(doc->view_rect.top + 30), short(doc->view_rect.left + 50)};
    // Both passes start with the pointer over the document. If it is still there at Return, the
    // picture is centred on it; if it has left, the picture goes to the middle of the visible
    // part.
    struct Case {
        const char* what;
        bool moves_away;  // the pointer leaves the document before Return
    } cases[] = {{"resting over the document", false}, {"moved off the document", true}};
    for (const Case& c : cases) {
        // The picture is read afresh for each pass, so the second does not depend on what the
        // first placing did with its image.
        canvas* image = file_command_services().read_picture(Picture("place.png"), true);
        ASSERT_NE(image, nullptr);
        InjectMouse(kEventMouseMoved, short(content.left + local.h), short(content.top + local.v));
        // The pointer (maybe) moves off, then Return is typed, while the dialog waits.
        EventLoopTimerRef away = nullptr, typed = nullptr;
        if (c.moves_away)
            InstallEventLoopTimer(GetMainEventLoop(), 0.2, 0, [](EventLoopTimerRef, void*) {
                InjectMouse(kEventMouseMoved, 2, 2);
            }, nullptr, &away);
        // Timers stand in for the user while the call below is waiting. An interval of 0 makes
        // each fire once, and 0.2 s before 0.4 s makes the pointer leave before Return is typed.
        InstallEventLoopTimer(GetMainEventLoop(), 0.4, 0, [](EventLoopTimerRef, void*) {
            InjectKey(kVK_Return, '\r', 0, true);
            InjectKey(kVK_Return, '\r', 0, false);
        }, nullptr, &typed);
        const unsigned char path[] = {0};
        // The result is kept and asserted only after the timers are removed; a failed ASSERT here
        // would return with them still installed.
        const bool placed = place_image_reference(image, nullptr, path);
        if (away) RemoveEventLoopTimer(away);
        RemoveEventLoopTimer(typed);
        ASSERT_TRUE(placed) << c.what;
        layer* l = Placed();
        ASSERT_NE(l, nullptr) << c.what;
        const Point corner = c.moves_away ? ExpectedCorner(40, 20) : CornerAt(local, 40, 20);
        EXPECT_EQ(l->bounds.left, corner.h) << c.what;
        EXPECT_EQ(l->bounds.top, corner.v) << c.what;
        execute_command("MenuEdit|Undo", CMDParams(0, 0, true));
    }
}

TEST(FilePlacePaths, AFileInAKnownFolderHasTheColonFormOfItsFullPath) {
    TestTempFolder tmp;
    const std::string folder = tmp / "pictures";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The number returned stands for the folder in filepath(), in the place of a parent folder
    // number; 0 would mean that it could not be remembered.
    const long id = remember_folder(folder);
    ASSERT_NE(id, 0);
    FSVolumeRefNum volume = 0;
    ASSERT_EQ(FSVolumeOfPath(folder.c_str(), &volume), noErr);
    char path[256] = {0};
    filepath("photo.png", volume, id, path);
    const std::string colon(path);
    ASSERT_FALSE(colon.empty());
    // The file is named in the colon form of its folders: the core library's colon form of
    // the file's full path.
    TKVString1023 hfs;
    ASSERT_EQ(TKVFile::ConvertPOSIXtoHFS(TKVStringUTF8((folder + "/photo.png").c_str()), hfs),
              kKVNoErr);
    EXPECT_EQ(colon, std::string(hfs));
    EXPECT_NE(colon.find(":pictures:photo.png"), std::string::npos) << colon;

    // An unknown folder, and a path that would not fit, give no path.
    filepath("photo.png", volume, id + 1000000, path);
    EXPECT_EQ(path[0], 0);
    // 250 characters after a folder part that has at least ":pictures:" come to 260 or more, past
    // the 255 that fit in the 256-byte buffer with its terminator.
    filepath(std::string(250, 'n').c_str(), volume, id, path);
    EXPECT_EQ(path[0], 0);
}

}  // namespace
