#include "fileio/documents/SaveDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr short kEntryNative = 0, kEntryPNG = 2, kEntryTarga = 6, kEntryGIF = 7, kEntryJPEG = 8;

SaveDialogState Started(short type, bool has_mask = false) {
    SaveDialogState s;
    start_save_dialog(s, type, 0, has_mask);
    show_start_boxes(s);
    return s;
}

TEST(SaveDialog, TheTypeListAndTheExtensionsInEitherCase) {
    EXPECT_EQ(kSaveTypeList[0].type, FOUR_CHAR_CODE("RIFF"));
    EXPECT_EQ(kSaveTypeList[9].save_type, 10);
    EXPECT_EQ(save_type_index(9), kEntryJPEG);
    EXPECT_EQ(save_type_index(11), 0);  // PICT is not offered
    EXPECT_EQ(append_extension("photo", 9, true), "photo.jpg");
    EXPECT_EQ(append_extension("photo", 7, false), "photo.TGA");
}

// Choosing JPEG for photo.tif with nothing appended keeps its own extension; the append box
// pressed off and on again puts the right one in its place.
TEST(SaveDialog, ThePopUpAndTheAppendBoxChangeTheNamesExtension) {
    SaveDialogState s = Started(2);
    s.appended = false;
    std::string name = pick_save_type(s, kEntryJPEG, "photo.tif");
    EXPECT_EQ(name, "photo.tif.jpg");
    EXPECT_TRUE(s.appended);
    name = toggle_append_extension(s, name);
    EXPECT_EQ(name, "photo.tif");
    EXPECT_FALSE(s.lowercase_box.enabled);
    name = toggle_append_extension(s, name);
    EXPECT_EQ(name, "photo.jpg");
    EXPECT_TRUE(s.lowercase_box.enabled);
    // Upper case replaces the appended extension; another type replaces it again.
    name = toggle_lower_case(s, name);
    EXPECT_EQ(name, "photo.JPG");
    EXPECT_EQ(pick_save_type(s, kEntryNative, name), "photo.RIF");
    // With appending off the pop-up leaves the name.
    s.append_pref = false;
    EXPECT_EQ(pick_save_type(s, kEntryGIF, "photo.RIF"), "photo.RIF");
    EXPECT_EQ(s.sot, 8);
}

TEST(SaveDialog, EachTypeGivesTheBoxesItsStates) {
    struct Case {
        short type;
        bool unc_on, unc_checked, alpha_on, alpha_checked, profile_on;
    } cases[] = {
        {1, true, false, false, true, true},   {2, false, true, true, true, true},
        {3, false, true, true, true, true},    {4, true, false, true, true, true},
        {8, false, false, false, false, false}, {9, false, false, false, false, true},
        {5, false, true, false, false, false}, {10, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        const SaveDialogState s = Started(c.type);
        EXPECT_EQ(s.uncompressed_box.enabled, c.unc_on) << c.type;
        EXPECT_EQ(s.uncompressed_box.checked, c.unc_checked) << c.type;
        EXPECT_EQ(s.alpha_box.enabled, c.alpha_on) << c.type;
        EXPECT_EQ(s.alpha_box.checked, c.alpha_checked) << c.type;
        EXPECT_EQ(s.profile_box.enabled, c.profile_on) << c.type;
        EXPECT_EQ(s.saveprofile_enable, c.profile_on) << c.type;
    }
    // PNG and Targa picked take alpha only from a document that keeps it.
    SaveDialogState s = Started(1, false);
    pick_save_type(s, kEntryTarga, "a.rif");
    EXPECT_FALSE(s.alpha_box.enabled);
    EXPECT_EQ(s.savemask, 0);
    s = Started(1, true);
    pick_save_type(s, kEntryPNG, "a.rif");
    EXPECT_TRUE(s.alpha_box.enabled);
    EXPECT_EQ(s.savemask, 1);
    toggle_save_box(s, 'a');
    EXPECT_EQ(s.savemask, 0);
    EXPECT_FALSE(s.alpha_box.checked);
    // Targa starts with alpha only when the document can keep it.
    SaveDialogState t;
    start_save_dialog(t, 7, 0, false);
    EXPECT_EQ(t.savemask, 0);
}

TEST(SaveDialog, ALongNameIsCutToAHundredCharacters) {
    SaveDialogState s = Started(9);
    s.appended = false;
    EXPECT_EQ(limit_save_dialog_name(s, std::string(110, 'n')), std::string(100, 'n'));
    s.appended = true;
    EXPECT_EQ(limit_save_dialog_name(s, std::string(104, 'n')), std::string(104, 'n'));
    EXPECT_EQ(limit_save_dialog_name(s, std::string(110, 'n')), std::string(100, 'n') + ".jpg");
    // Characters, not bytes.
    s.appended = false;
    std::string wide;
    for (int i = 0; i < 101; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(limit_save_dialog_name(s, wide), wide.substr(0, 200));
}

}  // namespace
