// The pattern and nozzle libraries of the application and user folders, the current pattern and
// nozzle made from their items at a scale, the pattern's type and offset, and the selectors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "SourceTree.h"
#include "brushes/engine/ImageHoseState.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentFixture.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/FillState.h"
#include "editing/resample/MipServices.h"
#include "editing/selection/Frisket.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/ImagePortfolio.h"
#include "materials/LibraryCheckout.h"
#include "materials/LibraryKinds.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternPaletteObjects.h"
#include "materials/PatternSelector.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "palettes/panels/ImageList.h"
#include "platform/core/MacMemory.h"
#include "scripts/playback/Playback.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

picture* g_clone_source = nullptr;

class PatternLibraryTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(composite_init());
        InstallMipServices();
        DocumentServices d{};
        d.free_frisket_queue = free_frisket_queue;
        install_document_services(&d);
        library.stop_alert = [](short) { return short(1); };
        install_library_services(&library);
        patterns.set_clone_source = [](picture* p) { g_clone_source = p; };
        patterns.clone_source = [] { return g_clone_source; };
        install_pattern_services(&patterns);
        g_clone_source = nullptr;
        app = tmp / "app";
        user = tmp / "user";
        std::filesystem::create_directories(app);
    }
    void TearDown() override {
        CPatternSelector::finalize();
        CNozzleSelector::finalize();
        dispose_current_pattern_and_nozzle();
        close_pattern_and_nozzle_libraries();
        for (cruiser* c : made) dispose_cruiser(c);
        install_pattern_services(nullptr);
        install_library_services(nullptr);
        RemoveMipServices();
        DocumentTest::TearDown();
    }
    static const UInt8* Name(const char* s) {
        static Str255 n;
        n[0] = UInt8(std::strlen(s));
        std::memcpy(n + 1, s, n[0]);
        return n;
    }
    // A layer whose pixel (x, y) is a colour of its own: red x, green y.
    layer* Layer(short height, short width) {
        layer* l = make_picture_scrap(height, width, 0xFF000000);
        l->bounds = Rect{0, 0, height, width};
        std::vector<UInt32> row(static_cast<size_t>(width));
        for (short y = 0; y < height; ++y) {
            for (short x = 0; x < width; ++x) row[size_t(x)] = 0xFF000000u | UInt32(x & 0xFF) << 16 | UInt32(y & 0xFF) << 8;
            RIP_pb_put(l->pd, y, 0, width, row.data());
        }
        made.push_back(l);
        return l;
    }
    // A library at path holding one item per name, each a layer of that size.
    void Library(const std::string& path, OSType type, const std::vector<std::string>& names, short height,
                 short width) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(create_port_file(path, type));
        portfolio_port* port = open_port_file(path);
        ASSERT_TRUE(port);
        for (const std::string& n : names) {
            layer* l = Layer(height, width);
            l->pattern_type = kPatternHorizontalShift;
            l->pattern_shift = short(width / 4);
            attr_pointer at;
            save_floating_item(port, l, Name(n.c_str()), true, 0, 0, &at);
            ASSERT_FALSE(at.null());
        }
        close_port_file(port);
    }
    static std::string Key(const CDropDownListControl& s, unsigned long i) {
        ConstStringPtr k = s.GetKey(i);
        return std::string(reinterpret_cast<const char*>(k + 1), k[0]);
    }

    TestTempFolder tmp;
    std::string app, user;
    LibraryServices library;
    PatternServices patterns;
    std::vector<cruiser*> made;
};

TEST_F(PatternLibraryTest, AUserFolderWithoutALibraryGetsOneNamedLikeTheApplications) {
    Library(app + "/Shipped Patterns", kPortPatterns, {"Brick"}, 20, 30);
    // Files of another kind or no library at all are passed over.
    Library(app + "/A Nozzle Library", kPortNozzles, {"Leaf"}, 20, 30);
    std::ofstream(app + "/notes.txt") << "not a library";
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    EXPECT_EQ(GetPatternLibraryFileName(), "Shipped Patterns");
    EXPECT_TRUE(std::filesystem::exists(user + "/Shipped Patterns"));

    PortfolioFolder& f = pattern_folders();
    portfolio_port* a = f.GetApplicationPortfolioPort();
    EXPECT_EQ(f.GetCurrentPortfolioPort(), a);
    portfolio_port* u = f.GetUserPortfolioPort();
    EXPECT_EQ(f.GetCurrentPortfolioPort(), u);
    EXPECT_NE(a, u);
    EXPECT_EQ(u->header.file_type, kPortPatterns);
    EXPECT_EQ(u->header.items, 0);
    // A port of neither library changes nothing.
    portfolio_port stranger;
    EXPECT_FALSE(f.SetCurrentPortfolioPort(&stranger));
    EXPECT_FALSE(f.SetCurrentPortfolioPort(nullptr));
    EXPECT_EQ(f.GetCurrentPortfolioPort(), u);
    EXPECT_TRUE(f.SetCurrentPortfolioPort(a));
    EXPECT_EQ(f.GetCurrentPortfolioPort(), a);
}

// The user's library start-up made, left empty by a crash before it reached the disk, is made
// again at the next start.
TEST_F(PatternLibraryTest, AUserLibraryLeftEmptyIsMadeAgain) {
    Library(app + "/Shipped Patterns", kPortPatterns, {"Brick"}, 20, 30);
    std::filesystem::create_directories(user);
    std::ofstream{user + "/Shipped Patterns"};
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    portfolio_port* u = pattern_folders().GetUserPortfolioPort();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->header.file_type, kPortPatterns);
    EXPECT_GT(std::filesystem::file_size(user + "/Shipped Patterns"), 0u);
}

