// Gradient libraries: opening, icons made and orphans removed, gradients made current by name
// and by selector cell, stored over an old name, previews that leave the current gradient
// alone; and the gradient script tokens with the library a played script is sure to find.
#include "materials/GradientLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "editing/fill/FillState.h"
#include "materials/GradSelector.h"
#include "materials/Gradient.h"
#include "commands/legacy/LegacyOperations.h"
#include "materials/GradientControls.h"
#include "materials/GradientScripts.h"
#include "materials/LibraryKinds.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// Makes a Pascal string: "Warm" becomes the length byte 4 and four letters. One byte holds the
// length, so names must stay within 255 characters. In P(...).data() the vector lives only to the
// end of the full expression, so the callee must not keep the pointer.
std::vector<UInt8> P(const std::string& s) {
    std::vector<UInt8> p(s.size() + 1);
    p[0] = UInt8(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}
// Reads exactly p[0] characters, so no terminating zero is needed.
std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A colour list of the colours, in memory order.
Handle colour_list(const std::vector<UInt32>& colours, SInt16 type = 0) {
    // A 32-byte header and 4 bytes a colour, so three colours take 44 bytes, the size the script
    // text reports further down.
    Handle h = NewHandleClear(Size(32 + 4 * colours.size()));
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampColorList;
    r->count = SInt16(colours.size());
    r->type = type;
    // 0x10000 is 1.0 in 16.16 fixed point.
    r->spirality = 0x10000;
    std::memcpy(r + 1, colours.data(), 4 * colours.size());
    return h;
}

// A point gradient from red to blue through green.
Handle point_ramp() {
    // 96 bytes: the 32-byte header, three points of 16 bytes and two segments of 8.
    Handle h = NewHandleClear(24 * 3 + 24);
    auto* r = reinterpret_cast<RampRecord*>(*h);
    r->kind = kRampPointGradient;
    r->count = 3;
    r->spirality = 0x10000;
    auto* p = reinterpret_cast<RampPoint*>(r + 1);
    const UInt32 colours[] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // The points fall at 0, 32768 and 65536, the two ends and the middle, each with a slope of
    // 1.0.
    for (int i = 0; i < 3; ++i) p[i] = RampPoint{0, 0, i * 32768, colours[i], 65536};
    auto* s = reinterpret_cast<RampInterp*>(p + 3);
    s[0] = s[1] = RampInterp{kInterpLinear, 1, 0};
    return h;
}

// Runs each test against a fresh library named Gradients in the temporary directory, holding Warm,
// Points and Cool in that order. Dialogs are replaced by stubs that note the alert number in
// gAlerts and answer from gAnswerName and gCautionAnswer, so a test sets the answers first and
// checks the alerts afterwards.
class GradientLibraryTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        services = LibraryServices{};
        services.stop_alert = [](short alert) {
            gAlerts.push_back(alert);
            return short(1);
        };
        install_library_services(&services);
        static const GradientLibraryServices library{
            [](unsigned char* name) {
                // An empty answer returns 0 and leaves the name untouched, as if no name had been
                // given. Otherwise the answer is written back as a Pascal string.
                if (gAnswerName.empty()) return 0;
                name[0] = UInt8(gAnswerName.size());
                std::memcpy(name + 1, gAnswerName.data(), name[0]);
                return 1;
            },
            [](short alert) {
                gAlerts.push_back(alert);
                return gCautionAnswer;
            },
            [](short alert) {
                gAlerts.push_back(alert);
                return short(1);
            },
            nullptr, nullptr};
        install_gradient_library_services(&library);
        gAlerts.clear();
        gAnswerName.clear();
        gCautionAnswer = 1;
        // Old handlers go first and the gradient handlers are in place before initialize_scripts
        // runs.
        clear_script_handlers();
        install_gradient_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        lib = tmp / "Gradients";
        MakeLibrary(lib, {{1000, "Warm", colour_list({0x00FF0000, 0x00FFFF00})},
                          {1001, "Points", point_ramp()},
                          {1002, "Cool", colour_list({0x000000FF, 0x0000FFFF, 0x00FFFFFF})}});
    }
    void TearDown() override {
        // The selector goes before the library it lists is closed, and the services are removed
        // only after both.
        CGradSelector::finalize();
        close_ramp_file();
        install_gradient_library_services(nullptr);
        install_library_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        // These playback flags are globals, so a test that sets one, or stops early with it set,
        // must not affect the next test.
        script_fully_self_contained = false;
        full_playback = false;
        aborted = false;
        reset_gradient();
        ScriptLibraryFile::TearDown();
    }

    // One gradient to store. AddResource turns the handle into a resource of the open file, so a
    // test must not use or dispose of it after MakeLibrary.
    struct Entry {
        short id;
        std::string name;
        Handle record;
    };
    // A library file of the gradients, without icons, closed again.
    void MakeLibrary(const std::string& at, const std::vector<Entry>& entries, bool orphan = false) {
        FSSpec spec{};
        // Splits the path at its last slash: "/tmp/Gradients" gives the parent "/tmp" and a name
        // of 9 characters. The path must therefore contain a slash.
        const size_t slash = at.find_last_of('/');
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", at.substr(0, slash).c_str());
        spec.name[0] = UInt8(at.size() - slash - 1);
        std::memcpy(spec.name + 1, at.data() + slash + 1, spec.name[0]);
        // The file has to exist before FSPathMakeRef can make a reference to it.
        ASSERT_EQ(FSpCreateResFile(&spec, kGradientCreator, kGradientLibraryType, 0), noErr);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(at.c_str()), &ref, nullptr), noErr);
        // AddResource writes to the current resource file, so the new file is made current for the
        // loop and the earlier one is restored at the end.
        const ResFileRefNum saved = CurResFile();
        const ResFileRefNum f = FSOpenResFile(&ref, fsRdWrPerm);
        ASSERT_NE(f, kResFileNotOpened);
        UseResFile(f);
        for (const Entry& e : entries) {
            AddResource(e.record, kGradientResourceType, e.id, P(e.name).data());
            WriteResource(e.record);
        }
        if (orphan) {
            // An icon named "Gone" with no gradient of that name, which build_ramp_icons is
            // expected to remove.
            Handle icon = NewPictureBlock(30, 30);
            AddResource(icon, kGradientIconType, 77, P("Gone").data());
            WriteResource(icon);
        }
        CloseResFile(f);
        UseResFile(saved);
    }
    short Count(OSType type) {
        // The guard makes the library the current file for this scope. Count1Resources looks only
        // at the current file, so resources of other open files do not count.
        InLibraryFile in(GetRampRsrcid(), false);
        return Count1Resources(type);
    }
    void OpenWithIcons() {
        ASSERT_TRUE(open_ramp_file(lib));
        // Icons come before the selector update because the selector lists the icons and a new
        // library has none.
        build_ramp_icons();
        update_grad_selector();
    }

    // Static because the service lambdas capture nothing and so cannot reach a fixture object.
    // SetUp has to clear them, or one test's alerts would show up in the next.
    static inline std::vector<short> gAlerts;
    static inline std::string gAnswerName;
    static inline short gCautionAnswer = 1;
    LibraryServices services;
    std::string lib;
};

