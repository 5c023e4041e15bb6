#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WaterColorFixture.h"
#include "brushes/engine/PictureAccessHostFunctions.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/ImpastoLighting.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/text/ScriptListElements.h"

namespace {

constexpr UInt32 kEmpty = 0xFFFFFFFFu;

class DigitalWetPaint : public WaterColorTest {
protected:
    void SetUp() override {
        WaterColorTest::SetUp();
        saved_functions = glbFunc;
        glbFunc.zvtGetPictureSize = [](picture* p, SInt16* h, SInt16* w) -> SInt16 {
            *h = p->height;
            *w = p->width;
            return 0;
        };
        glbFunc.get_picture_database = picture_plane;
        bdef.post_diffuse = 1;
        bdef.wet_fringe = 0.0f;
        global_wet_fringe = 0;  // as the brush's globals follow it; a controls test leaves its own
    }
    void TearDown() override {
        for (canvas* c : docs) {
            delete c->digital_wet;
            c->digital_wet = nullptr;
        }
        glbFunc = saved_functions;
        WaterColorTest::TearDown();
    }
    // A document whose canvas has its wet state and plane.
    canvas* WetDoc(short h, short w, UInt32 fill = 0x00FFFFFF) {
        canvas* c = Doc(h, w, fill);
        c->digital_wet = new DigitalWet(c, 153, true);
        return c;
    }
    static std::vector<UInt32> Wet(canvas* c, int row, int x, int n) {
        std::vector<UInt32> v(static_cast<size_t>(n));
        RIP_pb_get(c->fd, short(row), short(x), short(n), v.data());
        return v;
    }
    static long Darkness(canvas* c, const Rect& r) {
        const short* abs = Zoziruva::getAbsorptionTable();
        long sum = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const UInt32 p = Get(c->fd, y, x);
                if (p) sum += abs[(p >> 16) & 0xFF];
            }
        return sum;
    }
    LumivarGlobalFunctions saved_functions{};
};

TEST_F(DigitalWetPaint, MakesItsPlaneAndFindsTheWetRectangleWithExclusiveEdges) {
    canvas* c = WetDoc(30, 40);
    ASSERT_TRUE(c->fd.valid());
    EXPECT_TRUE(DigitalWet::WetDBValid(c));
    EXPECT_FALSE(DigitalWet::MarkerWetDBValid(c));
    DigitalWet& w = *c->digital_wet;
    EXPECT_TRUE(w.AllDry());
    // One pixel wide is not empty.
    Put(c->fd, 7, 9, 0x41102030);
    Put(c->fd, 12, 9, 0x41102030);
    w.SetWetRect(c);
    EXPECT_FALSE(w.AllDry());
    const Rect expected{7, 9, 13, 10};
    EXPECT_EQ(std::memcmp(w.GetWetRect(), &expected, sizeof expected), 0);
    w.Translate(3, -2);
    EXPECT_EQ(w.GetWetRect()->left, 12);
    EXPECT_EQ(w.GetWetRect()->bottom, 11);
    // A second object on the same picture takes the rectangle from the plane.
    DigitalWet again(c, 153, false);
    EXPECT_EQ(std::memcmp(again.GetWetRect(), &expected, sizeof expected), 0);
}

TEST_F(DigitalWetPaint, RowsReplicateTheirEdgesAndPutsClip) {
    canvas* c = WetDoc(4, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) Put(c->fd, y, x, UInt32(y * 10 + x + 1));
    std::vector<UInt32> row(9);
    xpb_get_wet(c, -3, -2, 9, row.data());
    EXPECT_EQ(row, (std::vector<UInt32>{1, 1, 1, 2, 3, 4, 5, 5, 5}));
    xpb_get_wet(c, 9, 3, 4, row.data());
    EXPECT_EQ(std::vector<UInt32>(row.begin(), row.begin() + 4), (std::vector<UInt32>{34, 35, 35, 35}));
    const std::vector<UInt32> put{100, 101, 102, 103, 104, 105, 106, 107};
    xpb_put(c, 1, -2, 8, put.data());
    xpb_put(c, -1, 0, 5, put.data());  // outside: nothing
    xpb_put(c, 4, 0, 5, put.data());
    EXPECT_EQ(Wet(c, 1, 0, 5), (std::vector<UInt32>{102, 103, 104, 105, 106}));
    EXPECT_EQ(Wet(c, 0, 0, 1)[0], 1u);
    std::vector<UInt32> n{0, 5, 0};
    normalize_outside_data(n.data(), 3);
    EXPECT_EQ(n, (std::vector<UInt32>{kEmpty, 5, kEmpty}));
}