TEST_F(PatternLibraryTest, AFolderWithNoLibraryOfTheKindOpensNothing) {
    Library(app + "/Nozzles Only", kPortNozzles, {"Leaf"}, 20, 30);
    EXPECT_FALSE(open_all_pattern_libraries(app, user));
    EXPECT_FALSE(pattern_folders().GetApplicationPortfolioPort());
    EXPECT_FALSE(std::filesystem::exists(user));
    // A default name that would leave the folder is never made.
    EXPECT_FALSE(portfolio_folder::Open(user, kPortPatterns, "../escaped", ""));
    EXPECT_FALSE(std::filesystem::exists(tmp / "escaped"));
    // A default name that names a file of another kind: nothing is made over it, nothing opened.
    Library(user + "/Mine", kPortNozzles, {"Leaf"}, 20, 30);
    const auto size = std::filesystem::file_size(user + "/Mine");
    EXPECT_FALSE(portfolio_folder::Open(user, kPortPatterns, "Mine", ""));
    EXPECT_EQ(std::filesystem::file_size(user + "/Mine"), size);
    portfolio_port* kept = open_port_file(user + "/Mine");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->header.file_type, kPortNozzles);
    EXPECT_EQ(kept->header.items, 1);
    close_port_file(kept);
}

// Sizes and shifts after choosing at a scale; a side is held at 8191.
TEST_F(PatternLibraryTest, APatternIsResampledToItsScale) {
    Library(app + "/P", kPortPatterns, {"Wide", "Tall"}, 200, 300);
    Library(user + "/Long", kPortPatterns, {"Long"}, 8, 3000);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    struct Case {
        const char* name;
        long scale;
        short height, width, shift;
        long offset;  // the shift over the width, rounded
    };
    for (const Case& c : {Case{"Wide", 0x8000, 100, 150, 38, 16602}, Case{"Wide", 0x10000, 200, 300, 75, 16384},
                          Case{"Tall", 0x18000, 300, 450, 113, 16457},
                          Case{"Long", 0x40000, 32, 8191, 3000, 24003}}) {
        SCOPED_TRACE(c.name);
        SetPatternScale(c.scale);
        ASSERT_TRUE(instantiate_pattern(Name(c.name), kNullAttr, false));
        picture* p = GetCurrentPatternFromLibrary();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->height, c.height);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->pattern_shift, c.shift);
        EXPECT_EQ(p->pattern_flag, 1);
        EXPECT_EQ(g_clone_source, p);
        EXPECT_EQ(GetPatternOffset(), c.offset);
    }
    // Halving is an average, not a pick: the red ramp 0, 1 becomes about 0.5 at the first pixel.
    SetPatternScale(0x8000);
    ASSERT_TRUE(instantiate_pattern(Name("Wide"), kNullAttr, false));
    UInt32 px[2] = {};
    RIP_pb_get(GetCurrentPatternFromLibrary()->pd, 10, 10, 2, px);
    EXPECT_NEAR(int((px[1] >> 16) & 0xFF) - int((px[0] >> 16) & 0xFF), 2, 1);
    EXPECT_NEAR(int((px[0] >> 16) & 0xFF), 21, 1);
    // An unknown name keeps the pattern there is.
    picture* kept = GetCurrentPatternFromLibrary();
    EXPECT_FALSE(instantiate_pattern(Name("Nowhere"), kNullAttr, false));
    EXPECT_EQ(GetCurrentPatternFromLibrary(), kept);
}

// An item found by name in the user library is read from the user library, not from whichever
// library was current.
TEST_F(PatternLibraryTest, AnItemFoundByNameIsReadFromItsOwnLibrary) {
    Library(app + "/P", kPortPatterns, {"Shipped"}, 20, 30);
    Library(user + "/Mine", kPortPatterns, {"Own"}, 40, 50);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    pattern_folders().GetApplicationPortfolioPort();
    SetPatternScale(kUnitScale);
    ASSERT_TRUE(instantiate_pattern(Name("Own"), kNullAttr, false));
    EXPECT_EQ(GetCurrentPatternFromLibrary()->width, 50);
    EXPECT_EQ(pattern_folders().GetCurrentPortfolioPort(), pattern_folders().GetUserPortfolioPort());
}

TEST_F(PatternLibraryTest, TypeAndOffsetFollowTheirOwnOrder) {
    EXPECT_EQ(get_pattern_type(), 1);
    set_pattern_type(2);  // nothing without a pattern
    Library(app + "/P", kPortPatterns, {"Brick"}, 100, 200);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    SetPatternScale(kUnitScale);
    ASSERT_TRUE(instantiate_pattern(Name("Brick"), kNullAttr, false));
    picture* p = GetCurrentPatternFromLibrary();
    p->pattern_type = kPatternRectangular;
    p->pattern_shift = 7;
    // Played "pattern_options" twice: vertical shift, offset 0.25; the shift only follows the
    // second time.
    set_pat_offset(0x4000);
    set_pattern_type(2);
    EXPECT_EQ(p->pattern_type, kPatternVerticalShift);
    EXPECT_EQ(p->pattern_shift, 7);
    set_pat_offset(0x4000);
    set_pattern_type(2);
    EXPECT_EQ(p->pattern_shift, 25);
    EXPECT_EQ(get_pattern_type(), 2);
    // Rectangular zeroes the offset and leaves the shift.
    set_pattern_type(0);
    EXPECT_EQ(GetPatternOffset(), 0);
    EXPECT_EQ(p->pattern_shift, 25);
    set_pat_offset(0x8000);
    EXPECT_EQ(GetPatternOffset(), 0x8000);
    EXPECT_EQ(p->pattern_shift, 25);
    // Horizontal: half the width.
    set_pattern_type(1);
    set_pat_offset(0x8000);
    EXPECT_EQ(p->pattern_shift, 100);
    // A new scale keeps type and offset, the shift following the new size.
    SetPatternScale(0x8000);
    pat_scale_respond();
    p = GetCurrentPatternFromLibrary();
    EXPECT_EQ(p->width, 100);
    EXPECT_EQ(p->pattern_type, kPatternHorizontalShift);
    EXPECT_EQ(p->pattern_shift, 50);
    EXPECT_EQ(GetPatternOffset(), 0x8000);
}

