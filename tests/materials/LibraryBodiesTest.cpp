// Library items carried by scripts: pattern and nozzle changes and bodies, image portfolio
// items placed and carried, and portfolio switches. Token and text forms, recording
// self-contained, storing a carried item once, refusing bodies that lie about their size, legacy
// names and the default libraries' two names.
#include "platform/core/PascalStrings.h"
#include "materials/PatternBodies.h"
#include "materials/PortfolioScripts.h"
#include "materials/PatternCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentFixture.h"
#include "document/compositing/Composite.h"
#include "editing/resample/MipServices.h"
#include "editing/selection/Frisket.h"
#include "materials/CurrentPattern.h"
#include "materials/PatternScripts.h"
#include "materials/FloatingItems.h"
#include "materials/ImagePortfolio.h"
#include "materials/LibraryKinds.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/SourceTree.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// ScriptLibraryFile is itself a test fixture. The empty TestBody makes it possible to create one
// as a plain member, and the using lines open its helpers to the tests below.
struct Scripts : ScriptLibraryFile {
    void TestBody() override {}
    using ScriptLibraryFile::Recording;
    using ScriptLibraryFile::Run;
    using ScriptLibraryFile::SetUp;
    using ScriptLibraryFile::TearDown;
    using ScriptLibraryFile::ToToken;
};

// A Pascal string: its length byte, then its characters.
std::vector<UInt8> P(const char* s) {
    // The result is a temporary in most calls, so P(...).data() is valid only until the end of the
    // statement that uses it.
    Str255 p;
    CopyCStringToPascal(s, p, sizeof p);
    return std::vector<UInt8>(p, p + 1 + p[0]);
}
// Names in a token take an even number of bytes, length byte included: "Patterns" is 9 bytes and
// takes 10, "Brick" is 6 and stays 6.
size_t padded(const char* s) { return (P(s).size() + 1) & ~size_t(1); }
std::string S(const UInt8* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
// A token's length is stored in bytes 4 to 7, high byte first, and counts the whole token with its
// 8-byte header. Adding it to a token's start therefore gives the start of the next one.
SInt32 length_of(const std::vector<UInt8>& t, size_t at = 0) {
    return SInt32(t[at + 4]) << 24 | t[at + 5] << 16 | t[at + 6] << 8 | t[at + 7];
}

// Sets up documents, libraries and scripts together, with two folders, app and user, standing for
// the shipped libraries and the user's own. Tests fill the folders with Library and move tokens
// between their byte and text forms with Recorded, Text and FromText.
class LibraryBodiesTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(composite_init());
        InstallMipServices();
        DocumentServices d{};
        d.free_frisket_queue = free_frisket_queue;
        install_document_services(&d);
        // Answers each alert with button 1, so that no test waits for a person.
        library.stop_alert = [](short) { return short(1); };
        install_library_services(&library);
        // Knows one legacy name, "Old Brick" in the pattern table, and gives an empty string for
        // the rest.
        services.legacy_key = [](const std::string& name, short table) {
            if (table == kLegacyPatternNames && name == "Old Brick") return std::string("Brick");
            return std::string();
        };
        install_pattern_script_services(&services);
        scripts.SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        // The handlers are cleared first and then installed, so that the scripts are initialized
        // with just the sets these tests need.
        clear_script_handlers();
        install_pattern_body_scripts();
        install_portfolio_scripts();
        install_pattern_capture_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        app = tmp / "app";
        user = tmp / "user";
    }
    // The selectors and the current pattern go before the libraries they were chosen from, and the
    // service tables are uninstalled while the members they belong to still exist. The recording
    // flag is reset first because a test that stops at a failed ASSERT does not reach its own
    // reset.
    void TearDown() override {
        script_fully_self_contained = false;
        CPatternSelector::finalize();
        CNozzleSelector::finalize();
        dispose_current_pattern_and_nozzle();
        close_pattern_and_nozzle_libraries();
        close_image_portfolio();
        if (canvas::main_buffer) dispose_picture(canvas::main_buffer);
        clear_script_handlers();
        terminate_script_tables();
        scripts.TearDown();
        install_pattern_script_services(nullptr);
        install_library_services(nullptr);
        RemoveMipServices();
        DocumentTest::TearDown();
    }
    // A library holding one item of that name, pixel (x, y) red x and green y.
    void Library(const std::string& path, OSType type, const char* name, short height, short width,
                 UInt16 opacity = 0xFFFF) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(create_port_file(path, type));
        portfolio_port* port = open_port_file(path);
        ASSERT_TRUE(port);
        layer* l = make_picture_scrap(height, width, 0xFF000000);
        l->bounds = Rect{0, 0, height, width};
        std::vector<UInt32> row(static_cast<size_t>(width));
        for (short y = 0; y < height; ++y) {
            // The position is written into the colour, so one pixel shows whether rows and columns
            // came back in place: x 13, y 7 reads 0x0D0700.
            for (short x = 0; x < width; ++x) row[size_t(x)] = 0xFF000000u | UInt32(x) << 16 | UInt32(y) << 8;
            RIP_pb_put(l->pd, y, 0, width, row.data());
        }
        l->pattern_type = kPatternHorizontalShift;
        l->pattern_shift = 5;
        l->opacity = opacity;
        // These globals are read when the item is saved. They describe cells half the item's width
        // and its full height, which the nozzle test finds again in the body.
        structured_clone_item_width = short(width / 2);
        structured_clone_item_height = height;
        structured_clone_index_rank = 1;
        attr_pointer at;
        save_floating_item(port, l, P(name).data(), true, 0, 0, &at);
        ASSERT_FALSE(at.null());
        // The item is in the file by now. The tests open that file again, so what they see has
        // been through storage.
        dispose_cruiser(l);
        close_port_file(port);
    }
    // The tokens f records, as bytes.
    template <class F>
    std::vector<UInt8> Recorded(F f) {
        // The bytes are copied out before token_end and session_free, since the channel is gone
        // after that.
        session_channel* c = Scripts::Recording();
        f();
        std::vector<UInt8> out = written_bytes(c);
        token_end(c);
        session_free(c);
        return out;
    }
    static std::string Text(const std::vector<UInt8>& token) {
        // The buffer starts as zeros and is far larger than the texts expected here, so what is
        // written ends in a zero and can be read as a C string.
        std::vector<char> out(1 << 16, 0);
        // The text handlers write to the global ochan, so it points to the memory stream just for
        // this run.
        ochan = fmemopen(out.data(), out.size(), "w");
        const bool ok = Scripts::Run(token, kScriptTokenToText);
        // Closing the stream flushes it; before that, the buffer may still lack the end of the
        // text.
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? std::string(out.data()) : "(failed)";
    }
    // The token of the text: its first line and hex lines.
    static std::vector<UInt8> FromText(const std::string& text) {
        // The head line is parsed as a command, and the hex lines after it are read from the
        // script input stream while that goes on. The text must contain a newline.
        const size_t eol = text.find('\n');
        std::string rest = text.substr(eol + 1);
        // The size counts the string's terminating zero, so the stream is not empty even when no
        // lines follow the first.
        std::FILE* lines = fmemopen(rest.data(), rest.size() + 1, "r");
        init_scriptin_stream(lines);
        std::vector<UInt8> t = Scripts::ToToken(text.substr(0, eol));
        term_scriptin_stream();
        std::fclose(lines);
        return t;
    }
    // Reads the open file of the user's pattern folder, which is where played bodies are stored.
    portfolio_port* User() { return pattern_folders().GetUserPortfolioFolder()->GetCurrentPort(); }

    Scripts scripts;
    TestTempFolder tmp;
    std::string app, user;
    LibraryServices library;
    PatternScriptServices services;
};

