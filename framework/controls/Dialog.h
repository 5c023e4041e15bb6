// The portable half of the framework's modal dialog: a layout of the program's resources with
// a row of OK and Cancel buttons in a group anchored to its bottom right. Running it keeps a
// checkpoint of the data sources its objects follow: OK keeps what was changed, anything else
// puts the checkpoint back. The platform half makes the window and runs the modal loop
// (performDoModal).
#pragma once

#include <memory>
#include <string>

#include "framework/events/EventResponder.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Button;
class Group;

class Dialog : public Object {
public:
    // Hears the dialog buttons' clicks.
    class DialogButtonEventHandler : public EventResponder {
    public:
        explicit DialogButtonEventHandler(Dialog* dialog) : mDialog(dialog) {}
        void onClick(const IEventSender* sender, const IEventArguments* arguments) override;

    private:
        Dialog* mDialog;
    };

    explicit Dialog(IFrameworkObject* parent);

    void initializeAttributes(Attributes& attributes) override;
    // Builds the button group and the buttons the layout asks for, then the dialog itself.
    void create() override;
    // Lays out the content; the button row then follows the dialog's new size.
    bool layout() override;
    long getDefaultWidth() const override { return 640; }
    long getDefaultHeight() const override { return 480; }
    // Centred on the main monitor.
    long getDefaultX() const override;
    long getDefaultY() const override;
    long getInitialOffsetX() const override { return 0; }
    long getInitialOffsetY() const override { return 0; }
    long getControlSpacingX() const override { return 0; }
    long getControlSpacingY() const override { return 0; }

    // The platform's modal run: shows the window, runs its loop until buttonWasClicked ends
    // it, hides it; the clicked button or null.
    virtual Button* performDoModal() = 0;
    // The button row's flow direction.
    virtual FlowDirection getButtonDirection() const = 0;
    // Runs the dialog; the button that ended it (OK or Cancel), or null.
    virtual Button* doModal();
    // Records OK or Cancel as the result; every call ends the running state.
    virtual void buttonWasClicked(const Button* button);

    Button* getOKButton() const { return mOKButton; }
    Button* getCancelButton() const { return mCancelButton; }
    // OK when it is the default, else Cancel when it is, else none.
    Button* getDialogDefaultButton() const;
    Group* getButtonGroup() const { return mButtonGroup; }
    long getPaddingBorder() const { return mBorderPadding; }
    long getPaddingBetween() const { return mBetweenPadding; }
    bool isRunning() const { return mRunning; }
    Button* getClickedButton() const { return mClicked; }
    const std::wstring& getOKCaption() const { return mOKCaption; }
    const std::wstring& getCancelCaption() const { return mCancelCaption; }

    // The dialog of "Framework/Dialogs/<name>.xml" among the program's localised resources (the
    // name may end in ".xml" already), owned by the caller; null when there is no such file or
    // it makes no dialog.
    static std::unique_ptr<Dialog> load(const std::string& name);

protected:
    Button* mClicked = nullptr;
    bool mRunning = false;

private:
    // A push button of the group, measured to its caption; null when the factory has none.
    Button* makeButton(const std::wstring& caption, bool isDefault);

    long mBetweenPadding = 10;
    long mBorderPadding = 20;
    bool mHasOK = false;
    bool mOKDefault = false;
    bool mHasCancel = false;
    bool mCancelDefault = false;
    Button* mOKButton = nullptr;
    Button* mCancelButton = nullptr;
    Group* mButtonGroup = nullptr;
    std::wstring mOKCaption, mCancelCaption;
    DialogButtonEventHandler mButtonHandler{this};
};

}  // namespace Vexlo::Lumivar::Framework
