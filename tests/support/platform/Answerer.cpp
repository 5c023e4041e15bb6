/*
 * Keeps a script of answers and hands them out one at a time as the platform asks its questions.
 * The builder methods each fill in an Answer and append it through Then, which returns the
 * answerer so that calls can be chained. Take records the question, compares its kind with the
 * answer Peek shows and moves on only when they match. Fail, Note and ShownAfter then add to the
 * last recorded question.
 */
#include "tests/support/platform/Answerer.h"

#include <utility>

DialogAnswerer& DialogAnswerer::Then(Answer answer) {
    script_.push_back(std::move(answer));
    return *this;
}

DialogAnswerer& DialogAnswerer::PickMenuItem(const std::string& menuTitle,
                                             std::vector<std::string> itemPath) {
    Answer a;
    a.kind = AskKind::MenuPick;
    a.menu = menuTitle;
    a.item = std::move(itemPath);
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::PickPopUpItem(std::vector<std::string> itemPath) {
    Answer a;
    a.kind = AskKind::PopUpMenu;
    a.item = std::move(itemPath);
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::OpenFiles(std::vector<std::string> paths) {
    Answer a;
    a.kind = AskKind::GetFile;
    a.paths = std::move(paths);
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::SaveAs(const std::string& path) {
    Answer a;
    a.kind = AskKind::PutFile;
    a.paths = {path};
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::SaveAsType(short entry, const std::string& folder,
                                           std::vector<std::pair<short, short>> customPicks) {
    Answer a;
    a.kind = AskKind::PutFile;
    a.popUpEntry = entry;
    a.customPicks = std::move(customPicks);
    // The path always ends in a slash, which marks it as a folder with no file name of its own:
    // "/out" becomes "/out/", and an empty folder becomes "/".
    a.paths = {folder.empty() || folder.back() != '/' ? folder + "/" : folder};
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::ChooseFolder(const std::string& path) {
    Answer a;
    a.kind = AskKind::ChooseFolder;
    a.paths = {path};
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::PickColor(UInt32 rgb) {
    Answer a;
    a.kind = AskKind::ColorPicker;
    // Multiplying by 257 repeats the byte in both halves, so 0 stays 0 and 255 becomes 65535. For
    // 0xFF8000 the channels are 65535, 32896 and 0.
    a.red = UInt16((rgb >> 16 & 255) * 257);
    a.green = UInt16((rgb >> 8 & 255) * 257);
    a.blue = UInt16((rgb & 255) * 257);
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::Cancel(AskKind kind) {
    Answer a;
    a.kind = kind;
    a.cancel = true;
    return Then(std::move(a));
}

// Builds an answer without adding it to a script; the caller passes it to Then, and can change
// other fields first.
Answer TypedAnswer(std::vector<std::pair<short, std::string>> texts, short button,
                   std::vector<short> clicks) {
    Answer a;
    a.kind = AskKind::Dialog;
    a.itemTexts = std::move(texts);
    a.clicks = std::move(clicks);
    a.button = button;
    return a;
}

DialogAnswerer& DialogAnswerer::PressButton(AskKind kind, short item) {
    Answer a;
    a.kind = kind;
    a.button = item;
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::AnswerPrint(std::vector<std::pair<std::string, std::string>> settings,
                                            std::string picture) {
    Answer a;
    a.kind = AskKind::Dialog;
    // Item 1 is the button that accepts the dialog.
    a.button = 1;
    a.printSettings = std::move(settings);
    a.picture = std::move(picture);
    return Then(std::move(a));
}

DialogAnswerer& DialogAnswerer::AnswerByInput(AskKind kind) {
    Answer a;
    a.kind = kind;
    a.byInput = true;
    return Then(std::move(a));
}

const Answer* DialogAnswerer::Peek() const {
    // The pointer goes into the script's vector, so adding another answer may invalidate it.
    return next_ < script_.size() ? &script_[next_] : nullptr;
}

bool DialogAnswerer::Take(const Asked& question, Answer* out) {
    // Recorded before anything is checked, because Fail describes the last question asked.
    asked_.push_back(question);
    const Answer* next = Peek();
    if (!next) {
        Fail("no answer was scripted");
        return false;
    }
    // A mismatch does not use up the answer: if a menu pick is next and an alert comes, the alert
    // fails and the pick still waits for a menu. `out` is left untouched.
    if (next->kind != question.kind) {
        Fail(std::string("the next answer is for a ") + AskKindName(next->kind));
        return false;
    }
    if (out) *out = *next;
    ++next_;
    return true;
}

void DialogAnswerer::Fail(const std::string& why) {
    // With no question to describe, the reason alone is recorded.
    if (asked_.empty()) {
        failures_.push_back(why);
        return;
    }
    asked_.back().outcome = "unanswered: " + why;
    // The description is taken now, so lines or an outcome added to the question later do not
    // appear in the failure.
    failures_.push_back(DescribeAsked(asked_.back()));
}

void DialogAnswerer::Note(const std::string& outcome) {
    // Replaces any earlier outcome of that question, including one set by Fail; the failure list
    // keeps its entry.
    if (!asked_.empty()) asked_.back().outcome = outcome;
}

void DialogAnswerer::ShownAfter(const std::vector<std::string>& lines) {
    if (asked_.empty()) return;
    for (const std::string& l : lines) asked_.back().lines.push_back("then " + l);
}