// Follows one pattern from recording to playback in another home: the recording gives a body token
// and then a change token, and playing them in that order first stores the item and then chooses
// it.
TEST_F(LibraryBodiesTest, ASelfContainedChangeCarriesTheBodyThatAFreshHomeStoresOnce) {
    Library(app + "/Lumivar Patterns", kPortPatterns, "Brick", 10, 20);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    script_fully_self_contained = true;
    const std::vector<UInt8> recorded = Recorded([] { rec_pattern_change(P("Lumivar Patterns").data(), P("Brick").data()); });
    ASSERT_GT(recorded.size(), 16u);
    EXPECT_EQ(recorded[1], kPatternBodyToken);
    // The first token's length is what separates the body from the change that follows it.
    const SInt32 body_length = length_of(recorded);
    // 10 x 20 x 4 + 88 bytes after the header, the length short and the two names.
    const short names = short(padded("Patterns") + padded("Brick"));
    EXPECT_EQ(body_length, 10 + names + 888);
    const std::vector<UInt8> body(recorded.begin(), recorded.begin() + body_length);
    const std::vector<UInt8> change(recorded.begin() + body_length, recorded.end());
    ASSERT_EQ(change.size(), size_t(8 + names));
    EXPECT_EQ(change[1], kPatternChangeToken);
    EXPECT_EQ(Text(change), "pattern_change \"Patterns\" \"Brick\"\n");
    // Parsing the long library name gives the same bytes as the recording, because both forms
    // store the short name "Patterns".
    EXPECT_EQ(Scripts::ToToken("pattern_change \"Lumivar Patterns\" \"Brick\""), change);

    // The text: the head line, then 13 lines of 64 bytes and one of 56, each word low byte first.
    const std::string text = Text(body);
    // The first words are height 10 (0A), width 20 (14), the pattern type and the shift of 5, as
    // set in Library.
    EXPECT_EQ(text.rfind("pattern_body \"Patterns\" \"Brick\" size 888\n  hex_data  0A00000014000000020000000500000000", 0), 0u)
        << text.substr(0, 120);
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 15u);
    EXPECT_EQ(FromText(text), body);

    // A fresh home: the shipped library lacks the item and the user's is empty.
    close_pattern_and_nozzle_libraries();
    std::filesystem::remove_all(app);
    std::filesystem::remove_all(user);
    Library(app + "/Lumivar Patterns", kPortPatterns, "Other", 4, 4);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    // Playing the body stores the item but is not what chooses it; the change played further down
    // does that.
    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_EQ(User()->header.items, 1);
    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_EQ(User()->header.items, 1) << "an item that is there is not stored again";
    EXPECT_TRUE(Scripts::Run(change, kScriptPlay));
    EXPECT_EQ(S(GetCurrentPatternName()), "Brick");
    picture* p = GetCurrentPatternFromLibrary();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->height, 10);
    EXPECT_EQ(p->width, 20);
    EXPECT_EQ(p->pattern_type, kPatternHorizontalShift);
    EXPECT_EQ(p->pattern_shift, 5);
    UInt32 px[20];
    RIP_pb_get(p->pd, 7, 0, 20, px);
    // Column 13 of row 7, so red is 0x0D and green 0x07.
    EXPECT_EQ(px[13] & 0xFFFFFF, 0x0D0700u);
}

