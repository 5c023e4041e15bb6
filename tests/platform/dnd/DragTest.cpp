// Drags between the program's windows, and files dropped on the screen by other programs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/ae/AppleEvents.h"
#include "platform/dnd/Drag.h"
#include "platform/dnd/DragOut.h"
#include "platform/dnd/FileDrop.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/DragScript.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr FlavorType kBrushFlavor = FOUR_CHAR_CODE("brus");

// What a drop target heard, and how it answers an enter.
struct Target {
    bool accept = true;
    std::vector<UInt32> kinds;
    std::string received;
    std::vector<Point> mouse;  // where the drag was at each event
};

OSStatus OnDrag(EventHandlerCallRef, EventRef e, void* data) {
    auto* t = static_cast<Target*>(data);
    t->kinds.push_back(GetEventKind(e));
    DragRef drag = nullptr;
    GetEventParameter(e, kEventParamDragRef, typeDragRef, nullptr, sizeof drag, nullptr, &drag);
    Point at{0, 0};
    GetDragMouse(drag, &at, nullptr);
    t->mouse.push_back(at);
    switch (GetEventKind(e)) {
        case kEventControlDragEnter: {
            const Boolean would = t->accept;
            SetEventParameter(e, kEventParamControlWouldAcceptDrop, typeBoolean, sizeof would,
                              &would);
            return noErr;
        }
        case kEventControlDragReceive: {
            UInt16 items = 0;
            CountDragItems(drag, &items);
            for (UInt16 i = 1; i <= items; ++i) {
                DragItemRef item = 0;
                GetDragItemReferenceNumber(drag, i, &item);
                Size size = 0;
                if (GetFlavorDataSize(drag, item, kBrushFlavor, &size) != noErr) continue;
                std::string bytes(size_t(size), '\0');
                GetFlavorData(drag, item, kBrushFlavor, bytes.data(), &size, 0);
                t->received += bytes;
            }
            return noErr;
        }
        default:
            return noErr;
    }
}

class Drags : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        source = Window(kDocumentWindowClass, Rect{100, 100, 300, 300},
                        kWindowStandardHandlerAttribute);
        palette = Window(kFloatingWindowClass, Rect{100, 400, 300, 600},
                         kWindowStandardHandlerAttribute);
        const Rect r{20, 20, 120, 120};
        CreateUserPaneControl(palette, &r, 0, &pane);
        SetControlDragTrackingEnabled(pane, true);
        SetAutomaticControlDragTrackingEnabledForWindow(palette, true);
        static const EventTypeSpec kinds[] = {
            {kEventClassControl, kEventControlDragEnter},
            {kEventClassControl, kEventControlDragWithin},
            {kEventClassControl, kEventControlDragLeave},
            {kEventClassControl, kEventControlDragReceive},
        };
        InstallEventHandler(GetControlEventTarget(pane), OnDrag, 4, kinds, &target, nullptr);
    }
    // A drag of the bytes from a press in the source window over the moves to the release.
    OSErr DragTo(const std::string& bytes, const std::vector<Point>& moves) {
        DragRef drag = nullptr;
        EXPECT_EQ(NewDrag(&drag), noErr);
        EXPECT_EQ(AddDragItemFlavor(drag, 1, kBrushFlavor, bytes.data(), Size(bytes.size()), 0),
                  noErr);
        EXPECT_EQ(AddDragItemFlavor(drag, 1, kBrushFlavor, "x", 1, 0), duplicateFlavorErr);
        ChangeDragBehaviors(drag, 0, kDragBehaviorZoomBackAnimation);
        const OSErr err = TrackDragThrough(drag, Point{150, 150}, moves, [](UInt32 kind, short h, short v) {
            Mouse(kind, h, v);
        });
        EXPECT_EQ(DisposeDrag(drag), noErr);
        return err;
    }
    WindowRef source = nullptr, palette = nullptr;
    ControlRef pane = nullptr;
    Target target;
};

