/*
 * Builds and runs a standard alert and turns the item pressed into a result code. The two Show
 * overloads that take a text use the OK layout; the one that takes a key looks its text up first.
 * All of them end in ShowInternal, which loads the captions of the layout into one shared set,
 * converts them to CFStrings and runs the alert between two modal_menu_state calls. The set is
 * rewritten for each box, so its captions are converted right after they are loaded.
 */
#include "app/dialogs/MessageBox.h"

#include "commands/menus/MenuUpdate.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/strings/StringTable.h"
#include "platform/ui/Dialogs.h"

using Vexlo::Lumivar::Framework::String::Table;

namespace {

// The captions keep their last values between message boxes; the other button's changes only
// where it is shown.
struct Captions {
    std::wstring defaultText, cancelText, otherText;
};

Captions& captions() {
    static Captions c;
    return c;
}

// Read for each box from the table its texts come from, which start-up may load after a first box.
std::wstring caption() { return Table::instance().getString(L"Branding", L"AppName"); }

std::wstring dialog_text(const wchar_t* key) { return Table::instance().getString(L"Dialogs", key); }

// The captions of each layout: default, cancel and other button (none: left as it was).
struct Layout {
    short type;
    const wchar_t *defaultKey, *cancelKey, *otherKey;
};
constexpr Layout kLayouts[] = {
    {MessageBox::kOK, L"OK", L"Cancel", nullptr},
    {MessageBox::kNoYes, L"No", L"Yes", nullptr},
    {MessageBox::kYesNo, L"Yes", L"No", nullptr},
    {MessageBox::kCommitDontCommitCancel, L"Commit", L"Cancel", L"DontCommit"},
};
constexpr Layout kOKCancelLayout = {MessageBox::kOKCancel, L"OK", L"Cancel", nullptr};

// Starts from the OK/Cancel layout, so a type without a row in kLayouts ends up with it. Only the
// Commit layout has a third key and so rewrites otherText.
void set_captions(short type) {
    const Layout* layout = &kOKCancelLayout;
    for (const Layout& l : kLayouts)
        if (l.type == type) layout = &l;
    Captions& c = captions();
    c.defaultText = dialog_text(layout->defaultKey);
    c.cancelText = dialog_text(layout->cancelKey);
    if (layout->otherKey) c.otherText = dialog_text(layout->otherKey);
}

}  // namespace

short MessageBox::Show(const std::string& key, MessageType type) {
    // A key without a group gets the default one: "Full" becomes "Message Boxes|Full", while
    // "Dialogs|OK" passes unchanged.
    const std::string path = key.find('|') == std::string::npos ? "Message Boxes|" + key : key;
    return ShowInternal(Table::instance().getString(path), type);
}

short MessageBox::Show(const std::wstring& text, const TKVStringUTF8& parameter) {
    TKVStringUTF8 filled(text);
    filled.Replace(TKVStringUTF8("%s"), parameter, 0);
    return ShowInternal(std::wstring(filled), kOK);
}

short MessageBox::Show(const TKVStringUTF8& text) { return ShowInternal(std::wstring(text), kOK); }

short MessageBox::ShowInternal(const std::wstring& text, short type) {
    modal_menu_state(true);
    set_captions(type);
    const Captions& c = captions();
    CFStringRef defaultText = CFStringCreateWithWideString(c.defaultText);
    // A null caption leaves its button out, so kOK shows one button although its layout names a
    // Cancel caption.
    CFStringRef cancelText =
        type == kOK ? nullptr : CFStringCreateWithWideString(c.cancelText);
    CFStringRef otherText =
        type == kCommitDontCommitCancel ? CFStringCreateWithWideString(c.otherText) : nullptr;
    CFStringRef title = CFStringCreateWithWideString(caption());
    CFStringRef explanation = CFStringCreateWithWideString(text);
    AlertStdCFStringAlertParamRec param;
    GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne);
    param.movable = true;
    param.helpButton = false;
    param.defaultText = defaultText;
    param.cancelText = cancelText;
    param.otherText = otherText;
    param.defaultButton = kAlertStdAlertOKButton;
    param.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    // Preset to cancel: when the alert cannot be created, the caller gets kCancel.
    DialogItemIndex hit = kAlertStdAlertCancelButton;
    if (CreateStandardAlert(kAlertNoteAlert, title, explanation, &param, &alert) == noErr)
        RunStandardAlert(alert, nullptr, &hit);
    // Released only after the alert has run. The cancel and other captions may be null, which
    // CFRelease does not accept.
    for (CFStringRef s : {defaultText, cancelText, otherText, title, explanation})
        if (s) CFRelease(s);
    modal_menu_state(false);
    // The alert numbers its items OK 1, Cancel 2, Other 3, while Result has kOther as 2 and
    // kCancel as 3, so the hit cannot be returned as it is.
    return hit == kAlertStdAlertOKButton ? kDefault : hit == kAlertStdAlertOtherButton ? kOther
                                                                                      : kCancel;
}