// A played change to the current pattern makes it again only when the clone source is a
// document or nothing, so that the pattern is cloned from again; a recorded pattern change marks
// the change mask's pattern bit, a nozzle change does not.
TEST_F(LibraryBodiesTest, APlayedChangeToTheCurrentPatternMakesItTheCloneSourceAgain) {
    Library(app + "/Lumivar Patterns", kPortPatterns, "Brick", 10, 20);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    // Static because the lambdas below capture nothing. It stands for the program's clone source.
    static picture* source;
    PatternServices clone;
    clone.set_clone_source = [](picture* p) { source = p; };
    clone.clone_source = [] { return source; };
    install_pattern_services(&clone);
    canvas* doc = Current(20, 30, 0xFFFFFFFF);
    const std::vector<UInt8> change = Scripts::ToToken("pattern_change \"Lumivar Patterns\" \"Brick\"");
    ASSERT_FALSE(change.empty());
    ASSERT_TRUE(Scripts::Run(change, kScriptPlay));
    picture* first = GetCurrentPatternFromLibrary();
    ASSERT_TRUE(first);
    EXPECT_EQ(source, first);
    // With the pattern as source the same change leaves it as it is.
    ASSERT_TRUE(Scripts::Run(change, kScriptPlay));
    // The same address shows that the pattern was not made again.
    EXPECT_EQ(GetCurrentPatternFromLibrary(), first);
    // A document became the source: the pattern is made again and is the source.
    source = doc;
    ASSERT_TRUE(Scripts::Run(change, kScriptPlay));
    ASSERT_TRUE(GetCurrentPatternFromLibrary());
    // The source is compared with the current pattern and not with first, since the pattern made
    // anew may be given the address of the old one.
    EXPECT_EQ(source, GetCurrentPatternFromLibrary());

    // Cleared so that the two recordings below are the only thing that can set the pattern bit;
    // the nozzle goes first because the pattern change leaves the bit on.
    changed_mask = 0;
    (void)Recorded([] { rec_nozzle_change(P("Lumivar Nozzles").data(), P("Dots").data()); });
    EXPECT_EQ(changed_mask & kPatternChanged, 0u);
    (void)Recorded([] { rec_pattern_change(P("Lumivar Patterns").data(), P("Brick").data()); });
    EXPECT_EQ(changed_mask & kPatternChanged, kPatternChanged);
    changed_mask = 0;
    install_pattern_services(nullptr);
}

// Starts from one good body and changes a single word or cuts the end for each case. A refused
// body must fail to play and also leave the user's library empty.
TEST_F(LibraryBodiesTest, BodiesThatLieAboutTheirSizesStoreNothing) {
    Library(app + "/Lumivar Patterns", kPortPatterns, "Brick", 4, 6);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    script_fully_self_contained = true;
    std::vector<UInt8> body = Recorded([] { rec_pattern_change(P("Lumivar Patterns").data(), P("Brick").data()); });
    // Keeps the body token alone and drops the change recorded after it.
    body.resize(size_t(length_of(body)));
    // The offset of the first data word: 10 + 10 + 6 = 26.
    const size_t head = 10 + padded("Patterns") + padded("Brick");
    // Renamed so that the library lacks it.
    body[head - 5] = 'X';
    // word picks the height (0), the width (1) or the pattern type (2), and cut is the number of
    // bytes taken off the end. "a cut row" writes the true height of 4 again and only loses 8
    // bytes, two pixels.
    struct Case {
        const char* what;
        size_t word;
        UInt32 value;
        size_t cut;
    };
    for (const Case& c : {Case{"no height", 0, 0, 0}, Case{"negative width", 1, 0xFFFFFFF0u, 0},
                          Case{"rows the data lacks", 0, 40000, 0}, Case{"past a document's side", 1, 40000, 0},
                          Case{"a cut row", 0, 4, 8}, Case{"an unknown type", 2, 9, 0}}) {
        std::vector<UInt8> bad = body;
        // Words in a token are stored high byte first, unlike the hex text, where the low byte
        // comes first.
        for (int i = 0; i < 4; ++i) bad[head + c.word * 4 + size_t(i)] = UInt8(c.value >> (24 - 8 * i));
        bad.resize(bad.size() - c.cut);
        const SInt32 n = SInt32(bad.size());
        // The token's length is set to match the shortened data, so the refusal comes from the
        // body's contents and not from a wrong token length.
        bad[4] = UInt8(n >> 24), bad[5] = UInt8(n >> 16), bad[6] = UInt8(n >> 8), bad[7] = UInt8(n);
        EXPECT_FALSE(Scripts::Run(bad, kScriptPlay)) << c.what;
        EXPECT_EQ(User()->header.items, 0) << c.what;
    }
    // The renamed body plays when its sizes are left alone, which shows that the new name is not
    // what got the others refused.
    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_EQ(User()->header.items, 1);
    // Text that is not whole words, or bad hex, makes no token.
    EXPECT_TRUE(Scripts::ToToken("pattern_body \"Patterns\" \"Brick\" size 5").empty());
    EXPECT_TRUE(FromText("pattern_body \"Patterns\" \"B\" size 4\n  hex_data  0A00zz00\n").empty());
}

