// The paper library: seamless capture, storing and replacing papers, icons, the working copy
// that another library is copied over, the papers' remembered settings, and the library
// assurance and body tokens of scripts.
#include "materials/PaperLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "document/DocumentFixture.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/native/OutputFiles.h"
#include "framework/data/DataSource.h"
#include "materials/PaperControls.h"
#include "materials/PaperScripts.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tests/SourceTree.h"
#include "tests/scripts/ScriptTestSupport.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

std::string text_of(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

void to_pascal(const std::string& s, Str255 out) {
    out[0] = UInt8(s.size());
    std::memcpy(out + 1, s.data(), s.size());
}

// A w x h paper record in memory order whose texel (r, c) is f(r, c).
template <typename F>
Handle record(SInt16 w, SInt16 h, F f) {
    Handle r = NewHandleClear(kPaperHeaderSize + Size(w) * h);
    auto put16 = [&](Size at, SInt16 v) { std::memcpy(*r + at, &v, 2); };
    auto put32 = [&](Size at, SInt32 v) { std::memcpy(*r + at, &v, 4); };
    put16(0, 2);
    put16(2, w);
    put16(4, h);
    put16(8, 1);
    put32(10, 0x00480000);
    put32(18, kPaperHeaderSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) (*r)[kPaperHeaderSize + y * w + x] = char(f(y, x));
    return r;
}
Handle flat(UInt8 level, SInt16 side = 8) {
    return record(side, side, [=](int, int) { return level; });
}

// An old-style record: four bytes a texel, the grey in the three colour bytes.
Handle old_flat(UInt8 level, SInt16 side = 8) {
    Handle r = record(SInt16(4 * side), side, [=](int, int x) { return x % 4 ? level : 0; });
    std::memcpy(*r + 2, &side, 2);
    return r;
}

SInt16 side_of(Handle r, Size at) {
    SInt16 v;
    std::memcpy(&v, *r + at, 2);
    return v;
}

TEST(PaperCapture, TheTileIsSmallerByTheCrossfadeHeldToHalfEachSide) {
    const std::vector<UInt8> grey(100 * 60, 100);
    struct Case {
        int crossfade, width, height;
    };
    for (const Case& c : {Case{16, 84, 44}, Case{40, 70, 30}, Case{0, 100, 60}}) {
        Handle r = capture_texture(grey.data(), 100, 60, c.crossfade);
        ASSERT_TRUE(r);
        EXPECT_EQ(side_of(r, kPaperWidthOffset), c.width) << c.crossfade;
        EXPECT_EQ(side_of(r, kPaperHeightOffset), c.height) << c.crossfade;
        EXPECT_TRUE(paper_record_valid(r, false));
        DisposeHandle(r);
    }
    EXPECT_EQ(capture_texture(grey.data(), 0, 60, 16), nullptr);
    EXPECT_EQ(capture_grey(0x00FFFFFF), 255);
    EXPECT_EQ(capture_grey(0x00FF0000), 77);  // (30 x 255 + 50) / 100
}

TEST(PaperCapture, TheEdgesBlendIntoWhatFollowsSoTheTileHasNoSeam) {
    // A ramp across: without the blend the tile's right edge would meet its left with a jump.
    const int w = 64, h = 40, o = 16;
    std::vector<UInt8> grey(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey[size_t(y) * w + x] = UInt8(x * 3 + (y % 7));
    Handle r = capture_texture(grey.data(), w, h, o);
    ASSERT_TRUE(r);
    const auto* t = reinterpret_cast<const UInt8*>(*r + kPaperHeaderSize);
    const int tw = w - o;
    for (int y = o; y < h - o; ++y) {
        // Column 0 is the source's column w - o: the tile goes on where its right edge ends.
        EXPECT_EQ(t[y * tw], grey[size_t(y) * w + (w - o)]) << y;
        EXPECT_EQ(int(t[y * tw]) - int(t[y * tw + tw - 1]), 3) << y;
    }
    Handle same = capture_texture(grey.data(), w, h, 0);
    EXPECT_EQ(0, std::memcmp(*same + kPaperHeaderSize, grey.data(), grey.size()));
    DisposeHandle(r);
    DisposeHandle(same);
}

// A library file at path holding the named papers, each of one grey level.
std::string write_library(const std::string& path, const std::vector<std::pair<std::string, UInt8>>& papers,
                          OSType type = kPaperRecordType) {
    const std::vector<UInt8> empty = ResForkEmptyFile();
    EXPECT_EQ(FSReplaceFileContents(path, empty.data(), empty.size()), noErr);
    FSRef ref{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdWrPerm);
    EXPECT_NE(file, kResFileNotOpened);
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    short id = 128;
    for (const auto& [n, level] : papers) {
        Str255 pn;
        to_pascal(n, pn);
        Handle h = type == kOldPaperRecordType ? old_flat(level) : flat(level);
        AddResource(h, type, id++, pn);
        WriteResource(h);
        ReleaseResource(h);
    }
    UpdateResFile(file);
    CloseResFile(file);
    UseResFile(saved);
    return path;
}

class PaperLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_paper_texture();
        working = folder / "Working Papers";
        gWorking = working;
        install_paper_library_services(&services);
        GrainStateArchiver::finalize();
    }
    void TearDown() override {
        GrainStateArchiver::finalize();
        close_paper_library();
        install_paper_library_services(nullptr);
        reset_paper_texture();
        CloseAllResFiles();
    }

    // A library file holding the named papers, each of one grey level.
    std::string Library(const std::string& name, const std::vector<std::pair<std::string, UInt8>>& papers,
                        OSType type = kPaperRecordType) {
        return write_library(folder / name, papers, type);
    }

    std::vector<std::pair<short, std::string>> Records(OSType type) {
        std::vector<std::pair<short, std::string>> out;
        const short saved = CurResFile();
        UseResFile(GetGrainRsrcid());
        SetResLoad(false);
        for (ResourceIndex i = 1; i <= Count1Resources(type); ++i)
            if (Handle h = Get1IndResource(type, i)) {
                ResID id;
                ResType t;
                Str255 name{0};
                GetResInfo(h, &id, &t, name);
                out.emplace_back(id, text_of(name));
            }
        SetResLoad(true);
        UseResFile(saved);
        return out;
    }

    static std::string bytes_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static inline std::string gWorking;
    static inline short gCaution = 1;
    PaperLibraryServices services{[] { return gWorking; }, [](short) { return gCaution; }, [](short) { return short(1); },
                                  nullptr, nullptr};
    TestTempFolder folder;
    std::string working;
};

