#include "editing/selection/PathLibraryScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "editing/selection/PackedFrisket.h"
#include "editing/selection/PathLibrary.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/editing/selection/SelectionDocument.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr SInt32 kPx = 65536;
char gEditArea;  // stands for the document's view


class PathLibraryScripts : public SelectionDocumentOn<ScriptLibraryFile> {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        MakeDocument(60, 80);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        clear_script_handlers();
        install_path_library_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        folder = tmp.path();
        ASSERT_TRUE(assure_path_item(false, folder, "lib.frs", "Seed", packed_rectangle(0, 0, 4, 4)));
        ASSERT_TRUE(open_path_library(folder + "/lib.frs"));
    }
    void TearDown() override {
        close_path_library();
        clear_script_handlers();
        terminate_script_tables();
        doc->edit_area = nullptr;
        SelectionDocumentOn<ScriptLibraryFile>::TearDown();
    }
    template <class F>
    static std::vector<UInt8> Recorded(F f) {
        session_channel* c = Recording();
        f();
        std::vector<UInt8> bytes = written_bytes(c);
        token_end(c);
        session_free(c);
        return bytes;
    }
    std::string folder;
};

// A body of 66 bytes is written as one line of 64 bytes and one of two, and reads back to the
// same token; reading stops after exactly its size, and an odd size is no item's.
TEST_F(PathLibraryScripts, TheBodyTextCarriesSixtyFourBytesALine) {
    std::vector<UInt8> data(66);
    for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i * 7);
    const std::vector<UInt8> token = Recorded([&] { rec_frisket_body("lib.frs", "Box", data); });
    char out[1024] = {};
    ochan = fmemopen(out, sizeof out, "w");
    ASSERT_TRUE(Run(token, kScriptTokenToText));
    std::fclose(ochan);
    ochan = nullptr;
    const std::string text = out;
    ASSERT_EQ(text.rfind("path_body \"lib.frs\" \"Box\" size 66\n  hex_data  0007", 0), 0u) << text;
    const size_t second = text.find("  hex_data  ", 20);
    const size_t third = text.find("  hex_data  ", second + 1);
    ASSERT_NE(third, std::string::npos);
    EXPECT_EQ(text.substr(third), "  hex_data  C0C7\n");
    EXPECT_EQ(third - second, 12u + 128u + 1u);
    // Back through the text reader: the first line, then the continuation lines from the stream.
    const std::string first = text.substr(0, text.find('\n'));
    std::string rest = text.substr(text.find('\n') + 1);
    std::FILE* stream = fmemopen(rest.data(), rest.size(), "r");
    init_scriptin_stream(stream);
    EXPECT_EQ(ToToken(first), token);
    term_scriptin_stream();
    std::fclose(stream);
    std::string odd = "  hex_data  010203\n";
    stream = fmemopen(odd.data(), odd.size(), "r");
    init_scriptin_stream(stream);
    EXPECT_TRUE(ToToken("path_body \"lib.frs\" \"Box\" size 3").empty());
    term_scriptin_stream();
    std::fclose(stream);
}

// Names that claim more than the token holds, or a place token whose name runs past it, are
// refused without reading on.
TEST_F(PathLibraryScripts, TokensWhoseNamesOverrunThemAreRefused) {
    std::vector<UInt8> body = Recorded([&] { rec_frisket_body("lib.frs", "Box", {1, 2, 3}); });
    ASSERT_GE(body.size(), 12u);
    body[9] = 200;  // the names' length
    EXPECT_FALSE(Run(body, kScriptPlay));
    std::vector<UInt8> place = Recorded([&] { rec_frisket_place(BPoint{0, 0}, "Seed"); });
    ASSERT_GE(place.size(), 17u);
    place[16] = 90;  // the name's length byte
    EXPECT_FALSE(Run(place, kScriptPlay));
    EXPECT_EQ(Paths(), 0);
}