// With true as the first argument assure_pattern only looks for the item; with false it may store
// the given body. The name is changed in place to the key that was found.
TEST_F(LibraryBodiesTest, AssureFindsLegacyNamesAndMakesOtherLibrariesInTheUserFolder) {
    Library(app + "/Lumivar Patterns", kPortPatterns, "Brick", 4, 6);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    Str255 name;
    // Ten bytes are the length byte and the nine characters of "Old Brick".
    std::memcpy(name, P("Old Brick").data(), 10);
    EXPECT_TRUE(assure_pattern(true, P("Patterns").data(), name, nullptr));
    EXPECT_EQ(S(name), "Brick");
    const ItemBody body = load_pattern_from_library(P("Brick").data(), kNullAttr);
    // The body is counted in 32-bit words: the head and then one word for each of the 4 x 6 = 24
    // pixels.
    ASSERT_EQ(body.size(), size_t(kPatternBodyHead + 24));
    EXPECT_TRUE(pattern_body_valid(body));
    // Another library name is a file of the user's folder, made only when storing.
    std::memcpy(name, P("Brick").data(), 6);
    EXPECT_FALSE(assure_pattern(true, P("Mine").data(), name, nullptr));
    EXPECT_FALSE(std::filesystem::exists(user + "/Mine"));
    EXPECT_TRUE(assure_pattern(false, P("Mine").data(), name, &body));
    EXPECT_TRUE(std::filesystem::exists(user + "/Mine"));
    EXPECT_TRUE(assure_pattern(true, P("Mine").data(), name, nullptr));
    // A name that would leave the folder is refused.
    EXPECT_FALSE(assure_pattern(false, P("../Away").data(), name, &body));
    EXPECT_FALSE(std::filesystem::exists(tmp / "Away"));
    // A played change naming that library opens it as the user's and chooses the item; one naming
    // the item by its legacy name finds it under its key.
    EXPECT_TRUE(Scripts::Run(Scripts::ToToken("pattern_change \"Mine\" \"Brick\""), kScriptPlay));
    EXPECT_EQ(S(pattern_folders().GetUserPortfolioFolder()->GetLibraryName()), "Mine");
    EXPECT_EQ(S(GetCurrentPatternName()), "Brick");
    // Drops the chosen pattern, so that the last check cannot pass on the "Brick" chosen just
    // before.
    dispose_current_pattern_and_nozzle();
    EXPECT_TRUE(Scripts::Run(Scripts::ToToken("pattern_change \"Patterns\" \"Old Brick\""), kScriptPlay));
    EXPECT_EQ(S(GetCurrentPatternName()), "Brick");
}

// Library saves the 12 x 8 nozzle with cells half its width, so words 2 and 3 hold a cell width of
// 6 and a cell height of 8.
TEST_F(LibraryBodiesTest, NozzleBodiesCarryTheirCells) {
    Library(app + "/Lumivar Nozzles", kPortNozzles, "Leaf", 8, 12);
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    const ItemBody body = load_nozzle_from_library(P("Leaf").data(), kNullAttr);
    ASSERT_EQ(body.size(), size_t(kNozzleBodyHead + 96));
    EXPECT_EQ(body[2], 6u);
    EXPECT_EQ(body[3], 8u);
    EXPECT_EQ(body[8], 2u);
    EXPECT_EQ(body[9], 1u);
    ItemBody bad = body;
    // One more than the nozzle's 12 columns.
    bad[2] = 13;
    EXPECT_FALSE(nozzle_body_valid(bad)) << "a cell wider than the nozzle";
    script_fully_self_contained = true;
    const std::vector<UInt8> recorded = Recorded([] { rec_nozzle_change(P("Lumivar Nozzles").data(), P("Leaf").data()); });
    ASSERT_GT(recorded.size(), 8u);
    EXPECT_EQ(recorded[1], kNozzleBodyToken);
    std::vector<UInt8> t(recorded.begin(), recorded.begin() + length_of(recorded));
    // 496 bytes are 96 pixels x 4 = 384 and a head of 112.
    EXPECT_EQ(Text(t).rfind("nozzle_body \"Nozzles\" \"Leaf\" size 496\n", 0), 0u);
    Str255 name;
    std::memcpy(name, P("Leaf").data(), 5);
    // Storing into a library that does not exist yet makes its file in the user folder, as for
    // patterns.
    EXPECT_TRUE(assure_nozzle(false, P("Spare").data(), name, &body));
    EXPECT_TRUE(std::filesystem::exists(user + "/Spare"));
}

