// Stroke points in scripts: the packed tokens recorded for a stroke and read back in every
// layout, their text lines, their playback through stroke drawing, and the saved stroke.
#include "tools/stroke/StrokeTokens.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TickClock.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "tools/brush/BrushTool.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokePlayback.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

std::vector<BrushSavePnt> gEngine;
int gEnds = 0;
const StrokeEngine kCounting{
    [](BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) { gEngine.push_back(*p); },
    [](BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) { gEngine.push_back(*p); },
    [] { ++gEnds; }, [](BrushSavePnt*, UInt32 colour, bool, bool) { return colour; }};

BrushSavePnt point(SInt32 x, SInt32 y, SInt32 t = 0) { return {x, y, t, 0x10000, 0, 0, 0, 0}; }

// A channel over a stream's bytes, read as playback reads a stored chunk.
struct ByteChannel {
    session_channel c{};
    explicit ByteChannel(const std::vector<UInt8>& bytes) {
        c.buffer = NewHandle(Size(bytes.size()));
        if (!bytes.empty()) std::memcpy(*c.buffer, bytes.data(), bytes.size());
        c.cursor = *c.buffer;
        c.readable = c.room = c.capacity = SInt32(bytes.size());
        c.flags = kChannelLastChunk | kChannelHoldsChunk;
        c.next_id = 1;
    }
    ~ByteChannel() { session_term(&c); }
    bool header(token_header& h) {
        return session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) == 0;
    }
};

std::vector<BrushSavePnt> unpack(const std::vector<UInt8>& bytes, bool* ok = nullptr) {
    ByteChannel ch(bytes);
    token_header h{};
    std::vector<BrushSavePnt> out;
    const bool read = ch.header(h) && read_stroke_points(&ch.c, &h, out);
    if (ok) *ok = read;
    return out;
}

// The token numbers of a stream and the point counts of its point tokens.
std::vector<std::pair<short, int>> tokens_of(const std::vector<UInt8>& bytes) {
    std::vector<std::pair<short, int>> out;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const UInt8* b = bytes.data() + at;
        const short token = short(b[0] << 8 | b[1]);
        const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
        const int n = token == kMultipoint9Token ? (b[8] << 8 | b[9]) : token == kPoint9Token ? 1 : 0;
        out.push_back({token, n});
        if (length < 8) break;
        at += size_t(length);
    }
    return out;
}

