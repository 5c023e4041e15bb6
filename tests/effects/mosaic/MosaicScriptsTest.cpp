// The mosaic's ten script commands: each recorded, printed, read back and played to the same
// tiles; locations that pick cut and concave tiles; the colour and switch tokens' values; and
// hostile lay_tiles texts and tokens refused.
#include "effects/mosaic/MosaicScripts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/CRandom.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/mosaic/MosaicFixture.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/TileRender.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// The script library's resource file and the registry, beside the mosaic's document.
struct Library : ScriptLibraryFile {
    void TestBody() override {}
    using ScriptLibraryFile::Run;
    using ScriptLibraryFile::SetUp;
    using ScriptLibraryFile::TearDown;
    using ScriptLibraryFile::ToToken;
};

class MosaicScripts : public MosaicTest {
protected:
    void SetUp() override {
        MosaicTest::SetUp();
        library.SetUp();
        doc->paper_color = 0x00404040;
        MosaicServices m = mosaic_services();
        m.current_colour = [] { return UInt32(0x00C03020); };
        install_mosaic_services(&m);
        clear_script_handlers();
        install_mosaic_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        set_rnd_seed(777);
        ASSERT_TRUE(init_mosaic(doc));
    }
    void TearDown() override {
        forget_edge_tiles();
        respect_edge = false;
        rtb_terminate();
        free_mask_list(doc);
        dispose_mask_params(doc);
        clear_script_handlers();
        terminate_script_tables();
        library.TearDown();
        MosaicTest::TearDown();
    }
    // What f records, as the bytes of the recording channel.
    template <class F>
    std::vector<UInt8> Record(F f) {
        session_channel* c = token_start(0, 1);
        c->flags |= kChannelReceivesBroadcast;
        f();
        std::vector<UInt8> bytes = written_bytes(c);
        token_end(c);
        session_free(c);
        return bytes;
    }
    static short TokenOf(const std::vector<UInt8>& t) { return t.size() >= 2 ? short(t[0] << 8 | t[1]) : -1; }
    static SInt32 LengthOf(const std::vector<UInt8>& t) {
        return t.size() >= 8 ? SInt32(t[4]) << 24 | t[5] << 16 | t[6] << 8 | t[7] : -1;
    }
    std::string Text(const std::vector<UInt8>& token) {
        std::vector<char> out(1 << 20, 0);
        ochan = fmemopen(out.data(), out.size() - 1, "w");
        const bool ok = Library::Run(token, kScriptTokenToText);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? std::string(out.data()) : "(failed)";
    }
    // The token a text makes: its first line through its keyword's handler, the rest as the
    // continuation lines.
    std::vector<UInt8> Token(const std::string& text) {
        const size_t eol = text.find('\n');
        std::string rest = eol == std::string::npos ? "" : text.substr(eol + 1);
        for (char& ch : rest)
            if (ch == '\n') ch = '\r';
        std::vector<char> buffer(rest.begin(), rest.end());
        buffer.push_back(0);
        std::FILE* stream = fmemopen(buffer.data(), std::max<size_t>(rest.size(), 1), "r");
        init_scriptin_stream(stream);
        std::vector<UInt8> t = Library::ToToken(text.substr(0, eol));
        term_scriptin_stream();
        std::fclose(stream);
        return t;
    }
    bool Play(const std::vector<UInt8>& token) { return Library::Run(token, kScriptPlay); }
    struct Snapshot {
        UInt32 colour;
        std::vector<SInt32> points;
        bool operator==(const Snapshot&) const = default;
    };
    std::vector<Snapshot> Snap() {
        std::vector<Snapshot> out;
        for (mosaic_tile* t : Tiles(doc)) {
            Snapshot s{t->colour, {}};
            for (const tile_boundary* o : {t->outline, t->outset})
                for (short k = 0; k < o->count; ++k) s.points.insert(s.points.end(), {tb_points(o)[k].x, tb_points(o)[k].y});
            out.push_back(s);
        }
        return out;
    }
    void Clear() {
        while (!emptyqueue(&doc->mosaic_tiles)) {
            queue* q = doc->mosaic_tiles.next;
            remqueue(q);
            free_mosaic_tile(reinterpret_cast<mosaic_tile*>(q));
        }
        dispose_undo_queue(&doc->undo_queue);
        initqueue(&doc->undo_queue);
    }
    void Stroke(SInt32 x0, SInt32 y0, SInt32 x1, SInt32 y1) {
        mosaic_first_point(x0 << 16, y0 << 16, 0x10000);
        mosaic_next_point(doc, x1 << 16, y1 << 16, 0x10000);
        mosaic_stroke_end(doc);
    }
    Library library;
};