// The whole name has to match: "Lumivar Patterns 2" begins like the default name and stays as it
// is, and the nozzle conversion leaves the pattern library's name alone.
TEST_F(LibraryBodiesTest, DefaultLibraryNamesConvertBothWaysAndOthersStay) {
    struct Case {
        void (*convert)(unsigned char*);
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{Common2Mac_pattern_library, "Lumivar Patterns", "Patterns"},
                          Case{Mac2Common_pattern_library, "Patterns", "Lumivar Patterns"},
                          Case{Common2Mac_nozzle_library, "Lumivar Nozzles", "Nozzles"},
                          Case{Mac2Common_nozzle_library, "Nozzles", "Lumivar Nozzles"},
                          Case{Common2Mac_pattern_library, "Lumivar Patterns 2", "Lumivar Patterns 2"},
                          Case{Mac2Common_nozzle_library, "Patterns", "Patterns"}}) {
        Str255 name;
        // The conversion works in place and can lengthen the name, so it gets a full Str255 and
        // not a buffer of the name's own size.
        std::memcpy(name, P(c.from).data(), P(c.from).size());
        c.convert(name);
        EXPECT_EQ(S(name), c.to) << c.from;
    }
}

// Records a placement, replays it against an empty portfolio, replays it again under a playback
// mapping, and last plays bodies with false row counts.
TEST_F(LibraryBodiesTest, ASelfContainedPlacementCarriesTheItemThatAFreshPortfolioRecreates) {
    const std::string portfolio = tmp / "Lumivar Image Portfolio";
    Library(portfolio, kPortImagePortfolio, "Leaf", 6, 4, 0x8000);
    ASSERT_TRUE(open_image_portfolio(portfolio));
    canvas* doc = Current(40, 50, 0xFFFFFFFF);
    script_fully_self_contained = true;
    Point at;
    at.h = 7;
    at.v = 5;
    // The placement runs inside Recorded, so it both changes the document and leaves its tokens,
    // the body before the placing.
    const std::vector<UInt8> recorded = Recorded([&] { EXPECT_TRUE(place_portfolio_item(at, P("Leaf").data(), kNullAttr)); });
    ASSERT_GT(recorded.size(), 16u);
    EXPECT_EQ(recorded[1], kFloaterBodyToken);
    const SInt32 body_length = length_of(recorded);
    // 10 + 16 + 6 bytes of header and names, a 96-byte data head and 6 x 4 pixels of 4 bytes: 224
    // in all. The text's size of 192 leaves out the first 32.
    EXPECT_EQ(body_length, SInt32(10 + padded("Image Portfolio") + padded("Leaf") + 96 + 6 * 4 * 4));
    const std::vector<UInt8> body(recorded.begin(), recorded.begin() + body_length);
    const std::vector<UInt8> place(recorded.begin() + body_length, recorded.end());
    EXPECT_EQ(Text(place), "portfolio_place \"Leaf\" x 7 y 5\n");
    EXPECT_EQ(Scripts::ToToken("portfolio_place \"Leaf\" x 7 y 5"), place);
    const std::string text = Text(body);
    EXPECT_EQ(text.rfind("floater_body \"Image Portfolio\" \"Leaf\" size 192\n  hex_data  0600000004000000", 0), 0u)
        << text.substr(0, 100);
    EXPECT_EQ(FromText(text), body);
    // Takes document coordinates and subtracts the layer's origin to reach its own pixels. Gives 0
    // when the floating item is missing or is not a layer.
    auto placed_pixel = [](canvas* c, short v, short h) {
        cruiser* top = c->floating_picture;
        auto* l = dynamic_cast<layer*>(top);
        if (!l) return UInt32(0);
        UInt32 px = 0;
        RIP_pb_get(l->pd, short(v - l->origin_v), short(h - l->origin_h), 1, &px);
        return px;
    };
    ASSERT_TRUE(doc->floating_picture);
    EXPECT_EQ(doc->floating_picture->bounds.top, 5);
    EXPECT_EQ(doc->floating_picture->bounds.left, 7);
    // Row 4 and column 3 of the item, so red is 3 and green 4.
    EXPECT_EQ(placed_pixel(doc, 5 + 4, 7 + 3) & 0xFFFFFF, 0x030400u);

    // A fresh portfolio and document: the body stores the item once, the placing places it.
    script_fully_self_contained = false;
    close_image_portfolio();
    std::filesystem::remove(portfolio);
    // The file was just removed, so this opens a portfolio without items; the count of 1 below
    // comes from the played body alone.
    ASSERT_TRUE(open_image_portfolio(portfolio));
    dispose_picture(doc);
    doc = Current(40, 50, 0xFFFFFFFF);
    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_EQ(current_image_portfolio()->header.items, 1);
    const FloaterData carried = load_floater_from_library(P("Leaf").data(), kNullAttr);
    ASSERT_TRUE(floater_data_valid(carried));
    EXPECT_EQ(carried[5], 0x8000u) << "the opacity travels with the item";
    EXPECT_TRUE(Scripts::Run(place, kScriptPlay));
    ASSERT_TRUE(doc->floating_picture);
    EXPECT_EQ(placed_pixel(doc, 5 + 2, 7 + 1) & 0xFFFFFF, 0x010200u);
    // Played by a script: the recorded place stands unless a reference rectangle set up a
    // mapping, which then moves it.
    playback_state unmapped, mapped;
    mapped.mapping_active = true;
    // 65536 is a scale of 1, so the mapping only shifts. The recorded place x 7, y 5 becomes 7 +
    // 10 = 17 and 5 + 20 = 25.
    mapped.scale_x = mapped.scale_y = 65536;
    mapped.cur_origin_x = 10 * 65536;
    mapped.cur_origin_y = 20 * 65536;
    struct Played {
        playback_state* state;
        short top, left;
    };
    for (const Played& p : {Played{&unmapped, 5, 7}, Played{&mapped, 25, 17}}) {
        // The placing reads the mapping through this global. It is set back to null after the run
        // because it points to a local of this test.
        global_pbs = p.state;
        EXPECT_TRUE(Scripts::Run(place, kScriptPlay));
        global_pbs = nullptr;
        ASSERT_TRUE(doc->floating_picture);
        EXPECT_EQ(doc->floating_picture->bounds.top, p.top) << p.state->mapping_active;
        EXPECT_EQ(doc->floating_picture->bounds.left, p.left) << p.state->mapping_active;
    }

    // Floater data that claims more than it carries stores nothing.
    std::vector<UInt8> bad = body;
    const size_t head = 10 + padded("Image Portfolio") + padded("Leaf");
    // Changes the last letter, giving "LeaX": the body skips the name "Leaf", which is already
    // stored, and its data has to be looked at.
    bad[head - 2] = 'X';
    // No rows, one more than the 6 whose pixels are carried, and far too many.
    for (UInt32 rows : {0u, 7u, 40000u}) {
        std::vector<UInt8> lying = bad;
        for (int i = 0; i < 4; ++i) lying[head + size_t(i)] = UInt8(rows >> (24 - 8 * i));
        EXPECT_FALSE(Scripts::Run(lying, kScriptPlay)) << rows;
        EXPECT_EQ(current_image_portfolio()->header.items, 1) << rows;
    }
}