class StrokeTokens : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        install_collecting_script_services();
        const std::string path = tmp / "Scripts.rsrc";
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        spec.name[0] = UInt8(std::strlen("Scripts.rsrc"));
        std::memcpy(spec.name + 1, "Scripts.rsrc", spec.name[0]);
        ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        library = FSOpenResFile(&ref, fsRdWrPerm);
        SetSessionRsrcid(library);
        initqueue(&session_channels);
        clear_script_handlers();
        install_stroke_token_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        set_stroke_engine(&kCounting);
        static const StrokeCheckServices checks{nullptr, nullptr, nullptr, nullptr, [] {}};
        install_stroke_check_services(&checks);
        // The engine's method as the stroke start asks of it: a plain one, no clone buffers.
        saved_context = glbLumivar;
        glbLumivar.bdef = &bdef;
        glbLumivar.storeproc = &store;
        gEngine.clear();
        gEnds = 0;
    }
    void TearDown() override {
        set_stroke_engine(nullptr);
        install_stroke_check_services(nullptr);
        glbLumivar = saved_context;
        clear_drawing_buffer();
        if (doc) dispose_picture(doc);
        clear_script_handlers();
        terminate_script_tables();
        kill_all_sessions();
        CloseAllResFiles();
        SetSessionRsrcid(-1);
        install_script_services(nullptr);
        DocumentTest::TearDown();
    }
    session_channel* Recording() {
        session_channel* c = token_start(0, 1);
        c->flags |= kChannelReceivesBroadcast;
        return c;
    }
    void EndRecording(session_channel* c) {
        token_end(c);
        session_free(c);
    }
    // A text line through its keyword's handler into one channel; its bytes, none when refused.
    std::vector<UInt8> FromText(const std::vector<std::string>& lines) {
        session_channel* c = token_start(0, 1);
        bool ok = true;
        for (const std::string& line : lines) {
            std::string text = line + "\r";
            char* p = text.data();
            char word[64];
            script_handler h = getid(&p, word, false) ? script_keyword_handler(word, nullptr) : nullptr;
            ok = ok && h && h(kScriptTextToToken, c, nullptr, &p, false);
        }
        clear_script_text_error();
        std::vector<UInt8> out = ok ? written_bytes(c) : std::vector<UInt8>{};
        EndRecording(c);
        return out;
    }
    // Every token of the stream through its handler in mode; the text written.
    static std::string Each(const std::vector<UInt8>& bytes, short mode, bool* ok = nullptr,
                            playback_state* played = nullptr) {
        ByteChannel ch(bytes);
        static char text[1 << 14];
        std::memset(text, 0, sizeof text);
        ochan = fmemopen(text, sizeof text, "w");
        bool all = true;
        token_header h{};
        playback_state own;
        playback_state& state = played ? *played : own;
        while (all && ch.header(h)) {
            script_handler handler = script_handler_for(&h);
            all = handler && handler(mode, &ch.c, &h, reinterpret_cast<char**>(&state), false);
        }
        std::fclose(ochan);
        ochan = nullptr;
        if (ok) *ok = all;
        return text;
    }

    LumivarGlobalContext saved_context{};
    BrushStoreProc store = nullptr;
    TestTempFolder tmp;
    ResFileRefNum library = kResFileNotOpened;
    canvas* doc = nullptr;
};

TEST_F(StrokeTokens, AStrokeIsRecordedAsAStartTwentyPointTokensTheRemainderAndAnEnd) {
    struct Case {
        int points;
        std::vector<std::pair<short, int>> tokens;
    };
    const Case cases[] = {
        {1, {{kStrokeStartToken, 0}, {kPoint9Token, 1}, {kStrokeEndToken, 0}}},
        {45, {{1, 0}, {kMultipoint9Token, 20}, {kMultipoint9Token, 20}, {kMultipoint9Token, 5}, {3, 0}}},
        {41, {{1, 0}, {kMultipoint9Token, 20}, {kMultipoint9Token, 20}, {kPoint9Token, 1}, {3, 0}}},
        {20, {{1, 0}, {kMultipoint9Token, 20}, {3, 0}}},
    };
    for (const Case& c : cases) {
        session_channel* r = Recording();
        rec_stroke_start();
        for (int i = 0; i < c.points; ++i) {
            BrushSavePnt p = point(i << 16, i << 15, i);
            rec_point(p);
        }
        rec_stroke_end();
        EXPECT_EQ(tokens_of(written_bytes(r)), c.tokens) << c.points;
        EndRecording(r);
    }
    // Nothing is written while nothing records.
    BrushSavePnt none = point(0, 0);
    rec_stroke_start();
    rec_point(none);
    rec_stroke_end();
}

TEST_F(StrokeTokens, ARecordedStrokePaintsExactlyWhatItsTokensHold) {
    session_channel* r = Recording();
    std::vector<BrushSavePnt> live;
    rec_stroke_start();
    for (int i = 0; i < 30; ++i) {
        BrushSavePnt p{(10 << 16) + i * 40000 + 77, (20 << 16) - i * 3001, 5 + i * 2, 0x9000 + i * 911,
                       i * 1234, 0x8000, 0x10000, i == 7 ? 0x1FFFF : 0};
        if (i == 12) p.time -= 40;  // a point stamped earlier
        rec_point(p);  // moved onto what the token holds
        live.push_back(p);
    }
    rec_stroke_end();
    const std::vector<UInt8> bytes = written_bytes(r);
    EndRecording(r);
    std::vector<BrushSavePnt> replayed;
    ByteChannel ch(bytes);
    token_header h{};
    while (ch.header(h)) {
        std::vector<BrushSavePnt> q;
        if (h.token == kMultipoint9Token || h.token == kPoint9Token) {
            ASSERT_TRUE(read_stroke_points(&ch.c, &h, q));
            replayed.insert(replayed.end(), q.begin(), q.end());
        }
    }
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(std::memcmp(&replayed[i], &live[i], sizeof live[i]), 0) << i;
    // Without a recording the points are painted as the pen gave them.
    BrushSavePnt p{77, 0, 0, 0x9001, 0, 0, 0, 0}, q = p;
    rec_stroke_start();
    rec_point(p);
    rec_point(q);
    EXPECT_EQ(q.pressure, 0x9001);
}

