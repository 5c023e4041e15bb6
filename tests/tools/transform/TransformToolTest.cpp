// The transform tool on a document in a window: drags by handle and by mode, the modifier
// keys, commit with undo and its "transform" token, cancel, the ways out of a pending
// transform, the numeric dialogs and the played token's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SourceTree.h"
#include "document/compositing/TestLayers.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/resample/ResampleKernels.h"
#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/ScriptTestSupport.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/TransformTool.h"

#include "platform/events/KeyCodes.h"
#include "window/document/DocEvent.h"
#include "window/document/ViewFixture.h"

using namespace Vexlo::Lumivar::Tools;
typedef CHandles::CNode CNode;

namespace {

// Top, left, bottom, right: 80 columns by 40 rows with its centre at x 80, y 40. The expected
// coordinates in the tests below are worked out from these numbers.
constexpr Rect kLayer{20, 40, 60, 120};
// What the commit question returns. The cancel test uses 3, which keeps the tool and the pending
// transform, and 2, which drops the transform and lets the tool go. It is global so that the
// lambdas can read it without a capture.
short gAnswer = 1;

// Fixture that puts undo, script recording and the tool's services around a document with a
// patterned layer, so a commit can be judged by its pixels, by its undo and by playing its token
// again.
class TransformTool : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        InstallMipServices();
        ASSERT_TRUE(init_cubic_tables());
        // Set before init_undo_vector runs; TearDown sets it to 5 once the vector is disposed of.
        max_undo_vector = 8;
        init_undo_vector();
        install_collecting_script_services();
        const std::string path = tmp / "Scripts.rsrc";
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        // The name is a Pascal string: its length goes in the first byte and the characters follow
        // without a terminator.
        spec.name[0] = UInt8(std::strlen("Scripts.rsrc"));
        std::memcpy(spec.name + 1, "Scripts.rsrc", spec.name[0]);
        ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        // The file must have been created above before it can be opened. It is the resource file
        // that the script sessions are pointed at next.
        const ResFileRefNum library = FSOpenResFile(&ref, fsRdWrPerm);
        ASSERT_NE(library, kResFileNotOpened);
        SetSessionRsrcid(library);
        initqueue(&session_channels);
        broadcasting_suspended = false;
        clear_script_handlers();
        register_transform_tool();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        TransformToolServices s;
        s.commit_question = [] { return gAnswer; };
        install_transform_tool_services(&s);
        gAnswer = 1;
        // The member keeps this first document. A test that calls Open again gets the second one
        // from the return value, and that one becomes current.
        doc = Open();
    }
    void TearDown() override {
        // Leaving the transform tool comes first, while its services, the documents and their undo
        // queues are still there for it to use.
        CToolSelector::Instance().SetNewTool(1);
        install_transform_tool_services(nullptr);
        for (auto& s : shown) {
            // Every document opened by the test has its two queues emptied before the undo vector
            // itself is disposed of below.
            dispose_undo_queue(&s.doc->undo_queue);
            dispose_undo_queue(&s.doc->redo_queue);
        }
        clear_script_handlers();
        terminate_script_tables();
        kill_all_sessions();
        CloseAllResFiles();
        // The library was closed with the other resource files, so its number must not stay
        // behind.
        SetSessionRsrcid(-1);
        install_script_services(nullptr);
        dispose_undo_vector();
        max_undo_vector = 5;
        // This and the next two settings are shared by the whole process, so they are cleared for
        // the tests that follow.
        RIP_SetPictureAccess(nullptr);
        RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
        picture::destroy_mip = nullptr;
        ViewTest::TearDown();
    }
    // A document of 200 x 100 in its window, current, with a patterned layer made current.
    canvas* Open() {
        // Each further window is placed 20 pixels to the right of the one before: 100, then 120.
        Shown& s = Show(200, 100, short(100 + 20 * shown.size()), 50);
        LmvrEditArea::SetCurrent(s.area);
        canvas::main_buffer = s.doc;
        s.doc->paper_color = 0x00FFFFFFu;
        // The layer covers the whole document. Its fill, 0xFF000000, is also what a place reads as
        // once its pixels have been lifted.
        layer* l = add_test_layer(s.doc, 0xFF000000u, 0, 0xFFFF, Rect{0, 0, 100, 200});
        for (int y = kLayer.top; y < kLayer.bottom; ++y)
            for (int x = kLayer.left; x < kLayer.right; ++x) Put(l->pd, y, x, Value(x, y));
        s.doc->floating_picture = l;
        return s.doc;
    }
    // Gives every pixel of the pattern its own value, so a misplaced one is noticed: x 50, y 30
    // gives 101 in the low byte, 92 in the next and 0x30 above, or 0x305C65. Uniqueness needs both
    // bytes to stay below 256, which holds up to x 127 and y 84.
    static UInt32 Value(int x, int y) { return UInt32(x * 2 + 1) | UInt32(y * 3 + 2) << 8 | 0x300000; }
    static layer* Layer(canvas* c) { return static_cast<layer*>(c->floating_picture); }
    // Reads the layer only, row by row over the full 200 by 100, not the document's own pixels.
    static std::vector<UInt32> Pixels(canvas* c) {
        std::vector<UInt32> out;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) out.push_back(Get(Layer(c)->pd, y, x));
        return out;
    }
    // Chooses tool 3 and returns it, or null when the current tool is not a CTransformTool.
    CTransformTool* Tool() {
        CToolSelector::Instance().SetNewTool(3);
        return dynamic_cast<CTransformTool*>(CToolSelector::GetCurrentTool());
    }
    // A press at a document point, as the window sees it.
    DocEvent At(canvas* c, double x, double y, UInt32 modifiers = 0) {
        // Fractions are cut off here, so a press lands on whole document pixels.
        const Point in{short(y), short(x)};
        Point out{0, 0};
        c->edit_area->picture_point_to_window_point(&in, &out);
        return DocEvent(c->window, WinPoint(out), true, modifiers);
    }
    // One whole drag from a document point to another.
    bool Drag(CTransformTool* t, CNode from, CNode to, UInt32 modifiers = 0) {
        // False means either that the press was refused or that DragTo was. In the second case
        // EndDrag still runs, so no drag is left open. The press goes through window coordinates,
        // while DragTo takes the document point itself.
        if (!t->BeginDrag(At(doc, from.x, from.y, modifiers))) return false;
        const bool went = t->DragTo(to, modifiers);
        t->EndDrag(modifiers);
        return went;
    }
    // The first "transform" token among the bytes recorded.
    static std::vector<UInt8> TransformToken(const std::vector<UInt8>& bytes) {
        // Walks from token to token. Each starts with an 8-byte header: a two-byte code, then at
        // offset 4 a four-byte big-endian length that counts the header as well.
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const size_t length = size_t(b[4]) << 24 | size_t(b[5]) << 16 | size_t(b[6]) << 8 | b[7];
            if ((b[0] << 8 | b[1]) == kTransformToken) return {b, b + length};
            // A shorter length could not lead past its own header, and a length of zero would loop
            // for ever.
            if (length < 8) break;
            at += length;
        }
        return {};
    }
    // A line of script text made into its token; none when the line is refused.
    static std::vector<UInt8> ToToken(const std::string& line) {
        session_channel* c = token_start(0, 1);
        std::string text = line + "\r";
        // The parser is handed the text after the command word, so p starts at the parameters. It
        // points into text, which has to live until the call returns.
        char* p = text.data() + std::strlen("transform");
        std::vector<UInt8> out;
        if (proc_transform(kScriptTextToToken, c, nullptr, &p, false)) out = written_bytes(c);
        token_end(c);
        session_free(c);
        return out;
    }
    // Writes the token's bytes into a session, opens that session again by its id and hands the
    // token to proc_transform in the given mode. False means the session could not be read or the
    // token was refused.
    static bool Run(const std::vector<UInt8>& token, short mode) {
        session_channel* w = token_start(0, 1);
        rec_token_direct(w, 30);
        token_put_inner(w, reinterpret_cast<const char*>(token.data()), short(token.size()), kElementBytes);
        token_end(w);
        // The id is copied out because the channel is freed before the session is reopened.
        const short id = w->first_id;
        session_free(w);
        session_channel* r = session_init(0, id, 1, nullptr);
        if (!r) return false;
        // Filled twice: the first read passes the opening token, the second leaves the transform
        // token's own header here for proc_transform.
        token_header h{};
        // The stream opens with a header-only token, as recorded streams do, so that it reads
        // in the current form.
        const bool head = !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader) &&
                          !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader);
        EXPECT_TRUE(head);
        bool ok = head && proc_transform(mode, r, &h, nullptr, false);
        session_term(r);
        session_free(r);
        return ok;
    }

    TestTempFolder tmp;
    canvas* doc = nullptr;
};