// A placed item comes named as its key is shown, with no mask switched on, its own or the
// document's.
TEST_F(LibraryBodiesTest, APlacedItemIsNamedAsShownWithNoMaskOn) {
    const std::string portfolio = tmp / "Lumivar Image Portfolio";
    ASSERT_TRUE(create_port_file(portfolio, kPortImagePortfolio));
    portfolio_port* port = open_port_file(portfolio);
    ASSERT_TRUE(port);
    layer* l = make_picture_scrap(20, 30, 0xFF000000);
    l->bounds = Rect{0, 0, 20, 30};
    // The item is saved with its own mask switched on and inverted, so the zeros at the end have
    // to come from the placing.
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    l->layer_flags[kLayerOwnMaskInverted] = 1;
    attr_pointer at;
    save_floating_item(port, l, P("Leaf").data(), true, 0, 0, &at);
    ASSERT_FALSE(at.null());
    dispose_cruiser(l);
    close_port_file(port);
    ASSERT_TRUE(open_image_portfolio(portfolio));
    canvas* doc = Current(40, 50, 0xFFFFFFFF);
    doc->mask_used = doc->mask_inverted = 1;
    // A copy of the usual services with one lookup added. It is a local, so the fixture's table is
    // installed again right after the placement.
    LibraryServices shown = library;
    shown.display_name = [](const std::string& key) { return key == "Leaf" ? std::string("Green Leaf") : key; };
    install_library_services(&shown);
    cruiser* placed = place_portfolio_item(Point{3, 4}, P("Leaf").data(), kNullAttr);
    install_library_services(&library);
    ASSERT_TRUE(placed);
    EXPECT_EQ(std::string(placed->name), "Green Leaf");
    EXPECT_EQ(doc->mask_used, 0);
    EXPECT_EQ(doc->mask_inverted, 0);
    auto* back = dynamic_cast<layer*>(placed);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layer_flags[kLayerOwnMaskUsed], 0);
    EXPECT_EQ(back->layer_flags[kLayerOwnMaskInverted], 0);
}

