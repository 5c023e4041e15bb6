// Answering in place of the user: while an answerer is installed, what would wait for the user
// (a menu opened by a click, a pop-up menu, the open and save dialogs; alerts and modal dialogs)
// asks it instead and nothing is shown. While none is, the real interface runs. The questions,
// the scripted answers and the few calls the platform makes; the answerer itself is the
// caller's (the tests' and the running checks' script).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/MacTypes.h"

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
    // Save and open dialogs: the entry of the type pop-up picked before the name (-1 none); a path
    // ending with the separator is the folder, the name the one the dialog then shows.
    short popUpEntry = -1;
    // Save dialogs: entries picked in the custom area's pop-up menus after the type pop-up's,
    // each the item and its entry counted from 1.
    std::vector<std::pair<short, short>> customPicks;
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

class DialogAnswering {
public:
    // Installs itself for as long as it lives, in front of any answerer installed before.
    DialogAnswering();
    virtual ~DialogAnswering();
    DialogAnswering(const DialogAnswering&) = delete;
    DialogAnswering& operator=(const DialogAnswering&) = delete;

    // The innermost installed answerer; null while none is.
    static DialogAnswering* Current();

    // The next scripted answer, null when none is left.
    virtual const Answer* Peek() const = 0;
    // Menus opened from the menu bar are left to the input, as without an answerer, while the
    // dialogs they lead to are still answered.
    virtual bool MenusByInput() const = 0;
    // Records the question and takes the next answer when it is of the question's kind; false
    // (a failure recorded) otherwise.
    virtual bool Take(const Asked& question, Answer* out) = 0;
    // The last question was answered with something that did not fit it.
    virtual void Fail(const std::string& why) = 0;
    // How the last question ended, for the record.
    virtual void Note(const std::string& outcome) = 0;
    // What the last question showed once the answer was given (a file dialog's own area after
    // the choice), each line prefixed with "then ", added to its lines.
    virtual void ShownAfter(const std::vector<std::string>& lines) = 0;
    // Unanswered or wrongly answered questions, each with what was shown.
    virtual const std::vector<std::string>& failures() const = 0;

private:
    DialogAnswering* previous_;
};

// One readable description of a question, as failures show it.
std::string DescribeAsked(const Asked& question);
