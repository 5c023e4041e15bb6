/*
 * Checks the functions for numbered file names, which work on the last run of digits in a name:
 * counting it up, measuring the range between two names, and telling whether it has room for a
 * number of frames.
 */
#include <gtest/gtest.h>

#include <string>

#include "fileio/movies/NumberedFiles.h"

namespace {

// The last run may lie in the extension, so take.7z becomes take.8z. x99 is refused because 100
// needs a third digit, while img0099 has a leading zero to use up.
TEST(NumberedNames, TheLastRunOfDigitsCountsUpWithinItsWidth) {
    const struct {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"frame009.tif", true, "frame010.tif"}, {"a1b22", true, "a1b23"}, {"x99", false, "x99"},
        {"img0099.png", true, "img0100.png"},  {"take.7z", true, "take.8z"}, {"none.png", false, "none.png"},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        EXPECT_EQ(increment_filename(name), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(name, c.out);
        }
    }
}

TEST(NumberedNames, TwoNamesFormARangeOnlyWhenTheyDifferInTheirDigits) {
    const struct {
        const char* first;
        const char* last;
        bool ok;
        long count;
    } cases[] = {
        {"pic001.tif", "pic120.tif", true, 120}, {"a7.png", "a7.png", true, 1},
        {"img0098.tif", "img0102.tif", true, 5}, {"pic1.tif", "pic10.tif", false, 0},
        {"pic9.tif", "pic2.tif", false, 0},      {"pic1.tif", "pix2.tif", false, 0},
        {"abc.tif", "abc.tif", false, 0},        {"", "", false, 0},
        {"1a5.png", "2a7.png", true, 3},  // only the last run counts
    };
    for (const auto& c : cases) {
        // No case expects -1, so a call that succeeds without setting the count fails.
        long count = -1;
        EXPECT_EQ(test_numbered_filename_range(c.first, c.last, &count), c.ok) << c.first << " " << c.last;
        if (c.ok) {
            EXPECT_EQ(count, c.count) << c.first;
        }
    }
}

TEST(NumberedNames, AnExportNameMustNumberEveryFrame) {
    // Two digits from 95 give 95 to 99, five names.
    EXPECT_TRUE(test_numbered_filename("shot95.tif", 5));
    EXPECT_FALSE(test_numbered_filename("shot95.tif", 6));
    EXPECT_TRUE(test_numbered_filename("take7.tif", 3));
    EXPECT_FALSE(test_numbered_filename("take7.tif", 4));
    EXPECT_FALSE(test_numbered_filename("take.tif", 1));
    EXPECT_TRUE(test_numbered_filename("f000.png", 1000));
}

}  // namespace
