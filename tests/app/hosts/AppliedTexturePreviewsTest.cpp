// The papers' texture previews made a picture at a step ahead of their list: the list finds the
// pixels its own making gives, each paper's its own, and none made for a library changed since.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/hosts/AppliedTexturePreviews.h"
#include "app/hosts/EffectsHost.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "framework/FrameworkServices.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataSourceNames.h"
#include "framework/data/DataSourceRegistry.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "tests/app/hosts/EngineStartup.h"
#include "tests/app/startup/ProgramWindowFixture.h"
#include "tests/support/materials/PaperLibraryFiles.h"
#include "tests/support/platform/TempFolder.h"
#include "window/picture/NativePicture.h"
#include "window/picture/PictureServices.h"

namespace FW = Vexlo::Lumivar::Framework;

namespace {

using Pixels = std::map<std::wstring, std::vector<unsigned char>>;

// What the previews' list does when its entries change: it asks each for its picture. The
// pixels it was handed are kept.
struct ShownPreviews : FW::IDataListener {
    Pixels shown;
    int changes = 0;
    void onSourceChanged(const FW::IDataSource* source) override {
        ++changes;
        shown.clear();
        const auto* list = dynamic_cast<const FW::DataSource<AppliedTexturePreviews::Promises>*>(source);
        if (!list) return;
        for (const FW::NativePicturePromise& promise : list->getValue())
            if (NativePicture* picture = promise.getPicture()) {
                const unsigned char* raw = picture->getRawBitmap();
                shown[promise.getKey()].assign(raw, raw + picture->getRawBitmapSize());
            }
    }
};

class TexturePreviews : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        saved_services_ = FW::framework_services();
        FW::FrameworkServices services = saved_services_;
        add_picture_services(services);
        FW::install_framework_services(&services);
        // The relief reads the current paper through the effects' grain.
        install_effects_host();
        ASSERT_TRUE(start_brush_engine_for_tests());
        source_ = FW::DataSourceRegistry::instance()->find(FW::DataSourceNames::kTextureImageSource);
        ASSERT_NE(source_, nullptr);
        source_->registerForChangeNotifications(&list_, false);
    }
    void TearDown() override {
        if (source_) source_->unregisterForChangeNotifications(&list_);
        AppliedTexturePreviews::finalize();
        end_brush_engine_for_tests();
        install_variation_services(nullptr);
        install_effect_services(nullptr);
        clear_script_handlers();
        FW::install_framework_services(&saved_services_);
        ProgramWindowTest::TearDown();
    }
    static std::vector<std::string> PaperNames() {
        std::vector<std::string> names;
        CPaperSelector* papers = CPaperSelector::getInstance();
        for (unsigned long i = 0; papers && i < papers->GetCellCount(); ++i)
            if (ConstStringPtr key = papers->GetKey(i))
                names.emplace_back(reinterpret_cast<const char*>(key + 1), key[0]);
        return names;
    }
    FW::FrameworkServices saved_services_;
    FW::IDataSource* source_ = nullptr;
    ShownPreviews list_;
    TestTempFolder folder_;
};

}  // namespace

TEST_F(TexturePreviews, PicturesMadeAheadAreTheListsOwnAndNoneOfALibraryChangedSince) {
    const std::vector<std::string> shipped = PaperNames();
    ASSERT_FALSE(shipped.empty());
    const std::string shipped_path = GetGrainFilePath();
    // The first paper's picture made ahead from the shipped library; then a library of flat
    // papers under the same names takes its place.
    ASSERT_FALSE(AppliedTexturePreviews::makeAheadStep()) << "the list was made before";
    EXPECT_EQ(list_.changes, 0);
    std::vector<std::pair<std::string, UInt8>> flat;
    for (size_t i = 0; i < shipped.size(); ++i) flat.emplace_back(shipped[i], UInt8(40 + 50 * (i % 4)));
    const std::string flat_path = folder_ / "Flat Papers";
    ASSERT_TRUE(write_flat_paper_library(flat_path, flat));
    ASSERT_TRUE(open_paper_library(flat_path));
    update_paper_selector();
    ASSERT_EQ(PaperNames(), shipped);
    // A step at a time; the step after the last makes the list, once.
    size_t steps = 1;
    while (!AppliedTexturePreviews::makeAheadStep()) {
        EXPECT_EQ(list_.changes, 0);
        ASSERT_LE(++steps, 2 * shipped.size() + 2);
    }
    ASSERT_EQ(list_.changes, 1);
    const Pixels ahead = list_.shown;
    ASSERT_EQ(ahead.size(), shipped.size());
    // The list made again makes every picture afresh, as it made them before they were made
    // ahead.
    AppliedTexturePreviews::getInstance()->rebuild();
    ASSERT_EQ(list_.changes, 2);
    for (const auto& [key, pixels] : list_.shown) {
        SCOPED_TRACE(std::string(key.begin(), key.end()));
        ASSERT_EQ(ahead.count(key), 1u);
        EXPECT_TRUE(ahead.at(key) == pixels);
    }
    EXPECT_EQ(list_.shown.size(), ahead.size());
    // The shipped first paper's picture is not the flat one's: one kept from before the change
    // would have shown.
    ASSERT_TRUE(open_paper_library(shipped_path));
    update_paper_selector();
    ASSERT_EQ(list_.changes, 3);
    const std::wstring first(shipped.front().begin(), shipped.front().end());
    ASSERT_EQ(list_.shown.count(first), 1u);
    EXPECT_FALSE(list_.shown.at(first) == ahead.at(first));
}
