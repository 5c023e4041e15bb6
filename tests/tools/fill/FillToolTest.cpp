// The paint bucket taking clicks in a live document window: what it fills, and the script
// commands each click records and plays back.
#include "tools/fill/FillTool.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/undo/UndoPerform.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/SelectionRecords.h"
#include "scripts/ScriptTestSupport.h"
#include "tools/cursor/CCursor.h"
#include "tools/fill/BucketScripts.h"
#include "tools/selector/ToolSelector.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/document/EditWindow.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// The top byte is zero, so these compare directly with what At returns, which is masked to 24
// bits.
constexpr UInt32 kRing = 0x00202080, kGreen = 0x0000C040;

// A 120 x 80 white document with a ring 10 pixels in from its edges, the paint bucket current
// and a script library to record into.
class BucketTool : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        // Starts from the services installed by then, so that adding the selection ones keeps the
        // rest.
        DocumentServices d = document_services();
        install_selection_document_services(d);
        install_document_services(&d);
        install_collecting_script_services();
        path = tmp / "Scripts.rsrc";
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        // The name is a length-prefixed string: its length, 12, goes in the first byte and the
        // characters follow from the second, without a terminator.
        spec.name[0] = UInt8(std::strlen("Scripts.rsrc"));
        std::memcpy(spec.name + 1, "Scripts.rsrc", spec.name[0]);
        ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        library = FSOpenResFile(&ref, fsRdWrPerm);
        ASSERT_NE(library, kResFileNotOpened);
        SetSessionRsrcid(library);
        initqueue(&session_channels);
        broadcasting_suspended = false;
        clear_script_handlers();
        install_bucket_scripts();
        ASSERT_TRUE(initialize_scripts());
        install_tool_edit_window_services();
        reset_bucket_settings();
        // Antialiasing is off so that the pixel checks can compare exact colours right up to the
        // ring.
        fill_antialias = 0;
        bucket_current_colour = [] { return kGreen; };
        register_fill_tool();
        Open(120, 80);
        for (short y = 0; y < 80; ++y)
            for (short x = 0; x < 120; ++x) {
                // The ring is one pixel wide, on columns 10 and 109 and rows 10 and 69. Its inside
                // is therefore columns 11 to 108 and rows 11 to 68, which is why the tests probe
                // (11, 11) for the inside and (5, 5) for the outside.
                const bool ring = x >= 10 && x <= 109 && y >= 10 && y <= 69 &&
                                  (x == 10 || x == 109 || y == 10 || y == 69);
                const UInt32 v = ring ? kRing : 0x00FFFFFF;
                RIP_pb_put(doc->pd, y, x, 1, &v);
            }
        // Tool 30 can be chosen only once register_fill_tool has run; passing through tool 1 gives
        // the change a known start.
        CToolSelector::Instance().SetNewTool(1);
        ASSERT_EQ(CToolSelector::Instance().SetNewTool(30), 30);
    }
    void TearDown() override {
        // The bucket is left before its class is unregistered, and the sessions are ended further
        // down before the resource file they record into is closed.
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(30, nullptr);
        bucket_current_colour = nullptr;
        reset_bucket_settings();
        install_edit_window_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        kill_all_sessions();
        LiveEditArea::TearDown();
        CloseAllResFiles();
        SetSessionRsrcid(-1);
        install_script_services(nullptr);
    }
    // The global point of a picture point.
    Point Global(short x, short y) {
        // A Point holds its vertical part first, so y comes before x here and v before h in the
        // result.
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        return Point{short(w.v + kTop), short(w.h + kLeft)};
    }
    UInt32 At(short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, y, x, 1, &v);
        return v & 0xFFFFFF;
    }
    // The numbers of the tokens recorded while f runs, and their bytes.
    template <class F>
    std::vector<short> Recorded(F f, std::vector<UInt8>* bytes = nullptr) {
        session_channel* c = token_start(0, 1);
        // The flag lets this channel receive what the tool broadcasts while f runs. The bytes are
        // copied out before the channel is ended and freed.
        c->flags |= kChannelReceivesBroadcast;
        f();
        const std::vector<UInt8> b = written_bytes(c);
        token_end(c);
        session_free(c);
        std::vector<short> out;
        for (size_t at = 0; at + 8 <= b.size();) {
            out.push_back(short(b[at] << 8 | b[at + 1]));
            // A token starts with a two-byte number, and its length stands in bytes 4 to 7, high
            // byte first, counting the 8-byte header too. A length of 12 at offset 0 thus leads to
            // the next token at 12. A length below 8 ends the walk, as zero would keep it in place
            // for ever.
            const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
            if (length < 8) break;
            at += size_t(length);
        }
        if (bytes) *bytes = b;
        return out;
    }
    // The last token of bytes, stored as a script, played.
    static bool PlayLast(const std::vector<UInt8>& bytes, size_t from) {
        // The bytes are written out as a script of their own and read back through a second
        // channel, whose id must be taken before the first one is freed. Just one header is read,
        // so from has to be the offset at which the wanted token starts; the handler then reads
        // the token's remaining bytes from the same channel.
        session_channel* w = token_start(0, 1);
        token_put_inner(w, reinterpret_cast<const char*>(bytes.data() + from),
                        short(bytes.size() - from), kElementBytes);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        session_channel* r = session_init(0, id, 1, nullptr);
        if (!r) return false;
        token_header h{};
        bool ok = !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader);
        if (ok) {
            script_handler handler = script_handler_for(&h);
            ok = handler && handler(kScriptPlay, r, &h, nullptr, false);
        }
        session_term(r);
        session_free(r);
        return ok;
    }
    TestTempFolder tmp;
    std::string path;
    ResFileRefNum library = kResFileNotOpened;
};

