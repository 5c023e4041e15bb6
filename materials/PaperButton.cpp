/*
 * Makes the paper named by a clicked framework button current, provided the paper library has it.
 */
#include "materials/PaperButton.h"

#include "core/KVCharacters.h"
#include "framework/controls/Button.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"

ClickPaperButton g_ClickPaperButton(
    Vexlo::Lumivar::Framework::EventResponderNames::kPaperTextureClickEvent);

void ClickPaperButton::onClick(const Vexlo::Lumivar::Framework::IEventSender* sender,
                               const Vexlo::Lumivar::Framework::IEventArguments*) {
    // The cast gives null both for no sender and for a sender of another type, so the one test of
    // name below covers these and a button without user data.
    const auto* button = dynamic_cast<const Vexlo::Lumivar::Framework::Button*>(sender);
    const auto* name = button ? static_cast<const wchar_t*>(button->getUserData()) : nullptr;
    if (!name) return;
    Str255 paper;
    w2pstrcpy(paper, name);
    // A button naming a paper the library lacks leaves the current paper as it is.
    if (library_has_paper(paper)) select_paper(paper);
}
