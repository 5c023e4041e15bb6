#include "materials/PaperButton.h"

#include <cwchar>
#include <string>

#include "framework/controls/Button.h"
#include "materials/PaperTexture.h"

ClickPaperButton g_ClickPaperButton(
    Vexlo::Lumivar::Framework::EventResponderNames::kPaperTextureClickEvent);

void ClickPaperButton::onClick(const Vexlo::Lumivar::Framework::IEventSender* sender,
                               const Vexlo::Lumivar::Framework::IEventArguments*) {
    const auto* button = dynamic_cast<const Vexlo::Lumivar::Framework::Button*>(sender);
    const auto* name = button ? static_cast<const wchar_t*>(button->getUserData()) : nullptr;
    if (!name) return;
    // The name as the library keeps it: one byte a character, at most 255 of them.
    Str255 paper;
    const size_t length = std::wcslen(name);
    paper[0] = UInt8(length > 255 ? 255 : length);
    for (size_t i = 0; i < paper[0]; ++i) paper[i + 1] = UInt8(name[i] > 0xFF ? '?' : name[i]);
    set_paper(paper);
}