TEST_F(GradientLibraryTest, IconsAreMadeOrphansGoAndTheSelectorListsThemInIconOrder) {
    const std::string other = tmp / "With Orphan";
    MakeLibrary(other, {{5, "Only", colour_list({0x00102030})}}, true);
    ASSERT_TRUE(open_ramp_file(other));
    EXPECT_EQ(Count(kGradientIconType), 1);
    build_ramp_icons();
    // The count is 1 before and after, but the icon is a different one: "Gone" was removed and
    // "Only" was made, which the name list confirms.
    EXPECT_EQ(Count(kGradientIconType), 1);
    EXPECT_EQ(ramp_icon_names(), std::vector<std::string>{"Only"});

    ASSERT_TRUE(open_ramp_file(lib));
    build_ramp_icons();
    EXPECT_EQ(Count(kGradientIconType), 3);
    update_grad_selector();
    CGradSelector* s = CGradSelector::getInstance();
    ASSERT_EQ(s->GetCellCount(), 3u);
    EXPECT_EQ(ramp_icon_names(), (std::vector<std::string>{"Warm", "Points", "Cool"}));
    // The point gradient's icon is drawn from its own points: red at the left, blue at the right.
    const Handle icon = s->GetIcon(1);
    ASSERT_NE(icon, nullptr);
    // The pixels start 8 bytes into the block, in rows of 30. Index 15 * 30 is the left end of row
    // 15, and adding 29 gives its right end.
    const auto* px = reinterpret_cast<const UInt32*>(*icon + 8);
    EXPECT_GT((px[15 * 30] >> 16) & 0xFF, 0xC0u);
    EXPECT_GT(px[15 * 30 + 29] & 0xFF, 0xC0u);
    // A library that cannot be opened is refused and the current one stays.
    EXPECT_FALSE(open_ramp_file(tmp / "missing"));
    // The failed open raises exactly one alert, and the path still names the earlier library.
    EXPECT_EQ(gAlerts, std::vector<short>{kGradLibraryNotOpenedAlert});
    EXPECT_EQ(GetRampFilePath(), lib);
}