TEST_F(DigitalWetPaint, CostAndStoreMoveDensityBetweenPixels) {
    struct CostCase {
        UInt32 neighbour;
        int ng;
        UInt32 centre;
        int cg;
        SInt16 expected;
    } costs[] = {
        {kEmpty, 0, 0x41404040, 0, 0xBF},        // empty reads white: the largest cost
        {0x41102030, 0, 0x41000000, 0, 0x30},    // the largest channel difference
        {0x41000000, 10, 0x41FFFFFF, 255, -255 - 123},  // grain halved, arithmetic shift
        {0x41000000, 3, 0x41000000, 0, 1},
    };
    for (const CostCase& c : costs)
        EXPECT_EQ(COST(c.neighbour, c.ng, c.centre, c.cg), c.expected) << std::hex << c.neighbour;
    const short* abs = Zoziruva::getAbsorptionTable();
    const unsigned char* den = Zoziruva::getDensityTable();
    UInt32 target_out = 0, centre_out = 0x41404040;
    STORE(0x41404040, &target_out, kEmpty, &centre_out);
    const int move = (abs[0x40] * 6) >> 4;
    EXPECT_EQ(target_out, 0x41000000u | 0x010101u * den[move]);
    EXPECT_EQ(centre_out, 0x41000000u | 0x010101u * den[abs[0x40] - move]);
    // Towards darker paint nothing moves, but both are marked changed.
    target_out = 0x01101010;
    centre_out = 0x01808080;
    STORE(0x01808080, &target_out, 0x01101010, &centre_out);
    EXPECT_EQ(target_out, 0x41101010u);
    EXPECT_EQ(centre_out, 0x41808080u);
}

TEST_F(DigitalWetPaint, ALonePixelSpreadsUpFirstSettledOrBoxedInPaintStays) {
    // Equal costs on every side: the straight direction wins and direction 0 (up) is first.
    canvas* c = WetDoc(20, 20);
    Put(c->fd, 10, 10, 0x01404040);
    Rect r{10, 10, 11, 11};
    const long before = Darkness(c, Rect{0, 0, 20, 20});
    c->digital_wet->wet_diffuse(c, c, &r, 1, true);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(r.right, 13);
    EXPECT_NE(Get(c->fd, 8, 10), 0u);
    EXPECT_EQ(Get(c->fd, 12, 10), 0u);
    EXPECT_EQ(Get(c->fd, 10, 10) >> 24, 0x41u);
    EXPECT_NEAR(double(Darkness(c, Rect{0, 0, 20, 20})), double(before), 2.0);
    // A settled pixel stays; so does one whose every neighbour costs -256 or less.
    canvas* d = WetDoc(20, 20);
    Put(d->fd, 10, 10, 0x01404040 | DigitalWet::kSettled);
    Rect s{10, 10, 11, 11};
    d->digital_wet->wet_diffuse(d, d, &s, 1, true);
    EXPECT_EQ(Get(d->fd, 8, 10), 0u);
    canvas* e = WetDoc(20, 20);
    Paper(20, 20, [](int row, int col) { return row == 10 && col == 10 ? 255 : 0; });
    for (int y = 8; y <= 12; ++y)
        for (int x = 8; x <= 12; ++x) Put(e->fd, y, x, 0x01000000 | DigitalWet::kSettled);
    Put(e->fd, 10, 10, 0x01FFFFFF);
    Rect t{10, 10, 11, 11};
    e->digital_wet->wet_diffuse(e, e, &t, 1, true);
    EXPECT_EQ(Get(e->fd, 10, 10), 0x01FFFFFFu);
}

TEST_F(DigitalWetPaint, DiagonalWinsOnlyPastFourFifthsAndTakesTheHigherGrain) {
    // Straight neighbours dark (cost -0x40 each), diagonals empty (cost 0xBF): the diagonal
    // wins, and with even grain the move lands on the table's second candidate.
    auto setup = [&](canvas* c) {
        for (int d : {-2, 2}) {
            Put(c->fd, 10 + d, 10, 0x01000000);
            Put(c->fd, 10, 10 + d, 0x01000000);
        }
        Put(c->fd, 10, 10, 0x01404040);
    };
    canvas* c = WetDoc(20, 20);
    setup(c);
    Rect r{10, 10, 11, 11};
    c->digital_wet->wet_diffuse(c, c, &r, 1, true);
    // Direction 7 is the first diagonal tried: (x - 1, y - 2) on even grain.
    EXPECT_NE(Get(c->fd, 8, 9), 0u);
    EXPECT_EQ(Get(c->fd, 9, 8), 0u);
    canvas* g = WetDoc(20, 20);
    Paper(20, 20, [](int row, int col) { return row == 9 && col == 8 ? 200 : 100; });
    setup(g);
    Rect s{10, 10, 11, 11};
    g->digital_wet->wet_diffuse(g, g, &s, 1, true);
    EXPECT_NE(Get(g->fd, 9, 8), 0u);
}