// 4 x 3 cells of 40 x 30 at 0.25: cells of 10 x 8, the picture 40 x 24, the hose's source.
TEST_F(PatternLibraryTest, ANozzleIsScaledCellByCellIntoTheHose) {
    structured_clone_item_width = 40;
    structured_clone_item_height = 30;
    structured_clone_rank_1_items = 12;
    structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 1;
    Library(app + "/N", kPortNozzles, {"Leaves"}, 90, 160);
    clear_image_hose_nozzle();
    structured_clone_item_width = structured_clone_item_height = 0;
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    struct Case {
        long scale;
        short item_w, item_h, width, height;
    };
    for (const Case& c : {Case{0x4000, 10, 8, 40, 24}, Case{0x10000, 40, 30, 160, 90}, Case{0x20000, 80, 60, 320, 180}}) {
        SCOPED_TRACE(c.scale);
        set_nozzle_scale(c.scale);
        ASSERT_TRUE(instantiate_nozzle(Name("Leaves"), kNullAttr));
        picture* n = GetCurrentNozzleFromLibrary();
        ASSERT_TRUE(n);
        EXPECT_EQ(structured_clone_source, n);
        EXPECT_EQ(n->width, c.width);
        EXPECT_EQ(n->height, c.height);
        EXPECT_EQ(structured_clone_item_width, c.item_w);
        EXPECT_EQ(structured_clone_item_height, c.item_h);
        EXPECT_EQ(structured_clone_cols, 4);
        EXPECT_EQ(structured_clone_rows, 3);
        EXPECT_EQ(structured_clone_rank_1_items, 12);
        EXPECT_TRUE(structured_clone_buf && structured_clone_buf_2 && structured_clone_buf_3);
        EXPECT_EQ(structured_clone_buffer_width, c.item_w);
    }
    // A failed choice leaves the hose as it was.
    picture* kept = GetCurrentNozzleFromLibrary();
    EXPECT_FALSE(instantiate_nozzle(Name("Missing"), kNullAttr));
    EXPECT_EQ(structured_clone_source, kept);
    EXPECT_EQ(structured_clone_item_width, 80);
    cleanup_sclone_buffers();
    EXPECT_FALSE(structured_clone_source);
    EXPECT_FALSE(GetCurrentNozzleFromLibrary());
}

// The Image Hose section's scale slider: bound to the nozzle's scale, a drag only shows the value
// and a release makes the nozzle again at it; a value beyond 0.25 to 4.0 is held at the ends.
TEST_F(PatternLibraryTest, TheNozzleScaleSliderRemakesTheNozzleWhenItLetsGo) {
    structured_clone_item_width = 40;
    structured_clone_item_height = 30;
    structured_clone_rank_1_items = 12;
    structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 1;
    Library(app + "/N", kPortNozzles, {"Leaves"}, 90, 160);
    clear_image_hose_nozzle();
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    init_update_table();
    install_pattern_palette_objects();
    set_nozzle_scale(0x10000);
    ASSERT_TRUE(instantiate_nozzle(Name("Leaves"), kNullAttr));
    slider bar;
    call_operation("noz_scale_stuffer", &bar);
    ASSERT_EQ(bar.value_ptr, nozzle_scale_slot());
    *bar.value_ptr = 0x8000;
    call_operation("noz_scale_changeproc");
    EXPECT_EQ(last_update_value(kNozzleScaleCategory), 0x8000);
    EXPECT_EQ(GetCurrentNozzleFromLibrary()->width, 160) << "a drag does not remake the nozzle";
    struct Case {
        long value, scale;
        short width;
    };
    for (const Case& c : {Case{0x8000, 0x8000, 80}, Case{1, 0x4000, 40}, Case{0x100000, 0x40000, 640}}) {
        call_operation("set_nozzle_scale", c.value);
        call_operation("noz_scale_respond");
        EXPECT_EQ(GetNozzleScale(), c.scale) << c.value;
        ASSERT_TRUE(GetCurrentNozzleFromLibrary());
        EXPECT_EQ(GetCurrentNozzleFromLibrary()->width, c.width) << c.value;
    }
    legacy_operations::clear();
}

// A pattern chosen while a script is applied to a movie's frames, cloning from the movie,
// leaves the movie the clone source; otherwise the pattern becomes the source.
TEST_F(PatternLibraryTest, APatternChosenOnAMoviesFramesKeepsTheMovieAsCloneSource) {
    Library(app + "/P", kPortPatterns, {"Brick"}, 30, 40);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    static bool movie;
    patterns.clone_movie = [] { return movie; };
    install_pattern_services(&patterns);
    portfolio_port* port = pattern_folders().GetApplicationPortfolioPort();
    attr_pointer brick;
    ASSERT_TRUE(lookup_FLOT_resource(port, Name("Brick"), &brick));
    layer* film = Layer(8, 8);
    struct Case {
        short mode;
        bool movie, kept;
    };
    for (const Case& c : {Case{3, true, true}, Case{3, false, false}, Case{1, true, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.movie ? " movie" : ""));
        playback_state frames;
        frames.mode = c.mode;
        global_pbs = &frames;
        movie = c.movie;
        g_clone_source = film;
        const bool chosen = set_pattern(port, brick);
        global_pbs = nullptr;
        ASSERT_TRUE(chosen);
        EXPECT_EQ(g_clone_source, c.kept ? static_cast<picture*>(film) : GetCurrentPatternFromLibrary());
    }
}

// User items first, then the application's; a pick makes the pattern current and the fill
// source the clone source.
TEST_F(PatternLibraryTest, TheSelectorListsUserItemsFirstAndAPickChoosesOne) {
    Library(app + "/P", kPortPatterns, {"Brick", "Weave"}, 30, 40);
    Library(user + "/Mine", kPortPatterns, {"Own"}, 30, 40);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    fill_with = 0;
    CPatternSelector* s = CPatternSelector::getInstance();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->GetCellCount(), 3u);
    EXPECT_EQ(Key(*s, 0), "Own");
    // Each library's items in the order its records lie in the file.
    EXPECT_EQ(std::set<std::string>({Key(*s, 1), Key(*s, 2)}), std::set<std::string>({"Brick", "Weave"}));
    const unsigned long weave = static_cast<unsigned long>(s->GetIndexByKey(Name("Weave")));
    for (unsigned long i = 0; i < 3; ++i) EXPECT_TRUE(s->GetIcon(i)) << i;
    // The first reload chose the first item at scale 1.
    ASSERT_TRUE(GetCurrentPatternFromLibrary());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetCurrentPatternName() + 1), GetCurrentPatternName()[0]), "Own");
    EXPECT_EQ(GetPatternScale(), kUnitScale);
    EXPECT_EQ(fill_with, kFillWithClone);

    ASSERT_TRUE(goto_pattern_by_key(Name("Weave")));
    EXPECT_EQ(s->GetSelectedIndex(), weave);
    EXPECT_EQ(pattern_folders().GetCurrentPortfolioPort(), pattern_folders().GetApplicationPortfolioPort());
    EXPECT_EQ(g_clone_source, GetCurrentPatternFromLibrary());
    EXPECT_FALSE(goto_pattern_by_key(Name("")));
    EXPECT_FALSE(goto_pattern_by_key(Name("Nowhere")));
    EXPECT_EQ(s->GetSelectedIndex(), weave);

    // Rebuilt, the selected item stays selected.
    update_pattern_selector();
    EXPECT_EQ(s->GetSelectedIndex(), weave);
    EXPECT_FALSE(s->GetCommand(static_cast<unsigned long>(-1)));
    EXPECT_FALSE(s->GetCommand(3));
    EXPECT_EQ(s->GetWorkspaceClassName(), "patterns");
    EXPECT_EQ(CNozzleSelector().GetWorkspaceClassName(), "nozzles");
    EXPECT_NE(CPatternSelector::getWorkspaceInstance(), s);
}

