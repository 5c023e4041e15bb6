#include "app/hosts/ElementEffectsHost.h"

#include <gtest/gtest.h>

#include "brushes/engine/ImageHoseState.h"
#include "effects/elements/AutoClone.h"
#include "framework/strings/StringTable.h"
#include "platform/resources/Resources.h"
#include "tests/SourceTree.h"
#include "tests/framework/strings/ProgramStrings.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

// Auto Clone with the image hose and no nozzle asks whether to open one, and a painter may say
// no: the question has its Cancel button, and no nozzle file is asked for then.
TEST(ElementEffectsHost, AutoCloneAsksForANozzleAndTakesNoForAnAnswer) {
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    LoadProgramStrings();
    install_element_effects_host();
    picture* const nozzle = structured_clone_source;
    structured_clone_source = nullptr;
    {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 2);
        ASSERT_NE(auto_clone_services().ask_for_nozzle, nullptr);
        EXPECT_FALSE(auto_clone_services().ask_for_nozzle());
        ASSERT_EQ(answerer.asked().size(), 1u);  // no file dialog followed
        EXPECT_EQ(answerer.asked()[0].title, "caution alert 146");
    }
    structured_clone_source = nozzle;
    CloseResFile(program);
    Vexlo::Lumivar::Framework::String::Table::finalize();
}

}  // namespace