TEST_F(DigitalWetPaint, ABatchWithoutPostDiffuseOnlyGrowsTheWetRectangle) {
    canvas* c = WetDoc(30, 30);
    bdef.post_diffuse = 0;
    Put(c->fd, 5, 5, 0x01404040);
    DigitalWet& w = *c->digital_wet;
    w.m_pending = true;
    w.ApplyEffects(c, c, Rect{4, 4, 7, 7}, true, true);
    w.ApplyEffects(c, c, Rect{20, 10, 22, 12}, true, true);
    EXPECT_EQ(Get(c->fd, 5, 5), 0x01404040u);
    EXPECT_EQ(Get(c->fd, 3, 5), 0u);
    const Rect both{4, 4, 22, 12};
    EXPECT_EQ(std::memcmp(w.GetWetRect(), &both, sizeof both), 0);
    EXPECT_TRUE(w.m_pending);
    EXPECT_FALSE(w.AllDry());
    // With diffusion the batch spreads, the spread paint is settled and nothing is pending.
    bdef.post_diffuse = 1;
    w.ApplyEffects(c, c, Rect{4, 4, 7, 7}, true, true);
    EXPECT_FALSE(w.m_pending);
    EXPECT_NE(Get(c->fd, 3, 5) & DigitalWet::kSettled, 0u);
    // The command clears the marks over the canvas and spreads again, undoably.
    const int records = Count(&c->undo_queue);
    w.PostDiffuse(c, c);
    EXPECT_EQ(Count(&c->undo_queue), records + 1);
}

// The spread of a stroke's wet paint reaches past the tiles its dabs touched (a tile is 240
// pixels high): undoing the stroke gives back every pixel of the wet plane, as the program's
// host saves a stroke's tiles.
TEST_F(DigitalWetPaint, UndoingAStrokeGivesBackTheWetPlaneWhereItsSpreadCrossedIntoAnotherTile) {
    canvas* c = WetDoc(260, 20);
    bdef.post_diffuse = 3;
    fill_picture_access_host_functions(glbFunc);
    glbFunc.get_picture_database = picture_plane;
    glbFunc.get_undo_database = [](picture* buffer, IPictureDatabase** undo) {
        undo_stack_entry* e = newest_entry(&static_cast<canvas*>(buffer)->undo_queue);
        *undo = e ? e->ud.get() : nullptr;
        return e != nullptr;
    };
    glbFunc.get_undo_plane = [](picture* buffer, SInt16 plane) -> IPictureDatabase* {
        undo_stack_entry* e = newest_entry(&static_cast<canvas*>(buffer)->undo_queue);
        return e && plane == 3 && e->has_ufd ? e->ufd.get() : nullptr;
    };
    glbFunc.touch_tile = [](IPictureDatabase* db, SInt16 col, SInt16 row, bool save,
                            IPictureDatabase* copy) {
        return touch_tile(db, col, row, save, copy) != 0;
    };
    static picture* buffer = nullptr;
    static void* record = nullptr;
    buffer = c;
    glbLumivar.main_drawing_buffer = &buffer;
    glbLumivar.main_drawing_undo = &record;
    ASSERT_TRUE(init_undo(c, false, 1, nullptr));
    record = newest_entry(&c->undo_queue);
    // A dab at the foot of the first tile row, its tiles saved as the dab painter saves them.
    Rect dab{236, 4, 240, 8};
    ASSERT_EQ(glbFunc.zvtTouchRect(&dab, c, 3), 0);
    for (int y = dab.top; y < dab.bottom; ++y)
        for (int x = dab.left; x < dab.right; ++x) Put(c->fd, y, x, 0x01404040);
    DigitalWet& w = *c->digital_wet;
    w.m_pending = true;
    w.ApplyEffects(c, c, dab, true, true);
    ASSERT_NE(Get(c->fd, 240, 5), 0u);  // the spread reached the second tile row
    done_with_undo();
    undo(false);
    int left = 0;
    for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x) left += Get(c->fd, y, x) != 0;
    EXPECT_EQ(left, 0) << "wet pixels left after the undo";
    glbLumivar.main_drawing_buffer = nullptr;
    glbLumivar.main_drawing_undo = nullptr;
}

