// Every brush variant the program ships reads with the program's own reader and tells no alert:
// the variant files of the brush library and the substitute brushes of the eraser and the
// rubber stamp compiled into the program's resource file. An alert there reaches a painter the
// first time the brush is chosen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/SourceTree.h"
#include "tests/brushes/BrushServicesCapture.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

struct Read {
    bool ok = false;
    BrushDefinition def;
    std::vector<CapturedAlert> alerts;
};

Read read_variant(const std::string& text, const char* name) {
    BrushAlertCapture capture;
    Read r;
    std::istringstream in(text);
    r.ok = r.def.open_from_XML(in, name);
    r.alerts = capture.alerts;
    return r;
}

std::string told(const std::vector<CapturedAlert>& alerts) {
    std::string out;
    for (const CapturedAlert& a : alerts) out += " [" + a.place + ": " + a.message + "]";
    return out;
}

TEST(ShippedBrushFiles, EveryLibraryVariantReadsWithoutAnAlert) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(SourceTreePath("resources/brushes/Lumivar Brushes"))) {
        if (!e.is_regular_file() || e.path().extension() != ".xml") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        if (text.find("<lumivar-brush-definition>") == std::string::npos) continue;
        const Read r = read_variant(text, e.path().stem().c_str());
        EXPECT_TRUE(r.ok) << e.path();
        EXPECT_TRUE(r.alerts.empty()) << e.path() << told(r.alerts);
        ++files;
    }
    EXPECT_GT(files, 30);
}

class ShippedSubstitutes : public ::testing::Test {
protected:
    void SetUp() override {
        previous = CurResFile();
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
    }
    void TearDown() override {
        if (file != kResFileNotOpened) CloseResFile(file);
        UseResFile(previous);
    }
    // The shipped brush of the id as the tools read it ("" their name), false when none ships.
    bool read(short id, Read& out) {
        UseResFile(file);
        Handle h = Get1Resource('SBBD', id);
        if (!h || !*h) return false;
        const std::string text(*h, size_t(GetHandleSize(h)));
        ReleaseResource(h);
        out = read_variant(text, "");
        return true;
    }
    ResFileRefNum file = kResFileNotOpened;
    ResFileRefNum previous = 0;
};

// Ids 1 and 2 the rubber stamp's hard and soft brushes, 3 and 4 the eraser's.
TEST_F(ShippedSubstitutes, ReadWithoutAnAlertAndHaveTheirTips) {
    constexpr SInt32 kTrapezoid = 6, kRounded = 4, kPencil = 7;
    struct Case {
        short id;
        SInt32 dab_type, profile;
        float radius;
    } cases[] = {
        {1, 0, kTrapezoid, 25.0f},
        {2, 0, kRounded, 30.0f},
        {3, 4, kPencil, 15.0f},
        {4, 4, kRounded, 25.0f},
    };
    for (const Case& c : cases) {
        Read r;
        ASSERT_TRUE(read(c.id, r)) << "no shipped brush " << c.id;
        EXPECT_TRUE(r.ok) << c.id;
        EXPECT_TRUE(r.alerts.empty()) << "brush " << c.id << told(r.alerts);
        EXPECT_EQ(r.def.dab_type, c.dab_type) << c.id;
        EXPECT_EQ(r.def.profile, c.profile) << c.id;
        EXPECT_NEAR(r.def.radius, c.radius, 0.01f) << c.id;
        // A single-stroke brush keeps its unused bristle count as stored.
        EXPECT_EQ(r.def.stroke_type, 0) << c.id;
        EXPECT_EQ(r.def.njitter, 0) << c.id;
    }
}

}  // namespace
