/*
 * Reads a modal dialog's buttons, captions and paddings from its layout attributes, builds the
 * button row and runs the dialog under a data checkpoint. The attributes must be read first, since
 * create() works from the flags and captions they leave. A click travels from the button through
 * DialogButtonEventHandler to buttonWasClicked(), which records the result and clears the running
 * flag. While the row is being placed, mButtonGroup is null for short spans.
 */
#include "framework/controls/Dialog.h"

#include <sys/stat.h>

#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/XMLFileReading.h"
#include "framework/controls/Button.h"
#include "framework/controls/Group.h"
#include "framework/data/DataCheckpoint.h"
#include "framework/items/ItemFactory.h"
#include "framework/strings/StringTable.h"

namespace Vexlo::Lumivar::Framework {

namespace {
// "true" asks for the button and "default" makes it the one Return presses; one value may
// hold both words.
void read_button(const std::string& value, bool& has, bool& isDefault) {
    // Both searches look for substrings, so "true default" sets both flags, while "default" alone
    // sets the default flag for a button that create() will not build.
    has = value.find("true") != std::string::npos;
    isDefault = value.find("default") != std::string::npos;
}

void read_caption(const std::string& value, const wchar_t* key, std::wstring& caption) {
    caption = value.empty() ? String::Table::instance().getString(L"Dialogs", key)
                            : Object::getInterfaceText(value);
}

void read_padding(const std::string& value, long& field) {
    double number = double(field);
    Object::readNumber(value, number);
    // The fraction is dropped: 7.9 is stored as 7.
    field = long(number);
}

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void Dialog::DialogButtonEventHandler::onClick(const IEventSender* sender,
                                               const IEventArguments*) {
    if (auto* button = dynamic_cast<const Button*>(sender)) mDialog->buttonWasClicked(button);
}

Dialog::Dialog(IFrameworkObject* parent) : Object(parent) {}

void Dialog::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    read_button(a["ok-button"], mHasOK, mOKDefault);
    read_caption(a["ok-caption"], L"OK", mOKCaption);
    read_caption(a["cancel-caption"], L"Cancel", mCancelCaption);
    read_button(a["cancel-button"], mHasCancel, mCancelDefault);
    const float unit = layout_base_unit();
    // These fallbacks must be set before the reads below, which start from the field's present
    // value. A unit of 15 gives a border of 15 and a gap of 7.
    mBorderPadding = long(unit);
    mBetweenPadding = long(unit / 2);
    read_padding(a["border-padding"], mBorderPadding);
    read_padding(a["between-padding"], mBetweenPadding);
}

long Dialog::getDefaultX() const {
    const Rect screen = Rect::getScreenRect();
    const long width = mWidth == kNotSet ? getDefaultWidth() : mWidth;
    // On a screen at 0 that is 1920 wide, a width of 640 gives 640. A dialog wider than the screen
    // starts to the left of it.
    return screen.x + (screen.width - width) / 2;
}

long Dialog::getDefaultY() const {
    const Rect screen = Rect::getScreenRect();
    const long height = mHeight == kNotSet ? getDefaultHeight() : mHeight;
    return screen.y + (screen.height - height) / 2;
}

Button* Dialog::makeButton(const std::wstring& caption, bool isDefault) {
    IFrameworkObject* made = ItemFactory::instance()->createObject("button", mButtonGroup);
    auto* button = dynamic_cast<Button*>(made);
    if (!button) {
        // The factory was given the group as parent, so an object of the wrong kind is taken out
        // of the group before it is deleted; the group must not keep a pointer to it.
        if (made) {
            mButtonGroup->removeChild(made);
            delete made;
        }
        return nullptr;
    }
    button->clickEvent()->registerForEvent(&mButtonHandler);
    button->setCaption(caption);
    button->setTextAlignment(short(TextAlignment::kCenter | TextAlignment::kFit));
    button->setDefault(isDefault);
    button->create(Rect(0, 0, 1, 1), Button::kPushButton, nullptr, false);
    // The button's own measure of its caption decides its size.
    Rect r(0, 0, 1, 1);
    button->validateRect(r);
    button->moveAndSize(r);
    return button;
}

void Dialog::create() {
    if (mHasOK || mHasCancel) {
        IFrameworkObject* made = ItemFactory::instance()->createObject("group", this);
        mButtonGroup = dynamic_cast<Group*>(made);
        if (!mButtonGroup && made) {
            removeChild(made);
            delete made;
        }
    }
    if (Group* group = mButtonGroup) {
        // Not yet the dialog's button group: it is placed in the whole client area.
        mButtonGroup = nullptr;
        group->setAnchorStyle(kAnchorBottom | kAnchorRight);
        group->setFlowDirection(getButtonDirection());
        group->setFlowable(false);
        group->setControlSpacingX(mBetweenPadding);
        group->create();
        // makeButton() creates its buttons under mButtonGroup, so the pointer has to be back
        // before the two calls. It is cleared again for postCreate().
        mButtonGroup = group;
        if (mHasOK) mOKButton = makeButton(mOKCaption, mOKDefault);
        if (mHasCancel) mCancelButton = makeButton(mCancelCaption, mCancelDefault);
        mButtonGroup = nullptr;
        group->postCreate();
        mButtonGroup = group;
    }
    Object::create();
}

bool Dialog::layout() {
    const bool laidOut = Object::layout();
    if (laidOut && mButtonGroup) {
        Group* group = mButtonGroup;
        // Hidden as in create(), so that the row is placed in the whole client area and not in
        // relation to itself.
        mButtonGroup = nullptr;
        group->onParentSizeChanged();
        mButtonGroup = group;
    }
    return laidOut;
}

// The flag alone is not enough: a layout can name a default button it does not ask for, and then
// the pointer is null.
Button* Dialog::getDialogDefaultButton() const {
    if (mOKDefault && mOKButton) return mOKButton;
    if (mCancelDefault && mCancelButton) return mCancelButton;
    return nullptr;
}

// The snapshot comes before the run, so it holds the values from before any edit. The null test on
// the result matters in a dialog without an OK button: there null would equal mOKButton, and the
// changes would be kept.
Button* Dialog::doModal() {
    DataCheckpoint checkpoint(this);
    checkpoint.MakeSnapshot();
    mRunning = true;
    set_arrow_cursor();
    set_modal_menus(true);
    Button* button = performDoModal();
    set_modal_menus(false);
    // Only OK keeps what was changed while it ran.
    if (!button || button != mOKButton) checkpoint.Restore();
    mRunning = false;
    return button;
}

// Without the null test, a null argument would match a button that was never built.
void Dialog::buttonWasClicked(const Button* button) {
    if (button && (button == mOKButton || button == mCancelButton))
        mClicked = const_cast<Button*>(button);
    mRunning = false;
}

std::unique_ptr<Dialog> Dialog::load(const std::string& name) {
    // A dialog's name is one file of the dialogs folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return nullptr;
    std::string file = "Framework/Dialogs/" + name;
    // The test is case-sensitive: "About" and "About.xml" lead to the same file, but "About.XML"
    // becomes "About.XML.xml".
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".xml") != 0) file += ".xml";
    TKVStringUTF8 path;
    if (!getLocalizedResource(TKVStringUTF8(file.c_str()), path) || !is_file(std::string(path)))
        return nullptr;
    IFrameworkObject* made = ItemFactory::instance()->loadLocal(path);
    auto* dialog = dynamic_cast<Dialog*>(made);
    // An object that is no dialog has no other owner here, so it is deleted; for a null one this
    // does nothing.
    if (!dialog) delete made;
    return std::unique_ptr<Dialog>(dialog);
}

}  // namespace Vexlo::Lumivar::Framework