TEST_F(PaperLibraryTest, OpeningCopiesTheChosenLibraryOverTheWorkingCopyAndLeavesItAsItWas) {
    const std::string first = Library("First", {{"Basic", 40}, {"Rough", 200}});
    const std::string kept = bytes_of(first);
    ASSERT_TRUE(open_grain_file(first));
    EXPECT_EQ(GetGrainFilePath(), working);
    EXPECT_EQ(text_of(grain_file_name), "First");
    EXPECT_EQ(paper_names(), (std::vector<std::string>{"Basic", "Rough"}));
    // Storing goes into the working copy, never into the file chosen.
    ASSERT_TRUE(save_texture(flat(90), reinterpret_cast<const unsigned char*>("\x05" "Added"), false, false));
    EXPECT_EQ(bytes_of(first), kept);
    EXPECT_TRUE(library_has_paper(reinterpret_cast<const unsigned char*>("\x05" "Added")));

    // A file of other things is refused: the library before stays open, its copy untouched.
    const std::string none = Library("None", {{"Words", 1}}, FOUR_CHAR_CODE("TEXT"));
    const std::string before = bytes_of(working);
    EXPECT_FALSE(open_grain_file(none));
    EXPECT_FALSE(open_grain_file(folder / "Missing"));
    EXPECT_EQ(bytes_of(working), before);
    EXPECT_TRUE(library_has_paper(reinterpret_cast<const unsigned char*>("\x05" "Added")));

    const std::string second = Library("Second", {{"Cotton", 120}});
    ASSERT_TRUE(open_grain_file(second));
    EXPECT_EQ(paper_names(), std::vector<std::string>{"Cotton"});
    EXPECT_EQ(text_of(grain_file_name), "Second");
    // A library just made holds nothing yet, and opens for papers to be stored in.
    ASSERT_TRUE(open_grain_file(Library("Empty", {})));
    EXPECT_TRUE(paper_names().empty());
    EXPECT_TRUE(save_texture(flat(5), reinterpret_cast<const unsigned char*>("\x05" "First"), false, false));
}