TEST_F(GradientLibraryTest, APickMakesTheGradientCurrentAndThePreviewLeavesItAlone) {
    OpenWithIcons();
    CGradSelector* s = CGradSelector::getInstance();
    changed_mask = 0;
    std::vector<short> recorded = RecordedTokens([&] {
        // SelectByIndex only moves the selection here; OnSelectionChanged is the call that follows
        // a user's pick. Cell 2 is Cool.
        s->SelectByIndex(2);
        s->OnSelectionChanged();
    });
    EXPECT_EQ(S(global_ramp_name), "Cool");
    EXPECT_EQ(fill_with, kFillWithGradient);
    EXPECT_EQ(recorded, std::vector<short>{kGradationToken});
    // The recording tells the modal event processing that the gradient changed.
    EXPECT_EQ(changed_mask, 8u);
    // Cleared so that the recording's mark does not carry over into the steps below.
    changed_mask = 0;
    test_update_ramp();
    EXPECT_EQ(sample_ramp_table()[0], 0x000000FFu);

    // Marker values: if the preview borrowed the current gradient's state without restoring it,
    // fill_with or ramp_angle would no longer match.
    fill_with = 0;
    ramp_angle = 12345;
    CDropDownListControl::CellInfo* cell = s->GetCell(1);
    // Cell 1 is Points, whose first colour is red, while the current Cool starts with blue. The
    // blue first table entry below shows that the preview did not replace the sampled gradient.
    recorded = RecordedTokens([&] { s->CreatePreviewIcon(*cell, 64, 64); });
    EXPECT_TRUE(recorded.empty());
    EXPECT_NE(cell->preview_icon, nullptr);
    EXPECT_EQ(S(global_ramp_name), "Cool");
    EXPECT_EQ(fill_with, 0);
    EXPECT_EQ(ramp_angle, 12345);
    test_update_ramp();
    EXPECT_EQ(sample_ramp_table()[0], 0x000000FFu);

    // An empty name changes nothing; a name the library lacks neither.
    goto_ramp_by_name(P("").data());
    EXPECT_FALSE(set_ramp(P("Nowhere").data()));
    EXPECT_EQ(S(global_ramp_name), "Cool");
}

TEST_F(GradientLibraryTest, RecordsThatFailTheCheckAreNeverMadeCurrent) {
    const std::string bad = tmp / "Bad";
    Handle lying = colour_list({0x00FF0000});
    // 400 colours would need 1600 bytes after the header, but the block has room for one colour, 4
    // bytes.
    reinterpret_cast<RampRecord*>(*lying)->count = 400;  // more colours than it holds
    Handle points = point_ramp();
    // Skips the 32-byte header to reach the points and moves the middle one to 70000, past the
    // upper limit of 65536.
    reinterpret_cast<RampPoint*>(*points + 32)[1].position = 70000;
    MakeLibrary(bad, {{1, "Lying", lying}, {2, "Stray", points}, {3, "Good", colour_list({0x00123456})}});
    ASSERT_TRUE(open_ramp_file(bad));
    build_ramp_icons();
    // The bad records get no icon either, so they cannot be picked from the selector.
    EXPECT_EQ(ramp_icon_names(), std::vector<std::string>{"Good"});
    EXPECT_FALSE(set_ramp(P("Lying").data()));
    EXPECT_FALSE(set_ramp(P("Stray").data()));
    // Bad neighbours do not spoil the file: the valid record still loads.
    EXPECT_TRUE(set_ramp(P("Good").data()));
}