TEST_F(MosaicScripts, AStrokeRecordsOneLayTilesTokenThatPrintsReadsBackAndPlaysToTheSameTiles) {
    const std::vector<UInt8> token = Record([&] { Stroke(5, 20, 70, 20); });
    ASSERT_EQ(TokenOf(token), kMosaicLaidToken);
    ASSERT_EQ(LengthOf(token), SInt32(token.size()));
    const std::vector<Snapshot> laid = Snap();
    ASSERT_GE(laid.size(), 5u);
    SInt32 expected = 12;
    for (mosaic_tile* t : Tiles(doc)) expected += 40 + 8 * (t->outline->count + t->outset->count);
    EXPECT_EQ(LengthOf(token), expected);

    const std::string text = Text(token);
    EXPECT_EQ(text.rfind("lay_tiles tiles " + std::to_string(laid.size()) + " length " + std::to_string(expected) + "\n", 0), 0u)
        << text.substr(0, 80);
    EXPECT_NE(text.find("  mosaic_tile color red 192 green 48 blue 32 width 10.00 length  8.00 pressure  0.50 grout  2.00 "
                        "random_cut  0.25 random_width  0.06 random_length  0.06 random_grout  0.31 n_pts "),
              std::string::npos);
    EXPECT_NE(text.find("    mosaic_tile_boundary_point x "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 14), "end_lay_tiles\n");

    // Read back: the points travel at 1/100 pixel, so compare the tokens' text.
    const std::vector<UInt8> again = Token(text);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(LengthOf(again), expected);
    EXPECT_EQ(Text(again), text);

    // Played on an empty mosaic: the same tiles, one undo step, the token recorded again.
    Clear();
    const std::vector<UInt8> replayed = Record([&] { EXPECT_TRUE(Play(token)); });
    EXPECT_EQ(Snap(), laid);
    EXPECT_EQ(replayed, token);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->kind, kUndoMosaicLaid);
    undo(false);
    EXPECT_EQ(get_tile_count(doc), 0);
    redo();
    EXPECT_EQ(Snap(), laid);
}

TEST_F(MosaicScripts, EraseAndColorRecordAPointInsideEachTileAndPlayOnTheSameTile) {
    // An L-shaped tile whose bounds' centre lies outside it, and a square over that centre.
    mosaic_tile* ell = AddTile(doc, {{10, 10}, {40, 10}, {40, 16}, {16, 16}, {16, 40}, {10, 40}}, 0x00112233);
    mosaic_tile* square = AddTile(doc, {{22, 22}, {30, 22}, {30, 30}, {22, 30}}, 0x00445566);
    SInt32 x = 0, y = 0;
    tile_location(ell, &x, &y);
    EXPECT_TRUE(pt_in_tile_boundary(x, y, ell->outline));
    EXPECT_EQ(pick_tile(doc, x, y), ell);

    // Recolour the L through an undo record, as the colour commands do.
    ASSERT_TRUE(init_other_undo(doc, kUndoMosaicRecoloured, kMosaicRecolouredToken, false));
    note_mosaic_colour(doc, ell, ell->colour);
    ell->colour = 0x00ABCDEF;
    const std::vector<UInt8> colour = Record([] { rec_color_tiles(); });
    done_with_undo();
    ASSERT_EQ(TokenOf(colour), kMosaicRecolouredToken);
    EXPECT_EQ(LengthOf(colour), 24);
    const std::string text = Text(colour);
    EXPECT_NE(text.find("color red 171 green 205 blue 239\nend_color_tiles\n"), std::string::npos) << text;
    EXPECT_EQ(Text(Token(text)), text);
    ell->colour = 0x00112233;
    EXPECT_TRUE(Play(colour));
    EXPECT_EQ(ell->colour, 0x00ABCDEFu);
    EXPECT_EQ(square->colour, 0x00445566u);

    // Erased as the eraser does it, recorded, undone; the token played erases the L again and
    // leaves the square.
    ASSERT_TRUE(init_other_undo(doc, kUndoMosaicRemoved, kMosaicRemovedToken, false));
    ASSERT_TRUE(remove_mosaic_tile_for_undo(doc, ell));
    const std::vector<UInt8> erase = Record([] { rec_erase_tiles(); });
    done_with_undo();
    EXPECT_EQ(LengthOf(erase), 20);
    EXPECT_EQ(Text(Token(Text(erase))), Text(erase));
    undo(false);
    ASSERT_EQ(get_tile_count(doc), 2);
    EXPECT_TRUE(Play(erase));
    EXPECT_EQ(Tiles(doc), std::vector<mosaic_tile*>{square});
    undo(false);
    EXPECT_EQ(get_tile_count(doc), 2);

    // A location on no tile changes nothing and opens no step.
    const size_t steps = [&] {
        size_t n = 0;
        for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next) ++n;
        return n;
    }();
    for (const char* line : {"erase_tiles tiles 1\n  tile_location x 70.00 y 50.00\nend_erase_tiles",
                             "color_tiles tiles 1\n  tile_location x 70.00 y 50.00 color red 1 green 2 blue 3\nend_color_tiles"}) {
        const std::vector<UInt8> t = Token(line);
        ASSERT_FALSE(t.empty()) << line;
        EXPECT_TRUE(Play(t));
    }
    size_t after = 0;
    for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next) ++after;
    EXPECT_EQ(after, steps);
    EXPECT_EQ(get_tile_count(doc), 2);
}