TEST_F(Drags, ADragOntoAControlOfAnotherWindowEntersMovesWithinAndIsReceived) {
    const std::string payload(1508, '\x5A');
    EXPECT_EQ(DragTo(payload, {Point{160, 160}, Point{150, 450}, Point{160, 460}}), noErr);
    EXPECT_EQ(target.kinds, (std::vector<UInt32>{kEventControlDragEnter, kEventControlDragWithin,
                                                 kEventControlDragReceive}));
    EXPECT_EQ(target.received, payload);
    ASSERT_EQ(target.mouse.size(), 3u);
    EXPECT_EQ(target.mouse[0].h, 450);  // the drag's mouse is where each event happened
    EXPECT_EQ(target.mouse[1].v, 160);
}

TEST_F(Drags, ARefusedEnterLeavesTheDropUnacceptedAndLeavingIsHeard) {
    target.accept = false;
    EXPECT_EQ(DragTo("abc", {Point{150, 450}, Point{160, 460}}), dragNotAcceptedErr);
    EXPECT_EQ(target.kinds, (std::vector<UInt32>{kEventControlDragEnter, kEventControlDragWithin,
                                                 kEventControlDragLeave}));
    EXPECT_TRUE(target.received.empty());

    // Passing over and out, or over a window without automatic tracking, receives nothing.
    target = Target{};
    EXPECT_EQ(DragTo("abc", {Point{150, 450}, Point{150, 550}}), dragNotAcceptedErr);
    EXPECT_EQ(target.kinds, (std::vector<UInt32>{kEventControlDragEnter, kEventControlDragLeave}));
    target = Target{};
    SetAutomaticControlDragTrackingEnabledForWindow(palette, false);
    EXPECT_EQ(DragTo("abc", {Point{150, 450}}), dragNotAcceptedErr);
    EXPECT_TRUE(target.kinds.empty());
}

TEST_F(Drags, FlavoursAreCountedTypedSizedAndReadWithinTheirBytes) {
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    AddDragItemFlavor(drag, 7, kBrushFlavor, "hello", 5, 0);
    AddDragItemFlavor(drag, 7, FOUR_CHAR_CODE("TEXT"), "", 0, 0);
    AddDragItemFlavor(drag, 9, FOUR_CHAR_CODE("TEXT"), "x", 1, 0);
    UInt16 items = 0, flavors = 0;
    CountDragItems(drag, &items);
    EXPECT_EQ(items, 2);
    DragItemRef ref = 0;
    GetDragItemReferenceNumber(drag, 1, &ref);
    EXPECT_EQ(ref, 7u);
    EXPECT_EQ(GetDragItemReferenceNumber(drag, 3, &ref), badDragItemErr);
    CountDragItemFlavors(drag, 7, &flavors);
    EXPECT_EQ(flavors, 2);
    FlavorType type = 0;
    GetFlavorType(drag, 7, 2, &type);
    EXPECT_EQ(type, FOUR_CHAR_CODE("TEXT"));
    char buf[8] = {};
    Size size = 3;
    ASSERT_EQ(GetFlavorData(drag, 7, kBrushFlavor, buf, &size, 2), noErr);
    EXPECT_EQ(std::string(buf, size_t(size)), "llo");
    size = 8;
    EXPECT_EQ(GetFlavorData(drag, 7, kBrushFlavor, buf, &size, 6), cantGetFlavorErr);
    EXPECT_EQ(GetFlavorDataSize(drag, 9, kBrushFlavor, &size), badDragFlavorErr);
    EXPECT_EQ(GetFlavorDataSize(drag, 8, kBrushFlavor, &size), badDragItemErr);
    DisposeDrag(drag);
    EXPECT_EQ(CountDragItems(drag, &items), badDragRefErr);
}

TEST(FileDrop, OnlyLocalFileURLsAreTaken) {
    const std::string list =
        "# a comment\r\n"
        "file:///home/ann/Pictures/sky%20blue.png\r\n"
        "file://localhost/tmp/a.riff\n"
        "file://elsewhere/tmp/b.riff\n"
        "http://example.com/c.png\n"
        "file:relative.png\n"
        "file:///tmp/nul%00byte\n"
        "file:///tmp/bad%zz\n"
        "file:/tmp/short.png";
    EXPECT_EQ(LocalFilesOfURIList(list),
              (std::vector<std::string>{"/home/ann/Pictures/sky blue.png", "/tmp/a.riff",
                                        "/tmp/short.png"}));
    EXPECT_TRUE(LocalFilesOfURIList(std::string(kMaxURIListBytes + 1, 'f')).empty());
    std::string many;
    for (size_t i = 0; i < kMaxDroppedFiles + 10; ++i) many += "file:///tmp/f\n";
    EXPECT_EQ(LocalFilesOfURIList(many).size(), kMaxDroppedFiles);
}

