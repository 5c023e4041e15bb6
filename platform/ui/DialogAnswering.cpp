#include "platform/ui/DialogAnswering.h"

#include <string>

namespace {
DialogAnswering* gCurrent = nullptr;
}

DialogAnswering::DialogAnswering() : previous_(gCurrent) { gCurrent = this; }

DialogAnswering::~DialogAnswering() {
    if (gCurrent == this) gCurrent = previous_;
}

DialogAnswering* DialogAnswering::Current() { return gCurrent; }

const char* AskKindName(AskKind kind) {
    switch (kind) {
        case AskKind::MenuPick:
            return "menu pick";
        case AskKind::PopUpMenu:
            return "pop-up menu";
        case AskKind::GetFile:
            return "open dialog";
        case AskKind::PutFile:
            return "save dialog";
        case AskKind::ChooseFolder:
            return "choose-folder dialog";
        case AskKind::Alert:
            return "alert";
        case AskKind::ColorPicker:
            return "colour picker";
        case AskKind::Dialog:
            return "dialog";
    }
    return "question";
}

std::string DescribeAsked(const Asked& q) {
    std::string s = std::string(AskKindName(q.kind)) + " \"" + q.title + "\"";
    if (!q.detail.empty()) s += " (" + q.detail + ")";
    for (const std::string& line : q.lines) s += "\n    " + line;
    if (!q.outcome.empty()) s += "\n  -> " + q.outcome;
    return s;
}
