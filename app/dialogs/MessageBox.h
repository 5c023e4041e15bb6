// The message box of the newer code: a standard alert whose text and button captions come from
// the interface string tables, in one of a few button layouts.
#pragma once

#include <string>

class TKVStringUTF8;

class MessageBox {
public:
    // The buttons: the default (item 1), cancel (item 2) and other (item 3) captions.
    enum MessageType : short {
        kOKCancel = 2,  // also every value not named here
        kOK = 1,
        kNoYes = 3,
        kYesNo = 4,
        kCommitDontCommitCancel = 5,
    };
    // What was pressed.
    enum Result : short { kDefault = 1, kOther = 2, kCancel = 3 };

    // The text of `key` ("Group|Key", or a key of the group "Message Boxes").
    static short Show(const std::string& key, MessageType type);
    // `text` with every "%s" replaced by `parameter`, with an OK button.
    static short Show(const std::wstring& text, const TKVStringUTF8& parameter);
    static short Show(const TKVStringUTF8& text);
    // A text of the caller's in one of the layouts.
    static short ShowText(const std::wstring& text, MessageType type) { return ShowInternal(text, type); }

private:
    static short ShowInternal(const std::wstring& text, short type);
};
