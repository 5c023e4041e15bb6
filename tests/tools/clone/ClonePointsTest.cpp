/*
 * Checks the clone points' rules: how many points each type takes, how source and destination
 * clicks fill the sets, when tracing paper may be shown, and how script lines become tokens and
 * are played back. The fixture points the engine's global context at the same arrays and counters
 * the tests read, so a call's effect can be checked directly in them. Each point is kept in two
 * forms, as separate h and v arrays and as doubles in h, v pairs, and several tests check that
 * both agree.
 */
#include "tools/clone/ClonePoints.h"

#include <gtest/gtest.h>

#include <string>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// The engine reaches the source through glbLumivar.clone_source, which points here, so a test
// changes the source by assigning this variable.
picture* gSource = nullptr;

// Two white documents, the engine's view of the clone points bound to them, and none of the
// points placed.
class ClonePoints : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // The memory size, 256 MB, is set before the tile store is torn down and built again, so
        // the new store starts under it.
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        // The whole context is copied before its pointers are redirected, so that TearDown can put
        // all of them back with one assignment.
        saved = glbLumivar;
        glbLumivar.bdef = &bdef;
        glbLumivar.clone_source = &gSource;
        glbLumivar.clone_src = clone_src;
        glbLumivar.clone_dest = clone_dest;
        glbLumivar.clone_org_h = clone_org_h;
        glbLumivar.clone_org_v = clone_org_v;
        glbLumivar.clone_dest_h = clone_dest_h;
        glbLumivar.clone_dest_v = clone_dest_v;
        glbLumivar.clone_cnt = &clone_cnt;
        glbLumivar.clone_max = &clone_max;
        glbLumivar.clone_awaiting = &clone_awaiting;
        glbLumivar.clone_delta_h = &clone_delta_h;
        glbLumivar.clone_delta_v = &clone_delta_v;
        glbLumivar.master_clone_delta_h = &master_clone_delta_h;
        glbLumivar.master_clone_delta_v = &master_clone_delta_v;
        install_clone_point_services(ClonePointServices{});
        ASSERT_TRUE(init_parsing());
        // The height comes first: the pictures are 60 rows by 80 columns, which is why the last
        // corner used below is (79, 59).
        a = make_picture(60, 80, "", 0x00FFFFFF, false);
        b = make_picture(60, 80, "", 0x00FFFFFF, false);
        ASSERT_TRUE(a && b);
        canvas::main_buffer = b;
        gSource = a;
        // The type and its point count are set by hand and must agree: type 0 takes no points.
        bdef.clone_type = 0;
        bdef.clone_flags = 0;
        clone_max = 0;
        reset_clone_cp();
        clone_tracing = false;
    }
    void TearDown() override {
        // The globals let go of the pictures before these are disposed of, so none is left
        // pointing at a freed one.
        gSource = nullptr;
        canvas::main_buffer = nullptr;
        dispose_picture(a);
        dispose_picture(b);
        glbLumivar = saved;
        ScriptLibraryFile::TearDown();
    }
    // Takes h first, while Point stores v first: at(5, 6) is h 5, v 6.
    static Point at(short h, short v) { return Point{v, h}; }
    LumivarGlobalContext saved{};
    canvas *a = nullptr, *b = nullptr;
};

TEST_F(ClonePoints, TypesRearrangeThePointsOnlyWhenTheirCountChanges) {
    set_clone_type(2, false, true);
    add_clone_src_cp(at(5, 6));
    add_clone_src_cp(at(7, 8));
    set_clone_type(3, false, false);  // the same two points
    EXPECT_EQ(clone_org_h[0], 5);
    // Point i has its h at 2i and its v at 2i + 1, so index 3 is the second point's v.
    EXPECT_EQ(clone_src[3], 8.0);
    set_clone_type(6, false, false);  // three: the source's corners, copied to the destination
    EXPECT_EQ(clone_max, 3);
    EXPECT_EQ(clone_cnt, 3);
    const Point corners[3] = {at(0, 0), at(79, 0), at(79, 59)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clone_org_h[i], corners[i].h) << i;
        EXPECT_EQ(clone_org_v[i], corners[i].v) << i;
        EXPECT_EQ(clone_dest_h[i], corners[i].h) << i;
        EXPECT_EQ(clone_dest[2 * i + 1], double(corners[i].v)) << i;
    }
}

