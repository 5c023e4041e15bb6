// The portable half of the framework's modal dialog: a layout with an OK and a Cancel button in
// a button group below its children. Running it keeps a checkpoint of the data sources its
// objects follow: OK keeps what was changed, anything else puts the checkpoint back. The
// platform half makes the window and runs the modal loop (performDoModal).
#pragma once

#include <memory>
#include <string>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Button;

class Dialog : public Object {
public:
    explicit Dialog(IFrameworkObject* parent);

    void initializeAttributes(Attributes& attributes) override;
    // Builds the button group and the buttons the layout asks for.
    void create() override;
    long getDefaultWidth() const override { return 640; }
    long getDefaultHeight() const override { return 480; }
    // Centred on the main monitor.
    long getDefaultX() const override;
    long getDefaultY() const override;

    // Runs the dialog; the button that ended it (OK or Cancel), or null.
    Button* doModal();
    virtual Button* performDoModal() = 0;
    virtual FlowDirection getButtonDirection() const { return kFlowLeftToRight; }
    // The object that holds the buttons, a child of the dialog: a layout "container".
    virtual Object* createButtonGroup();
    // Records OK or Cancel as the result; every button ends the modal state.
    virtual void buttonWasClicked(Button* button);

    Button* getOKButton() const { return mOKButton; }
    Button* getCancelButton() const { return mCancelButton; }
    // OK when it is marked default, else Cancel when it is, else none.
    Button* getDialogDefaultButton() const;
    Object* getButtonGroup() const { return mButtonGroup; }
    long getPaddingBorder() const { return mBorderPadding; }
    long getPaddingBetween() const { return mBetweenPadding; }
    bool isModal() const { return mModal; }
    Button* getClickedButton() const { return mClicked; }

    // The dialog of "Dialogs/<name>.xml" in the layout folder, owned by the caller; null when
    // the file cannot be read or makes no dialog.
    static std::unique_ptr<Dialog> load(const std::string& name);

protected:
    Button* mClicked = nullptr;
    bool mModal = false;

private:
    // A push button of the group; null when the factory has no button.
    Button* makeButton(const std::wstring& caption, bool isDefault, long x);

    Object* mButtonGroup = nullptr;
    Button* mOKButton = nullptr;
    Button* mCancelButton = nullptr;
    // "true" or "default" asks for a button; "default" makes it the one Return presses.
    std::string mOKKind, mCancelKind;
    std::wstring mOKCaption = L"OK", mCancelCaption = L"Cancel";
    long mBorderPadding = 12;
    long mBetweenPadding = 8;
};

}  // namespace Vexlo::Lumivar::Framework