TEST_F(PatternLibraryTest, ANozzlePickMakesItTheHosesSource) {
    structured_clone_item_width = 20;
    structured_clone_item_height = 10;
    structured_clone_rank_1_items = 2;
    structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 1;
    Library(app + "/N", kPortNozzles, {"Dots", "Stars"}, 10, 40);
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    CNozzleSelector* s = CNozzleSelector::getInstance();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->GetCellCount(), 2u);
    ASSERT_TRUE(goto_nozzle_by_key(Name("Stars")));
    EXPECT_EQ(structured_clone_source, GetCurrentNozzleFromLibrary());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetCurrentNozzleName() + 1), GetCurrentNozzleName()[0]), "Stars");
    EXPECT_EQ(structured_clone_cols, 2);
    EXPECT_EQ(GetNozzleScale(), kUnitScale);
}


// A custom palette's pattern or nozzle button chooses its item from the library it was made
// from, opening that library first when another is open: shipped in the application's folder
// tree or the user's own in the user folder's.
TEST_F(PatternLibraryTest, CustomPaletteButtonsOpenTheirOwnLibraryAndChooseTheirItem) {
    using namespace Vexlo::Lumivar::Commands;
    Library(app + "/Patterns/P", kPortPatterns, {"Brick"}, 30, 40);
    Library(app + "/Extra/Q", kPortPatterns, {"Dots", "Rings"}, 20, 30);
    Library(app + "/Nozzles/N", kPortNozzles, {"Hose"}, 10, 40);
    Library(user + "/Nozzles/Mine", kPortNozzles, {"Stars"}, 10, 20);
    Library(user + "/Odd", kPortNozzles, {"Rings"}, 10, 20);
    ASSERT_TRUE(open_all_pattern_libraries(app + "/Patterns", user + "/Patterns"));
    ASSERT_TRUE(open_all_nozzle_libraries(app + "/Nozzles", user + "/None"));
    static std::string app_folder, user_folder;
    app_folder = app;
    user_folder = user;
    install_library_folders([] { return app_folder; }, [] { return user_folder; });
    install_pattern_selector_operations();
    auto name = [](ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); };
    CCmdSetPattern("Q", "Rings", "Rings").Execute();
    EXPECT_EQ(GetPatternLibraryFileName(), "Q");
    EXPECT_EQ(name(GetCurrentPatternName()), "Rings");
    EXPECT_EQ(CPatternSelector::getInstance()->GetIndexByKey(Name("Brick")), -1);
    // Back to the shipped library; a library found nowhere, or of the other kind, changes nothing.
    CCmdSetPattern("P", "Brick", "Brick").Execute();
    EXPECT_EQ(GetPatternLibraryFileName(), "P");
    EXPECT_EQ(name(GetCurrentPatternName()), "Brick");
    for (const char* library : {"Nowhere", "Mine"}) {
        CCmdSetPattern(library, "Dots", "Dots").Execute();
        EXPECT_EQ(GetPatternLibraryFileName(), "P") << library;
        EXPECT_EQ(name(GetCurrentPatternName()), "Brick") << library;
    }
    CCmdSetNozzle("Mine", "Stars", "Stars").Execute();
    EXPECT_EQ(GetNozzleLibraryFileName(), "Mine");
    EXPECT_EQ(name(GetCurrentNozzleName()), "Stars");
    EXPECT_EQ(structured_clone_source, GetCurrentNozzleFromLibrary());
    // For an item the library lacks, the library opened stays, with the item its selector chose.
    CCmdSetNozzle("Odd", "Hose", "Hose").Execute();
    EXPECT_EQ(GetNozzleLibraryFileName(), "Odd");
    EXPECT_EQ(name(GetCurrentNozzleName()), "Rings");
    install_library_folders(nullptr, nullptr);
}


// The palette's pattern square: the pattern from its origin, wrapped by its shift, and a drag
// that carries the pattern along with the pointer.
TEST_F(PatternLibraryTest, ThePatternSquareShowsThePatternFromItsOriginAndFollowsADrag) {
    Library(app + "/P", kPortPatterns, {"Ramp"}, 30, 40);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    ASSERT_TRUE(goto_pattern_by_key(Name("Ramp")));
    picture* p = GetCurrentPatternFromLibrary();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->pattern_shift, 10);
    constexpr short kRows = 16, kCols = 20;
    Handle square = NewHandle(8 + kRows * kCols * 4);
    ASSERT_TRUE(square);
    const SInt16 r[4] = {0, 0, kRows, kCols};
    std::memcpy(*square, r, sizeof r);
    auto at = [&](int x, int y) { return reinterpret_cast<UInt32*>(*square + 8)[y * kCols + x]; };
    auto ramp = [](long x, long y) { return UInt32(x & 0xFF) << 16 | UInt32(y & 0xFF) << 8; };
    pat_x_org = pat_y_org = 0;
    // Requests other than 2 leave the picture as it is.
    std::memset(*square + 8, 0x7F, kRows * kCols * 4);
    compute_pattern_square(square, nullptr, 1, nullptr);
    EXPECT_EQ(at(3, 3), 0x7F7F7F7Fu);
    compute_pattern_square(square, nullptr, 2, nullptr);
    EXPECT_EQ(at(0, 0), ramp(0, 0));
    EXPECT_EQ(at(19, 15), ramp(19, 15));
    // Dragged 10 pixels right and 4 down, the pattern moves with the pointer.
    move_pattern_origin(Point{50, 50}, Point{54, 60});
    EXPECT_EQ(pat_x_org, -10);
    EXPECT_EQ(pat_y_org, -4);
    compute_pattern_square(square, nullptr, 2, nullptr);
    EXPECT_EQ(at(10, 4), ramp(0, 0));
    EXPECT_EQ(at(19, 15), ramp(9, 11));
    // Left of the tile's edge lies the band above, shifted by the pattern's offset.
    EXPECT_EQ(at(9, 3), ramp(39 - 10, 29));
    // Past the pattern's own bottom the next band of tiles starts, shifted.
    pat_x_org = 0;
    pat_y_org = 25;
    compute_pattern_square(square, nullptr, 2, nullptr);
    EXPECT_EQ(at(0, 4), ramp(0, 29));
    EXPECT_EQ(at(0, 5), ramp(10, 0));
    // A picture shorter than its rectangle says is left alone.
    SetHandleSize(square, 8 + 4);
    compute_pattern_square(square, nullptr, 2, nullptr);
    DisposeHandle(square);
    pat_x_org = pat_y_org = 0;
}