TEST_F(ClonePoints, ATypeOutsideTheTableIsThePlainType) {
    // 9 is one past the last type, and -32768 is the lowest value a short holds. Type 4 is set
    // before each one, so the zeros checked come from the refused type and not from the starting
    // state.
    for (int type : {9, 200, -1, -32768}) {
        set_clone_type(4, false, true);
        set_clone_type(type, false, true);
        EXPECT_EQ(bdef.clone_type, 0) << type;
        EXPECT_EQ(clone_max, 0) << type;
    }
    EXPECT_EQ(clone_points_of_type(8), 4);
    EXPECT_EQ(clone_points_of_type(9), 0);
}

TEST_F(ClonePoints, SourceAndDestinationClicksFillTheirSetsAndStartOver) {
    add_clone_src_cp(at(1, 1));  // type 0 becomes the offset clone
    EXPECT_EQ(bdef.clone_type, 1);
    EXPECT_EQ(clone_cnt, 1);

    set_clone_type(7, false, true);
    // Type 7 takes four points. The h values run from 10 to 14, so the fifth click puts 14 in slot
    // 0 and the count goes back to 1, while slot 1 still holds 11 from the old set.
    for (short i = 0; i < 5; ++i) add_clone_src_cp(at(short(10 + i), 3));
    EXPECT_EQ(clone_cnt, 1);  // the fifth began a new set
    EXPECT_EQ(clone_org_h[0], 14);
    EXPECT_EQ(clone_org_h[1], 11);

    // The number awaited falls by one with each destination click. After four clicks it is 0, so
    // the next one starts a new set: 30 lands in slot 0, slot 1 keeps 21, and three are still
    // awaited.
    clone_awaiting = 4;
    for (short i = 0; i < 4; ++i) add_clone_dest_cp(at(short(20 + i), 4));
    EXPECT_EQ(clone_awaiting, 0);
    add_clone_dest_cp(at(30, 5));
    EXPECT_EQ(clone_dest_h[0], 30);
    EXPECT_EQ(clone_dest_h[1], 21);
    EXPECT_EQ(clone_awaiting, 3);

    // In the plain type a destination click places nothing: it clears the count and the offset,
    // which are given nonzero values here so that the clearing shows.
    set_clone_type(0, false, true);
    clone_cnt = 2;
    clone_delta_h = master_clone_delta_h = 9;
    add_clone_dest_cp(at(1, 1));
    EXPECT_EQ(clone_cnt, 0);
    EXPECT_EQ(clone_awaiting, 0);
    EXPECT_EQ(master_clone_delta_h, 0);
}

TEST_F(ClonePoints, TracingPaperNeedsAnotherDocumentOfTheSameSizeWithoutAnOffset) {
    EXPECT_TRUE(can_use_tracing_paper(b));
    EXPECT_FALSE(can_use_tracing_paper(a));  // its own source
    // Each condition is broken alone and then put back, so that a refusal has one cause.
    master_clone_delta_h = 3;
    EXPECT_FALSE(can_use_tracing_paper(b));
    master_clone_delta_h = 0;
    bdef.clone_type = 2;
    EXPECT_FALSE(can_use_tracing_paper(b));
    bdef.clone_type = 1;
    gSource = nullptr;
    EXPECT_FALSE(can_use_tracing_paper(b));

    // Choosing a two-point type turns tracing paper off.
    gSource = a;
    clone_tracing = true;
    set_clone_type(4, false, true);
    EXPECT_FALSE(clone_tracing);
}

TEST_F(ClonePoints, EachDocumentKeepsItsOwnTracingPaper) {
    // clone_tracing is the live flag of the document being followed. Following another document
    // stores the flag for the one left and loads the new one's, so a is answered from its stored
    // state while b is followed, and from the live flag once a is followed again.
    tracing_paper_follows_document(a);
    clone_tracing = true;  // shown over a
    tracing_paper_follows_document(b);
    EXPECT_FALSE(clone_tracing);  // b never showed it
    EXPECT_TRUE(tracing_paper_shown(a));
    EXPECT_FALSE(tracing_paper_shown(b));
    tracing_paper_follows_document(a);
    EXPECT_TRUE(clone_tracing);
    clone_tracing = false;
    EXPECT_FALSE(tracing_paper_shown(a));
    // The document whose state is shown goes: nothing is written into it afterwards.
    canvas* c = make_picture(60, 80, "", 0x00FFFFFF, false);
    ASSERT_NE(c, nullptr);
    tracing_paper_follows_document(c);
    tracing_paper_document_gone(c);
    dispose_picture(c);
    // The flag is changed after c is disposed of, so following b would store it into freed memory
    // if c were still remembered.
    clone_tracing = true;
    tracing_paper_follows_document(b);
    EXPECT_FALSE(clone_tracing);
    tracing_paper_follows_document(nullptr);
    EXPECT_FALSE(clone_tracing);
    EXPECT_FALSE(tracing_paper_shown(nullptr));
}