TEST_F(StrokeTokens, PackedPointsReadBackInTheirRecordedPrecision) {
    BrushSavePnt p[5] = {point(10 << 16, 20 << 16, 100), point((12 << 16) + 0x40, (21 << 16) + 7, 103),
                         point(40 << 16, 30 << 16, 403), point(41 << 16, 30 << 16, 400),
                         point(42 << 16, 31 << 16, 401)};
    p[1].pressure = 0xFF80;   // written as 255: 1.0 again
    p[2].pressure = 0x8000;
    p[2].tilt = 0xFFFF;       // reads back as 1.0
    p[3].bearing = 0x4000;
    const std::vector<UInt8> bytes = pack_stroke_points(p, 5);
    ASSERT_GE(bytes.size(), 10u);
    const UInt16 flags = UInt16(bytes[2] << 8 | bytes[3]);
    EXPECT_EQ(flags, kPackedTilt | kPackedBearing);
    bool ok = false;
    const std::vector<BrushSavePnt> q = unpack(bytes, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].h, p[0].h);
    EXPECT_EQ(q[0].time, 100);
    for (int i = 1; i < 5; ++i) {
        // Two-byte differences keep 1/256 pixel, and the error does not add up.
        EXPECT_LE(std::abs(q[i].h - p[i].h), 255) << i;
        EXPECT_LE(std::abs(q[i].v - p[i].v), 255) << i;
    }
    EXPECT_EQ(q[1].pressure, 0x10000);
    EXPECT_EQ(q[2].pressure, 0x8000);
    EXPECT_EQ(q[2].tilt, 0x10000);
    EXPECT_EQ(q[3].bearing, 0x4000);
    EXPECT_EQ(q[4].bearing, 0);
    // 300 ticks are written as 255; a point stamped earlier keeps the time before it.
    EXPECT_EQ(q[2].time, 103 + 255);
    EXPECT_EQ(q[3].time, q[2].time);
    EXPECT_EQ(q[4].time, q[3].time + 1);
}