TEST_F(GradientLibraryTest, SavingOverANameWritesTheNewGradientAndDropsTheOldOne) {
    OpenWithIcons();
    ASSERT_TRUE(set_ramp(P("Cool").data()));
    gAnswerName = "Warm";
    // Answer 2 declines the replacement and answer 1 accepts it. Cool has three colours and Warm
    // two, so the stored count tells which gradient is under the name.
    gCautionAnswer = 2;
    save_grad_btn();
    EXPECT_EQ(gAlerts, std::vector<short>{kGradReplaceAlert});
    // read_ramp_copy returns a separate handle, which the caller disposes of.
    Handle kept = read_ramp_copy(P("Warm").data());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(reinterpret_cast<RampRecord*>(*kept)->count, 2);
    DisposeHandle(kept);

    gCautionAnswer = 1;
    save_grad_btn();
    Handle now = read_ramp_copy(P("Warm").data());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(reinterpret_cast<RampRecord*>(*now)->count, 3);
    DisposeHandle(now);
    // Still three gradients and three icons: the old Warm was dropped when the new one was
    // written.
    EXPECT_EQ(Count(kGradientResourceType), 3);
    EXPECT_EQ(Count(kGradientIconType), 3);
    EXPECT_EQ(S(global_ramp_name), "Warm");
    // Warm moves from first to last because its icon was made anew, and the list follows the
    // icons' order.
    EXPECT_EQ(ramp_icon_names(), (std::vector<std::string>{"Points", "Cool", "Warm"}));
}

TEST_F(GradientLibraryTest, TheDisplayedNameUnchangedKeepsTheStoredKey) {
    services.display_name = [](const std::string& key) { return key == "Warm" ? std::string("Warm Glow") : key; };
    // Installed again now that the table has its display_name hook, and before the library is
    // opened.
    install_library_services(&services);
    OpenWithIcons();
    ASSERT_TRUE(set_ramp(P("Warm").data()));
    // The answer is the displayed form of "Warm". It must lead back to the stored key; taken
    // literally it would add a fourth gradient called "Warm Glow".
    gAnswerName = "Warm Glow";
    save_grad_btn();
    EXPECT_EQ(Count(kGradientResourceType), 3);
    EXPECT_EQ(S(global_ramp_name), "Warm");
}

TEST_F(GradientLibraryTest, TheTokensConvertBetweenTextAndToken) {
    const std::vector<UInt8> change = ToToken("gradation \"Gradients\" \"Warm\"");
    ASSERT_FALSE(change.empty());
    EXPECT_EQ(change[1], kGradationToken);
    EXPECT_EQ(ToText(change), "gradation \"Gradients\" \"Warm\"\n");
    const std::vector<UInt8> options = ToToken("gradation_options type 3 order 0 angle 90 spirality -1");
    // An 8-byte header, four bytes for type and order, then the angle at byte 12 and the spirality
    // at byte 16, both big-endian.
    ASSERT_EQ(options.size(), 20u);
    const auto be32 = [&](size_t at) {
        return SInt32(UInt32(options[at]) << 24 | UInt32(options[at + 1]) << 16 | UInt32(options[at + 2]) << 8 | options[at + 3]);
    };
    // Angles are stored as radians in 16.16: 90 degrees is pi / 2 * 65536 = 102943.7, rounded to
    // 102944.
    EXPECT_EQ(be32(12), 102944);
    // -1 is stored as -65535, one unit short of -65536, which still prints as -1.000 at three
    // decimals.
    EXPECT_EQ(be32(16), -65535);
    EXPECT_EQ(ToText(options), "gradation_options type 3 order 0 angle   90.00 spirality -1.000\n");
    // An angle outside the accepted range yields no token at all instead of a clamped one.
    EXPECT_TRUE(ToToken("gradation_options type 3 order 0 angle 400 spirality 0").empty());
    EXPECT_EQ(ToText(ToToken("capture_gradation \"Dawn\"")), "capture_gradation \"Dawn\"\n");
}