TEST_F(DigitalWetPaint, DryingMergesThePaintClearsThePlaneAndUndoBringsItBack) {
    canvas* c = WetDoc(20, 20, 0x00FFFFFF);
    Put(c->fd, 3, 4, 0x41804020);
    DigitalWet& w = *c->digital_wet;
    w.SetWetRect(c);
    w.m_pending = true;
    DryDigitalWetWithUndo();
    EXPECT_EQ(Get(c->pd, 3, 4) & 0xFFFFFF, 0x804020u);  // onto white: the paint itself
    EXPECT_EQ(Get(c->fd, 3, 4), 0u);
    EXPECT_TRUE(w.AllDry());
    EXPECT_FALSE(w.m_pending);
    EXPECT_FALSE(digital_wet_not_dry(c));
    undo(false);
    EXPECT_EQ(Get(c->pd, 3, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Get(c->fd, 3, 4), 0x41804020u);
    EXPECT_TRUE(digital_wet_not_dry(c));
    // The flag the column and below-floater paths read is found again from the plane brought
    // back, not kept from the drying.
    EXPECT_FALSE(w.AllDry());
    EXPECT_EQ(w.GetWetRect()->top, 3);
    EXPECT_EQ(w.GetWetRect()->left, 4);
    // An all-dry picture dries too: every row blended with nothing, flags cleared.
    w.m_pending = true;
    w.DryAll(c, 0);
    w.DryAll(c, 0);
    EXPECT_TRUE(w.AllDry());
    EXPECT_EQ(Get(c->pd, 3, 4) & 0xFFFFFF, 0x804020u);
    // Without a wet plane drying does nothing.
    canvas* bare = Doc(10, 10, 0x00FFFFFF);
    DigitalWet alone(nullptr, 153, true);
    alone.m_pending = true;
    alone.DryAll(bare, 0);
    EXPECT_TRUE(alone.m_pending);
}

TEST_F(DigitalWetPaint, TheDialogAsksAndDryingWithoutUndoLetsTheStateGo) {
    canvas* c = WetDoc(10, 10);
    Put(c->fd, 1, 1, 0x41000000);
    static short answer = 2;
    static short asked = 0;
    DocumentServices s = document_services();
    s.caution_alert = [](short n) {
        asked = n;
        return answer;
    };
    install_document_services(&s);
    bool ask = true;
    EXPECT_FALSE(dry_digital_wet_dialog(c, ask, false));
    EXPECT_EQ(asked, 146);
    EXPECT_FALSE(ask);
    EXPECT_NE(c->digital_wet, nullptr);
    answer = 1;
    ask = true;
    EXPECT_TRUE(dry_digital_wet_dialog(c, ask, false));
    EXPECT_TRUE(ask);
    EXPECT_EQ(c->digital_wet, nullptr);
    EXPECT_EQ(Get(c->pd, 1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(Get(c->fd, 1, 1), 0u);
}

TEST_F(DigitalWetPaint, TransparencyMarksEmptyPixelsWhite) {
    canvas* c = WetDoc(10, 10);
    Put(c->fd, 2, 2, 0x41123456);
    DigitalWet::ActivateTransparency(c, c->fd);
    EXPECT_EQ(Get(c->fd, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Get(c->fd, 2, 2), 0x41123456u);
}

class WetScripts : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        install_digital_wet();
        install_impasto_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        if (ochan) std::fclose(ochan);
        ochan = nullptr;
        term_scriptin_stream();
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // The first line through the handler with the rest as its continuation lines, stored as a
    // script behind a leading token: the script's id, or -1 when the text is not taken.
    short Store(script_handler h, const std::string& text, SInt32* length) {
        const size_t eol = text.find('\n');
        std::string first = text.substr(0, eol) + "\r";
        std::string rest = eol == std::string::npos ? "" : text.substr(eol + 1);
        std::FILE* more = fmemopen(rest.data(), rest.size() + 1, "r");
        init_scriptin_stream(more);
        session_channel* w = token_start(0, 1);
        // A stream that starts with a token above 255 reads as one of the oldest form.
        rec_token_direct(w, DigitalWet::kDryToken);
        char* p = first.data();
        char word[64];
        const bool taken = getid(&p, word, false) && h(kScriptTextToToken, w, nullptr, &p, false);
        const std::vector<UInt8> bytes = written_bytes(w);

        token_end(w);
        term_scriptin_stream();
        std::fclose(more);
        const short id = w->first_id;
        session_free(w);
        if (!taken) {
            clear_script_text_error();
            return -1;
        }
        if (length && bytes.size() >= 16)
            *length = SInt32(UInt32(bytes[12]) << 24 | UInt32(bytes[13]) << 16 | UInt32(bytes[14]) << 8 | bytes[15]);
        return id;
    }
    // Past the stored script's leading token, its own token handed to the handler in `mode`.
    static bool Replay(short id, script_handler h, short token, short mode) {
        session_channel* r = session_init(0, id, 1, nullptr);
        token_header lead{}, own{};
        const bool ok = r && !session_get_bytes(r, reinterpret_cast<char*>(&lead), 8, kElementHeader) &&
                        !session_get_bytes(r, reinterpret_cast<char*>(&own), 8, kElementHeader) &&
                        own.token == token && h(mode, r, &own, nullptr, false);
        if (r) {
            session_term(r);
            session_free(r);
        }
        return ok;
    }
    // The token's length, and the token written back as text ("(refused)" when the text is not
    // taken).
    std::string Through(script_handler h, short token, const std::string& text, SInt32* length) {
        const short id = Store(h, text, length);
        if (id < 0) return "(refused)";
        char out[1024] = {};
        ochan = fmemopen(out, sizeof out, "w");
        const bool ok = Replay(id, h, token, kScriptTokenToText);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? out : "(failed)";
    }
};

TEST_F(WetScripts, TokensReadAndWriteTheirTextForms) {
    struct Case {
        script_handler h;
        short token;
        std::string text, back;
        SInt32 length;
    } cases[] = {
        {proc_impasto_clear, 299, "clear_impasto", "clear_impasto\n", 8},
        {proc_dry, 65, "dry", "dry\n", 8},
        {proc_diffuse_wet_layer, 153, "diffuse", "diffuse\n", 8},
        {proc_impasto_toggle, 298, "impasto_toggle visible 1", "impasto_toggle visible 1\n", 10},
        {proc_impasto_toggle, 298, "impasto_toggle visible 0", "impasto_toggle visible 0\n", 10},
        // One light: 8 + 14 + 30 bytes; picture, shine and reflection in percent both ways.
        {proc_impasto_lighting, 297,
         "impasto_lighting amount 120 picture 33 shine 100 refl 0 exposure 1.25 nlights 1\n"
         "light brightness -0.5 conc 200 dir_x 0.25 dir_y -1 dir_z 0 red 1 green 0.5 blue 0\n"
         "end_impasto_lighting",
         "impasto_lighting amount 120 picture 33 shine 100 refl 0 exposure 1.25 nlights 1\n"
         "light brightness -0.5 conc 200 dir_x 0.25 dir_y -1 dir_z 0 red 1 green 0.5 blue 0\n"
         "end_impasto_lighting\n",
         52},
        // Values between whole percentages and thousandths keep their stored values.
        {proc_impasto_lighting, 297,
         "impasto_lighting amount 120 picture 24.41 shine 0.02 refl 99.9 exposure 1.2345678 nlights 1\n"
         "light brightness -0.0001 conc 200 dir_x 0.3333333 dir_y -1 dir_z 0 red 0.1 green 0.5 "
         "blue 0.0009\nend_impasto_lighting",
         "impasto_lighting amount 120 picture 24.41 shine 0.02 refl 99.9 exposure 1.2345678 nlights 1\n"
         "light brightness -0.0001 conc 200 dir_x 0.3333333 dir_y -1 dir_z 0 red 0.1 green 0.5 "
         "blue 0.0009\nend_impasto_lighting\n",
         52},
    };
    for (const Case& c : cases) {
        SInt32 length = 0;
        EXPECT_EQ(Through(c.h, c.token, c.text, &length), c.back) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST_F(WetScripts, TextOutsideItsRangesOrShapeIsRefused) {
    const std::pair<script_handler, std::string> bad[] = {
        {proc_dry, "dry 3"},
        {proc_impasto_toggle, "impasto_toggle visible 2"},
        {proc_impasto_lighting,
         "impasto_lighting amount 201 picture 0 shine 0 refl 0 exposure 1 nlights 1"},
        {proc_impasto_lighting,
         "impasto_lighting amount 1 picture 0 shine 0 refl 0 exposure 1 nlights 21"},
        {proc_impasto_lighting,
         "impasto_lighting amount 1 picture 0 shine 0 refl 0 exposure 1 nlights 2\n"
         "light brightness 1 conc 0 dir_x 0 dir_y 0 dir_z 0 red 1 green 1 blue 1\n"
         "end_impasto_lighting"},
        {proc_impasto_lighting,
         "impasto_lighting amount 1 picture 0 shine 0 refl 0 exposure 1 nlights 1\n"
         "light brightness 1 conc 0 dir_x 0 dir_y 0 dir_z 0 red 1.5 green 1 blue 1\n"
         "end_impasto_lighting"},
    };
    for (const auto& [h, text] : bad) EXPECT_EQ(Through(h, 297, text, nullptr), "(refused)") << text;
}

// The script list edits a lighting's settings and every light's values with sliders named by
// their labels, over the ranges the list gives them; exposure and the light count have none.
// The display switch is a check box.
TEST_F(WetScripts, LightingAndToggleListTheirEditors) {
    struct Listed {
        std::string name;
        SInt16 type;
        SInt32 low, high;
        double low_real, high_real;
    };
    static std::vector<Listed> listed;
    ScriptServices s = script_services();
    s.get_index_string = [](unsigned char* out, short list, short item) {
        const int n = std::snprintf(reinterpret_cast<char*>(out + 1), 250, "%d/%d", list, item);
        out[0] = UInt8(n);
    };
    install_script_services(&s);
    const auto list = [&](script_handler h, short token, const std::string& text) {
        listed.clear();
        const short id = Store(h, text, nullptr);
        EXPECT_GE(id, 0) << text;
        sl_elt_proc = [](script_list_element* e, short) {
            listed.push_back({std::string(reinterpret_cast<char*>(e->name + 1), e->name[0]), e->type,
                              e->low, e->high, e->low_real, e->high_real});
        };
        sl_index = 0;
        display_element[0] = 1;
        const bool ok = Replay(id, h, token, kScriptListElements);
        sl_elt_proc = nullptr;
        EXPECT_TRUE(ok) << text;
        return listed;
    };
    const std::string light =
        "light brightness 1 conc 3 dir_x 0 dir_y 0.5 dir_z 1 red 1 green 1 blue 1\n";
    const std::vector<Listed> lighting = list(
        proc_impasto_lighting, 297,
        "impasto_lighting amount 100 picture 50 shine 10 refl 0 exposure 1 nlights 2\n" + light +
            light + "end_impasto_lighting");
    // Sliders of 16-bit values carry their range in 16.16, those of floats as reals.
    const auto whole = [](const char* name, SInt32 low, SInt32 high) {
        return Listed{name, 8, low * 65536, high * 65536, 0, 0};
    };
    const auto real = [](const char* name, double low, double high) {
        return Listed{name, 9, SInt32(low * 65536 + 0.5), SInt32(high * 65536 + 0.5), low, high};
    };
    std::vector<Listed> want = {whole("24/303", 1, 200), whole("24/304", 0, 4096),
                                whole("24/305", 0, 4096), whole("24/317", 0, 4096)};
    for (int i = 0; i < 2; ++i)
        for (const Listed& e : {real("24/308", 0, 2), whole("24/309", 1, 100), real("24/310", -1, 1),
                                real("24/311", -1, 1), real("24/312", -1, 1), real("24/313", 0, 1),
                                real("24/314", 0, 1), real("24/315", 0, 1)})
            want.push_back(e);
    ASSERT_EQ(lighting.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(lighting[i].name, want[i].name) << i;
        EXPECT_EQ(lighting[i].type, want[i].type) << want[i].name;
        EXPECT_EQ(lighting[i].low, want[i].low) << want[i].name;
        EXPECT_EQ(lighting[i].high, want[i].high) << want[i].name;
        EXPECT_DOUBLE_EQ(lighting[i].low_real, want[i].low_real) << want[i].name;
        EXPECT_DOUBLE_EQ(lighting[i].high_real, want[i].high_real) << want[i].name;
    }
    const std::vector<Listed> toggle = list(proc_impasto_toggle, 298, "impasto_toggle visible 1");
    ASSERT_EQ(toggle.size(), 1u);
    EXPECT_EQ(toggle[0].name, "24/445");
    EXPECT_EQ(toggle[0].type, 2) << "a check box";
}

}  // namespace