void ExpectAt(const CNode& n, double x, double y) {
    EXPECT_NEAR(n.x, x, 1e-6);
    EXPECT_NEAR(n.y, y, 1e-6);
}

TEST_F(TransformTool, DragsFollowTheHandleHitAndTheMode) {
    CTransformTool* t = Tool();
    ASSERT_TRUE(t && t->IsValidTarget());
    CHandles& h = t->getHandles();
    // Corners run clockwise from the top left, so index 2 is the bottom right, opposite index 0.
    ExpectAt(h.corners[0], 40, 20);
    ExpectAt(h.corners[2], 120, 60);

    EXPECT_FALSE(Drag(t, CNode(10, 10), CNode(30, 30))) << "outside the outline";
    EXPECT_FALSE(t->isDirty()) << "a click that hits nothing leaves nothing pending";

    // A corner grabbed in move mode scales, and the mode is move again afterwards.
    EXPECT_TRUE(Drag(t, CNode(120, 60), CNode(160, 80)));
    // The dragged corner goes to the pointer and the opposite one stays, so 80 by 40 becomes 120
    // by 60.
    ExpectAt(h.corners[2], 160, 80);
    ExpectAt(h.corners[0], 40, 20);
    EXPECT_EQ(t->Mode(), CTransformTool::kMove);
    EXPECT_TRUE(t->isDirty());
    t->OnCancel();
    ExpectAt(h.corners[2], 120, 60);

    // With Shift the corner keeps the outline's proportions.
    EXPECT_TRUE(Drag(t, CNode(120, 60), CNode(200, 70), kShiftKey));
    // The outline starts at 80 by 40, a ratio of 2. Without Shift the pointer at 200, 70 would
    // make it 160 by 50, a ratio of 3.2.
    EXPECT_NEAR((h.corners[2].x - h.corners[0].x) / (h.corners[2].y - h.corners[0].y), 2.0, 1e-6);
    t->OnCancel();

    // A shallow diagonal move with Shift follows 0 degrees exactly.
    EXPECT_TRUE(Drag(t, CNode(60, 30), CNode(110, 35), kShiftKey));
    EXPECT_NEAR(h.corners[0].y, 20, 1e-9);
    // The move keeps the full length of the drag, not just its horizontal part: 50 across and 5
    // down gives about 50.25 along the axis.
    EXPECT_NEAR(h.corners[0].x - 40, std::hypot(50.0, 5.0), 1e-6);
    t->OnCancel();

    // The centre dragged near a corner snaps onto it; resetting the loci puts it back.
    EXPECT_TRUE(Drag(t, CNode(80, 40), CNode(42, 22)));
    // The release at 42, 22 is less than 3 pixels from the corner, and the centre takes the
    // corner's exact position.
    ExpectAt(h.centre, 40, 20);
    EXPECT_TRUE(t->isCenterDirty());
    t->OnResetLoci();
    ExpectAt(h.centre, 80, 40);
    EXPECT_FALSE(t->isCenterDirty());
    t->OnCancel();

    // Handlers that refuse end the drag with the outline as it was, yet make it pending.
    struct Refused {
        CTransformTool::TransformMode mode;
        CNode from;
    };
    // Each mode is tried on a handle it does not drag: rotate on the middle of the top edge, skew
    // on a corner, distort on the middle of the right edge.
    for (const Refused& r : {Refused{CTransformTool::kRotate, CNode(80, 20)},
                             Refused{CTransformTool::kSkew, CNode(40, 20)},
                             Refused{CTransformTool::kDistort, CNode(120, 40)}}) {
        SCOPED_TRACE(r.mode);
        t->SetMode(r.mode);
        EXPECT_FALSE(Drag(t, r.from, CNode(r.from.x + 15, r.from.y + 25)));
        ExpectAt(h.corners[0], 40, 20);
        ExpectAt(h.corners[2], 120, 60);
        EXPECT_TRUE(t->isDirty());
        t->OnCancel();
    }

    // A rotation by a corner about the centre turns every corner.
    t->SetMode(CTransformTool::kRotate);
    EXPECT_TRUE(Drag(t, CNode(120, 20), CNode(100, 80)));
    // About the centre 80, 40 the pointer goes from offset 40, -20 to 20, 40, a clockwise quarter
    // turn. The top left corner's offset -40, -20 becomes 20, -40, which is the point 100, 0.
    EXPECT_NEAR(h.corners[0].x, 100, 0.01);
    EXPECT_NEAR(h.corners[0].y, 0, 0.01);
    t->OnCancel();
}