// A line holding a byte a URL must escape is left out, as an escaped NUL is: its path would
// hold the byte. The lines around it are still taken.
TEST(FileDrop, ALineWithARawByteAURLMustEscapeIsLeftOut) {
    const std::string raw[] = {std::string("\0", 1), "\x01", "\x1f", "\x7f", " ", "\"",
                               "<", "\\", "|", "\xc3\xa9", "\xff"};
    for (const std::string& byte : raw) {
        SCOPED_TRACE(testing::PrintToString(byte));
        const std::string list = "file:///tmp/before.png\r\nfile:///etc/hostname" + byte +
                                 ".png\r\nfile:///tmp/after.png\r\n";
        EXPECT_EQ(LocalFilesOfURIList(list),
                  (std::vector<std::string>{"/tmp/before.png", "/tmp/after.png"}));
    }
    // Escaped, the same bytes other than NUL are a path's own.
    EXPECT_EQ(LocalFilesOfURIList("file:///tmp/a%01%20%C3%A9%7C.png"),
              (std::vector<std::string>{"/tmp/a\x01 \xc3\xa9|.png"}));
}

TEST(FileDrop, DroppedFilesThatExistBecomeOneOpenDocumentsEvent) {
    TestTempFolder folder;
    const std::string path = folder.path() + "/dropped file.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    AEFlushQueuedEvents();
    EXPECT_EQ(DropURIList("file:///nowhere/at/all.png\n"), fnfErr);
    EXPECT_EQ(AECountQueuedEvents(), 0);
    std::string url = "file://";
    for (char c : path) url += c == ' ' ? std::string("%20") : std::string(1, c);
    EXPECT_EQ(DropURIList(url + "\nhttp://example.com/x.png\n"), noErr);
    EXPECT_EQ(AECountQueuedEvents(), 1);
    AEFlushQueuedEvents();
}

// A picture dragged in as PNG data is written to a private folder of its own and opened; data
// that is not PNG is refused and leaves nothing.
TEST(FileDrop, DroppedPNGDataBecomesAFileThatIsOpened) {
    TestTempFolder folder;
    AEFlushQueuedEvents();
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "the rest of the picture";
    for (const std::string& bad : {std::string("GIF89a not a png"), std::string("\x89PNG\r\n\x1a\n", 8), std::string()})
        EXPECT_EQ(DropPictureData(bad, folder.path()), paramErr);
    EXPECT_EQ(AECountQueuedEvents(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(DropPictureData(png, folder.path() + "/missing"), ioErr);
    EXPECT_EQ(DropPictureData(png, folder.path()), noErr);
    EXPECT_EQ(AECountQueuedEvents(), 1);
    AEFlushQueuedEvents();
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path()))
        if (e.is_regular_file()) {
            ++files;
            EXPECT_EQ(e.path().filename(), "Dropped Picture.png");
            std::ifstream in(e.path(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), png);
            EXPECT_EQ(std::filesystem::status(e.path().parent_path()).permissions() & std::filesystem::perms::others_read,
                      std::filesystem::perms::none);
        }
    EXPECT_EQ(files, 1);
    // The program makes them in the user's cached-data folder, which a run's home holds.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(DroppedPicturesParent(), cache && *cache ? std::string(cache) : std::string(home) + "/.cache");
}

