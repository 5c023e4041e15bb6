/*
 * Checks how a clone's file name is built and shortened, and which played names resolve to a path
 * inside the script's folder.
 */
#include "tools/commands/CloneCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vexlo::Lumivar::Tools;

TEST(CloneCommands, ALongCloneNameKeepsItsEndsAroundAnEllipsis) {
    TKVStringUTF8 out;
    create_clone_filename(TKVStringUTF8(std::string("Sky")), out);
    EXPECT_EQ(std::string(out), "Clone of Sky");
    const std::string forty = "A_picture_of_the_harbour_at_dawn_001.png";
    ASSERT_EQ(forty.size(), 40u);
    create_clone_filename(TKVStringUTF8(forty), out);
    // With its nine-character prefix the name would take 49 characters; the cut keeps 14 from each
    // end around three dots, 14 + 3 + 14 = 31.
    const std::string cut = out;
    EXPECT_EQ(cut.size(), 31u);
    EXPECT_EQ(cut, "Clone of A_pic...t_dawn_001.png");
    EXPECT_EQ(cut.substr(14, 3), "...");
}

// A played name opens within the script's own folder only.
TEST(CloneCommands, APlayedOpenStaysInTheScriptsFolder) {
    std::string path;
    EXPECT_TRUE(clone_open_path("/work/scripts", "Harbour.png", path));
    EXPECT_EQ(path, "/work/scripts/Harbour.png");
    for (const char* name : {"../Harbour.png", "sub/Harbour.png", "/etc/passwd", "..", ""})
        EXPECT_FALSE(clone_open_path("/work/scripts", name, path)) << name;
    // An empty folder is refused even for a plain name.
    EXPECT_FALSE(clone_open_path("", "Harbour.png", path));
}

}  // namespace