TEST_F(GradientLibraryTest, PlayedOptionsSetTheRecordTooAndABadTypeReadsAsLinear) {
    OpenWithIcons();
    ASSERT_TRUE(set_ramp(P("Warm").data()));
    ASSERT_TRUE(Run(ToToken("gradation_options type 2 order 1 angle 90 spirality 2"), kScriptPlay));
    const auto* r = reinterpret_cast<const RampRecord*>(*global_ramp);
    // The options live both in globals and in the current record, so both are checked. If only the
    // globals changed, a later reload of the record would bring the old values back.
    EXPECT_EQ(ramp_type_index, 2);
    EXPECT_EQ(r->type, 2);
    EXPECT_EQ(r->order, 1);
    EXPECT_EQ(r->angle, 102944);
    EXPECT_EQ(ramp_spirality, 131072);
    // Type 7 does not fail the script: the token plays and the type falls back to 0.
    EXPECT_TRUE(Run(ToToken("gradation_options type 7 order 0 angle 0 spirality 1"), kScriptPlay));
    EXPECT_EQ(ramp_type_index, 0);
    EXPECT_EQ(get_global_ramp_type(), 0);
}

TEST_F(GradientLibraryTest, AGradientCarriedByAScriptIsAddedOnceToALibraryMadeForIt) {
    OpenWithIcons();
    ASSERT_TRUE(set_ramp(P("Cool").data()));
    // With this flag set, one recorded change produces two tokens: the body with the gradient's
    // data, then the change that selects it.
    script_fully_self_contained = true;
    std::vector<UInt8> recorded;
    {
        session_channel* c = Recording();
        rec_gradation_change(GetRampFileName(), global_ramp_name);
        // The bytes are copied out while the session is still open, before it is ended and freed.
        recorded = written_bytes(c);
        token_end(c);
        session_free(c);
    }
    ASSERT_GT(recorded.size(), 16u);
    EXPECT_EQ(recorded[1], kGradationBodyToken);
    // Bytes 4 to 7 hold the first token's length, high byte first and header included, so it is
    // also the offset at which the second token starts.
    const size_t body_length = size_t(recorded[4]) << 24 | size_t(recorded[5]) << 16 | size_t(recorded[6]) << 8 | recorded[7];
    std::vector<UInt8> body(recorded.begin(), recorded.begin() + long(body_length));
    std::vector<UInt8> change(recorded.begin() + long(body_length), recorded.end());
    EXPECT_EQ(change[1], kGradationToken);
    // Its text form: hex lines of at most 64 bytes, read back to the same token.
    std::string text = ToText(body);
    const size_t eol = text.find('\n');
    ASSERT_NE(eol, std::string::npos);
    // Size 44 is the 32-byte header plus Cool's three colours of 4 bytes.
    EXPECT_EQ(text.substr(0, eol).rfind("gradation_body \"Gradients\" \"Cool\" size 44", 0), 0u) << text;
    std::string rest = text.substr(eol + 1);
    EXPECT_EQ(rest.rfind("  hex_data  ", 0), 0u);
    // The first line goes to the parser as text, while the hex lines are read from the script
    // input stream. The stream reads from rest's own memory, so rest must outlive it, and the
    // stream is ended before it is closed.
    std::FILE* lines = fmemopen(rest.data(), rest.size(), "r");
    init_scriptin_stream(lines);
    EXPECT_EQ(ToToken(text.substr(0, eol)), body);
    term_scriptin_stream();
    std::fclose(lines);

    // The body names a library that is not there: it is made beside the current one.
    const std::vector<UInt8> old_name = P("Gradients"), new_name = P("Made For It");
    // Keeps the 8-byte header and the 2-byte length of the names. Both lengths are corrected
    // below, since the new library name is longer.
    std::vector<UInt8> moved = {body.begin(), body.begin() + 10};
    // Each name takes its length byte and letters, rounded up to an even size: "Made For It" needs
    // 12 bytes and "Cool" 5, padded to 6, so the field holds 18.
    const short names = short(((new_name.size() + 1) & ~size_t(1)) + ((S(global_ramp_name).size() + 2) & ~size_t(1)));
    moved[8] = UInt8(names >> 8);
    moved[9] = UInt8(names);
    std::vector<UInt8> padded = new_name;
    if (padded.size() % 2) padded.push_back(0);
    moved.insert(moved.end(), padded.begin(), padded.end());
    const size_t old_padded = (old_name.size() + 1) & ~size_t(1);
    // Skips the old library name, 10 bytes for "Gradients", and keeps the gradient's name and data
    // as recorded.
    moved.insert(moved.end(), body.begin() + 10 + long(old_padded), body.end());
    const size_t length = moved.size();
    // The total length is written last, high byte first, once all the parts are in place.
    moved[4] = UInt8(length >> 24), moved[5] = UInt8(length >> 16), moved[6] = UInt8(length >> 8), moved[7] = UInt8(length);
    EXPECT_TRUE(Run(moved, kScriptPlay));
    // The second run finds the gradient already there and must not add another; the counts of 1
    // below depend on that.
    EXPECT_TRUE(Run(moved, kScriptPlay));
    script_fully_self_contained = false;

    ASSERT_TRUE(open_ramp_file(tmp / "Made For It"));
    EXPECT_EQ(Count(kGradientResourceType), 1);
    EXPECT_EQ(Count(kGradientIconType), 1);
    {
        // The guard makes the library current so that index 1 means the first gradient of this
        // file. The extra scope ends it before another library is opened.
        InLibraryFile in(GetRampRsrcid(), false);
        Handle r = Get1IndResource(kGradientResourceType, 1);
        ASSERT_NE(r, nullptr);
        ResID id;
        ResType type;
        Str255 name;
        GetResInfo(r, &id, &type, name);
        EXPECT_GE(id, kPlaybackGradientIds);
        EXPECT_EQ(S(name), "Cool");
    }
    // The change token then opens that library and makes the gradient current.
    ASSERT_TRUE(open_ramp_file(lib));
    // Goes back to the first library, so the change token really has to switch files.
    update_grad_selector();
    ASSERT_TRUE(Run(ToToken("gradation \"Made For It\" \"Cool\""), kScriptPlay));
    EXPECT_EQ(S(GetRampFileName()), "Made For It");
    EXPECT_EQ(S(global_ramp_name), "Cool");
}

