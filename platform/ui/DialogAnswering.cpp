/*
 * Keeps the installed answerers as a linked chain, with gCurrent at its newest end and previous_
 * leading to older ones, and turns questions into text. The constructor puts the object at the
 * front, the destructor unlinks it, and Current reads the front without changing the chain.
 */
#include "platform/ui/DialogAnswering.h"

#include <string>

namespace {
DialogAnswering* gCurrent = nullptr;
}

DialogAnswering::DialogAnswering() : previous_(gCurrent) { gCurrent = this; }

// Answerers may end in any order: each one leaves the chain wherever it stands in it, the one
// installed after it then leading to the one before.
DialogAnswering::~DialogAnswering() {
    // The walk holds the address of the pointer leading to each answerer, so front and middle
    // unlink alike: with C, B, A chained, ending B makes C.previous_ point to A.
    for (DialogAnswering** link = &gCurrent; *link; link = &(*link)->previous_)
        if (*link == this) {
            *link = previous_;
            return;
        }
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
    // Reached only by a value outside the enumerators.
    return "question";
}

std::string DescribeAsked(const Asked& q) {
    std::string s = std::string(AskKindName(q.kind)) + " \"" + q.title + "\"";
    if (!q.detail.empty()) s += " (" + q.detail + ")";
    for (const std::string& line : q.lines) s += "\n    " + line;
    if (!q.outcome.empty()) s += "\n  -> " + q.outcome;
    return s;
}