TEST_F(PaperLibraryTest, StoringOverANameWritesTheNewPaperBeforeTheOldGoes) {
    ASSERT_TRUE(open_grain_file(Library("Lib", {{"Basic", 40}})));
    const unsigned char* basic = reinterpret_cast<const unsigned char*>("\x05" "Basic");
    // Keeping the old one (button 2) changes nothing and frees the new record.
    gCaution = 2;
    EXPECT_FALSE(save_texture(flat(99), basic, false, true));
    gCaution = 1;
    ASSERT_TRUE(save_texture(flat(99), basic, false, true));
    const auto records = Records(kPaperRecordType);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].first, 128);
    Handle r = get_paper_handle_by_name(basic);
    ASSERT_TRUE(r);
    EXPECT_EQ(UInt8((*r)[kPaperHeaderSize]), 99);
    DisposeHandle(r);
    EXPECT_TRUE(grain_modified);
    // A record that is no paper is not stored.
    Handle bad = NewHandleClear(10);
    EXPECT_FALSE(save_texture(bad, basic, false, false));
}

// An old-style library holds and reads papers of its own kind: one stored into it is found by
// its name and loads, and one of a name it holds replaces that one.
TEST_F(PaperLibraryTest, APaperStoredIntoAnOldStyleLibraryIsFoundAndReplacesItsNamesake) {
    ASSERT_TRUE(open_grain_file(Library("Old", {{"Basic", 40}}, kOldPaperRecordType)));
    ASSERT_TRUE(grain_old_style);
    const unsigned char* basic = reinterpret_cast<const unsigned char*>(
        "\x05"
        "Basic");
    const unsigned char* added = reinterpret_cast<const unsigned char*>(
        "\x05"
        "Added");
    for (const unsigned char* name : {basic, added}) {
        ASSERT_TRUE(save_texture(flat(99), name, false, false));
        EXPECT_TRUE(library_has_paper(name));
        Handle r = get_paper_handle_by_name(name);
        ASSERT_TRUE(r);
        EXPECT_TRUE(paper_record_valid(r, true));
        EXPECT_EQ(UInt8((*r)[kPaperHeaderSize + 1]), 99);
        EXPECT_TRUE(load_paper_from_handle(r));
        DisposeHandle(r);
    }
    EXPECT_EQ(paper_names(), (std::vector<std::string>{"Basic", "Added"}));
    EXPECT_TRUE(Records(kPaperRecordType).empty());
    EXPECT_EQ(Records(kOldPaperRecordType).size(), 2u);
}

TEST_F(PaperLibraryTest, IconsFollowThePapersAndAModifiedLibraryIsMarked) {
    ASSERT_TRUE(open_grain_file(Library("Lib", {{"Basic", 40}, {"Rough", 200}})));
    select_paper(reinterpret_cast<const unsigned char*>("\x05" "Rough"), false);
    Handle body_before = grain_body;
    grain_modified = true;
    build_paper_icons();
    EXPECT_EQ(Records(kPaperIconType), Records(kPaperRecordType));
    EXPECT_EQ(Records(kPaperModifiedType).size(), 1u);
    // Drawing an icon put the current texture and its name back.
    EXPECT_EQ(grain_body, body_before);
    EXPECT_EQ(text_of(cur_grain_name), "Rough");
    Handle icon = paper_icon_copy(reinterpret_cast<const unsigned char*>("\x05" "Basic"));
    ASSERT_TRUE(icon);
    UInt32 first;
    std::memcpy(&first, *icon + 8, 4);
    EXPECT_EQ(first, 40u * 0x01010101u);
    DisposeHandle(icon);
    // The icon of a paper gone goes too.
    {
        const short saved = CurResFile();
        UseResFile(GetGrainRsrcid());
        Handle gone = Get1NamedResource(kPaperRecordType, reinterpret_cast<const unsigned char*>("\x05" "Basic"));
        RemoveResource(gone);
        DisposeHandle(gone);
        UseResFile(saved);
    }
    build_paper_icons();
    EXPECT_EQ(Records(kPaperIconType), Records(kPaperRecordType));
    EXPECT_EQ(paper_icon_names(), std::vector<std::string>{"Rough"});
}