std::string gAsked;

TEST_F(TransformTool, ALayerThatCannotBeTransformedIsOfferedForCommittingFirst) {
    TransformToolServices s;
    s.query_commit_floater = [](cruiser*, const unsigned char* message) {
        // The message is a Pascal string, with its length in byte 0 and its text from byte 1.
        gAsked.assign(reinterpret_cast<const char*>(message) + 1, message[0]);
        // Declines the offer, so the layer stays as it is and the tool has no valid target.
        return false;
    };
    install_transform_tool_services(&s);
    Layer(doc)->kind = kCruiserText;
    Layer(doc)->name = TKVStringUTF8("Title");
    CTransformTool* t = Tool();
    ASSERT_TRUE(t);
    EXPECT_EQ(gAsked, "\"Title\"");
    EXPECT_FALSE(t->IsValidTarget());
    EXPECT_FALSE(Drag(t, CNode(60, 30), CNode(110, 60))) << "declined: no outline to drag";
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 50), Value(50, 30)) << "nothing lifted";
    // The layer is examined when the tool is chosen, so another tool comes in between to have the
    // examination run again below.
    CToolSelector::Instance().SetNewTool(1);
    Layer(doc)->kind = kCruiserPicture;
    Layer(doc)->flags |= kCruiserLocked;
    gAsked.clear();
    t = Tool();
    EXPECT_FALSE(t->IsValidTarget());
    EXPECT_TRUE(gAsked.empty()) << "a locked layer is no question";
    EXPECT_TRUE(t->QueryEndTool());
    Layer(doc)->flags &= ~kCruiserLocked;
}