TEST_F(StrokeTokens, AnAxisTakesFourBytesWhereTwoWouldNotHoldItsDifference) {
    struct Case {
        std::vector<SInt32> x;
        bool wide;
    };
    const Case cases[] = {
        {{0, 0x7FFFFE}, false},
        {{0, 0x7FFFFF}, true},
        {{0, -0x7FFFFE}, false},
        // Each step fits, but the second is taken from where the reader lags behind.
        {{0, 0x7FFF80, 0x7FFF80 + 0x7FFFFE}, true},
    };
    for (const Case& c : cases) {
        std::vector<BrushSavePnt> p;
        for (SInt32 x : c.x) p.push_back(point(x, 5 << 16));
        const std::vector<UInt8> bytes = pack_stroke_points(p.data(), int(p.size()));
        const UInt16 flags = UInt16(bytes[2] << 8 | bytes[3]);
        EXPECT_EQ((flags & kPackedLongX) != 0, c.wide) << c.x.back();
        EXPECT_EQ(flags & kPackedLongY, 0);
        const std::vector<BrushSavePnt> q = unpack(bytes);
        ASSERT_EQ(q.size(), p.size());
        for (size_t i = 0; i < p.size(); ++i) {
            if (c.wide)
                EXPECT_EQ(q[i].h, p[i].h) << i;
            else
                EXPECT_LE(std::abs(SInt64(q[i].h) - p[i].h), 255) << i;
        }
    }
    // Twenty points of the widest records: every field differs and every step is long.
    std::vector<BrushSavePnt> wide;
    for (int i = 0; i < kMaxPackedPoints; ++i)
        wide.push_back({i * 0x900000, -i * 0x900000, i, 0x100 * i, i + 1, i + 2, i + 3, i + 4});
    const std::vector<UInt8> widest = pack_stroke_points(wide.data(), kMaxPackedPoints);
    EXPECT_EQ(widest.size(), size_t(42 + 19 * 18));
    const std::vector<BrushSavePnt> back = unpack(widest);
    ASSERT_EQ(back.size(), wide.size());
    EXPECT_EQ(back.back().h, wide.back().h);
    EXPECT_EQ(back.back().rotation, wide.back().rotation);
    // With every optional field as the first point's, a record is position, time and pressure.
    BrushSavePnt same[3] = {point(0, 0), point(1 << 16, 0), point(2 << 16, 0)};
    for (BrushSavePnt& s : same) s.tilt = s.wheel = 0x2000;
    EXPECT_EQ(pack_stroke_points(same, 3).size(), size_t(42 + 2 * 6));
}

TEST_F(StrokeTokens, APointTokenWhoseCountOrLengthDoesNotMatchItsLayoutIsRefused) {
    BrushSavePnt p[3] = {point(0, 0), point(1 << 16, 0), point(2 << 16, 0)};
    const std::vector<UInt8> good = pack_stroke_points(p, 3);
    auto with = [&](size_t at, UInt8 v) {
        std::vector<UInt8> b = good;
        b[at] = v;
        return b;
    };
    bool ok = true;
    unpack(with(9, 0), &ok);  // count 0
    EXPECT_FALSE(ok);
    unpack(with(9, 21), &ok);  // more than 20
    EXPECT_FALSE(ok);
    unpack(with(9, 4), &ok);  // the length holds three
    EXPECT_FALSE(ok);
    unpack(with(3, kPackedTilt), &ok);  // the flags claim a field the length has no room for
    EXPECT_FALSE(ok);
    std::vector<UInt8> single = pack_stroke_points(p, 1);
    single[7] = 44;
    single.resize(44);
    unpack(single, &ok);
    EXPECT_FALSE(ok);
    unpack(good, &ok);
    EXPECT_TRUE(ok);
    // Old layouts: a 24-byte first point gets a full wheel, a 28-byte one no rotation.
    std::vector<UInt8> old(8 + 24, 0);
    old[0] = 0, old[1] = kOldPointToken, old[7] = 32;
    old[8 + 12] = 0, old[8 + 13] = 1;  // pressure 1.0
    const std::vector<BrushSavePnt> q = unpack(old, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].pressure, 0x10000);
    EXPECT_EQ(q[0].wheel, 0x10000);
    EXPECT_EQ(q[0].rotation, 0);
}