TEST_F(MosaicScripts, TheColourSwitchAndBareTokensReadPrintAndPlay) {
    struct Case {
        const char* line;
        short token;
        SInt32 length;
        const char* printed;
    } cases[] = {
        {"init_mosaic grout_color red 255 green 0 blue 0", kMosaicStartedToken, 12, "init_mosaic grout_color red 255 green 0 blue 0\n"},
        {"grout_color_change red 255 green 0 blue 0", kMosaicGroutToken, 12, "grout_color_change red 255 green 0 blue 0\n"},
        {"reset_mosaic", kResetMosaicToken, 8, "reset_mosaic\n"},
        {"rerender_mosaic", kRerenderMosaicToken, 8, "rerender_mosaic\n"},
        {"render_tiles_into_mask", kTilesIntoMaskToken, 8, "render_tiles_into_mask\n"},
        {"respect_edge is 7", kRespectEdgeToken, 10, "respect_edge is 1\n"},
        {"alloc_fd", kAllocFdToken, 8, "alloc_fd\n"},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = Token(c.line);
        ASSERT_EQ(TokenOf(t), c.token) << c.line;
        EXPECT_EQ(LengthOf(t), c.length) << c.line;
        EXPECT_EQ(Text(t), c.printed) << c.line;
    }
    // init_mosaic sets the grout without its top byte, grout_color_change with it.
    const std::vector<UInt8> init = Token(cases[0].line);
    const std::vector<UInt8> recorded = Record([&] { EXPECT_TRUE(Play(init)); });
    EXPECT_EQ(doc->paper_color, 0x00FF0000u);
    EXPECT_EQ(TokenOf(recorded), kMosaicStartedToken);
    EXPECT_EQ(recorded.size(), 12u);  // recorded once
    EXPECT_TRUE(Play(Token(cases[1].line)));
    EXPECT_EQ(doc->paper_color, 0xFFFF0000u);
    undo(false);
    EXPECT_EQ(doc->paper_color, 0x00FF0000u);
    // respect_edge 7 plays as on and records 1.
    const std::vector<UInt8> edge = Record([&] { EXPECT_TRUE(Play(Token(cases[5].line))); });
    EXPECT_TRUE(respect_edge);
    EXPECT_EQ(get_tile_count(doc), 4);
    ASSERT_EQ(edge.size(), 10u);
    EXPECT_EQ(edge[9], 1);
    // Erasing never takes an edge tile.
    EXPECT_TRUE(Play(Token("erase_tiles tiles 1\n  tile_location x 10.00 y -2.00\nend_erase_tiles")));
    EXPECT_EQ(get_tile_count(doc), 4);
    EXPECT_TRUE(Play(Token("respect_edge is 0")));
    EXPECT_EQ(get_tile_count(doc), 0);
    // Every one played records its own token again (init_mosaic through the start itself).
    for (const Case& c : cases) {
        const std::vector<UInt8> t = Token(c.line);
        const std::vector<UInt8> again = Record([&] { EXPECT_TRUE(Play(t)) << c.line; });
        EXPECT_EQ(TokenOf(again), c.token) << c.line;
        EXPECT_EQ(LengthOf(again), SInt32(again.size())) << c.line;
    }
    EXPECT_EQ(countqueue(&doc->mask_list), 1);  // render_tiles_into_mask made its channel
    // Text errors: a value missing, trailing text, a wrong continuation line.
    for (const char* bad : {"grout_color_change red 1 green 2", "reset_mosaic now", "respect_edge",
                            "erase_tiles tiles 1\n  tile_spot x 1 y 1\nend_erase_tiles",
                            "erase_tiles tiles 1\n  tile_location x 1 y 1\n"})
        EXPECT_TRUE(Token(bad).empty()) << bad;
}