TEST_F(TransformTool, OnlyCommandsOutsideTheTransformsEndIt) {
    CTransformTool* t = Tool();
    // 858 leaves a pending transform alone while 859, in the next list, ends it, so a range that
    // is off by one at that end fails here.
    for (unsigned command : {107u, 296u, 623u, 844u, 858u}) EXPECT_FALSE(t->RequiresReset(command)) << command;
    for (unsigned command : {609u, 7777u, 859u}) EXPECT_TRUE(t->RequiresReset(command)) << command;
}

TEST_F(TransformTool, CommandOverACornerRotatesUntilItIsReleased) {
    CTransformTool* t = Tool();
    ASSERT_TRUE(t);
    t->SetMode(CTransformTool::kScale);
    // The key press saves the mode, and only tracking the pointer over the corner then switches to
    // rotating. The two calls must come in this order for the release to have a mode to go back
    // to.
    t->OnKeyDown(At(doc, 120, 60, kCommandKey));
    EXPECT_EQ(t->SavedMode(), CTransformTool::kScale);
    t->OnTrackCursor(At(doc, 120, 60, kCommandKey));
    EXPECT_EQ(t->Mode(), CTransformTool::kRotate);
    EXPECT_EQ(t->lastCursor, 217);
    // The release alone restores the mode and the cursor, with no further pointer tracking.
    t->OnKeyUp(At(doc, 120, 60, 0));
    EXPECT_EQ(t->Mode(), CTransformTool::kScale);
    EXPECT_EQ(t->lastCursor, 121);
}

