#include "materials/PaperScripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "materials/PaperTexture.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

void set_pascal(unsigned char* out, const char* text) {
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

class PaperScriptsTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        install_paper_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        set_pascal(grain_file_name, "Lib.rsrc");
        set_pascal(cur_grain_name, "Rough");
        install_paper_script_services(nullptr);
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        grain_file_name[0] = cur_grain_name[0] = 0;
        set_directional_grain(false);
        set_paper_contrast(0x10000);
        ScriptLibraryFile::TearDown();
    }
};

TEST_F(PaperScriptsTest, APaperChangeHoldsBothNamesPaddedAndPrintsBack) {
    const std::vector<UInt8> t = ToToken("texture \"Lib.rsrc\" \"Rough\"");
    const std::vector<UInt8> expected = {0, 8, 0, 0, 0, 0, 0, 8 + 10 + 6, 8, 'L', 'i', 'b', '.', 'r', 's', 'r',
                                         'c', 0, 5, 'R', 'o', 'u', 'g', 'h'};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(ToText(t), "texture \"Lib.rsrc\" \"Rough\"\n");
    EXPECT_TRUE(ToToken("texture \"Lib.rsrc\"").empty());
    // The current library and paper: nothing to load, and the change still plays.
    EXPECT_TRUE(Run(t, kScriptPlay));
}

TEST_F(PaperScriptsTest, NamesAreTrustedOnlyAsFarAsTheTokenReaches) {
    const std::vector<std::vector<UInt8>> bad = {
        {0, 8, 0, 0, 0, 0, 0, 8},                                    // no names at all
        {0, 8, 0, 0, 0, 0, 0, 12, 200, 'a', 'b', 'c'},              // a length past the token
        {0, 8, 0, 0, 0, 0, 0, 14, 1, 'a', 9, 'b', 'c', 'd'},        // the second past it
    };
    for (const std::vector<UInt8>& t : bad) {
        EXPECT_FALSE(Run(t, kScriptPlay));
        EXPECT_EQ(ToText(t), "(failed)");
    }
    // Another library that cannot be found ends the playback, the paper unchanged.
    EXPECT_FALSE(Run(ToToken("texture \"Other.rsrc\" \"Rough\""), kScriptPlay));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(grain_file_name + 1), grain_file_name[0]), "Lib.rsrc");
}

TEST_F(PaperScriptsTest, TheSettingsPlayOntoThePaper) {
    EXPECT_TRUE(Run(ToToken("directional_grain checked"), kScriptPlay));
    EXPECT_TRUE(directional_grain);
    EXPECT_TRUE(Run(ToToken("paper_contrast_slider 1.5"), kScriptPlay));
    EXPECT_EQ(paper_contrast, 0x18000);
    EXPECT_EQ(ToText(ToToken("paper_contrast_slider 1.5")), "paper_contrast_slider    1.50000\n");
}

}  // namespace