// A script carrying an item the library lacks adds it, and its place_path then places it; an
// item that is missing ends the playback; a library named with ".." is never made.
TEST_F(PathLibraryScripts, ABodyAddsTheItemThatPlacePathThenPlaces) {
    EXPECT_EQ(path_item_named("Box"), 0);
    const std::vector<UInt8> body =
        Recorded([&] { rec_frisket_body("lib.frs", "Box", packed_rectangle(10, 10, 30, 20)); });
    ASSERT_TRUE(Run(body, kScriptPlay));
    EXPECT_NE(path_item_named("Box"), 0);
    ASSERT_TRUE(Run(body, kScriptPlay));
    EXPECT_EQ(path_library_items().size(), 2u) << "played again, the library is unchanged";
    const std::vector<UInt8> place = Recorded([&] { rec_frisket_place(BPoint{3 * kPx, 4 * kPx}, "Box"); });
    ASSERT_TRUE(Run(place, kScriptPlay));
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(Path(0)->bounds.min_x, 13 * kPx);
    EXPECT_EQ(Path(0)->bounds.min_y, 14 * kPx);
    EXPECT_EQ(ToText(place), "place_path \"Box\" x    3.000 y    4.000\n");
    EXPECT_FALSE(Run(Recorded([&] { rec_frisket_place(BPoint{0, 0}, "Missing"); }), kScriptPlay));
    aborted = false;
    const std::vector<UInt8> evil = Recorded([&] { rec_frisket_body("../evil.frs", "Box", packed_rectangle(0, 0, 2, 2)); });
    EXPECT_TRUE(Run(evil, kScriptPlay));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path() / "evil.frs"));
}

// A player without a current library (a fresh home) takes a carried item into the library it
// names in the folder the program gives, which becomes current so that place_path places it;
// without that folder nothing is made.
TEST_F(PathLibraryScripts, ABodyPlayedWithoutACurrentLibraryMakesItsLibraryCurrent) {
    const std::vector<UInt8> body = Recorded(
        [&] { rec_frisket_body("carried.frs", "Box", packed_rectangle(10, 10, 30, 20)); });
    const std::vector<UInt8> place =
        Recorded([&] { rec_frisket_place(BPoint{0, 0}, "Box"); });
    close_path_library();
    EXPECT_TRUE(Run(body, kScriptPlay));
    EXPECT_TRUE(path_library_path().empty());

    static std::string given;
    given = folder + "/given";
    std::filesystem::create_directory(given);
    PathLibraryScriptServices s;
    s.libraries_folder = [] { return given; };
    install_path_library_script_services(&s);
    EXPECT_TRUE(Run(body, kScriptPlay));
    install_path_library_script_services(nullptr);
    EXPECT_EQ(path_library_path(), given + "/carried.frs");
    EXPECT_NE(path_item_named("Box"), 0);
    ASSERT_TRUE(Run(place, kScriptPlay));
    EXPECT_EQ(Paths(), 1);
}

// Changing to the current library does nothing and records nothing; to another one beside it
// opens that one and records the change.
TEST_F(PathLibraryScripts, LibraryChangeOpensOnlyAnotherLibrary) {
    ASSERT_TRUE(assure_path_item(false, folder, "other.frs", "Dot", packed_rectangle(0, 0, 1, 1)));
    const std::vector<UInt8> same = Recorded([&] { rec_frisket_library_change(nullptr, "lib.frs"); });
    EXPECT_TRUE(RecordedTokens([&] { EXPECT_TRUE(Run(same, kScriptPlay)); }).empty());
    const std::vector<UInt8> other = Recorded([&] { rec_frisket_library_change(nullptr, "other.frs"); });
    EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(other, kScriptPlay)); }),
              std::vector<short>{kPathLibraryChangeToken});
    EXPECT_EQ(path_library_name(path_library_path()), "other.frs");
    EXPECT_NE(path_item_named("Dot"), 0);
    EXPECT_EQ(ToText(other), "path_library_change \"other.frs\"\n");
}

// Plays a token with the playback state the handlers read their mapping from.
bool PlayWith(const std::vector<UInt8>& token, playback_state* state) {
    session_channel* w = token_start(0, 1);
    token_put_inner(w, reinterpret_cast<const char*>(token.data()), short(token.size()), kElementBytes);
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    session_channel* r = session_init(0, id, 1, nullptr);
    if (!r) return false;
    token_header h{};
    bool ok = false;
    if (!session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
        script_handler handler = script_handler_for(&h);
        ok = handler && handler(kScriptPlay, r, &h, reinterpret_cast<char**>(state), false);
    }
    session_term(r);
    session_free(r);
    return ok;
}

int gLostAsked = 0;
bool gLostAnswer = false;