TEST_F(BucketTool, AClickFillsTheRingsInsideRecordsItAndPlaysBackThroughTheTool) {
    const Point p = Global(60, 40);
    std::vector<UInt8> bytes;
    const std::vector<short> tokens = Recorded(
        [&] {
            Mouse(kEventMouseDown, p.h, p.v);
            Mouse(kEventMouseUp, p.h, p.v);
            Settle();
        },
        &bytes);
    // The options and the limit precede the click, so a player has them set before the fill that
    // uses them.
    EXPECT_EQ(tokens, (std::vector<short>{kBucketOptions5Token, kLimitRectToken, kBucketClick3Token}));
    EXPECT_EQ(At(60, 40), kGreen);
    EXPECT_EQ(At(11, 11), kGreen);
    EXPECT_EQ(At(10, 10), kRing);
    EXPECT_EQ(At(5, 5), 0xFFFFFFu);
    // With the inside white again, the green found after playback can only come from the played
    // click.
    undo(false);
    EXPECT_EQ(At(60, 40), 0xFFFFFFu);
    // The recorded click played: it goes through the tool and records only itself.
    ASSERT_GE(bytes.size(), 12u);
    // The click is the last token and takes 12 bytes: the 8-byte header and 4 bytes of data.
    const std::vector<short> played =
        Recorded([&] { EXPECT_TRUE(PlayLast(bytes, bytes.size() - 12)); });
    EXPECT_EQ(played, std::vector<short>{kBucketClick3Token});
    EXPECT_EQ(At(60, 40), kGreen);
    EXPECT_EQ(At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(CToolSelector::CurrentTool(), 30);
}

TEST_F(BucketTool, ADragSetsALimitSymmetricAboutTheClickAndASmallOneDoesNot) {
    const Point a = Global(60, 40), b = Global(80, 50);
    Mouse(kEventMouseDown, a.h, a.v);
    Mouse(kEventMouseDragged, b.h, b.v);
    Mouse(kEventMouseUp, b.h, b.v);
    Settle();
    // The drag goes 20 across and 10 down from (60, 40), so the limit spans 60 - 20 to 60 + 20 and
    // 40 - 10 to 40 + 10. Its right and bottom are exclusive: (79, 49) is filled, (60, 50) is not.
    EXPECT_EQ(rt_limit.left, 40);
    EXPECT_EQ(rt_limit.right, 80);
    EXPECT_EQ(rt_limit.top, 30);
    EXPECT_EQ(rt_limit.bottom, 50);
    EXPECT_EQ(At(40, 30), kGreen);
    EXPECT_EQ(At(79, 49), kGreen);
    EXPECT_EQ(At(39, 40), 0xFFFFFFu);
    EXPECT_EQ(At(60, 50), 0xFFFFFFu);
    // Without this the second click would land on the green rectangle instead of the ring's white
    // inside.
    undo(false);
    // A limit of 15 window pixels or less either way makes the whole picture the limit.
    const Point c = Global(67, 47);
    Mouse(kEventMouseDown, a.h, a.v);
    Mouse(kEventMouseDragged, c.h, c.v);
    Mouse(kEventMouseUp, c.h, c.v);
    Settle();
    // This drag is 7 picture pixels each way. Had it set a limit, that would have run from 53 to
    // 67 across, and (11, 11) would have stayed white.
    EXPECT_EQ(At(11, 11), kGreen);
}

// The limit frame drawn while the bucket is dragged keeps to the picture's area: a limit that
// reaches past the picture's edge (it is symmetric about the click) leaves the desk as it was.
TEST_F(BucketTool, TheLimitFrameDrawnWhileDraggingKeepsToThePicturesArea) {
    // bucket_move is called directly, with no mouse-down before it, so the picture, the click
    // point (column 5, row 40) and the frame's state are set by hand.
    pb_buffer = doc;
    pb_picture = doc;
    bucketloc = Point{40, 5};
    rt_limit_onscreen = false;
    auto window_point = [&](short x, short y) {
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        return w;
    };
    const Point to = window_point(40, 50);
    // Dragging from (5, 40) to (40, 50) gives offsets of 35 and 10, hence a limit from -30 to 40
    // across and 30 to 50 down. One probe lies on its left side, beyond the picture, the other on
    // its top side, within it.
    const Point off = window_point(-30, 40), on = window_point(10, 30);
    const Rect image = doc->image_rect;
    ASSERT_LT(off.h, image.left) << "the limit's left side must lie off the picture";
    ASSERT_TRUE(on.h >= image.left && on.v >= image.top);
    constexpr UInt32 kDesk = 0x00808080;
    // The whole port gets one flat colour, so that a pixel touched by the frame stands out.
    FillPort(kDesk);
    bucket_move(DocEvent(window, WinPoint(to.h, to.v), true, 0));
    EXPECT_TRUE(rt_limit_onscreen);
    EXPECT_EQ(rt_limit.left, -30);
    EXPECT_EQ(rt_limit.right, 40);
    EXPECT_NE(PortPixel(on.h, on.v), kDesk) << "the frame's top, on the picture, is drawn";
    EXPECT_EQ(PortPixel(off.h, window_point(0, 40).v), kDesk) << "the frame's left side, off the picture";
    // Back at the click the limit is empty: the frame is only taken away.
    const Point at = window_point(5, 40);
    bucket_move(DocEvent(window, WinPoint(at.h, at.v), true, 0));
    EXPECT_FALSE(rt_limit_onscreen);
    // Taking the frame away has to give back the colour that was under it.
    EXPECT_EQ(PortPixel(on.h, on.v), kDesk);
    // Cleared so that these globals do not go on pointing at this test's document.
    pb_buffer = nullptr;
    pb_picture = nullptr;
}

}  // namespace