TEST_F(TransformTool, CommitIsUndoneAndItsTokenPlaysToTheSamePixels) {
    // Taken before the tool is chosen, because choosing it already lifts pixels out of the layer.
    const std::vector<UInt32> before = Pixels(doc);
    CTransformTool* t = Tool();
    ASSERT_TRUE(t);
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 50), 0xFF000000u) << "lifted into the preview";
    session_channel* c = token_start(0, 1);
    // The flag makes this channel receive what the commit records; its bytes are read before the
    // channel is ended and freed.
    c->flags |= kChannelReceivesBroadcast;
    t->SetMode(CTransformTool::kRotate);
    ASSERT_TRUE(Drag(t, CNode(120, 20), CNode(100, 80)));
    // Counted after the drag, so the growth checked below comes from the commit.
    const int records = countqueue(&doc->undo_queue);
    EXPECT_TRUE(t->OnEnterKey());
    EXPECT_FALSE(t->isDirty());
    const std::vector<UInt8> token = TransformToken(written_bytes(c));
    token_end(c);
    session_free(c);
    ASSERT_EQ(token.size(), 130u);
    EXPECT_GT(countqueue(&doc->undo_queue), records);
    // The tool is left before the layer is read, since while it is current the pixels may sit in
    // its preview instead of the layer.
    CToolSelector::Instance().SetNewTool(1);
    const std::vector<UInt32> after = Pixels(doc);
    EXPECT_NE(after, before);
    // The quarter turn leaves the outline spanning x 60 to 100 and y 0 to 80, so x 42, y 22 now
    // lies outside it.
    EXPECT_EQ(Get(Layer(doc)->pd, 22, 42), 0xFF000000u) << "the corner turned away";

    // Played on a fresh copy, the token gives the same pixels.
    canvas* copy = Open();
    CToolSelector::Instance().SetNewTool(3);
    EXPECT_TRUE(Run(token, kScriptPlay));
    CToolSelector::Instance().SetNewTool(1);
    EXPECT_EQ(Pixels(copy), after);

    // Opening the copy made it current. undo takes no document, so the first one is made current
    // again in both places.
    LmvrEditArea::SetCurrent(doc->edit_area);
    canvas::main_buffer = doc;
    undo(false);
    EXPECT_EQ(Pixels(doc), before);
}

// With a paging file open the undo record shares the layer's tiles until it closes: closed before
// the commit, it would give every tile back unchanged and keep nothing to undo.
TEST_F(TransformTool, ACommitIsUndoneWhenTilesAreSharedWithThePagingFile) {
    ITileManager* pool = ITileManager::instance();
    ASSERT_TRUE(pool->open_temp_file(false));
    const std::vector<UInt32> before = Pixels(doc);
    CTransformTool* t = Tool();
    ASSERT_TRUE(t);
    t->SetMode(CTransformTool::kRotate);
    ASSERT_TRUE(Drag(t, CNode(120, 20), CNode(100, 80)));
    EXPECT_TRUE(t->OnEnterKey());
    CToolSelector::Instance().SetNewTool(1);
    EXPECT_NE(Pixels(doc), before);
    // The queue is a ring with the document's own member as its head, so the walk ends on coming
    // back to that member.
    for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next)
        EXPECT_EQ(undo_entry_of(q)->tiles_aliased, 0) << "every record of the step closed";
    undo(false);
    EXPECT_EQ(Pixels(doc), before);
    // The tile manager is shared between tests, so the paging file opened here is closed again.
    pool->close_temp_file();
}