// The folders of pictures dropped in and dragged out last while the program runs (a document
// opened from one, or a drag's receiver, may still read its file) and go as it ends.
TEST(FileDrop, PictureFoldersGoWhenTheProgramEnds) {
    TestTempFolder folder;
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "the rest of the picture";
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const bool dropped = DropPictureData(png, folder.path()) == noErr;
        const std::string out = WriteDraggedOutPicture(std::vector<UInt8>(png.begin(), png.end()),
                                                       "Layer 1", folder.path());
        const bool readable = !out.empty() && std::filesystem::file_size(out) == png.size();
        AEFlushQueuedEvents();
        std::fflush(nullptr);
        // Ends as the program does; the answer is read from what is left in the folder.
        std::exit(dropped && readable ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the child could not write its pictures";
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // Made here, they are there until removed.
    ASSERT_EQ(DropPictureData(png, folder.path()), noErr);
    AEFlushQueuedEvents();
    EXPECT_FALSE(std::filesystem::is_empty(folder.path()));
    RemovePictureFolders();
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A picture dragged out is offered as a file of its own named by the picture, in a private
// folder; data that is not PNG, or a folder that cannot be made, leaves nothing and no file.
TEST(DragOut, APictureDraggedOutIsWrittenAsAFileOfItsOwn) {
    TestTempFolder folder;
    const std::string head("\x89PNG\r\n\x1a\n", 8);
    const std::vector<UInt8> png(head.begin(), head.end()), bad{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0};
    std::vector<UInt8> picture = png;
    picture.insert(picture.end(), {1, 2, 3, 4});
    EXPECT_EQ(WriteDraggedOutPicture(bad, "Layer 1", folder.path()), "");
    EXPECT_EQ(WriteDraggedOutPicture(png, "Layer 1", folder.path()), "") << "a signature alone is no picture";
    EXPECT_EQ(WriteDraggedOutPicture(picture, "Layer 1", folder.path() + "/missing"), "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    struct Case {
        std::string name, file;
    };
    for (const Case& c : {Case{"Layer 1", "Layer 1.png"}, Case{"a/b", "a-b.png"}, Case{"", "Picture.png"},
                          Case{"..", "Picture.png"}, Case{std::string(300, 'x'), std::string(200, 'x') + ".png"}}) {
        const std::string path = WriteDraggedOutPicture(picture, c.name, folder.path());
        ASSERT_FALSE(path.empty()) << c.name;
        EXPECT_EQ(std::filesystem::path(path).filename(), c.file);
        EXPECT_EQ(std::filesystem::path(path).parent_path().parent_path(), std::filesystem::path(folder.path()));
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::vector<UInt8>(std::istreambuf_iterator<char>(in), {}), picture);
    }
    // Without a window system drag nothing is offered, and no point has left the program.
    InstallDragOutSystem({});
    EXPECT_FALSE(DragPictureOut(picture, "Layer 1"));
    EXPECT_FALSE(PointIsOutsideProgram(Point{-5, -5}));
}

TEST(DragOut, TheFilesURIEncodesWhatAURIMayNotHold) {
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/a.png", "file:///tmp/a.png"},
        {"/tmp/Layer 1.png", "file:///tmp/Layer%201.png"},
        {"/t/100%#?.png", "file:///t/100%25%23%3F.png"},
        {"/t/\xC3\xA4~_-.png", "file:///t/%C3%A4~_-.png"},
    };
    for (const auto& [path, uri] : cases) EXPECT_EQ(FileURIOfPath(path), uri) << path;
}

}  // namespace

namespace {

// What a window's handlers heard: each message with the drag's attributes then.
struct WindowHeard {
    std::vector<std::pair<DragTrackingMessage, DragAttributes>> messages;
    std::vector<DragAttributes> received;
    OSErr answer = noErr;
    bool hilite_seen = false;
};

OSErr HearTracking(DragTrackingMessage m, WindowRef w, void* data, DragRef drag) {
    auto* h = static_cast<WindowHeard*>(data);
    DragAttributes a = 0;
    GetDragAttributes(drag, &a);
    // Moves over the window, however many the input gives, count once.
    if (h->messages.empty() || h->messages.back() != std::make_pair(m, a)) h->messages.push_back({m, a});
    // The window's port is current: the highlight is drawn in it.
    if (m == kDragTrackingInWindow && GetWindowFromPort(CurrentPort()) == w) {
        Rect r{0, 0, 50, 50};
        RgnHandle rgn = NewRgn();
        RectRgn(rgn, &r);
        ShowDragHilite(drag, rgn, true);
        DisposeRgn(rgn);
        WindowRef shown = nullptr;
        h->hilite_seen = DragHiliteShown(&shown, nullptr) && shown == w;
    }
    return noErr;
}

OSErr HearReceive(WindowRef, void* data, DragRef drag) {
    auto* h = static_cast<WindowHeard*>(data);
    DragAttributes a = 0;
    GetDragAttributes(drag, &a);
    h->received.push_back(a);
    return h->answer;
}

}  // namespace