// A switch can fail because the file is missing or because it is a library of another type. In
// both cases the portfolio that was open must still be open.
TEST_F(LibraryBodiesTest, APortfolioSwitchThatFailsKeepsTheOpenOne) {
    const std::string portfolio = tmp / "Lumivar Image Portfolio";
    Library(portfolio, kPortImagePortfolio, "Leaf", 6, 4);
    Library(tmp / "Second", kPortImagePortfolio, "Stone", 3, 3);
    Library(tmp / "Patterns Here", kPortPatterns, "Brick", 3, 3);
    ASSERT_TRUE(open_image_portfolio(portfolio));
    for (const char* path : {"Missing", "Patterns Here"}) {
        EXPECT_FALSE(open_portfolio(tmp / path)) << path;
        ASSERT_TRUE(current_image_portfolio()) << path;
        EXPECT_EQ(S(current_image_portfolio()->name), "Lumivar Image Portfolio") << path;
    }
    // The default portfolio travels under its script name.
    const std::vector<UInt8> to_default = Scripts::ToToken("portfolio_change \"Lumivar Image Portfolio\"");
    EXPECT_EQ(Text(to_default), "portfolio_change \"Image Portfolio\"\n");
    // Played: a file that is not there, or one that leaves the folder, keeps the open one, and the
    // recording names it.
    for (const char* name : {"Missing", "../Lumivar Image Portfolio", "Patterns Here"}) {
        const std::vector<UInt8> change = Scripts::ToToken(std::string("portfolio_change \"") + name + "\"");
        // The played change reports success even though nothing was switched, so the script goes
        // on; the recording then holds the portfolio really in use and not the one asked for.
        const std::vector<UInt8> recorded = Recorded([&] { EXPECT_TRUE(Scripts::Run(change, kScriptPlay)); });
        EXPECT_EQ(S(current_image_portfolio()->name), "Lumivar Image Portfolio") << name;
        EXPECT_EQ(Text(recorded), "portfolio_change \"Image Portfolio\"\n") << name;
    }
    EXPECT_TRUE(Scripts::Run(Scripts::ToToken("portfolio_change \"Second\""), kScriptPlay));
    EXPECT_EQ(S(current_image_portfolio()->name), "Second");
    // Playing the short script name opens the file with the long name again.
    EXPECT_TRUE(Scripts::Run(to_default, kScriptPlay));
    EXPECT_EQ(S(current_image_portfolio()->name), "Lumivar Image Portfolio");
}

TEST_F(LibraryBodiesTest, APlayedCaptureSavesTheDocumentAsTheCurrentPatternWithoutAsking) {
    Library(app + "/Lumivar Patterns", kPortPatterns, "Brick", 4, 6);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    canvas* doc = Current(30, 40, 0xFF336699);
    // A wrap_around of 1 becomes the horizontal shift, and the offset is a share of the width: 0.5
    // x 40 = 20 pixels.
    std::vector<UInt8> capture = Scripts::ToToken("capture_pattern wrap_around 1 half_drop_offset 0.5 name \"Sky\"");
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(Text(capture), "capture_pattern wrap_around 1 half_drop_offset   0.5000 name \"Sky\"\n");
    EXPECT_EQ(Text(Scripts::ToToken("capture_pattern")), "capture_pattern\n");
    // Values past the ends are held to them, as elsewhere; a name too long for a pattern is refused.
    EXPECT_EQ(Text(Scripts::ToToken("capture_pattern wrap_around 3 half_drop_offset 2 name \"A\"")),
              "capture_pattern wrap_around 2 half_drop_offset   1.0000 name \"A\"\n");
    EXPECT_TRUE(Scripts::ToToken("capture_pattern wrap_around 0 half_drop_offset 0 name \"A name longer than thirty-one chars\"").empty());
    // Each capture reloads the pattern selector from the workspace too.
    static std::vector<std::string> reloaded;
    // Static, because the operation below is a plain function pointer; cleared so that a repeated
    // run of the test starts from nothing.
    reloaded.clear();
    install_operation("CWorkspaceManager::ReloadSelector",
                      +[](const char* selector, bool) { reloaded.push_back(selector); });
    // The second run meets the name stored by the first one, which is the case where a person
    // would be asked about replacing it.
    for (int twice = 0; twice < 2; ++twice) EXPECT_TRUE(Scripts::Run(capture, kScriptPlay));
    legacy_operations::clear();
    EXPECT_EQ(reloaded, std::vector<std::string>(2, "CPatternSelector"));
    EXPECT_EQ(User()->header.items, 1) << "the same name is replaced, never asked about";
    EXPECT_EQ(S(GetCurrentPatternName()), "Sky");
    picture* p = GetCurrentPatternFromLibrary();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 40);
    EXPECT_EQ(p->height, 30);
    EXPECT_EQ(p->pattern_type, kPatternHorizontalShift);
    EXPECT_EQ(p->pattern_shift, 20);
    UInt32 px = 0;
    RIP_pb_get(p->pd, 12, 17, 1, &px);
    EXPECT_EQ(px & 0xFFFFFF, 0x336699u);
    (void)doc;
}