TEST_F(PaperLibraryTest, EachPaperKeepsItsSettingsAcrossPicksAndReopening) {
    const std::string lib = Library("Lib", {{"A", 40}, {"B", 200}});
    ASSERT_TRUE(open_grain_file(lib));
    const unsigned char* a = reinterpret_cast<const unsigned char*>("\x01" "A");
    const unsigned char* b = reinterpret_cast<const unsigned char*>("\x01" "B");
    ASSERT_TRUE(select_paper(a, false));
    set_paper_contrast(0x20000);
    set_grain_inverted(1);
    ASSERT_TRUE(select_paper(b, false));
    EXPECT_EQ(paper_contrast, 0x10000);
    EXPECT_FALSE(grain_inverted);
    set_paper_scale(0x8000);
    ASSERT_TRUE(select_paper(a, false));
    EXPECT_EQ(paper_contrast, 0x20000);
    EXPECT_TRUE(grain_inverted);
    // Written into the library at the end, read back when it is opened again.
    GrainStateArchiver::finalize();
    EXPECT_EQ(Records(kPaperStateType).size(), 2u);
    close_paper_library();
    reset_paper_texture();
    ASSERT_TRUE(open_grain_file(working));
    ASSERT_TRUE(select_paper(b, false));
    EXPECT_EQ(paper_scale, 0x8000);
    EXPECT_EQ(grain_ncols, 4);
    ASSERT_TRUE(select_paper(a, false));
    EXPECT_EQ(paper_contrast, 0x20000);
}

