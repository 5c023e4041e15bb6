// The test answerer: what would wait for the user (a menu opened by a click, a pop-up menu, the
// open and save dialogs; alerts and modal dialogs) is answered at once from a script the test
// sets. Every question is recorded with what it showed. A question with no scripted answer of
// its kind is answered as cancelled and recorded as a failure, so the test fails with what was
// shown instead of waiting. While no answerer is installed, the real interface runs.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include <utility>
#include <vector>

enum class AskKind { MenuPick, PopUpMenu, GetFile, PutFile, ChooseFolder, Alert, Dialog, ColorPicker };
const char* AskKindName(AskKind kind);

// One question as the program put it.
struct Asked {
    AskKind kind = AskKind::MenuPick;
    std::string title;               // the menu's title; the dialog's title or prompt
    std::vector<std::string> lines;  // what it showed: menu items, file types, dialog items
    std::string detail;              // the default name, the start folder
    std::string outcome;             // how it was answered, or why it was not
};

// One scripted answer, used by the next question of its kind.
struct Answer {
    AskKind kind = AskKind::MenuPick;
    std::string menu;                // menu picks: the title of the menu (empty: the one shown)
    std::vector<std::string> item;   // menu picks: the item's text, then texts down the submenus
    std::vector<std::string> paths;  // open: the files; save: the file; choose folder: the folder
    short button = 0;                // alerts and dialogs: the item that ends them
    bool cancel = false;
    // Dialogs: edit-text items given these texts first, then these items chosen one by one
    // (each ends one round of the modal loop, as the user's clicks would) before the button.
    std::vector<std::pair<short, std::string>> itemTexts;
    std::vector<short> clicks;
    // Modal windows: left to the input the test injects, the window's modal loop running on the
    // real events until something in the window ends it.
    bool byInput = false;
    // Open dialogs: files selected one at a time before the choice, as the user's clicks would.
    std::vector<std::string> selectedFirst;
    // Save dialogs: the entry of the type pop-up picked before the name (-1 none); a path
    // ending with the separator is the folder, the name the one the dialog then shows.
    short popUpEntry = -1;
    // The colour picker: the colour chosen, 16 bits a channel.
    UInt16 red = 0, green = 0, blue = 0;
    // Page Setup and Print dialogs: the settings chosen, key and value ("true"/"false" a
    // Boolean, a whole number a 16-bit number, else a string). The keys "destination"
    // ("printer:<queue>", "file:<path>", "preview"), "paper" ("Letter", "A4") and
    // "orientation" ("landscape", "portrait") stand for the dialogs' own choices.
    std::vector<std::pair<std::string, std::string>> printSettings;
    // Print dialogs: when set, the dialog is also laid out with its option tabs, the first
    // extension's tab in front, and its picture written to this PNG file.
    std::string picture;
};

// A modal dialog's answer: the texts typed into its edit items, the items chosen one by one,
// then the item that ends it.
Answer TypedAnswer(std::vector<std::pair<short, std::string>> texts, short button,
                   std::vector<short> clicks = {});

class DialogAnswerer {
public:
    // Installs itself for as long as it lives, in front of any answerer installed before.
    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // The script, answered in order.
    DialogAnswerer& Then(Answer answer);
    DialogAnswerer& PickMenuItem(const std::string& menuTitle, std::vector<std::string> itemPath);
    DialogAnswerer& PickPopUpItem(std::vector<std::string> itemPath);
    DialogAnswerer& OpenFiles(std::vector<std::string> paths);
    DialogAnswerer& SaveAs(const std::string& path);
    // The type pop-up's entry picked, then saved into the folder under the name shown.
    DialogAnswerer& SaveAsType(short entry, const std::string& folder);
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
    const std::vector<std::string>& failures() const { return failures_; }
    size_t pending() const { return script_.size() - next_; }

    // The innermost installed answerer; null while none is.
    static DialogAnswerer* Current();

    // For the platform. The next scripted answer, null when none is left.
    const Answer* Peek() const;
    // Menus opened from the menu bar are left to the input the test injects, as without an
    // answerer, while the dialogs they lead to are still answered.
    DialogAnswerer& LeaveMenusToInput() {
        menusByInput_ = true;
        return *this;
    }
    bool MenusByInput() const { return menusByInput_; }
    // Records the question and takes the next answer when it is of the question's kind; false
    // (a failure recorded) otherwise.
    bool Take(const Asked& question, Answer* out);
    // The last question was answered with something that did not fit it.
    void Fail(const std::string& why);
    // How the last question ended, for the record.
    void Note(const std::string& outcome);
    // What the last question showed once the answer was given (a file dialog's own area after
    // the choice), each line prefixed with "then ", added to its lines.
    void ShownAfter(const std::vector<std::string>& lines);

private:
    bool menusByInput_ = false;
    std::vector<Answer> script_;
    size_t next_ = 0;
    std::vector<Asked> asked_;
    std::vector<std::string> failures_;
    DialogAnswerer* previous_;
};

// One readable description of a question, as failures show it.
std::string DescribeAsked(const Asked& question);