TEST_F(TransformTool, InDuplicateModeACopyMovesAndTheUntransformedPixelsStay) {
    // The mode is read as the tool is chosen, so the static flag can be put back at once and the
    // rest of the test still works on a copy.
    CTransformTool::sDuplicateMode = true;
    CTransformTool* t = Tool();
    CTransformTool::sDuplicateMode = false;
    ASSERT_TRUE(t);
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 50), Value(50, 30)) << "nothing lifted out of the layer";
    ASSERT_TRUE(Drag(t, CNode(60, 30), CNode(130, 30)));
    t->OnApply();
    CToolSelector::Instance().SetNewTool(1);
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 50), Value(50, 30));
    // The drag goes 70 to the right, so x 50 lands on x 120, while the check above finds the
    // original still in place.
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 120), Value(50, 30)) << "a move carries pixels as they are";
    // The pattern's last pixel, x 119, y 59, moved by the same 70: the copy is whole up to its far
    // corner.
    EXPECT_EQ(Get(Layer(doc)->pd, 59, 189), Value(119, 59));
}

TEST_F(TransformTool, CancelAndTheWaysOutLeaveTheDocumentAsItWas) {
    const std::vector<UInt32> before = Pixels(doc);
    CTransformTool* t = Tool();
    ASSERT_TRUE(Drag(t, CNode(60, 30), CNode(110, 60)));
    EXPECT_TRUE(t->OnEscapeKey());
    EXPECT_FALSE(t->isDirty());
    EXPECT_EQ(CToolSelector::CurrentTool(), 3) << "the tool stays";
    ExpectAt(t->getHandles().corners[0], 40, 20);

    ASSERT_TRUE(Drag(t, CNode(60, 30), CNode(110, 60)));
    // The two answers are tried on the same pending transform: 3 must leave it untouched so that 2
    // still has something to drop.
    gAnswer = 3;
    EXPECT_FALSE(CToolSelector::Instance().QueryEndTool()) << "cancel keeps the tool";
    EXPECT_TRUE(t->isDirty());
    gAnswer = 2;
    EXPECT_TRUE(CToolSelector::Instance().QueryEndTool());
    EXPECT_FALSE(t->isDirty());
    CToolSelector::Instance().SetNewTool(1);
    EXPECT_EQ(Pixels(doc), before);
    // Neither the escape nor the declined commit may leave an undo record behind.
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

std::vector<bool> gModalMenus;

TEST_F(TransformTool, TheNumericDialogsScaleAndRotateTheOutline) {
    const ResFileRefNum resources = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(resources, kResFileNotOpened);
    // Installing replaces the fixture's services, so the commit question has to be supplied again
    // along with the menu callback.
    TransformToolServices s;
    s.commit_question = [] { return gAnswer; };
    s.modal_menus = [](bool on) { gModalMenus.push_back(on); };
    install_transform_tool_services(&s);
    gModalMenus.clear();
    CTransformTool* t = Tool();
    CHandles& h = t->getHandles();
    {
        // The answerer lives only for this block, so it is gone before the next dialog gets its
        // own.
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{3, "50"}}, 1, {3}));
        t->DoScaleDialog();
        EXPECT_TRUE(answers.failures().empty());
    }
    // The menus are greyed while the dialog runs and given back when it closes.
    EXPECT_EQ(gModalMenus, (std::vector<bool>{true, false}));
    // Half size about the centre 80, 40: the half width 40 becomes 20 and the half height 20
    // becomes 10.
    ExpectAt(h.corners[0], 60, 30);
    ExpectAt(h.corners[2], 100, 50);
    EXPECT_TRUE(t->isDirty());
    t->OnCancel();
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{3, "270"}}, 1, {3}));
        t->DoRotateDialog();
    }
    // The list is not cleared in between, so the second dialog adds its own pair to the first
    // one's.
    EXPECT_EQ(gModalMenus, (std::vector<bool>{true, false, true, false}));
    // 270 degrees is −90: a quarter turn anticlockwise on screen.
    EXPECT_NEAR(h.corners[0].x, 60, 0.01);
    // The top left corner's offset from the centre, -40, -20, becomes -20, 40, which is the point
    // 60, 80.
    EXPECT_NEAR(h.corners[0].y, 80, 0.01);
    t->OnCancel();
}

