/*
 * Walks the brush library in the source tree and opens each variant of each category folder,
 * gathering the methods they use. The fixture first points the content services at the source
 * tree, so a category folder added on disk is picked up without a change here. Coverage of the
 * methods is judged only after the loops, because a method may occur in just one category.
 */
#include <set>

#include "tests/brushes/BrushServicesCapture.h"
#include "tests/brushes/library/BrushLibraryFixture.h"
#include "tests/SourceTree.h"

namespace {

// The library that ships with the program, read from the source tree as its installation
// folder.
class DefaultLibrary : public BrushLibraryTest {
protected:
    void SetUp() override {
        BrushLibraryTest::SetUp();
        BrushContentServices s = brush_content_services();
        // Only domain 0, the one the test passes to compute_library_path, leads to the source
        // tree; other domains stay in the fixture's user folder.
        s.base_folder = [](short domain) {
            return domain == 0 ? SourceTreePath("resources")
                               : current()->user.path();
        };
        install_brush_content_services(&s);
        CopyCStringToPascal("Lumivar Brushes", brush_library_name);
    }
};

TEST_F(DefaultLibrary, EveryVariantReadsCleanlyAndEveryBuiltInMethodIsCovered) {
    TKVStringUTF8 library;
    compute_library_path(brush_library_name, library, 0);
    std::set<int> methods;
    int categories = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(library))) {
        // The category pictures lie beside the folders as plain files, so they must not count as
        // categories.
        if (!entry.is_directory()) continue;
        ++categories;
        const std::string category = entry.path().filename().string();
        EXPECT_TRUE(Exists(std::string(library) + category + ".jpg")) << category;
        VariantList variants;
        get_variants(brush_library_name, PStr(category), variants);
        EXPECT_FALSE(variants.empty()) << category;
        for (const VariantListItemData& v : variants) {
            // A fresh capture for each variant ties an alert to the variant that raised it.
            BrushAlertCapture captured;
            BrushDefinition d;
            EXPECT_TRUE(open_library_variant_file(brush_library_name, PStr(category), PStr(v.name),
                                                  d, false))
                << v.name;
            EXPECT_TRUE(captured.alerts.empty()) << v.name;
            methods.insert(d.pen_type);
        }
    }
    EXPECT_GT(categories, 0);
    // Method 18 (clone drop) only loads the clone buffer, painting nothing on its own, so no
    // shipped variant uses it alone.
    for (int method = 1; method <= 39; ++method)
        if (method != 5 && method != 18) {
            EXPECT_TRUE(methods.count(method)) << "method " << method;
        }
}

}  // namespace