TEST_F(GradientLibraryTest, ALibraryNameThatIsNotOneComponentFailsTheToken) {
    OpenWithIcons();
    for (const char* name : {"../Gradients", "sub/Gradients", ".hidden"}) {
        // A library name must be a single file name: path separators and a leading dot are
        // refused, so a script cannot reach outside the library's directory.
        EXPECT_FALSE(plain_library_name(P(name).data())) << name;
        Str255 gradient;
        // Five bytes are the length byte and the four letters.
        std::memcpy(gradient, P("Warm").data(), 5);
        Handle record = colour_list({0x00FFFFFF});
        EXPECT_FALSE(assure_gradation(false, P(name).data(), gradient, record)) << name;
        // After a refusal the record still belongs to the caller.
        DisposeHandle(record);
    }
    EXPECT_TRUE(plain_library_name(P("Gradients").data()));
    EXPECT_FALSE(Run(ToToken("gradation \"../x\" \"Warm\""), kScriptPlay));
}

TEST_F(GradientLibraryTest, TheRingTakesTheShortWayAndTheAngleShowsInDegrees) {
    const Rect ring{0, 0, 100, 100};
    // The ring's centre is (50, 50), so (99, 50) lies straight to the right, the zero direction.
    // Angles grow counterclockwise, and one turn is 411776, about 2 pi * 65536, so the top is a
    // quarter of that.
    EXPECT_EQ(ring_angle(ring, 99, 50, false), 0);
    EXPECT_NEAR(ring_angle(ring, 50, 0, false), 411776 / 4, 2);
    // A drag across the zero direction stays within a turn.
    const SInt32 below = ring_angle(ring, 99, 51, false);
    // One pixel below the zero direction gives an angle just under a full turn, not a small
    // negative one.
    EXPECT_GT(below, 405000);
    EXPECT_LT(below, 411776);
    // One turn clockwise in small steps lowers the spirality by about 1.
    SInt32 s = 0x10000, m = 0;
    // Each step turns by 411776 / 64 = 6434. The first goes from 0 to 405342, which must count as
    // 6434 clockwise and not as nearly a whole turn the other way. After 64 steps the spirality
    // has dropped from 0x10000 to about 0.
    for (int i = 1; i <= 64; ++i) {
        const SInt32 l = (411776 - i * 411776 / 64 + 411776) % 411776;
        s = spiral_step(s, m, l);
        m = l;
    }
    EXPECT_NEAR(s, 0, 64);
    // Degrees are cut, not rounded: 359.6 shows as 359, so 360 does not appear.
    EXPECT_EQ(shown_degrees(SInt32(359.6 / 180 * 3.141592653589793 * 65536)), 359);
    EXPECT_EQ(shown_degrees(0), 0);
    // A stored angle far past one turn is held, not overflowed.
    EXPECT_EQ(shown_degrees(SInt32(0x7fffffff)), 359);
    EXPECT_EQ(shown_degrees(SInt32(-0x7fffffff)), 0);
    // While the ring turns the spirality, it shows in the user's decimals, cut to four.
    install_operation("get_decimal_point", +[] { return ','; });
    // The text is limited to four characters, so -10 keeps its decimal mark but loses the digits
    // after it. A positive value has a space in place of the sign, as in " 1,5".
    EXPECT_EQ(spirality_text(-10 * 65536), "-10,");
    EXPECT_EQ(spirality_text(0x18000), " 1,5");
    // The operation is global, so the point is put back for later tests.
    install_operation("get_decimal_point", +[] { return '.'; });
}

}  // namespace