// The dialogs' up and down arrow keys step the focused percentage by a tenth within its limits;
// other keys and other fields are left to the dialog.
TEST_F(TransformTool, TheArrowKeysStepTheDialogsFields) {
    const ResFileRefNum resources = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(resources, kResFileNotOpened);
    // A window reference of -1 asks for the dialog in front of all other windows.
    DialogRef d = GetNewDialog(96, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    auto key = [&](UInt8 code) {
        EventRecord e{};
        e.what = keyDown;
        e.message = code;
        // Items 3 and 4 are the percentage fields; the values are held between 0.1 and 1000 and
        // move by 0.1.
        return transform_dialog_arrow_step(d, &e, 3, 4, 0.1, 1000, 0.1);
    };
    SetDialogItemString(d, 3, "100");
    SetDialogItemString(d, 4, "0.2");
    // Selecting a field's text gives it the focus, which decides the field that the arrow keys
    // step.
    SelectDialogItemText(d, 3, 0, 32767);
    EXPECT_TRUE(key(kUpArrowCharCode));
    EXPECT_EQ(GetDialogItemString(d, 3), "100.1");
    EXPECT_TRUE(key(kDownArrowCharCode));
    EXPECT_TRUE(key(kDownArrowCharCode));
    EXPECT_EQ(GetDialogItemString(d, 3), "99.9");
    EXPECT_FALSE(key('a'));
    SelectDialogItemText(d, 4, 0, 32767);
    EXPECT_TRUE(key(kDownArrowCharCode));
    EXPECT_TRUE(key(kDownArrowCharCode));
    // From 0.2 the first press reaches 0.1 and the second stays there. It still returns true, so
    // the key counts as handled even when the value cannot move; the same holds at 1000 below.
    EXPECT_EQ(GetDialogItemString(d, 4), "0.1") << "held at the least";
    SetDialogItemString(d, 4, "many");
    EXPECT_FALSE(key(kUpArrowCharCode)) << "no number to step";
    SetDialogItemString(d, 3, "1000");
    SelectDialogItemText(d, 3, 0, 32767);
    EXPECT_TRUE(key(kUpArrowCharCode));
    EXPECT_EQ(GetDialogItemString(d, 3), "1000");
    DisposeDialog(d);
}

TEST_F(TransformTool, APlayedTokenHasEveryFieldChecked) {
    const std::vector<UInt8> good = ToToken(
        "transform center x 80 y 40 p0x 40 p0y 20 p1x 120 p1y 20 p2x 120 p2y 60 p3x 40 p3y 60");
    ASSERT_EQ(good.size(), 130u);
    EXPECT_TRUE(Run(good, kScriptTokenToText));
    std::vector<UInt8> shorter(good.begin(), good.end() - 12);
    // The low byte of the length in the header, 130 less the 12 bytes cut off, so header and data
    // agree and the token is short only of its last fields.
    shorter[7] = 118;
    std::vector<UInt8> badFlag = good;
    // Past the 8-byte header, these two bytes set the 16-bit value at data offset 24 to 2, which
    // the check on that flag must refuse.
    badFlag[8 + 24] = 0;
    badFlag[8 + 25] = 2;
    for (const auto& bad : {shorter, badFlag}) EXPECT_FALSE(Run(bad, kScriptPlay));
    // Beyond the documents' 16-bit range a line fails with error 7 instead of being cut.
    const std::string line = "transform center x 80 y 40 p0x 40000 p0y 20 p1x 1 p1y 2 p2x 3 p2y 4 p3x 5 p3y 6\r";
    // 40000 exceeds 32767, the largest signed 16-bit value; the other numbers on the line are in
    // range, so p0x alone causes the error.
    std::string text = line;
    char* p = text.data() + std::strlen("transform");
    session_channel* w = token_start(0, 1);
    EXPECT_FALSE(proc_transform(kScriptTextToToken, w, nullptr, &p, false));
    EXPECT_EQ(err_code, 7);
    // The error state is global and would otherwise be seen by later script tests.
    clear_script_text_error();
    token_end(w);
    session_free(w);
}

// A drag takes the layer's bounds from its pixels first: bounds left stale by what happened
// since the outline was made do not reach the commit.
TEST_F(TransformTool, ADragRecomputesTheLayersBoundsFirst) {
    CTransformTool* t = Tool();
    // Spoiled only after the tool has made its outline, so it is the drag that has to put the
    // bounds right.
    Layer(doc)->bounds = Rect{1, 2, 3, 4};
    ASSERT_TRUE(Drag(t, CNode(60, 30), CNode(70, 35)));
    EXPECT_FALSE(Layer(doc)->bounds.top == 1 && Layer(doc)->bounds.left == 2 && Layer(doc)->bounds.bottom == 3 &&
                 Layer(doc)->bounds.right == 4);
    t->OnApply();
    CToolSelector::Instance().SetNewTool(1);
    // The moved pixels are all there, and the layer's bounds hold them.
    EXPECT_EQ(Get(Layer(doc)->pd, kLayer.top + 5, kLayer.left + 10), Value(kLayer.left, kLayer.top));
    const Rect b = Layer(doc)->bounds;
    // The bounds may be larger than the moved pattern but must not cut into it, hence
    // inequalities.
    EXPECT_LE(b.top, kLayer.top + 5);
    EXPECT_LE(b.left, kLayer.left + 10);
    EXPECT_GE(b.bottom, kLayer.bottom + 5);
    EXPECT_GE(b.right, kLayer.right + 10);
}

// With a selection the outline starts on the selection, only the selected pixels are carried,
// and the selection goes with them.
TEST_F(TransformTool, ASelectionIsTransformedByItsMask) {
    // Covers the left half of the pattern, x 40 to 80. It is made before the tool is chosen,
    // because the outline is taken from it at that moment.
    ASSERT_TRUE(make_rect_selection(doc, Rect{20, 40, 60, 80}, 0, false));
    CTransformTool* t = Tool();
    ExpectAt(t->getHandles().corners[0], 40, 20);
    ExpectAt(t->getHandles().corners[2], 80, 60);
    ASSERT_TRUE(Drag(t, CNode(60, 30), CNode(110, 30)));
    t->OnApply();
    CToolSelector::Instance().SetNewTool(1);
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 100), Value(50, 30)) << "a selected pixel carried";
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 50) >> 24, 0xFFu) << "lifted from where it was";
    // x 85 lies to the right of the selection and to the left of x 90, where the carried pixels
    // begin, so it is neither lifted nor covered.
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 85), Value(85, 30)) << "an unselected pixel stays";
    // The selection is kept in the top byte of the document's own pixels: below 128 is selected,
    // 128 and above is not.
    EXPECT_LT(Get(doc->pd, 30, 100) >> 24, 128u) << "the selection went with the pixels";
    EXPECT_GE(Get(doc->pd, 30, 50) >> 24, 128u) << "and left where they were";
    EXPECT_TRUE(is_selection(doc, nullptr));
    // Undone, the pixels and the selection are back where they were.
    undo(false);
    EXPECT_EQ(Get(Layer(doc)->pd, 30, 50), Value(50, 30));
    EXPECT_LT(Get(doc->pd, 30, 50) >> 24, 128u);
    EXPECT_GE(Get(doc->pd, 30, 100) >> 24, 128u);
    EXPECT_TRUE(is_selection(doc, nullptr));
}

}  // namespace
