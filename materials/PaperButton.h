// The responder of the framework buttons that stand for paper textures ("paper-texture-click"):
// a click makes the paper that the button names current.
#pragma once

#include "framework/events/EventResponder.h"

class ClickPaperButton : public Vexlo::Lumivar::Framework::EventResponder {
public:
    // Registers under the name, and leaves the registry when it goes.
    explicit ClickPaperButton(const std::string& name) : EventResponder(name) {}
    ~ClickPaperButton() override = default;

    // A framework button's user data is the paper's name (wide text, null-terminated, made a
    // Pascal string in the system's encoding); any other sender, a button without it, or none
    // is ignored.
    void onClick(const Vexlo::Lumivar::Framework::IEventSender* sender,
                 const Vexlo::Lumivar::Framework::IEventArguments* arguments) override;
};

// The program's one paper-button responder, for the whole process.
extern ClickPaperButton g_ClickPaperButton;
