// Make Paper: the named halftone tile stored in the current library and made the current paper,
// the dialog's values kept, Cancel, and a library that cannot take a paper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/DocumentServices.h"
#include "fileio/native/OutputFiles.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "materials/halftone/Halftone.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

std::vector<short> gAlerts;
int gAnswer = 1;

// The dialog is replaced by a lambda that fills in fixed values and returns gAnswer, so a test
// picks accept (1) or Cancel (0) without any window.
class MakePaper : public ::testing::Test {
protected:
    void SetUp() override {
        reset_paper_texture();
        // Set before the services are installed, because their first function returns it.
        gWorking = folder / "Working Papers";
        install_paper_library_services(&services);
        gAlerts.clear();
        gAnswer = 1;
        DocumentServices s{};
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&s);
        set_halftone_dialog([](unsigned char* name, float* wavelength, float* angle, SInt16* spot) {
            // The literal is split because D is a hex digit: in one piece the escape would run on
            // and swallow it. The five bytes are the length and the four letters.
            std::memcpy(name, "\x04" "Dots", 5);
            *wavelength = 6;
            *angle = 0.25f;
            *spot = 6;
            return gAnswer;
        });
        // Unlike the dialog's 6, 0.25 and 6, so a test can tell whether its values were kept.
        texture_wavelength = 5;
        texture_angle = 0;
        texture_spot_index = 1;
    }
    void TearDown() override {
        set_halftone_dialog(nullptr);
        // The library is closed while its services are still installed, and the resource files are
        // closed before the temporary folder, a member, is destroyed.
        close_paper_library();
        install_paper_library_services(nullptr);
        install_document_services(nullptr);
        reset_paper_texture();
        CloseAllResFiles();
    }
    std::string EmptyLibrary() {
        const std::string path = folder / "Papers";
        const std::vector<UInt8> empty = ResForkEmptyFile();
        EXPECT_EQ(FSReplaceFileContents(path, empty.data(), empty.size()), noErr);
        return path;
    }
    static inline std::string gWorking;
    PaperLibraryServices services{[] { return gWorking; }, [](short) { return short(1); }, [](short) { return short(1); },
                                  nullptr, nullptr};
    TestTempFolder folder;
};

}  // namespace

TEST_F(MakePaper, StoresTheNamedTileInTheLibraryAsTheCurrentPaperAndKeepsTheValues) {
    ASSERT_TRUE(open_grain_file(EmptyLibrary()));
    ASSERT_TRUE(do_make_paper_texture());
    const unsigned char* name = reinterpret_cast<const unsigned char*>("\x04" "Dots");
    EXPECT_TRUE(library_has_paper(name));
    Handle stored = get_paper_handle_by_name(name);
    // A second tile made from the dialog's values is the reference. Sizes are compared first,
    // since memcmp reads that many bytes from both.
    Handle made = make_halftone(6, 0.25f, 6);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(GetHandleSize(stored), GetHandleSize(made));
    EXPECT_EQ(std::memcmp(*stored, *made, size_t(GetHandleSize(made))), 0);
    DisposeHandle(stored);
    DisposeHandle(made);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]), "Dots");
    EXPECT_EQ(texture_wavelength, 6.0f);
    EXPECT_EQ(texture_angle, 0.25f);
    EXPECT_EQ(texture_spot_index, 6);
    EXPECT_TRUE(gAlerts.empty());
}

// A library whose volume has no room left is told before the dialog, and nothing is asked.
TEST_F(MakePaper, AFullVolumeIsToldBeforeTheDialog) {
    static int asked;
    asked = 0;
    ASSERT_TRUE(open_grain_file(EmptyLibrary()));
    // Counts the call, then answers 0; a count still at 0 shows that the space check comes first.
    set_halftone_dialog([](unsigned char*, float*, float*, SInt16*) { return ++asked, 0; });
    set_free_space_probe([](const std::string&, UInt64& free_bytes) {
        free_bytes = 0;
        return true;
    });
    EXPECT_FALSE(do_make_paper_texture());
    // TearDown does not reset this global probe, so it is cleared here before the checks.
    set_free_space_probe(nullptr);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(gAlerts, std::vector<short>{kPaperLibraryFullAlert});
    EXPECT_TRUE(paper_names().empty());
}

TEST_F(MakePaper, CancelStoresNothingAndNoLibraryIsToldBeforeTheDialog) {
    ASSERT_TRUE(open_grain_file(EmptyLibrary()));
    gAnswer = 0;
    EXPECT_FALSE(do_make_paper_texture());
    EXPECT_TRUE(paper_names().empty());
    // The dialog has already written 6 when it answers 0, so its values may be kept only once it
    // is accepted.
    EXPECT_EQ(texture_spot_index, 1);
    close_paper_library();
    // Accepting again, so the failure below can't come from Cancel. The single alert also shows
    // that Cancel itself raised none.
    gAnswer = 1;
    EXPECT_FALSE(do_make_paper_texture());
    EXPECT_EQ(gAlerts, std::vector<short>{kHalftoneLibraryLockedAlert});
}
