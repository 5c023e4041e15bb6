// The effects' colour picker as start-up binds it: it asks with the prompt the dialog names.
#include <gtest/gtest.h>

#include <string>

#include "SourceTree.h"
#include "app/hosts/EffectsHost.h"
#include "commands/legacy/LegacyOperations.h"
#include "effects/frame/EffectFrame.h"
#include "platform/resources/Resources.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

// Runs the installed colour service against the program's own resources, once per prompt number,
// with a scripted answer in place of the user.
TEST(EffectColourPrompt, ThePickerShowsTheStringOfThePromptItNamesAndNoneForZero) {
    const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(file, kResFileNotOpened);
    install_effects_host();
    // Zero means no prompt: the picker must still open and return a colour, with an empty title.
    const struct Case {
        short prompt;
        const char* title;
    } cases[] = {{384, "Choose the light's color:"}, {383, "Choose the ambient light's color:"}, {0, ""}};
    // Each pass has its own answerer, so one request is expected every time. The answer 0x336699
    // differs from both the starting 0x112233 and the initial 0, so a match proves the pick was
    // passed back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        DialogAnswerer answers;
        answers.PickColor(0x336699);
        UInt32 chosen = 0;
        ASSERT_TRUE(effect_services().choose_colour(0x112233, &chosen, c.prompt));
        EXPECT_EQ(chosen, 0x336699u);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, c.title);
    }
    // These registrations are global and would otherwise carry over into later tests in the same
    // process.
    install_effect_services(nullptr);
    clear_script_handlers();
    legacy_operations::clear();
    CloseResFile(file);
}
