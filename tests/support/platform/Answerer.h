// The test answerer: answers every question at once from a script the test sets. Every
// question is recorded with what it showed. A question with no scripted answer of its kind is
// answered as cancelled and recorded as a failure, so the test fails with what was shown instead
// of waiting.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DialogAnswering.h"

// A modal dialog's answer: the texts typed into its edit items, the items chosen one by one,
// then the item that ends it.
Answer TypedAnswer(std::vector<std::pair<short, std::string>> texts, short button,
                   std::vector<short> clicks = {});

class DialogAnswerer : public DialogAnswering {
public:
    // Installs itself for as long as it lives, in front of any answerer installed before.
    DialogAnswerer() = default;

    // The script, answered in order.
    DialogAnswerer& Then(Answer answer);
    DialogAnswerer& PickMenuItem(const std::string& menuTitle, std::vector<std::string> itemPath);
    DialogAnswerer& PickPopUpItem(std::vector<std::string> itemPath);
    DialogAnswerer& OpenFiles(std::vector<std::string> paths);
    DialogAnswerer& SaveAs(const std::string& path);
    // The type pop-up's entry picked, then the custom pop-ups' entries (item, entry from 1),
    // then saved into the folder under the name shown.
    DialogAnswerer& SaveAsType(short entry, const std::string& folder,
                               std::vector<std::pair<short, short>> customPicks = {});
    DialogAnswerer& ChooseFolder(const std::string& path);
    DialogAnswerer& Cancel(AskKind kind);
    // The colour picker confirmed with the colour (0xRRGGBB, each channel widened to 16 bits).
    DialogAnswerer& PickColor(UInt32 rgb);
    // An alert or modal dialog ended by the item.
    DialogAnswerer& PressButton(AskKind kind, short item);
    // The next modal window's loop (or, of a file dialog's kind, the next file dialog) runs on
    // the input the test injects into it.
    DialogAnswerer& AnswerByInput(AskKind kind = AskKind::Dialog);
    // The next Page Setup or Print dialog accepted with these choices.
    DialogAnswerer& AnswerPrint(std::vector<std::pair<std::string, std::string>> settings,
                                std::string picture = std::string());

    const std::vector<Asked>& asked() const { return asked_; }
    // Unanswered or wrongly answered questions, each with what was shown.
    const std::vector<std::string>& failures() const override { return failures_; }
    size_t pending() const { return script_.size() - next_; }

    // The innermost installed answerer when it is a test's; null otherwise.
    static DialogAnswerer* Current() {
        return dynamic_cast<DialogAnswerer*>(DialogAnswering::Current());
    }

    // For the platform. The next scripted answer, null when none is left.
    const Answer* Peek() const override;
    // Menus opened from the menu bar are left to the input the test injects, as without an
    // answerer, while the dialogs they lead to are still answered.
    DialogAnswerer& LeaveMenusToInput() {
        menusByInput_ = true;
        return *this;
    }
    bool MenusByInput() const override { return menusByInput_; }
    // Records the question and takes the next answer when it is of the question's kind; false
    // (a failure recorded) otherwise.
    bool Take(const Asked& question, Answer* out) override;
    // The last question was answered with something that did not fit it.
    void Fail(const std::string& why) override;
    // How the last question ended, for the record.
    void Note(const std::string& outcome) override;
    // What the last question showed once the answer was given (a file dialog's own area after
    // the choice), each line prefixed with "then ", added to its lines.
    void ShownAfter(const std::vector<std::string>& lines) override;

private:
    bool menusByInput_ = false;
    std::vector<Answer> script_;
    size_t next_ = 0;
    std::vector<Asked> asked_;
    std::vector<std::string> failures_;
};
