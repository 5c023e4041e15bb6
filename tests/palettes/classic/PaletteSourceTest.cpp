/*
 * Runs the build's resource compiler as a separate process on small palette texts and checks what
 * comes out. Wrong texts must end with status 1 and an expected message. A right one becomes a
 * resource file, which is opened, unpacked into a palette and compared field by field with what
 * was written.
 */
#include "palettes/classic/PaletteSource.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "tests/support/platform/TempFolder.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/Rails.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

struct Compiled {
    int status;
    std::string message;
    // The path of the resource file, not its contents; it is set even when the compiler failed, so
    // status must be looked at first.
    std::string output;
};

// The build's resource compiler run on a palette written for the case.
Compiled Compile(const TestTempFolder& folder, const std::string& text) {
    const std::string input = folder / "in.txt", output = folder / "out.rsrc", log = folder / "log.txt";
    // Cases share one folder, so a file left by an earlier run must not pass for this one's
    // output.
    std::remove(output.c_str());
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the compiler starts.
    std::ofstream(input, std::ios::binary | std::ios::trunc) << text;
    // The quotes keep a path with spaces in one piece. Only the error stream goes to the log, so
    // message holds nothing from standard output.
    const std::string command = ResourceCompilerPath() + " '" + output + "' '" + input + "' 2>'" + log + "'";
    const int status = std::system(command.c_str());
    std::stringstream said;
    said << std::ifstream(log).rdbuf();
    // system returns a wait status, from which the exit code has to be extracted; -1 means there
    // was no normal exit.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said.str(), output};
}

TEST(PaletteSource, MistakesStopTheCompilerNamingTheLine) {
    TestTempFolder folder;
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"PALETTE 5 \"P\" {\n size 10 10\n object button 1 { rect 0 0 1 1 }\n}", "in.txt:3: no palette object class \"button\""},
        {"PALETTE 5 \"P\" {\n size 10 10\n object vertical_rail 1 {\n name \"x\" }\n}", "in.txt:3: an object needs its rect"},
        {"PALETTE 5 \"P\" {\n object vertical_rail 1 { rect 0 0 1 1 }\n}", "a palette needs its size"},
        {"PALETTE 5 \"P\" {\n size 10 10\n state 1 \"A\" { size 5 5 }\n state 2 \"A\" { size 5 5 }\n}",
         "in.txt:4: state replacement number does not match"},
        {"PALETTE 5 \"P\" {\n size 10 10\n colour 3\n}", "in.txt:3: unknown palette field \"colour\""},
        {"PALETTE 5 \"P\" {\n size 10 10\n group 3 { base 1 tint 2 }\n}", "in.txt:3: unknown group field \"tint\""},
        {"PALETTE 5 \"P\" {\n size 10 10\n object horizontal_rail 1 { rect 5 0 1 1 }\n}", "in.txt:3: the rectangle is upside down"},
        {"PALETTE 0 \"P\" {\n size 10 10\n}", "a palette number is 1 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Compiled r = Compile(folder, c.text);
        // Exactly 1, because a shell that cannot find the compiler gives 127, which must not count
        // as a reported mistake.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
}

TEST(PaletteSource, APaletteWrittenAsTextReadsBackAsWritten) {
    TestTempFolder folder;
    const Compiled r = Compile(folder, R"(
        PALETTE 5 "Sample" {
            size 100 50
            collapsed 12
            shows 2
            group 147 { base 3 count 4 value 1 command "Pick" double_click "Twice" }
            object vertical_rail 1 { rect 0 0 50 4 name "first" }
            object horizontal_divider 2 { rect 20 4 22 96 flags 0x500 }
            state 2 "Page" {
                size 100 30
                object horizontal_rail 3 { rect 2 2 6 98 highlight 4 }
            }
        })");
    ASSERT_EQ(r.status, 0) << r.message;
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(r.output.c_str()), &ref, nullptr), noErr);
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdPerm);
    ASSERT_NE(file, kResFileNotOpened);
    // Get1Resource searches just the current resource file, which opening has made this one, so a
    // palette 5 in another open file cannot answer.
    Handle h = Get1Resource(kPaletteResourceType, 5);
    ASSERT_NE(h, nullptr);
    palette* p = unpack_palette_data(*h, size_t(GetHandleSize(h)), file);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 100);
    EXPECT_EQ(p->height, 50);
    EXPECT_EQ(p->collapsed_height, 12);
    // From "shows 2", which also makes the state "Page" the current one checked below.
    EXPECT_EQ(p->current_state_number, 2);
    ASSERT_EQ(countqueue(&p->radio_groups), 1);
    const rb_group* g = group_of(p->radio_groups.next);
    EXPECT_EQ(g->update_category, 147);
    EXPECT_EQ(g->base_id, 3);
    EXPECT_EQ(g->member_count, 4);
    EXPECT_EQ(g->value, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g->command_name + 1), g->command_name[0]), "Pick");
    // The objects in the order written, anchored to the top left unless told.
    ASSERT_EQ(p->objects.Count(), 2);
    auto* first = static_cast<palette_obj*>(p->objects.next);
    auto* second = static_cast<palette_obj*>(first->next);
    EXPECT_EQ(first->type, kTypeVerticalRail);
    EXPECT_EQ(first->flags, 0xA00u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->name + 1), first->name[0]), "first");
    EXPECT_EQ(second->type, kTypeHorizontalDivider);
    // Written flags replace the default instead of adding to it; combined with 0xA00 they would
    // read 0xF00.
    EXPECT_EQ(second->flags, 0x500u);
    ASSERT_NE(p->current_state, nullptr);
    // The state has its own height, 30, while the palette keeps its 50.
    EXPECT_EQ(p->current_state->height, 30);
    ASSERT_EQ(p->current_state->objects.Count(), 1);
    auto* rail = static_cast<palette_obj*>(p->current_state->objects.next);
    EXPECT_EQ(rail->highlight_number, 4);
    EXPECT_EQ(rail->state, p->current_state);
    // The palette was unpacked with this file's number, so it goes while the file is still open.
    // Closing the file then releases the resource behind h, which needs no disposal of its own.
    dispose_palette(p);
    CloseResFile(file);
}

}  // namespace