// An item the library lacks is asked about: refused, the playback stops with nothing placed;
// accepted, the current item is placed instead and recorded under its own name.
TEST_F(PathLibraryScripts, ALostItemIsAskedAboutAndTheCurrentItemTakesItsPlace) {
    PathLibraryScriptServices s;
    s.lost_item = [](const std::string& name) {
        ++gLostAsked;
        EXPECT_EQ(name, "Missing");
        return gLostAnswer;
    };
    install_path_library_script_services(&s);
    gLostAsked = 0;
    const std::vector<UInt8> missing = Recorded([&] { rec_frisket_place(BPoint{2 * kPx, 3 * kPx}, "Missing"); });
    gLostAnswer = false;
    EXPECT_FALSE(Run(missing, kScriptPlay));
    EXPECT_TRUE(aborted);
    aborted = false;
    EXPECT_EQ(Paths(), 0);
    ASSERT_TRUE(set_path(path_item_named("Seed")));
    gLostAnswer = true;
    const std::vector<short> tokens = RecordedTokens([&] { EXPECT_TRUE(Run(missing, kScriptPlay)); });
    EXPECT_EQ(gLostAsked, 2);
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(Path(0)->bounds.min_x, 2 * kPx);
    EXPECT_EQ(Path(0)->bounds.max_y, 7 * kPx);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back(), kPlacePathToken);
    install_path_library_script_services(nullptr);
}

// Played into another rectangle, the offset goes through the playback's mapping; while a script
// is recorded self-contained, placing sends the item's data before its placing.
TEST_F(PathLibraryScripts, TheOffsetIsMappedAndASelfContainedScriptCarriesTheItem) {
    const std::vector<UInt8> place = Recorded([&] { rec_frisket_place(BPoint{10 * kPx, 10 * kPx}, "Seed"); });
    playback_state state{};
    state.mapping_active = true;
    state.ref_origin_x = state.ref_origin_y = 0;
    state.scale_x = state.scale_y = 2 * kPx;
    state.cur_origin_x = 5 * kPx;
    state.cur_origin_y = 1 * kPx;
    ASSERT_TRUE(PlayWith(place, &state));
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(Path(0)->bounds.min_x, 25 * kPx);
    EXPECT_EQ(Path(0)->bounds.min_y, 21 * kPx);
    script_fully_self_contained = true;
    const std::vector<short> tokens =
        RecordedTokens([&] { EXPECT_TRUE(place_path_item(doc, BPoint{0, 0}, path_item_named("Seed"))); });
    script_fully_self_contained = false;
    // The data once, before its placing (which the item is checked for before it is placed).
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), kPathBodyToken), 1);
    EXPECT_EQ(tokens.back(), kPlacePathToken);
    const std::vector<short> plain =
        RecordedTokens([&] { EXPECT_TRUE(place_path_item(doc, BPoint{0, 0}, path_item_named("Seed"))); });
    EXPECT_EQ(std::count(plain.begin(), plain.end(), kPathBodyToken), 0);
}

}  // namespace

namespace {

std::vector<short> gAlerts;

// While a script is recorded self-contained, an item whose data cannot be read is told to the
// painter with the out-of-memory alert and refused, and placing it places nothing; otherwise
// placing asks nothing.
TEST_F(PathLibraryScripts, AnItemThatCannotBeEmbeddedIsToldAndRefused) {
    DocumentServices d{};
    install_selection_document_services(d);
    d.stop_alert = [](short n) {
        gAlerts.push_back(n);
        return short(1);
    };
    install_document_services(&d);
    gAlerts.clear();
    EXPECT_TRUE(ok_frisket_place("Missing"));
    EXPECT_TRUE(gAlerts.empty());
    script_fully_self_contained = true;
    const std::vector<short> tokens = RecordedTokens([&] { EXPECT_FALSE(ok_frisket_place("Missing")); });
    const bool kept = RecordedTokens([&] { EXPECT_TRUE(ok_frisket_place("Seed")); }).size() == 1;
    script_fully_self_contained = false;
    EXPECT_TRUE(tokens.empty());
    EXPECT_TRUE(kept);
    EXPECT_EQ(gAlerts, std::vector<short>{11});
    // An item placed that the recording cannot carry is told and not placed, nor recorded.
    script_fully_self_contained = true;
    TestSetAllocationFailure("path item data");
    const std::vector<short> placing =
        RecordedTokens([&] { EXPECT_FALSE(place_path_item(doc, BPoint{0, 0}, path_item_named("Seed"))); });
    TestResetAllocationFailures();
    script_fully_self_contained = false;
    EXPECT_TRUE(placing.empty());
    EXPECT_EQ(Paths(), 0);
    EXPECT_EQ(gAlerts, (std::vector<short>{11, 11}));
    DocumentServices plain{};
    install_selection_document_services(plain);
    install_document_services(&plain);
}

}  // namespace