TEST_F(ClonePoints, ScriptLinesReadAndWriteTheirTokens) {
    struct Case {
        script_handler handler;
        short token;
        const char* line;
        const char* text;
    } cases[] = {
        {proc_clone_src_add, kCloneSrcAddToken, "clone_src_add X 12 Y -7", "clone_src_add X 12 Y -7\n"},
        {proc_clone_dest_add, kCloneDestAddToken, "clone_dest_add X 3 Y 4", "clone_dest_add X 3 Y 4\n"},
        {proc_clone_click, kCloneClickToken, "clone_click X 1 Y 2", "clone_click X 1 Y 2\n"},
        {proc_clone_move, kCloneMoveToken, "clone_move is_source 1 index 2 dx 1.5 dy -2.25",
         "clone_move is_source 1 index 2 dx 1.5 dy -2.25\n"},
        // Offsets keep every digit a double holds.
        {proc_clone_move, kCloneMoveToken, "clone_move is_source 0 index 1 dx 0.123456789012 dy -1e-05",
         "clone_move is_source 0 index 1 dx 0.123456789012 dy -1e-05\n"},
        // Out-of-range values are clamped.
        {proc_clone_move, kCloneMoveToken, "clone_move is_source 4 index 9 dx 99999 dy 0",
         "clone_move is_source 1 index 3 dx 64000 dy 0\n"},
        {proc_clone_src_add, kCloneSrcAddToken, "clone_src_add X 12", "(refused)"},
        {proc_clone_move, kCloneMoveToken, "clone_move is_source 1 index 2 dx 1", "(refused)"},
    };
    // Each line is turned into a token and back into text, which gains a newline; a line lacking
    // one of its values is refused.
    for (const Case& c : cases) EXPECT_EQ(round_trip_script_line(c.handler, c.token, c.line), c.text) << c.line;
}

TEST_F(ClonePoints, APlayedClickIsAOneSourcePointOfTheCurrentDocument) {
    // A four-point type is set first, to show that the played click itself switches to type 1.
    set_clone_type(7, false, true);
    session_channel* w = token_start(0, 1);
    rec_token_direct(w, kScriptVersionToken);
    std::string line = "clone_click X 5 Y 6\r";
    char* p = line.data();
    char word[64];
    // Reading the command word moves p past it, so the handler starts at the arguments.
    ASSERT_TRUE(getid(&p, word, false));
    ASSERT_TRUE(proc_clone_click(kScriptTextToToken, w, nullptr, &p, false));
    token_end(w);
    // The token's ID is taken before the channel that holds it is freed; the replay finds the
    // token by it.
    const short id = w->first_id;
    session_free(w);
    EXPECT_NE(replay_script_token(proc_clone_click, kCloneClickToken, id, kScriptPlay), "(failed)");
    EXPECT_EQ(bdef.clone_type, 1);
    EXPECT_EQ(clone_cnt, 1);
    EXPECT_EQ(clone_org_h[0], 5);
    // The click takes the current document, b, as the source in place of a.
    EXPECT_EQ(gSource, b);
}

TEST_F(ClonePoints, APlayedMoveShiftsBothFormsOfThePoint) {
    session_channel* w = token_start(0, 1);
    rec_token_direct(w, kScriptVersionToken);
    std::string line = "clone_move is_source 0 index 3 dx 2 dy 3\r";
    char* p = line.data();
    char word[64];
    ASSERT_TRUE(getid(&p, word, false));
    ASSERT_TRUE(proc_clone_move(kScriptTextToToken, w, nullptr, &p, false));
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    // Index 3 has its v at 2 * 3 + 1 = 7 in the paired array. The move by (2, 3) therefore takes h
    // from 10 to 12 in one form and v from 0 to 3 in the other.
    clone_dest_h[3] = 10;
    clone_dest[7] = 0;
    EXPECT_NE(replay_script_token(proc_clone_move, kCloneMoveToken, id, kScriptPlay), "(failed)");
    EXPECT_EQ(clone_dest_h[3], 12);
    EXPECT_EQ(clone_dest[7], 3.0);
}

}  // namespace