TEST_F(PatternLibraryTest, TheLabelsGiveThePatternsSizeAndTheNozzlesRanks) {
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    struct Format {
        const char* format;
        std::vector<long> values;
        const char* text;
    };
    for (const Format& f : {Format{"Width %d", {128}, "Width 128"}, Format{"%d x %d cells", {4, 2}, "4 x 2 cells"},
                            Format{"%d%% of %d", {50, 8}, "50% of 8"}, Format{"plain", {}, "plain"},
                            Format{"%s", {1}, ""}, Format{"%d %d", {1}, ""}, Format{"%n", {1}, ""},
                            Format{"%d", {1, 2}, ""}}) {
        SCOPED_TRACE(f.format);
        EXPECT_EQ(format_integers(f.format, f.values.data(), int(f.values.size())), f.text);
    }
    auto text = [](void (*proc)(unsigned char*)) {
        Str255 t;
        t[0] = 4;
        std::memcpy(t + 1, "kept", 4);
        proc(t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    EXPECT_EQ(text(pattern_cols_text_proc), "Width 0");
    EXPECT_EQ(text(nozzle_shape_text_proc), "");
    Library(app + "/P", kPortPatterns, {"Ramp"}, 30, 40);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    ASSERT_TRUE(goto_pattern_by_key(Name("Ramp")));
    EXPECT_EQ(text(pattern_cols_text_proc), "Width 40");
    EXPECT_EQ(text(pattern_rows_text_proc), "Height 30");

    structured_clone_item_width = 10;
    structured_clone_item_height = 10;
    structured_clone_rank_1_items = 4;
    structured_clone_rank_2_items = 2;
    structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 2;
    Library(app + "/N", kPortNozzles, {"Dots"}, 20, 40);
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    ASSERT_TRUE(goto_nozzle_by_key(Name("Dots")));
    ASSERT_TRUE(GetCurrentNozzleFromLibrary());
    struct Rank {
        short rank;
        const char* text;
    };
    for (const Rank& r : {Rank{1, "4 cells"}, Rank{2, "4 x 2 cells"}, Rank{3, "4 x 2 x 1 cells"}, Rank{4, "kept"}}) {
        structured_clone_index_rank = r.rank;
        EXPECT_EQ(text(nozzle_shape_text_proc), r.text) << r.rank;
    }
    structured_clone_index_rank = 1;
    CloseResFile(program);
}

// The library buttons: the browser's choice becomes the application library and is remembered;
// a cancel or a file that is no library of the kind changes nothing.
TEST_F(PatternLibraryTest, ALibraryButtonOpensTheChosenLibrary) {
    Library(app + "/P", kPortPatterns, {"Brick"}, 30, 40);
    Library(tmp / "other/More", kPortPatterns, {"Dots", "Rings"}, 30, 40);
    Library(tmp / "other/Noz", kPortNozzles, {"Hose"}, 30, 40);
    Library(tmp / "other/Zzz", kPortPatterns, {"Last"}, 30, 40);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    static std::string chosen, remembered;
    static short asked = 0;
    PatternPaletteServices services;
    services.choose_library = [](short kind, std::string& path) {
        asked = kind;
        path = chosen;
        return !chosen.empty();
    };
    services.remember_library = [](short, const std::string& path) { remembered = path; };
    install_pattern_palette_services(&services);
    auto listed = [] {
        std::set<std::string> names;
        CPatternSelector* s = CPatternSelector::getInstance();
        for (unsigned long i = 0; s && i < s->GetCellCount(); ++i) names.insert(Key(*s, i));
        return names;
    };
    // An item added behind the selector's back shows once a refused choice has rebuilt it.
    ASSERT_EQ(listed(), std::set<std::string>({"Brick"}));
    attr_pointer at;
    save_floating_item(pattern_folders().GetApplicationPortfolioPort(), Layer(30, 40), Name("Extra"), true, 0, 0, &at);
    ASSERT_FALSE(at.null());
    EXPECT_FALSE(listed().count("Extra"));
    for (const std::string& refused : {std::string(), tmp / "other/Noz", tmp / "other/Missing"}) {
        SCOPED_TRACE(refused);
        chosen = refused;
        remembered.clear();
        EXPECT_FALSE(pattern_library_btn_proc());
        EXPECT_EQ(asked, kPatternLibrary);
        EXPECT_EQ(GetPatternLibraryFileName(), "P");
        EXPECT_EQ(remembered, "");
        EXPECT_EQ(listed(), std::set<std::string>({"Brick", "Extra"}));
    }
    chosen = tmp / "other/Zzz";
    ASSERT_TRUE(pattern_library_btn_proc());
    EXPECT_EQ(GetPatternLibraryFileName(), "Zzz");
    EXPECT_EQ(remembered, chosen);
    EXPECT_TRUE(listed().count("Last"));
    EXPECT_FALSE(listed().count("Brick"));
    install_pattern_palette_services(nullptr);
}

TEST_F(PatternLibraryTest, TheImageListModeChangesOnlyForANewMode) {
    image_list_mode(0, 1);  // no list: nothing
    CImageListBuddy list(false);
    const short start = list.Mode();
    image_list_mode(0, short(3 - start));
    EXPECT_EQ(list.Mode(), 3 - start);
    image_list_mode(0, 7);
    EXPECT_EQ(list.Mode(), 3 - start);
}

// The check-outs and additions with their dialogs answered by the test: the scale dialog accepts,
// the naming dialog gives `g_typed`, the caution alert answers `g_caution`; opened documents are
// kept to be disposed of.
std::vector<canvas*> g_opened;
std::vector<short> g_alerts;
std::string g_typed;
short g_caution = 1;
int g_name_dialogs = 0;

class LibraryCheckoutTest : public PatternLibraryTest {
protected:
    void SetUp() override {
        PatternLibraryTest::SetUp();
        g_opened.clear();
        g_alerts.clear();
        g_caution = 1;
        g_name_dialogs = 0;
        checkout.ask_scale = [] { return 1; };
        checkout.ask_name = [](short, ConstStr255Param, Str255 name) {
            ++g_name_dialogs;
            name[0] = UInt8(g_typed.size());
            std::memcpy(name + 1, g_typed.data(), g_typed.size());
            return 1;
        };
        checkout.caution_alert = [](short alert) {
            g_alerts.push_back(alert);
            return g_caution;
        };
        checkout.stop_alert = [](short alert) {
            g_alerts.push_back(alert);
            return short(1);
        };
        checkout.open_window = [](canvas* doc) {
            g_opened.push_back(doc);
            canvas::main_buffer = doc;
            return true;
        };
        install_library_checkout_services(&checkout);
        checkout_scale = kUnitScale;
    }
    void TearDown() override {
        install_library_checkout_services(nullptr);
        canvas::main_buffer = nullptr;
        for (canvas* c : g_opened) {
            if (g_clone_source == c) g_clone_source = nullptr;
            dispose_cruiser(c);
        }
        g_opened.clear();
        PatternLibraryTest::TearDown();
    }
    // A document of that size painted as the fixture's layers are, made a pattern.
    canvas* Document(short height, short width) {
        canvas* doc = make_picture(height, width, TKVStringUTF8("/tmp/New Tile"), 0xFFFFFFFF, false);
        std::vector<UInt32> row(static_cast<size_t>(width));
        for (short y = 0; y < height; ++y) {
            for (short x = 0; x < width; ++x) row[size_t(x)] = 0xFF000000u | UInt32(x & 0xFF) << 16 | UInt32(y & 0xFF) << 8;
            RIP_pb_put(doc->pd, y, 0, width, row.data());
        }
        doc->pattern_flag = 1;
        doc->pattern_type = kPatternRectangular;
        g_opened.push_back(doc);
        canvas::main_buffer = doc;
        return doc;
    }
    static short ItemWidth(portfolio_port* port, const char* name) {
        Handle item = get_FLOT_resource(port, Name(name));
        if (!item) return -1;
        const short w = short(item_u16(reinterpret_cast<const UInt8*>(*item), kItemWidth));
        DisposeHandle(item);
        return w;
    }
    static std::vector<UInt32> Pixels(picture* p) {
        std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
        for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
        return out;
    }
    LibraryCheckoutServices checkout;
};

TEST_F(LibraryCheckoutTest, APatternIsCheckedOutFromTheLibraryItWasChosenFromAtItsScale) {
    // Both libraries hold an item of the name, and the other library was looked at since the pick.
    Library(app + "/P", kPortPatterns, {"Same"}, 20, 30);
    Library(user + "/Mine", kPortPatterns, {"Same"}, 40, 50);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    portfolio_port* mine = pattern_folders().GetUserPortfolioPort();
    attr_pointer at;
    ASSERT_TRUE(lookup_FLOT_resource(mine, Name("Same"), &at));
    ASSERT_TRUE(set_pattern(mine, at));
    const std::vector<UInt32> item = Pixels(GetCurrentPatternFromLibrary());
    struct Case {
        long scale;
        short height, width, shift;
    };
    for (const Case& c : {Case{kUnitScale, 40, 50, 12}, Case{0x18000, 60, 75, 18}, Case{0x8000, 20, 25, 6}}) {
        pattern_folders().GetApplicationPortfolioPort();
        SetPatternScale(c.scale);
        canvas* doc = check_out_pattern();
        ASSERT_TRUE(doc) << c.scale;
        EXPECT_EQ(doc->height, c.height) << c.scale;
        EXPECT_EQ(doc->width, c.width) << c.scale;
        EXPECT_EQ(doc->pattern_shift, c.shift) << c.scale;
        EXPECT_EQ(doc->pattern_type, kPatternHorizontalShift);
        EXPECT_TRUE(doc->pattern_flag);
        EXPECT_EQ(g_clone_source, doc);
        EXPECT_EQ(std::string(doc->getFileName()), "Same");
        // In the folder of the library it came from, where a Save puts it.
        EXPECT_EQ(std::string(doc->getPathPOSIX()), user + "/");
        if (c.scale == kUnitScale) {
            EXPECT_EQ(Pixels(doc), item);
        }
    }
    EXPECT_EQ(g_opened.size(), 3u);
}

TEST_F(LibraryCheckoutTest, ANozzleIsCheckedOutCellByCellAndTheHoseKeepsItsGeometry) {
    struct Size {
        long scale;
        NozzleCells cells;
    };
    // Three columns and two rows of cells 40 wide and 50 high.
    for (const Size& c : {Size{0x18000, {3, 2, 150, 180, 75, 60}}, Size{kUnitScale, {3, 2, 100, 120, 50, 40}},
                          Size{0x1000000, {3, 2, 8191, 8191, 4095, 2730}}, Size{1, {3, 2, 2, 3, 1, 1}}}) {
        const NozzleCells n = scaled_nozzle_cells(100, 120, 50, 40, c.scale);
        EXPECT_EQ(std::vector<short>({n.columns, n.rows, n.height, n.width, n.item_height, n.item_width}),
                  std::vector<short>({c.cells.columns, c.cells.rows, c.cells.height, c.cells.width,
                                      c.cells.item_height, c.cells.item_width}))
            << c.scale;
    }
    EXPECT_EQ(scaled_nozzle_cells(30, 30, 50, 40, kUnitScale).rows, 0);

    structured_clone_item_width = 40;
    structured_clone_item_height = 50;
    structured_clone_rank_1_items = 6;
    structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 1;
    Library(app + "/N", kPortNozzles, {"Dots"}, 100, 120);
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    ASSERT_TRUE(goto_nozzle_by_key(Name("Dots")));
    const NozzleGeometry before = hose_geometry();
    const short columns = structured_clone_cols, rows = structured_clone_rows;
    struct Case {
        long scale;
        short height, width;
        const char* note;
    };
    for (const Case& c : {Case{0x18000, 150, 180, "image hose 6 items (height 75, width 60)"},
                          Case{kUnitScale, 100, 120, "image hose 6 items (height 50, width 40)"}}) {
        checkout_scale = c.scale;
        canvas* doc = check_out_nozzle();
        ASSERT_TRUE(doc) << c.scale;
        EXPECT_EQ(doc->height, c.height);
        EXPECT_EQ(doc->width, c.width);
        EXPECT_EQ(std::string(doc->note), c.note);
        EXPECT_EQ(std::string(doc->getPathPOSIX()), app + "/");
        // The whole sheet's mask is the document's selection.
        const Rect m = doc->mask_rect;
        EXPECT_EQ(std::vector<short>({m.top, m.left, m.bottom, m.right}), std::vector<short>({0, 0, c.height, c.width}));
        EXPECT_EQ(doc->selection_flags[kSelMaskWithoutPaths], 1);
        const NozzleGeometry after = hose_geometry();
        EXPECT_EQ(after.item_width, before.item_width);
        EXPECT_EQ(after.item_height, before.item_height);
        EXPECT_EQ(structured_clone_cols, columns);
        EXPECT_EQ(structured_clone_rows, rows);
        EXPECT_EQ(structured_clone_source, GetCurrentNozzleFromLibrary());
    }
    const short ranks[3] = {4, 3, 2};
    EXPECT_EQ(nozzle_note(2, ranks, 10, 20), "image hose 4 by 3 items (height 10, width 20)");
    EXPECT_EQ(nozzle_note(3, ranks, 10, 20), "image hose 4 by 3 by 2 items (height 10, width 20)");
    EXPECT_EQ(nozzle_note(0, ranks, 10, 20), "");

    // Cancelled, or with no dialog to ask (stop alert 217), nothing is checked out.
    checkout.ask_scale = [] { return 0; };
    EXPECT_FALSE(check_out_nozzle());
    checkout.ask_scale = [] { return -1; };
    EXPECT_FALSE(check_out_nozzle());
    EXPECT_EQ(g_alerts, std::vector<short>({kNoScaleDialogAlert}));
    EXPECT_EQ(g_opened.size(), 2u);
}

TEST_F(LibraryCheckoutTest, TheCheckOutScaleIsAWholePercent) {
    for (short percent : {short(1), short(100), short(150), short(10000)})
        EXPECT_EQ(checkout_percent(checkout_scale_of(percent)), percent);
    EXPECT_EQ(checkout_scale_of(100), kUnitScale);
    EXPECT_EQ(checkout_scale_of(150), 0x18000);
}

TEST_F(LibraryCheckoutTest, AddingAPatternOverAnExistingNameReplacesItOnlyWhenAllowed) {
    Library(app + "/P", kPortPatterns, {"Brick"}, 20, 30);
    Library(user + "/Mine", kPortPatterns, {"Tile"}, 20, 30);
    ASSERT_TRUE(open_all_pattern_libraries(app, user));
    portfolio_port* mine = pattern_folders().GetUserPortfolioPort();
    // The item-exists test: listed items by their exact name.
    EXPECT_TRUE(portfolio_item_exists(mine, Name("Tile")));
    EXPECT_FALSE(portfolio_item_exists(mine, Name("tile")));
    EXPECT_FALSE(portfolio_item_exists(mine, Name("")));
    EXPECT_FALSE(portfolio_item_exists(mine, Name("Brick")));
    EXPECT_FALSE(portfolio_item_exists(nullptr, Name("Tile")));

    // A document that is not a pattern is not added, and nothing is asked.
    canvas* doc = Document(40, 50);
    doc->pattern_flag = 0;
    EXPECT_FALSE(add_image_to_pattern_library());
    EXPECT_EQ(g_name_dialogs, 0);
    doc->pattern_flag = 1;

    g_typed = "Tile";
    g_caution = 2;
    EXPECT_FALSE(add_image_to_pattern_library());
    EXPECT_EQ(g_alerts, std::vector<short>({kReplaceLibraryPatternAlert}));
    EXPECT_EQ(ItemWidth(mine, "Tile"), 30);

    g_caution = 1;
    EXPECT_TRUE(add_image_to_pattern_library());
    EXPECT_EQ(ItemWidth(mine, "Tile"), 50);
    EXPECT_EQ(mine->header.items, 1);
    EXPECT_TRUE(check_port_file(mine));
    CPatternSelector* s = CPatternSelector::getInstance();
    ASSERT_EQ(s->GetCellCount(), 2u);
    EXPECT_EQ(Key(*s, 0), "Tile");
    EXPECT_EQ(s->GetSelectedIndex(), 0u);
    EXPECT_EQ(Pixels(GetCurrentPatternFromLibrary()), Pixels(doc));

    g_typed = "Fresh";
    EXPECT_TRUE(add_image_to_pattern_library());
    EXPECT_EQ(s->GetCellCount(), 3u);
    EXPECT_GE(s->GetIndexByKey(Name("Fresh")), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetCurrentPatternName() + 1), GetCurrentPatternName()[0]),
              "Fresh");
}