TEST_F(StrokeTokens, PointLinesParseWithTheirDefaultsAndRefuseWhatTheyCannotHold) {
    const std::vector<UInt8> bytes =
        FromText({"stroke_start", "pnt x 10 y 20 time 5", "pnt9 x 11.5 y 20 time 6 prs 0.5 tlt 0.25 brg 0.75",
                  "pnt6 x 12 y 21 time 7 prs 2 tlt 0 brg 0 whl 0.5 rot 0.1", "stroke_end"});
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(tokens_of(bytes), (std::vector<std::pair<short, int>>{{1, 0}, {kMultipoint9Token, 3}, {3, 0}}));
    const std::string text = Each(bytes, kScriptTokenToText);
    EXPECT_NE(text.find("stroke_start\npnt x 10 y 20 time 5 prs 1 tlt 0 brg 0 whl 0 rot 0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("pnt x 11.5 y 20 time 6 prs 0.5 tlt 0.25 brg 0.75"), std::string::npos) << text;
    // Values beyond 0 to 1 are clamped.
    EXPECT_NE(text.find("time 7 prs 1 tlt 0 brg 0 whl 0.5 rot 0.1\nstroke_end\n"), std::string::npos)
        << text;
    // Positions between hundredths read back as the very tokens.
    const std::vector<UInt8> fine = FromText(
        {"stroke_start", "pnt x 10.03 y -20.00001 time 5", "pnt9 x 0.00002 y 7.77777 time 6 prs 0.5",
         "stroke_end"});
    ASSERT_FALSE(fine.empty());
    std::vector<std::string> lines;
    std::string finer = Each(fine, kScriptTokenToText);
    for (size_t at = 0, end; (end = finer.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(finer.substr(at, end - at));
    EXPECT_EQ(FromText(lines), fine) << finer;
    for (const char* bad : {"pnt x 10 y 20 time 5 tlt 0.5", "pnt x 10 time 5", "pnt x 40000 y 20 time 5",
                            "pnt x 10 y -32769 time 5", "pnt x 10 y 20 time 5 prs 1 extra"})
        EXPECT_TRUE(FromText({"stroke_start", bad}).empty()) << bad;
}

TEST_F(StrokeTokens, PlayedTokensPaintThroughStrokeDrawingOnceFromStartToEnd) {
    doc = Current(100, 200, 0x00FFFFFF);
    doc->undo_off = 1;
    std::vector<std::string> lines = {"stroke_start"};
    for (int i = 0; i < 25; ++i) lines.push_back("pnt x " + std::to_string(10 + i) + " y 30 time " + std::to_string(i));
    lines.push_back("stroke_end");
    const std::vector<UInt8> bytes = FromText(lines);
    ASSERT_FALSE(bytes.empty());
    bool ok = false;
    Each(bytes, kScriptPlay, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(gEngine.size(), 25u);
    EXPECT_EQ(gEngine.front().h, 10 << 16);
    EXPECT_EQ(gEngine.back().h, 34 << 16);
    EXPECT_EQ(gEnds, 1);
    EXPECT_FALSE(stroke_is_open());
    // A played stroke is not recorded a second time by reading it.
    Each(bytes, kScriptListElements, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(gEngine.size(), 25u);
}

// A played stroke start stops where the brush tool stops a press: an image hose without its
// nozzle, a digital-wet brush on a mask, a hidden channel, a plug-in brush on a mask; wet is
// judged as the brush tool judges it. Each refusal paints nothing and says why.
TEST_F(StrokeTokens, AStrokeStartRefusesWhatTheBrushToolRefuses) {
    doc = Current(100, 200, 0x00FFFFFF);
    doc->undo_off = 1;
    static std::vector<short> said;
    StrokeCheckServices checks{};
    checks.set_pen_type = [] {};
    checks.alert = [](short n) {
        said.push_back(n);
        return short(1);
    };
    checks.message_alert = [](short n) { said.push_back(n); };
    checks.caution_message = [](short n) {
        said.push_back(n);
        return short(2);  // the nozzle is not opened
    };
    install_stroke_check_services(&checks);
    StrokeServices strokes = stroke_services();
    const StrokeServices saved_strokes = strokes;
    strokes.selected_mask_type = [](canvas* c) { return c->selected_mask ? short(c->selected_mask->kind) : short(0); };
    install_stroke_services(&strokes);
    const std::vector<UInt8> bytes = FromText({"stroke_start", "pnt x 10 y 30 time 0", "pnt x 20 y 30 time 1", "stroke_end"});
    ASSERT_FALSE(bytes.empty());
    user_mask channel;
    mask_entry entry;
    entry.mask = &channel;
    struct Case {
        const char* what;
        SInt32 dab;
        SInt16 pen, stroke;
        Boolean wet;
        mask_type mask;  // kMaskCanvas: none selected
        bool shown;
        bool plays;
        std::vector<short> alerts;
    };
    const Case cases[] = {
        {"image hose without a nozzle", 0, 0, 3, false, kMaskCanvas, true, false, {136}},
        {"digital wet on a channel", 0, 36, 0, false, kMaskCanvasChannel, true, false, {643}},
        {"a hidden channel", 0, 0, 0, false, kMaskCanvasChannel, false, false, {301}},
        {"a plug-in brush on a channel", 0, 100, 0, false, kMaskCanvasChannel, true, false, {588}},
        {"an older wet brush on a channel", 0, 22, 0, false, kMaskCanvasChannel, true, false, {218}},
        {"a dry brush with the wet switch", 0, 0, 0, true, kMaskCanvasChannel, true, true, {}},
        {"a plain brush on a shown channel", 0, 0, 0, false, kMaskCanvasChannel, true, true, {}},
    };
    const BrushDefinition kept = bdef;
    for (const Case& k : cases) {
        said.clear();
        gEngine.clear();
        bdef.dab_type = k.dab;
        bdef.pen_type = k.pen;
        bdef.stroke_type = k.stroke;
        bdef.wet = k.wet;
        entry.kind = k.mask;
        channel.visible = k.shown ? 1 : 0;
        doc->selected_mask = k.mask == kMaskCanvas ? nullptr : &entry;
        bool ok = false;
        Each(bytes, kScriptPlay, &ok);
        EXPECT_EQ(ok, k.plays) << k.what;
        EXPECT_EQ(gEngine.size(), k.plays ? 2u : 0u) << k.what;
        EXPECT_EQ(said, k.alerts) << k.what;
        EXPECT_FALSE(stroke_is_open()) << k.what;
    }
    doc->selected_mask = nullptr;
    // On a watercolour layer the eraser plays; another dry brush is refused there.
    water_color_layer* wet = water_color_layer::Create(doc, nullptr);
    ASSERT_NE(wet, nullptr);
    doc->AppendChild(wet);
    set_floating_picture(doc, wet);
    for (const auto& [dab, plays] : {std::pair{4, true}, std::pair{0, false}}) {
        said.clear();
        gEngine.clear();
        bdef = kept;
        bdef.dab_type = dab;
        bool ok = false;
        Each(bytes, kScriptPlay, &ok);
        EXPECT_EQ(ok, plays) << dab;
        EXPECT_EQ(said, plays ? std::vector<short>{} : std::vector<short>{130}) << dab;
    }
    bdef = kept;
    install_stroke_services(&saved_strokes);
}

// A dynamic layer that a recording painted directly is locked for the played stroke and
// unlocked at its end; without the lock switch it is made an image layer.
TEST_F(StrokeTokens, APlayedStrokeLocksADynamicLayerForItsLength) {
    doc = Current(100, 200, 0x00FFFFFF);
    doc->undo_off = 1;
    static std::vector<std::string> done;
    done.clear();
    StrokeCheckServices checks{};
    checks.set_pen_type = [] {};
    checks.commit_target = [] {
        done.push_back("commit");
        return false;
    };
    checks.make_layer_paintable = [](cruiser* c, bool from_script) {
        EXPECT_TRUE(from_script);
        done.push_back(c && c->kind == kCruiserPlugin ? "lock" : "other");
        return true;
    };
    checks.release_layer = [](cruiser*) {
        done.push_back("unlock");
        plugin_floater_locked = false;
    };
    install_stroke_check_services(&checks);
    auto* dynamic = new cruiser_plugin;
    doc->AppendChild(dynamic);
    set_floating_picture(doc, dynamic);
    const std::vector<UInt8> bytes = FromText({"stroke_start", "pnt x 10 y 30 time 0", "stroke_end"});
    ASSERT_FALSE(bytes.empty());
    plugin_floater_locked = true;
    Each(bytes, kScriptPlay);
    EXPECT_EQ(done, (std::vector<std::string>{"lock", "unlock"}));
    EXPECT_FALSE(plugin_floater_locked);
    done.clear();
    Each(bytes, kScriptPlay);
    EXPECT_EQ(done, (std::vector<std::string>{"commit"}));
}

// With Use Stroke Data on, a stroke's points keep their place and time but take their pen values
// from the saved stroke, pressure 0 past its end, and the saved stroke stays as it was; with the
// switch off the stroke becomes the saved stroke.
TEST_F(StrokeTokens, AStrokeTakesThePenValuesOfTheSavedStrokeAndLeavesItInPlace) {
    doc = Current(100, 200, 0x00FFFFFF);
    doc->undo_off = 1;
    std::vector<std::string> lines = {"stroke_start"};
    for (int i = 0; i < 4; ++i) lines.push_back("pnt x " + std::to_string(10 + i) + " y 30 time " + std::to_string(i));
    lines.push_back("stroke_end");
    const std::vector<UInt8> bytes = FromText(lines);
    ASSERT_FALSE(bytes.empty());
    struct Case {
        UInt8 use;
        std::vector<SInt32> pressures;
        short saved_after;
    };
    const std::vector<Case> cases = {{1, {0x4000, 0x8000, 0, 0}, 2}, {0, {0x10000, 0x10000, 0x10000, 0x10000}, 4}};
    for (const Case& c : cases) {
        nstroke = 2;
        stroke_array[0] = {0, 0, 0, 0x4000, 11, 12, 13, 14};
        stroke_array[1] = {0, 0, 0, 0x8000, 21, 22, 23, 24};
        use_stroke_data = c.use;
        gEngine.clear();
        bool ok = false;
        Each(bytes, kScriptPlay, &ok);
        EXPECT_TRUE(ok);
        std::vector<SInt32> pressures;
        for (const BrushSavePnt& p : gEngine) pressures.push_back(p.pressure);
        EXPECT_EQ(pressures, c.pressures);
        ASSERT_EQ(gEngine.size(), 4u);
        EXPECT_EQ(gEngine[3].h, 13 << 16);  // the position stays the stroke's own
        EXPECT_EQ(gEngine[3].tilt, c.use ? 21 : 0);
        EXPECT_EQ(nstroke, c.saved_after);
    }
    use_stroke_data = 0;
    nstroke = 0;
}

// While frames are saved, a long stroke turns to a new frame inside its point tokens once the
// interval has passed, never after a token's last point (the next token's step turns then).
std::vector<size_t> gTurns;  // the points painted when each frame turn came
TEST_F(StrokeTokens, PlayedPointTokensTurnFramesAtTheIntervalWhileFramesAreSaved) {
    doc = Current(100, 200, 0x00FFFFFF);
    doc->undo_off = 1;
    static const StrokeEngine ticking{
        [](BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) { gEngine.push_back(*p); TestAdvanceTicks(10); },
        [](BrushSavePnt* p, StrokeParams&, StructuredCloneParams&, bool) { gEngine.push_back(*p); TestAdvanceTicks(10); },
        [] { ++gEnds; }, [](BrushSavePnt*, UInt32 colour, bool, bool) { return colour; }};
    set_stroke_engine(&ticking);
    ScriptServices services = script_services();
    services.next_frame = [] {
        gTurns.push_back(gEngine.size());
        return true;
    };
    // The frame before's record is closed before each turn.
    static std::vector<size_t> closes;
    services.finish_painting_undo = [] { closes.push_back(gEngine.size()); };
    install_script_services(&services);
    std::vector<std::string> lines = {"stroke_start"};
    for (int i = 0; i < 25; ++i) lines.push_back("pnt x " + std::to_string(10 + i) + " y 30 time " + std::to_string(i));
    lines.push_back("stroke_end");
    const std::vector<UInt8> bytes = FromText(lines);  // 20 points, then 5
    ASSERT_FALSE(bytes.empty());
    struct Case {
        bool saving;
        std::vector<size_t> turns;
    };
    // Each point takes 10 ticks and a frame is due 25 ticks after the last.
    const std::vector<Case> cases = {{false, {}}, {true, {3, 6, 9, 12, 15, 18, 21, 24}}};
    for (const Case& c : cases) {
        save_frames_on_playback = c.saving;
        frame_time_delta = 25;
        TestSetTickCount(500);
        playback_state state;
        state.saving_frames = true;
        state.last_frame_tick = 500;
        gEngine.clear();
        gTurns.clear();
        gEnds = 0;
        closes.clear();
        bool ok = false;
        Each(bytes, kScriptPlay, &ok, &state);
        EXPECT_TRUE(ok);
        EXPECT_EQ(gEngine.size(), 25u);
        EXPECT_EQ(gTurns, c.turns);
        EXPECT_EQ(closes, c.turns);
        EXPECT_EQ(gEnds, 1);  // the stroke goes on across the frames
    }
    save_frames_on_playback = false;
    frame_time_delta = 60;
    TestUseRealClock();
}

TEST_F(StrokeTokens, TheSavedStrokeKeepsTwelveHundredPointsAndReplaysAtAPosition) {
    doc = Current(100, 200, 0x00FFFFFF);
    doc->undo_off = 1;
    start_stroke();
    for (int i = 0; i < 1300; ++i) save_stroke(point(i << 16, 0));
    EXPECT_EQ(nstroke, kSavedStrokeCapacity);
    EXPECT_EQ(stroke_array[kSavedStrokeCapacity - 1].h, 1199 << 16);

    start_stroke();
    save_stroke(point(10 << 16, 20 << 16));
    save_stroke(point(30 << 16, 40 << 16));
    center_stroke();
    EXPECT_EQ(stroke_original_center[0], 20 << 16);
    EXPECT_EQ(stroke_array[0].h, -(10 << 16));
    Rect r;
    stroke_max_rect(&r);
    EXPECT_EQ(r.left, -11);
    EXPECT_EQ(r.bottom, 11);
    // Centred, the middle lands on the position; otherwise the first point.
    SInt32 at[2] = {50 << 16, 50 << 16};
    ASSERT_TRUE(play_stroke(at, true, false, 1, 0));
    ASSERT_EQ(gEngine.size(), 2u);  // both points of a two-point stroke
    EXPECT_EQ(gEngine[0].h, 40 << 16);
    EXPECT_EQ(gEngine[1].v, 60 << 16);
    gEngine.clear();
    SInt32 first[2] = {50 << 16, 50 << 16};
    ASSERT_TRUE(play_stroke(first, false, false, 1, 0));
    ASSERT_EQ(gEngine.size(), 2u);
    EXPECT_EQ(gEngine[0].h, 50 << 16);
    EXPECT_EQ(gEngine[1].h, 70 << 16);
    EXPECT_EQ(stroke_array[0].h, -(10 << 16));  // the saved stroke is left centred

    // A multi-stroke brush paints it as many times as it has strokes, each moved by its own
    // offset; without a clone source a cloning one paints nothing.
    const BrushDefinition kept = bdef;
    bdef.stroke_type = 1;
    bdef.njitter = 3;
    bdef.jitter = 0;
    bdef.clone_sample = 0;
    gEngine.clear();
    SInt32 again[2] = {50 << 16, 50 << 16};
    ASSERT_TRUE(play_stroke(again, false, false, 1, 0));
    ASSERT_EQ(gEngine.size(), 6u);
    for (size_t k = 0; k < 6; k += 2) EXPECT_EQ(gEngine[k].h, 50 << 16) << k;
    picture** const source = glbLumivar.clone_source;
    static picture* none = nullptr;
    glbLumivar.clone_source = &none;
    bdef.clone_sample = 1;
    gEngine.clear();
    SInt32 cloned[2] = {50 << 16, 50 << 16};
    EXPECT_FALSE(play_stroke(cloned, false, false, 1, 0));
    EXPECT_TRUE(gEngine.empty());
    glbLumivar.clone_source = source;
    bdef = kept;
}

}  // namespace