// On a movie's frames the document is made a pattern only when it is its own clone source, and
// then the movie stays the source; elsewhere it becomes the source on its own.
TEST_F(LibraryBodiesTest, DocumentPatternCommandsOnAMoviesFramesKeepTheMovieAsSource) {
    static picture* source;
    static bool movie;
    PatternServices clone;
    // Setting a source also clears the movie flag. A command that keeps the movie therefore has to
    // switch the flag on again after setting the source, which the rows for mode 3 check.
    clone.set_clone_source = [](picture* p) {
        source = p;
        movie = false;
    };
    clone.clone_source = [] { return source; };
    clone.clone_movie = [] { return movie; };
    clone.set_clone_movie = [](bool on) { movie = on; };
    install_pattern_services(&clone);
    canvas* doc = Current(20, 30, 0xFFFFFFFF);
    layer* other = make_picture_scrap(4, 4, 0xFF000000);
    // Mode 3 is playback over a movie's frames. There, a document that is not its own source stays
    // unmarked and the source does not move; with mode 1 the document becomes the pattern and the
    // movie is dropped, whatever the source was.
    struct Case {
        script_handler command;
        short mode;
        bool own_source, pattern, movie_after;
    };
    const script_handler define = proc_define_pattern, toggle = proc_toggle_pattern;
    for (const Case& c : {Case{define, 3, false, false, true}, Case{toggle, 3, false, false, true},
                          Case{define, 3, true, true, true}, Case{toggle, 3, true, true, true},
                          Case{define, 1, false, true, false}, Case{toggle, 1, true, true, false}}) {
        SCOPED_TRACE(testing::Message() << (c.command == define ? "define" : "toggle") << " mode " << c.mode
                                        << (c.own_source ? " own" : " other"));
        // Flag, source and movie are set anew for each row, since the commands change them and
        // toggle depends on what it finds.
        doc->pattern_flag = 0;
        source = c.own_source ? static_cast<picture*>(doc) : other;
        movie = true;
        playback_state frames;
        frames.mode = c.mode;
        // The playback state travels in the handler's fourth argument, hence the cast. The command
        // reports success even where it leaves the document alone.
        EXPECT_TRUE(c.command(kScriptPlay, nullptr, nullptr, reinterpret_cast<char**>(&frames), false));
        EXPECT_EQ(doc->pattern_flag, c.pattern ? 1 : 0);
        EXPECT_EQ(source, c.pattern ? static_cast<picture*>(doc) : other);
        EXPECT_EQ(movie, c.movie_after);
    }
    // The table is a local of this test, so it is uninstalled before the test returns.
    install_pattern_services(nullptr);
    dispose_cruiser(other);
}

// A recording's starting state names the current pattern and portfolio, each item's body first
// while recordings carry their items; without a current item nothing is written for it.
TEST_F(LibraryBodiesTest, TheStartingStateCarriesTheCurrentPatternAndPortfolioItem) {
    Library(app + "/Lumivar Patterns", kPortPatterns, "Brick", 10, 20);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    const std::string portfolio = tmp / "Lumivar Image Portfolio";
    Library(portfolio, kPortImagePortfolio, "Leaf", 6, 4, 0x8000);
    ASSERT_TRUE(open_image_portfolio(portfolio));
    // Lists the codes of the tokens in a run of bytes by stepping from one length to the next.
    const auto tokens = [](const std::vector<UInt8>& bytes) {
        std::vector<short> out;
        for (size_t at = 0; at + 8 <= bytes.size();) {
            out.push_back(short(bytes[at] << 8 | bytes[at + 1]));
            const SInt32 n = length_of(bytes, at);
            // A length below the 8-byte header would not move past the token, and with 0 the loop
            // would not end.
            if (n < 8) break;
            at += size_t(n);
        }
        return out;
    };
    // Records the starting state on a new channel each time, so each list holds only what the
    // current settings wrote.
    const auto state = [&] {
        session_channel* ch = Scripts::Recording();
        rec_pattern_state_direct(ch);
        rec_portfolio_state_direct(ch);
        const std::vector<short> out = tokens(written_bytes(ch));
        token_end(ch);
        session_free(ch);
        return out;
    };
    // No pattern current yet: the open portfolio alone.
    script_fully_self_contained = true;
    // Bodies are switched on here, yet the portfolio comes alone, because no item in it has been
    // chosen.
    EXPECT_EQ(state(), std::vector<short>{kPortfolioChangeToken});
    struct Case {
        bool carried;
        std::vector<short> want;
    };
    // Both rows choose the same pattern and item; only the flag differs, so the two body tokens
    // are what it adds, each just before the change it belongs to.
    for (const Case& c : {Case{false, {kPatternChangeToken, kPortfolioChangeToken}},
                          Case{true,
                               {kPatternBodyToken, kPatternChangeToken, kFloaterBodyToken,
                                kPortfolioChangeToken}}}) {
        script_fully_self_contained = c.carried;
        new_pattern(P("Brick").data(), false);
        set_portfolio(kNullAttr, P("Leaf").data());
        EXPECT_EQ(state(), c.want) << c.carried;
    }
    // The flag is global and decides what later recordings contain.
    script_fully_self_contained = false;
}

}  // namespace