// The current paper's name is the UTF-8 string source that a picker of papers selects by; every
// pick is announced, also one of the paper already current.
TEST_F(PaperLibraryTest, EachPickAnnouncesThePapersNameAsTheCurrentTexturePreview) {
    using namespace Vexlo::Lumivar::Framework;
    const std::string lib = Library("Lib", {{"A", 40}, {"B", 200}});
    ASSERT_TRUE(open_grain_file(lib));
    const unsigned char* b = reinterpret_cast<const unsigned char*>("\x01" "B");
    ASSERT_TRUE(select_paper(b, false));
    auto* preview = dynamic_cast<DataSource<TKVStringUTF8>*>(
        DataSourceRegistry::instance()->find("current-texture-preview"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(std::string(preview->getValue()), "B");
    struct Counter : IDataListener {
        int calls = 0;
        void onSourceChanged(const IDataSource*) override { ++calls; }
    } heard;
    preview->registerForChangeNotifications(&heard, false);
    ASSERT_TRUE(select_paper(b, false));
    EXPECT_EQ(heard.calls, 1);
    preview->unregisterForChangeNotifications(&heard);
}

// The working copy is written at the end only when a paper's settings changed: a quit after
// nothing was changed (a paper picked and left as it was, or changed and put back) writes nothing.
TEST_F(PaperLibraryTest, TheSettingsAreWrittenAtTheEndOnlyWhenTheyChanged) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>("\x01" "A");
    const unsigned char* b = reinterpret_cast<const unsigned char*>("\x01" "B");
    const struct {
        const char* what;
        bool stored_before;  // the library holds A's settings already
        Fixed contrast;      // A's contrast at the end
        bool written;
    } cases[] = {
        {"nothing done, no settings kept", false, 0x10000, false},
        {"nothing done, settings kept", true, 0x20000, false},
        {"changed", false, 0x18000, true},
        {"changed and put back", true, 0x20000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GrainStateArchiver::finalize();
        close_paper_library();
        reset_paper_texture();
        const std::string lib = Library("Lib", {{"A", 40}, {"B", 200}});
        if (c.stored_before) {
            ASSERT_TRUE(open_grain_file(lib));
            ASSERT_TRUE(select_paper(a, false));
            set_paper_contrast(0x20000);
            ASSERT_TRUE(select_paper(b, false));
            GrainStateArchiver::finalize();
            close_paper_library();
            reset_paper_texture();
        }
        // The next run opens the working copy itself, as a start does.
        ASSERT_TRUE(open_grain_file(c.stored_before ? std::string(working) : lib));
        ASSERT_TRUE(select_paper(a, false));
        if (c.what == std::string("changed and put back")) {
            set_paper_contrast(0x30000);
            ASSERT_TRUE(select_paper(b, false));
            ASSERT_TRUE(select_paper(a, false));
        }
        set_paper_contrast(c.contrast);
        struct stat before {}, after {};
        ASSERT_EQ(stat(std::string(working).c_str(), &before), 0);
        GrainStateArchiver::finalize();
        ASSERT_EQ(stat(std::string(working).c_str(), &after), 0);
        const bool written = before.st_ino != after.st_ino ||
                             before.st_mtim.tv_nsec != after.st_mtim.tv_nsec ||
                             before.st_mtim.tv_sec != after.st_mtim.tv_sec;
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(PaperLibraryTest, SettingsRecordsOfAnotherSizeAreSkipped) {
    ASSERT_TRUE(open_grain_file(Library("Lib", {{"A", 40}})));
    {
        const short saved = CurResFile();
        UseResFile(GetGrainRsrcid());
        for (const auto& [id, size] : {std::pair<short, Size>{0, 12}, std::pair<short, Size>{1, 16}}) {
            Handle h = NewHandleClear(size);
            (*h)[9] = 0x02;  // contrast 2.0 when 16 bytes long
            AddResource(h, kPaperStateType, id, reinterpret_cast<const unsigned char*>(id ? "\x01" "A" : "\x01" "Z"));
            WriteResource(h);
            ReleaseResource(h);
        }
        UseResFile(saved);
    }
    GrainStateArchiver& archive = GrainStateArchiver::Instance();
    archive.Read(GetGrainRsrcid());
    EXPECT_EQ(archive.states().size(), 1u);
    EXPECT_EQ(archive.Get("A").contrast, 0x20000);
}

TEST_F(PaperLibraryTest, AssuranceAddsAMissingPaperFromTheScriptWithAHighId) {
    ASSERT_TRUE(open_grain_file(Library("Lib", {{"A", 40}})));
    Str255 lib, paper;
    std::memcpy(lib, grain_file_name, size_t(grain_file_name[0]) + 1);
    to_pascal("New", paper);
    Handle rec = flat(77);
    EXPECT_FALSE(assure_paper(true, lib, paper, rec));
    EXPECT_TRUE(assure_paper(false, lib, paper, rec));
    const auto records = Records(kPaperRecordType);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_GE(records[1].first, kPlaybackPaperIds);
    // Present already: nothing added.
    EXPECT_TRUE(assure_paper(false, lib, paper, rec));
    EXPECT_EQ(Records(kPaperRecordType).size(), 2u);
    // Another library by name beside the working copy, made for it; names that leave the folder
    // are refused.
    Str255 other;
    to_pascal("Other Papers", other);
    EXPECT_TRUE(assure_paper(false, other, paper, rec));
    EXPECT_TRUE(std::filesystem::exists(folder / "Other Papers"));
    for (const char* bad : {"../x", ".hidden", "a/b"}) {
        to_pascal(bad, other);
        EXPECT_FALSE(assure_paper(false, other, paper, rec)) << bad;
    }
    Handle junk = NewHandleClear(30);
    to_pascal("Junk", paper);
    EXPECT_FALSE(assure_paper(false, lib, paper, junk));
    DisposeHandle(junk);
    DisposeHandle(rec);
}

// A paper name the library lacks that is a legacy display name is looked for, or added, under
// its key, which the caller then holds; keys that lead back round end the search.
TEST_F(PaperLibraryTest, AssuranceLooksForALegacyNameUnderItsKey) {
    struct Case {
        const char* what;
        const char* given;
        bool check_only;
        bool held;
        const char* named;  // the name the caller holds afterwards
        std::vector<std::string> papers;
    };
    const Case cases[] = {
        {"a legacy name of a paper there", "Old A", true, true, "A", {"A"}},
        {"a legacy name of a paper the script adds", "Old New", false, true, "New", {"A", "New"}},
        {"a name that is no legacy one", "B", true, false, "B", {"A"}},
        {"legacy names that lead to each other", "Loop 1", true, false, "", {"A"}},
    };
    services.legacy_key = [](const std::string& name) -> std::string {
        if (name == "Old A") return "A";
        if (name == "Old New") return "New";
        if (name == "Loop 1") return "Loop 2";
        if (name == "Loop 2") return "Loop 1";
        return "";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(open_grain_file(Library("Lib", {{"A", 40}})));
        Str255 lib, paper;
        std::memcpy(lib, grain_file_name, size_t(grain_file_name[0]) + 1);
        to_pascal(c.given, paper);
        Handle rec = flat(77);
        EXPECT_EQ(assure_paper(c.check_only, lib, paper, rec), c.held);
        if (c.named[0]) EXPECT_EQ(text_of(paper), c.named);
        std::vector<std::string> papers;
        for (const auto& [id, name] : Records(kPaperRecordType)) papers.push_back(name);
        EXPECT_EQ(papers, c.papers);
        DisposeHandle(rec);
        close_paper_library();
    }
}

// Capture Paper: only the document's own picture within a rectangle is captured, and only into a
// library whose volume has room and is not locked (else stop alert 563, before the dialog),
// whether the menu, a script or a caller runs it.
class PaperCaptureCommand : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        reset_paper_texture();
        GrainStateArchiver::finalize();
        gAsked = 0;
        gAlerts.clear();
        install_paper_library_services(&services);
        doc = Current(24, 32, 0xFF808080u);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
    }
    void TearDown() override {
        set_free_space_probe(nullptr);
        doc->floating_picture = nullptr;
        doc->edit_area = nullptr;
        GrainStateArchiver::finalize();
        close_paper_library();
        install_paper_library_services(nullptr);
        reset_paper_texture();
        CloseAllResFiles();
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    // The working copy in folder, a copy of a library of one paper, made current.
    static void OpenLibrary(const std::string& folder) {
        gWorking = folder + "/Working Papers";
        ASSERT_TRUE(open_grain_file(write_library(folder + "/Lib", {{"Basic", 40}})));
    }
    static inline char gEditArea;
    static inline std::string gWorking;
    static inline int gAsked = 0;
    static inline std::vector<short> gAlerts;
    PaperLibraryServices services{[] { return gWorking; }, [](short) { return short(1); },
                                  [](short alert) {
                                      gAlerts.push_back(alert);
                                      return short(1);
                                  },
                                  [](unsigned char* name, short*) {
                                      ++gAsked;
                                      to_pascal("Captured", name);
                                      return 1;
                                  },
                                  nullptr};
    TestTempFolder folder;
    canvas* doc = nullptr;
};

TEST_F(PaperCaptureCommand, OnlyARectangleOfTheCanvasIsCapturedIntoALibraryThatTakesIt) {
    struct Case {
        const char* what;
        bool full_volume, on_layer;
        bool asked, captured;
        std::vector<short> alerts;
    };
    const Case cases[] = {
        {"the canvas, room on the volume", false, false, true, true, {}},
        {"a full volume", true, false, false, false, {kPaperLibraryFullAlert}},
        {"a layer the target", false, true, false, false, {}},
    };
    const Rect whole{0, 0, 24, 32};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OpenLibrary(folder.path());
        gAsked = 0;
        gAlerts.clear();
        set_free_space_probe(k.full_volume ? +[](const std::string&, UInt64& free_bytes) {
            free_bytes = 0;
            return true;
        } : nullptr);
        layer* l = k.on_layer ? make_floating_picture(doc, &whole, 0xFF000000u) : nullptr;
        if (l) {
            doc->AppendChild(l);
            doc->floating_picture = l;
        }
        EXPECT_EQ(do_capture_texture(), k.captured);
        EXPECT_EQ(gAsked, k.asked ? 1 : 0);
        EXPECT_EQ(gAlerts, k.alerts);
        Handle r = get_paper_handle_by_name(reinterpret_cast<const unsigned char*>("\x08" "Captured"));
        EXPECT_EQ(r != nullptr, k.captured);
        if (r) DisposeHandle(r);
        // The layer goes with the document.
        doc->floating_picture = nullptr;
        close_paper_library();
    }
}

// A library on a volume mounted read-only takes no paper.
TEST_F(PaperCaptureCommand, ALockedVolumeTakesNoCapturedPaper) {
    SmallFileSystem volume(folder.path(), "size=1m,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    OpenLibrary(volume.path());
    ASSERT_TRUE(volume.MakeReadOnly());
    EXPECT_FALSE(do_capture_texture());
    EXPECT_EQ(gAsked, 0);
    EXPECT_EQ(gAlerts, std::vector<short>{kPaperLibraryFullAlert});
    close_paper_library();
    CloseAllResFiles();
}

}  // namespace

namespace {

// A played paper change over a library that is open, as the program has it while a script plays.
class PaperPlayback : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        reset_paper_texture();
        program = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(program, kResFileNotOpened);
        gWorking = folder / "Working Papers";
        install_paper_library_services(&services);
        GrainStateArchiver::finalize();
        clear_script_handlers();
        install_paper_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_TRUE(open_grain_file(write_library(folder / "Lib", {{"A", 40}, {"B", 200}})));
        Str255 a;
        to_pascal("A", a);
        ASSERT_TRUE(select_paper(a, false));
        aborted = false;
    }
    void TearDown() override {
        global_pbs = nullptr;
        aborted = false;
        set_paper_scale(0x10000);
        clear_script_handlers();
        terminate_script_tables();
        GrainStateArchiver::finalize();
        close_paper_library();
        install_paper_library_services(nullptr);
        reset_paper_texture();
        ScriptLibraryFile::TearDown();
    }
    static inline std::string gWorking;
    PaperLibraryServices services{[] { return gWorking; },
                                  [](short) { return short(1); },
                                  [](short) { return short(1); },
                                  nullptr,
                                  nullptr,
                                  [](const std::string& name) { return name == "Old B" ? std::string("B") : std::string(); }};
    TestTempFolder folder;
    ResFileRefNum program = kResFileNotOpened;
};

// Playing a paper change: a paper of the library (or the one a legacy name stands for) is made
// current and the change recorded again; a missing one is put to the painter, who goes on
// without it (the paper stays, the change is recorded) or ends the playback; a script older
// than version 7 ends it; a script mapped onto a selection twice as wide doubles the paper's
// scale.
TEST_F(PaperPlayback, APlayedChangeFindsThePaperAsksForAMissingOneAndScalesWithTheMapping) {
    struct Case {
        const char* what;
        const char* paper;
        short version;
        bool mapped;
        short answer;  // the lost-paper question's button, 0 when none is asked
        bool played;
        const char* current;
        Fixed scale;
    };
    const Case cases[] = {
        {"a paper of the library", "B", 7, false, 0, true, "B", 0x10000},
        {"a legacy name of a paper of the library", "Old B", 7, false, 0, true, "B", 0x10000},
        {"a missing paper, gone on without", "Gone", 7, false, 1, true, "A", 0x10000},
        {"a missing paper, the playback ended", "Gone", 7, false, 2, false, "A", 0x10000},
        {"a script older than version 7", "B", 6, false, 0, false, "A", 0x10000},
        {"a script mapped onto twice its width", "B", 7, true, 0, true, "B", 0x20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Str255 a;
        to_pascal("A", a);
        ASSERT_TRUE(select_paper(a, false));
        set_paper_scale(0x10000);
        aborted = false;
        playback_state state;
        state.script_version = c.version;
        state.mapping_active = c.mapped;
        state.scale_x = state.scale_y = c.mapped ? 0x20000 : 0x10000;
        global_pbs = &state;
        DialogAnswerer answers;
        if (c.answer) answers.PressButton(AskKind::Alert, c.answer);
        const std::string line = std::string("texture \"Lib\" \"") + c.paper + "\"";
        std::vector<short> recorded;
        bool played = false;
        recorded = RecordedTokens([&] { played = Run(ToToken(line), kScriptPlay); });
        global_pbs = nullptr;
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(aborted, !c.played);
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
        EXPECT_EQ(answers.asked().size(), c.answer ? 1u : 0u);
        EXPECT_EQ(text_of(cur_grain_name), c.current);
        EXPECT_EQ(paper_scale, c.scale);
        EXPECT_EQ(recorded, c.played ? std::vector<short>{kPaperChangeToken} : std::vector<short>{});
    }
}

}  // namespace