TEST_F(Drags, WindowHandlersHearTheDragComeMoveAndGoAndTakeTheDrop) {
    WindowRef other = Window(kDocumentWindowClass, Rect{330, 100, 480, 300}, kWindowStandardHandlerAttribute);
    WindowHeard heard, own;
    ASSERT_EQ(InstallTrackingHandler(HearTracking, other, &heard), noErr);
    ASSERT_EQ(InstallReceiveHandler(HearReceive, other, &heard), noErr);
    ASSERT_EQ(InstallTrackingHandler(HearTracking, source, &own), noErr);
    ASSERT_EQ(InstallReceiveHandler(HearReceive, source, &own), noErr);
    void* ref = nullptr;
    EXPECT_EQ(GetReceiveHandler(other, &ref), &HearReceive);
    EXPECT_EQ(ref, &heard);

    // From the source window to the other, dropped there.
    EXPECT_EQ(DragTo("abc", {Point{160, 160}, Point{400, 200}, Point{410, 210}}), noErr);
    using M = std::pair<DragTrackingMessage, DragAttributes>;
    constexpr DragAttributes app = kDragInsideSenderApplication, inside = kDragInsideSenderWindow,
                             left = kDragHasLeftSenderWindow;
    EXPECT_EQ(own.messages, (std::vector<M>{{kDragTrackingEnterHandler, app | inside},
                                            {kDragTrackingEnterWindow, app | inside},
                                            {kDragTrackingInWindow, app | inside},
                                            {kDragTrackingLeaveWindow, app | left},
                                            {kDragTrackingLeaveHandler, app | left}}));
    EXPECT_EQ(heard.messages, (std::vector<M>{{kDragTrackingEnterHandler, app | left},
                                              {kDragTrackingEnterWindow, app | left},
                                              {kDragTrackingInWindow, app | left},
                                              {kDragTrackingLeaveWindow, app | left},
                                              {kDragTrackingLeaveHandler, app | left}}));
    EXPECT_EQ(heard.received, (std::vector<DragAttributes>{app | left}));
    EXPECT_TRUE(own.received.empty());
    EXPECT_TRUE(heard.hilite_seen);
    EXPECT_FALSE(DragHiliteShown(nullptr, nullptr));  // gone with the drag

    // Refused by the window, or back onto the sender after leaving it: the drop is not taken
    // or is told it came home.
    heard = WindowHeard{};
    heard.answer = dragNotAcceptedErr;
    EXPECT_EQ(DragTo("abc", {Point{400, 200}}), dragNotAcceptedErr);
    EXPECT_EQ(heard.received.size(), 1u);
    own = WindowHeard{};
    EXPECT_EQ(DragTo("abc", {Point{400, 200}, Point{160, 160}}), noErr);
    EXPECT_EQ(own.received, (std::vector<DragAttributes>{app | left | inside}));

    // Removed (only by the handler installed), they hear nothing more.
    EXPECT_EQ(RemoveTrackingHandler(HearTracking, source), noErr);
    EXPECT_EQ(RemoveReceiveHandler(HearReceive, other), noErr);
    EXPECT_EQ(RemoveReceiveHandler(HearReceive, other), paramErr);
    heard = WindowHeard{};
    own = WindowHeard{};
    EXPECT_EQ(DragTo("abc", {Point{400, 200}}), dragNotAcceptedErr);
    EXPECT_TRUE(own.messages.empty());
    EXPECT_TRUE(heard.received.empty());
    EXPECT_FALSE(heard.messages.empty());
    // A disposed window's handlers go with it.
    DisposeWindow(other);
    EXPECT_EQ(GetTrackingHandler(other, nullptr), nullptr);
}