TEST_F(MosaicScripts, ResetMosaicKeepsEachPixelsSelectionByte) {
    AddTile(doc, {{2, 2}, {20, 2}, {20, 20}, {2, 20}}, 0x00FF00FF);
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) Put(doc->pd, y, x, UInt32((x * 3 + y) & 0xFF) << 24 | 0x123456);
    const std::vector<UInt8> recorded = Record([&] { EXPECT_TRUE(Play(Token("reset_mosaic"))); });
    EXPECT_EQ(TokenOf(recorded), kResetMosaicToken);
    EXPECT_EQ(get_tile_count(doc), 0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 7}, std::pair{79, 59}})
        EXPECT_EQ(Get(doc->pd, y, x), (UInt32((x * 3 + y) & 0xFF) << 24) | 0x404040u) << x << "," << y;
    undo(false);
    EXPECT_EQ(get_tile_count(doc), 1);
}

TEST_F(MosaicScripts, HostileLayTilesTextsAndTokensAreRefusedBeforeAnythingIsMade) {
    const std::string tile =
        "  mosaic_tile color red 1 green 2 blue 3 width 10 length 8 pressure 0.5 grout 2 random_cut 0 random_width 0 "
        "random_length 0 random_grout 0 n_pts 3 n_out_pts 3\n"
        "    mosaic_tile_boundary_point x 10 y 10\n    mosaic_tile_boundary_point x 20 y 10\n"
        "    mosaic_tile_boundary_point x 20 y 20\n    mosaic_tile_boundary_point x 9 y 9\n"
        "    mosaic_tile_boundary_point x 21 y 9\n    mosaic_tile_boundary_point x 21 y 21\n";
    // A "length" that disagrees with the tiles: the token gets the length they make.
    const std::vector<UInt8> good = Token("lay_tiles tiles 1 length 99999\n" + tile + "end_lay_tiles");
    ASSERT_EQ(TokenOf(good), kMosaicLaidToken);
    EXPECT_EQ(LengthOf(good), 12 + 40 + 8 * 6);
    EXPECT_EQ(LengthOf(good), SInt32(good.size()));

    // Point counts no outline can hold.
    for (const char* counts : {"n_pts 1 n_out_pts 3", "n_pts 3 n_out_pts 0", "n_pts 5000 n_out_pts 3", "n_pts -4 n_out_pts 3"}) {
        std::string t = tile;
        t.replace(t.find("n_pts 3 n_out_pts 3"), 19, counts);
        EXPECT_TRUE(Token("lay_tiles tiles 1 length 0\n" + t + "end_lay_tiles").empty()) << counts;
    }
    // The same in a token: the point counts at bytes 12 + 36 and 12 + 38.
    for (SInt16 p : {SInt16(1), SInt16(0), SInt16(-3), SInt16(4092), SInt16(32767)}) {
        std::vector<UInt8> t = good;
        t[48] = UInt8(UInt16(p) >> 8);
        t[49] = UInt8(p);
        EXPECT_FALSE(Play(t)) << p;
        EXPECT_EQ(get_tile_count(doc), 0) << p;
    }
    // A token that ends inside its second tile keeps the first; one with a count far above
    // its tiles stops at their end.
    std::vector<UInt8> two = Token("lay_tiles tiles 2 length 0\n" + tile + tile + "end_lay_tiles");
    ASSERT_EQ(LengthOf(two), 12 + 2 * 88);
    two.resize(two.size() - 20);
    two[4] = two[5] = two[6] = 0;
    two[7] = UInt8(two.size());
    EXPECT_TRUE(Play(two));
    EXPECT_EQ(get_tile_count(doc), 1);
    std::vector<UInt8> many = good;
    many[8] = 0x7F;
    EXPECT_TRUE(Play(many));
    EXPECT_EQ(get_tile_count(doc), 2);
    // Points near the ends of what 16.16 holds: picking among them does not overflow.
    std::string far = tile;
    for (auto [from, to] : {std::pair{"x 10 y 10", "x -32000 y -32000"}, std::pair{"x 20 y 10", "x 32000 y -32000"},
                            std::pair{"x 20 y 20", "x 32000 y 32000"}})
        far.replace(far.find(from), std::strlen(from), to);
    EXPECT_TRUE(Play(Token("lay_tiles tiles 1 length 0\n" + far + "end_lay_tiles")));
    EXPECT_EQ(get_tile_count(doc), 3);
    EXPECT_TRUE(Play(Token("erase_tiles tiles 2\n  tile_location x 31000 y 0\n  tile_location x -31000 y 31000\nend_erase_tiles")));
    EXPECT_EQ(get_tile_count(doc), 2);
    // No tiles: nothing changes and nothing is recorded.
    const std::vector<UInt8> none = Token("lay_tiles tiles 0 length 12\nend_lay_tiles");
    ASSERT_EQ(LengthOf(none), 12);
    EXPECT_TRUE(Record([&] { EXPECT_TRUE(Play(none)); }).empty());
    EXPECT_EQ(get_tile_count(doc), 2);
}

}  // namespace
