// The auto-painting host hands the style's paper, given by its place in the paper palette's
// list, to the paper selector: choosing a style makes that paper current.
#include "app/hosts/AutoPaintingHost.h"

#include <gtest/gtest.h>

#include <string>

#include "document/DocumentServices.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperTexture.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/autopainting/SmartStrokes.h"
#include "tests/app/hosts/EngineStartup.h"
#include "tools/stroke/StrokePlayback.h"

namespace {

std::string name_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class AutoPaintingHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_brush_engine_for_tests());
        saved = name_of(cur_grain_name);
    }
    void TearDown() override {
        // The next test finds the start-up's paper again.
        cur_grain_name[0] = UInt8(saved.size());
        saved.copy(reinterpret_cast<char*>(cur_grain_name + 1), saved.size());
        load_fill_pattern(cur_grain_name);
        end_brush_engine_for_tests();
    }
    std::string saved;
};

TEST_F(AutoPaintingHost, AStylesPaperBecomesTheCurrentPaper) {
    CPaperSelector* papers = CPaperSelector::getInstance();
    ASSERT_NE(papers, nullptr);
    ASSERT_GE(papers->GetCellCount(), 2u);
    const std::string second = name_of(papers->GetKey(1));
    ASSERT_NE(second, saved);
    // The host replaces these; they are given back as they were.
    const DocumentServices documents = document_services();
    const EmbeddedSourceServices sources = embedded_source_services();
    namespace T = Vexlo::Lumivar::Tools;
    const T::StrokePlaybackServices playback = T::stroke_playback_services();
    install_auto_painting_host();
    const auto select = autopainting::auto_painting_services().select_paper;
    const bool picked = select && select(1);
    autopainting::install_auto_painting_services(autopainting::AutoPaintingServices{});
    autopainting::install_smart_stroke_services(autopainting::SmartStrokeServices{});
    install_document_services(&documents);
    install_embedded_source_services(&sources);
    T::install_stroke_playback_services(&playback);
    EXPECT_TRUE(picked);
    EXPECT_EQ(name_of(cur_grain_name), second);
    EXPECT_EQ(papers->GetSelectedIndex(), 1u);
}

}  // namespace