// A played gradient that the library holds but the list does not (added since the list was
// made) is told with stop alert 341 and the list's second cell is chosen instead.
TEST_F(GradientLibraryTest, APlayedGradientTheListLacksChoosesTheSecondCell) {
    OpenWithIcons();
    {
        const ResFileRefNum saved = CurResFile();
        // Writes straight into the open library without updating the selector, so the file holds
        // Late while the list still has the three earlier entries.
        UseResFile(GetRampRsrcid());
        Handle late = colour_list({0x00123456, 0x00654321});
        AddResource(late, kGradientResourceType, 1003, P("Late").data());
        WriteResource(late);
        UseResFile(saved);
    }
    // Static so that the captureless lambda can reach it, and cleared because it would otherwise
    // keep messages from an earlier run.
    static std::vector<std::string> told;
    told.clear();
    static const GradientScriptServices scripts{nullptr, nullptr, nullptr, nullptr,
                                                [](short alert, const std::string& first, const std::string&) {
                                                    told.push_back(std::to_string(alert) + " " + first);
                                                },
                                                nullptr};
    install_gradient_script_services(&scripts);
    CGradSelector* s = CGradSelector::getInstance();
    ASSERT_GE(s->GetCellCount(), 2u);
    // Read before playing, so the expected name comes from the list as it stood.
    const std::string second = S(s->GetKey(1));
    const bool played = Run(ToToken("gradation \"Gradients\" \"Late\""), kScriptPlay);
    // Removed before the checks, so a failed check cannot leave the service installed.
    install_gradient_script_services(nullptr);
    // The token still counts as played: choosing another cell is a fallback, not a failure.
    EXPECT_TRUE(played);
    EXPECT_EQ(told, std::vector<std::string>{"341 Late"});
    EXPECT_EQ(s->GetSelectedIndex(), 1u);
    EXPECT_EQ(S(global_ramp_name), second);
}
