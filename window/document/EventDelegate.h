// A dialog's hold on the document's clicks: while a modal dialog runs with a delegate installed
// on the edit area, a press in the document goes to the delegate's doMouseDown, never to the
// current tool. The dialog keeps the delegate on its stack; Init installs it (replacing any
// other) and the destructor clears the area's slot, whatever delegate is in it by then.
#pragma once

#include "platform/ui/Dialogs.h"

class LmvrEditArea;
class DocEvent;

class IEventDelegate {
public:
    IEventDelegate() = default;
    virtual ~IEventDelegate();
    IEventDelegate(const IEventDelegate&) = delete;
    IEventDelegate& operator=(const IEventDelegate&) = delete;

    // Stores both; with an area, installs this delegate on it.
    virtual void Init(LmvrEditArea* area, DialogRef dialog);
    // A press in the area's content, as its document event.
    virtual void doMouseDown(const DocEvent& event) = 0;

    LmvrEditArea* GetEditArea() const { return area_; }
    DialogRef GetDialog() const { return dialog_; }

private:
    friend class LmvrEditArea;
    LmvrEditArea* area_ = nullptr;
    DialogRef dialog_ = nullptr;
};