TEST_F(LibraryCheckoutTest, AnAddThatCannotBeWrittenLeavesTheOldItem) {
    SmallFileSystem volume(tmp.path(), "size=256k,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    const std::string small_user = volume.path() + "/user";
    Library(app + "/P", kPortPatterns, {"Brick"}, 20, 30);
    Library(small_user + "/Mine", kPortPatterns, {"Tile"}, 20, 30);
    {
        // The rest of the volume filled, so that the new item's tiles find no room.
        std::ofstream out(volume.path() + "/filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    ASSERT_TRUE(open_all_pattern_libraries(app, small_user));
    portfolio_port* mine = pattern_folders().GetUserPortfolioPort();
    Document(300, 300);
    g_typed = "Tile";
    EXPECT_FALSE(add_image_to_pattern_library());
    EXPECT_EQ(ItemWidth(mine, "Tile"), 30);
    EXPECT_EQ(mine->header.items, 1);
    attr_pointer at;
    ASSERT_TRUE(lookup_FLOT_resource(mine, Name("Tile"), &at));
    EXPECT_TRUE(check_item(mine, at));
    close_pattern_and_nozzle_libraries();
}

TEST_F(LibraryCheckoutTest, TheHosesSourceDocumentIsAddedAsANozzleAndBecomesTheLibrarysOne) {
    structured_clone_item_width = 20;
    structured_clone_item_height = 10;
    structured_clone_rank_1_items = 4;
    structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 1;
    Library(app + "/N", kPortNozzles, {"Dots"}, 10, 40);
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    ASSERT_TRUE(goto_nozzle_by_key(Name("Dots")));
    // The library's own nozzle is not added again.
    EXPECT_FALSE(add_sclone_to_nozzle_library());
    EXPECT_EQ(g_name_dialogs, 0);

    canvas* doc = Document(20, 40);
    cleanup_sclone_buffers();
    NozzleGeometry g;
    g.item_width = 20;
    g.item_height = 10;
    g.rank_items[0] = 4;
    ASSERT_TRUE(set_image_hose_nozzle(doc, g));
    g_typed = "Leaves";
    EXPECT_TRUE(add_sclone_to_nozzle_library());
    portfolio_port* mine = nozzle_folders().GetUserPortfolioPort();
    EXPECT_EQ(ItemWidth(mine, "Leaves"), 40);
    CNozzleSelector* s = CNozzleSelector::getInstance();
    ASSERT_TRUE(s);
    EXPECT_GE(s->GetIndexByKey(Name("Leaves")), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetCurrentNozzleName() + 1), GetCurrentNozzleName()[0]), "Leaves");
    // The hose paints from the library's item now, not from the document.
    EXPECT_EQ(structured_clone_source, GetCurrentNozzleFromLibrary());
    EXPECT_NE(structured_clone_source, doc);
    EXPECT_EQ(structured_clone_rows, 2);
    EXPECT_EQ(Pixels(GetCurrentNozzleFromLibrary()), Pixels(doc));
}

// The image portfolio start-up made, left empty by a crash before it reached the disk, is made
// again and opens.
TEST_F(LibraryCheckoutTest, AnImagePortfolioLeftEmptyIsMadeAgain) {
    const std::string path = tmp / "Portfolio";
    std::ofstream{path};
    ASSERT_TRUE(open_image_portfolio(path));
    EXPECT_GT(std::filesystem::file_size(path), 0u);
}

// The current layer goes into the image portfolio under the typed name and stays in the document;
// a name in use is replaced only when allowed; a portfolio that cannot be written says so.
TEST_F(LibraryCheckoutTest, TheCurrentLayerIsStoredInThePortfolioUnderATypedName) {
    const std::string path = tmp / "Portfolio";
    ASSERT_TRUE(open_image_portfolio(path));
    canvas* doc = Document(60, 70);
    EXPECT_FALSE(store_layer_in_portfolio()) << "no current layer";
    EXPECT_EQ(g_name_dialogs, 0);
    // An opaque layer of the colour over r, made the current one.
    auto current_layer = [doc](Rect r, UInt32 colour) {
        layer* l = make_clear_layer(doc, r);
        if (!l) return l;
        std::vector<UInt32> row(size_t(r.right - r.left), colour);
        for (short y = r.top; y < r.bottom; ++y)
            RIP_pb_put(l->pd, short(y - l->origin_v), short(r.left - l->origin_h),
                       short(row.size()), row.data());
        doc->AppendChild(l);
        set_floating_picture(doc, l);
        return l;
    };
    layer* l = current_layer(Rect{10, 20, 30, 45}, 0x00336699);
    ASSERT_TRUE(l);
    l->name = TKVStringUTF8("Leaf");

    g_typed = "Stored Leaf";
    ASSERT_TRUE(store_layer_in_portfolio());
    portfolio_port* port = current_image_portfolio();
    EXPECT_EQ(port->header.items, 1);
    EXPECT_EQ(ItemWidth(port, "Stored Leaf"), 25);
    EXPECT_EQ(doc->floating_picture, l);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(current_portfolio_item_name() + 1),
                          current_portfolio_item_name()[0]),
              "Stored Leaf");
    attr_pointer at;
    ASSERT_TRUE(lookup_FLOT_resource(port, Name("Stored Leaf"), &at));
    cruiser* back = floating_item_instance(port, at, true, 0, true, nullptr);
    ASSERT_TRUE(back);
    made.push_back(back);
    UInt32 px = 0;
    auto* p = static_cast<picture*>(back);
    RIP_pb_get(p->pd, short(p->bounds.top - p->origin_v + 3),
               short(p->bounds.left - p->origin_h + 4), 1, &px);
    EXPECT_EQ(px & 0xFFFFFF, 0x336699u);

    // The same name again: kept when the caution alert says so, replaced when it allows.
    ASSERT_TRUE(current_layer(Rect{0, 0, 10, 15}, 0x00102030));
    g_caution = 2;
    EXPECT_FALSE(store_layer_in_portfolio());
    EXPECT_EQ(g_alerts, std::vector<short>({kReplacePortfolioItemAlert}));
    EXPECT_EQ(ItemWidth(port, "Stored Leaf"), 25);
    g_caution = 1;
    EXPECT_TRUE(store_layer_in_portfolio());
    EXPECT_EQ(port->header.items, 1);
    EXPECT_EQ(ItemWidth(port, "Stored Leaf"), 15);
    EXPECT_TRUE(check_port_file(port));

    close_image_portfolio();
    chmod(path.c_str(), 0444);
    ASSERT_TRUE(open_image_portfolio(path));
    g_alerts.clear();
    g_typed = "Other";
    EXPECT_FALSE(store_layer_in_portfolio());
    EXPECT_EQ(g_alerts, std::vector<short>({kLibraryReadOnlyAlert}));
    EXPECT_EQ(current_image_portfolio()->header.items, 1);
    close_image_portfolio();
    chmod(path.c_str(), 0644);
}

}  // namespace
