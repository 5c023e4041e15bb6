/*
 * Takes the tokens that describe a script (version, seeds, reference rectangle, names and times)
 * from text to bytes, back to text, and through playback. For playback a token is first stored in
 * the library and then read back, so its handler finds it in a session channel as it would in a
 * real script. The services are replaced by small functions over three globals, through which a
 * test sets the selection and brush seed and sees what a handler did. The last tests need no
 * library and check the coordinate arithmetic on playback states filled in by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/CRandom.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/sessions/HeaderTokens.h"

namespace {

bool gRectangle;     // the document's selection is a plain rectangle
SInt32 gBrushSeed;   // the brush engine's seed
int gVersion6Opens;  // times the newer brush library was asked for

class HeaderTokens : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // Must come before the scripts are initialized, since that step registers the handlers and
        // the tests find them by token.
        install_header_token_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        gRectangle = true;
        gBrushSeed = 77;
        gVersion6Opens = 0;
        ScriptServices s = script_services();
        // The rectangle is top 10, left 20, bottom 60, right 120. It is filled in whatever the
        // answer, so a handler has to go by the returned value.
        s.reference_rectangle = [](Rect* r) {
            *r = {10, 20, 60, 120};
            return gRectangle;
        };
        s.random_seeds = [](SInt32* g, SInt32* b) {
            *g = seed;
            *b = gBrushSeed;
        };
        s.set_brush_seed = [](SInt32 v) { gBrushSeed = v; };
        s.assure_version6_brushes = [] { ++gVersion6Opens; };
        // Any address that is not null serves as a current document here.
        s.current_document = []() -> void* { return &gRectangle; };
        install_script_services(&s);
        session_storage_type = 0;
    }
    void TearDown() override {
        session_finished();
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // Plays one token with a playback state of the test's own.
    static bool Play(const std::vector<UInt8>& token, playback_state* state) {
        // The bytes go in raw with their own 8-byte header, so a test can also store a token whose
        // length is wrong for its kind.
        session_channel* w = token_start(0, 1);
        token_put_inner(w, reinterpret_cast<const char*>(token.data()), short(token.size()),
                        kElementBytes);
        token_end(w);
        // The id is read before the channel is freed, as it is the only way back to the stored
        // token.
        const short id = w->first_id;
        session_free(w);
        session_channel* r = session_init(0, id, 1, nullptr);
        token_header h{};
        bool ok = false;
        // A result other than zero means failure. Reading just the 8 header bytes leaves the
        // channel at the values, which the handler reads itself.
        if (r && !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
            script_handler handler = script_handler_for(&h);
            // In play mode the text argument carries the playback state, hence the cast.
            ok = handler && handler(kScriptPlay, r, &h, reinterpret_cast<char**>(state), false);
        }
        if (r) {
            session_term(r);
            session_free(r);
        }
        return ok;
    }
};

TEST_F(HeaderTokens, LinesReadBackAsTheyArePrinted) {
    // A version is held between 1 and 11, so 20 prints as 11 and 0 as 1. Times print without
    // seconds: 23:59:58 comes back as 23:59.
    const std::pair<const char*, const char*> cases[] = {
        {"script_version_number version 20", "script_version_number version 11\n"},
        {"script_version_number version 0", "script_version_number version 1\n"},
        {"playback_reference_rectangle top 1 left -2 bottom 30 right 40",
         "playback_reference_rectangle top 1 left -2 bottom 30 right 40\n"},
        {"view_rot_angle 102944", "view_rot_angle 102944\n"},
        {"start_random 5 9", "start_random 5 9\n"},
        {"artist_name \"Ann Lee\"", "artist_name \"Ann Lee\"\n"},
        {"instruction_string \"Select first\"", "instruction_string \"Select first\"\n"},
        {"playback_session \"Other\"", "playback_session \"Other\"\n"},
        {"is_lumivar_3", "is_lumivar_3\n"},
        {"start_time date 2026-03-04 time 05:06", "start_time date 2026-03-04 time 05:06\n"},
        {"end_time date 1999-12-31 time 23:59:58", "end_time date 1999-12-31 time 23:59\n"},
    };
    for (const auto& [line, printed] : cases) EXPECT_EQ(ToText(ToToken(line)), printed) << line;
    // Trailing text and a missing value are refused.
    EXPECT_TRUE(ToToken("script_version_number version 3 extra").empty());
    // A refused line gives an empty token, here because the right edge is missing.
    EXPECT_TRUE(ToToken("playback_reference_rectangle top 1 left 2 bottom 3").empty());
    EXPECT_TRUE(ToToken("start_time").empty());
}

TEST_F(HeaderTokens, TheOlderSeedTokenHasOneValueAndALineOfOneValueTakesTheBrushSeed) {
    // The header holds token 105 in its first two bytes and the length 12 in its last four,
    // counting the header itself, which leaves 4 bytes for the one seed. The newer form has length
    // 16 and two seeds.
    const std::vector<UInt8> old_form = {0, 105, 0, 0, 0, 0, 0, 12, 0, 0, 0, 42};
    EXPECT_EQ(ToText(old_form), "start_random 42\n");
    playback_state state{};
    gBrushSeed = 5;
    ASSERT_TRUE(Play(old_form, &state));
    EXPECT_EQ(seed, 42);
    EXPECT_TRUE(random_going);
    EXPECT_EQ(gBrushSeed, 5);  // the older form holds no brush seed

    // Differs from the 8 in the line, so the printed 1234 can only have come from the brush
    // engine.
    gBrushSeed = 1234;
    const std::vector<UInt8> token = ToToken("start_random 8");
    ASSERT_EQ(token.size(), 16u);
    EXPECT_EQ(ToText(token), "start_random 8 1234\n");
    EXPECT_EQ(seed, 8);  // reading the line set the generator going

    ASSERT_TRUE(Play(ToToken("start_random 3 99"), &state));
    EXPECT_EQ(seed, 3);
    EXPECT_EQ(gBrushSeed, 99);
    // A token too short for its seed stops playback.
    EXPECT_FALSE(Play({0, 105, 0, 0, 0, 0, 0, 8}, &state));

    // Played while a recording runs, the seeds are recorded again whole, header and values.
    session_channel* r = Recording();
    ASSERT_TRUE(Play(ToToken("start_random 6 21"), &state));
    EXPECT_EQ(written_bytes(r), (std::vector<UInt8>{0, 105, 0, 0, 0, 0, 0, 16, 0, 0, 0, 6, 0, 0, 0, 21}));
    token_end(r);
    session_free(r);
}

TEST_F(HeaderTokens, TheReferenceRectangleMapsOntoARectangularSelectionAndIsRecordedAgain) {
    // Opened before anything plays, so that it catches what the handler records again.
    session_channel* rec = Recording();
    playback_state state{};
    const std::vector<UInt8> ref = ToToken(
        "playback_reference_rectangle top 0 left 0 bottom 100 right 200");
    ASSERT_TRUE(Play(ref, &state));
    ASSERT_TRUE(state.mapping_active);
    // The recorded area is 100 high and 200 wide, the selection 50 by 100, so both scales are one
    // half. The bottom becomes 100 / 2 + 10 = 60 and the right edge 200 / 2 + 20 = 120.
    Rect r{0, 0, 100, 200};
    xform_Rect(&state, &r);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(written_bytes(rec), ref);

    // No rectangular selection: mapping off, the token still recorded unchanged.
    gRectangle = false;
    ASSERT_TRUE(Play(ref, &state));
    EXPECT_FALSE(state.mapping_active);
    std::vector<UInt8> twice = ref;
    // The recording still holds the token from the first play, so the second follows it.
    twice.insert(twice.end(), ref.begin(), ref.end());
    EXPECT_EQ(written_bytes(rec), twice);

    // A recorded rectangle of no width gives no scale: mapping off rather than a division by 0.
    gRectangle = true;
    ASSERT_TRUE(Play(ToToken("playback_reference_rectangle top 0 left 5 bottom 100 right 5"),
                     &state));
    EXPECT_FALSE(state.mapping_active);
    token_end(rec);
    session_free(rec);
}

TEST_F(HeaderTokens, TheVersionIsKeptAndOnlyNewerScriptsOpenTheNewerBrushLibrary) {
    playback_state state{};
    ASSERT_TRUE(Play(ToToken("script_version_number version 5"), &state));
    EXPECT_EQ(state.script_version, 5);
    EXPECT_TRUE(state.format_known);
    EXPECT_EQ(gVersion6Opens, 0);
    ASSERT_TRUE(Play(ToToken("script_version_number version 6"), &state));
    EXPECT_EQ(gVersion6Opens, 1);
    // A new state is needed because the version token has already set format_known in the other
    // one.
    playback_state fresh{};
    ASSERT_TRUE(Play(ToToken("is_lumivar_3"), &fresh));
    EXPECT_TRUE(fresh.format_known);
}

TEST_F(HeaderTokens, AScriptThatPlaysItselfStopsAtTheTwelfthLevel) {
    // The script's single token plays the session called Loop, and the chunk is given that very
    // name below, so each level finds itself again.
    const short id = record_pascal_token(47, "Loop");
    unsigned char name[] = {4, 'L', 'o', 'o', 'p'};
    ASSERT_TRUE(name_stream_chunk(library, 'RECS', id, name));
    EXPECT_FALSE(playback_session(id, 1));
    // One alert in all: the levels above the twelfth pass the failure up without raising their
    // own.
    EXPECT_EQ(gScriptAlerts, std::vector<short>{557});
    EXPECT_EQ(global_pbs, nullptr);

    // A name the library does not hold is passed over.
    gScriptAlerts.clear();
    const short other = record_pascal_token(47, "Nobody");
    EXPECT_TRUE(playback_session(other, 1));
    EXPECT_TRUE(gScriptAlerts.empty());
}

TEST(PlaybackTransforms, PointsClampAtZeroDistancesKeepTheirSignIdentityKeepsValues) {
    playback_state s{};
    // Scales and origins are fixed-point with 16 fraction bits, so 65536 is 1. A point is moved by
    // the recorded origin, scaled, then moved to the current one: (7 - 50) x 1 + 50 = 7.
    s.scale_x = s.scale_y = 65536;
    s.ref_origin_x = s.ref_origin_y = 50 * 65536;
    s.cur_origin_x = s.cur_origin_y = 50 * 65536;
    Point p{7, 9};
    xform_pnt(&s, &p);
    EXPECT_EQ(p.v, 7);
    EXPECT_EQ(p.h, 9);
    SInt32 f[2] = {123456, -98765};
    xform_fixed_pnt(&s, f);
    EXPECT_EQ(f[0], 123456);
    EXPECT_EQ(f[1], -98765);
    double d[2] = {1.00000001, 2.5};
    xform_double_pnt(&s, d);
    EXPECT_DOUBLE_EQ(d[0], 1.0);  // to the nearest 1/65,536 pixel
    EXPECT_DOUBLE_EQ(d[1], 2.5);

    // Twice the size, moved left past the picture's edge.
    s.scale_x = s.scale_y = 2 * 65536;
    s.cur_origin_x = s.cur_origin_y = 0;
    Point q{10, 60};
    xform_pnt(&s, &q);
    EXPECT_EQ(q.v, 0);  // (10 - 50) x 2 clamps to 0
    EXPECT_EQ(q.h, 20);
    // A distance uses the scale alone, without the origins and without the clamp at 0, so -7
    // becomes -14.
    SInt16 dx = -7, dy = 5;
    xform_delta_x(&s, &dx);
    xform_delta_y(&s, &dy);
    EXPECT_EQ(dx, -14);
    EXPECT_EQ(dy, 10);
}

// A size follows the horizontal scale, held to 32 bits at the widest scales; a handler's text
// argument in play mode is the state, whose mapping counts only while it is on.
TEST(PlaybackTransforms, SizesFollowTheHorizontalScaleAndTheStateIsTheHandlersText) {
    playback_state s{};
    // 0x18000 is 1.5. The vertical scale is 4, so using it by mistake would give 80 where 30 is
    // expected.
    s.scale_x = 0x18000;
    s.scale_y = 0x10000 * 4;
    EXPECT_EQ(xform_size(&s, 20 << 16), 30 << 16);
    EXPECT_EQ(xform_size(&s, -3), -4);  // truncated toward zero
    // A scale of almost 32768 takes the products far past 32 bits. They are held at the largest or
    // smallest value and do not wrap round to the other sign.
    s.scale_x = 0x7FFFFFFF;
    EXPECT_EQ(xform_size(&s, 0x7FFFFFFF), 0x7FFFFFFF);
    EXPECT_EQ(xform_size(&s, -0x7FFFFFFF - 1), -0x7FFFFFFF - 1);
    s.scale_x = 0;
    EXPECT_EQ(xform_size(&s, 12345), 0);

    char** text = reinterpret_cast<char**>(&s);
    // The state is returned whether mapping is on or off, while mapping_of gives null until it is
    // on, so a handler can test that one pointer before it transforms anything.
    EXPECT_EQ(playing_state(text), &s);
    EXPECT_EQ(mapping_of(text), nullptr);
    s.mapping_active = true;
    EXPECT_EQ(mapping_of(text), &s);
    EXPECT_EQ(mapping_of(nullptr), nullptr);
}

}  // namespace
