#include "framework/controls/Dialog.h"

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/files/MacKVFile.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Button.h"
#include "framework/data/DataCheckpoint.h"
#include "framework/items/ItemFactory.h"
#include "framework/layout/Units.h"

namespace Vexlo::Lumivar::Framework {

namespace {
constexpr long kButtonWidth = 80;
constexpr long kButtonHeight = 20;

void read_padding(const std::string& text, long& field) {
    if (text.empty()) return;
    const long pixels = Units<long>::toPixels(text);
    if (pixels >= 0) field = pixels;
}
}  // namespace

Dialog::Dialog(IFrameworkObject* parent) : Object(parent) {}

void Dialog::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    mOKKind = a["ok-button"];
    mCancelKind = a["cancel-button"];
    if (!a["ok-caption"].empty()) mOKCaption = getInterfaceText(a["ok-caption"]);
    if (!a["cancel-caption"].empty()) mCancelCaption = getInterfaceText(a["cancel-caption"]);
    read_padding(a["border-padding"], mBorderPadding);
    read_padding(a["between-padding"], mBetweenPadding);
}

long Dialog::getDefaultX() const {
    const Rect screen = Rect::getScreenRect();
    return screen.x + (screen.width - getDefaultWidth()) / 2;
}

long Dialog::getDefaultY() const {
    const Rect screen = Rect::getScreenRect();
    return screen.y + (screen.height - getDefaultHeight()) / 2;
}

Button* Dialog::makeButton(const std::wstring& caption, bool isDefault, long x) {
    auto* button =
        dynamic_cast<Button*>(ItemFactory::instance()->createObject("button", mButtonGroup));
    if (!button) return nullptr;
    button->setCaption(caption);
    button->setDefault(isDefault);
    button->setFlowable(false);
    button->create(Rect(x, 0, kButtonWidth, kButtonHeight), Button::kPushButton, nullptr, false);
    return button;
}

void Dialog::create() {
    Object::create();
    const bool ok = mOKKind == "true" || mOKKind == "default";
    const bool cancel = mCancelKind == "true" || mCancelKind == "default";
    if (!ok && !cancel) return;
    // The group stands at the foot of the content, measured before the group exists; the
    // client rectangle then leaves it room.
    const Rect client = getClientRect();
    mButtonGroup = createButtonGroup();
    if (!mButtonGroup) return;
    mButtonGroup->setFlowDirection(getButtonDirection());
    mButtonGroup->setFlowable(false);
    mButtonGroup->moveAndSize(0, client.height - kButtonHeight, client.width, kButtonHeight);
    // Anchored to the right and the foot once placed: the client rectangle it would be
    // anchored in already leaves it out.
    mButtonGroup->setAnchorStyle(12);
    mButtonGroup->create();
    // Right to left: the first button at the right edge, the next to its left.
    const bool rightToLeft = getButtonDirection() == kFlowRightToLeft;
    long x = rightToLeft ? client.width - kButtonWidth : 0;
    const long step = (kButtonWidth + mBetweenPadding) * (rightToLeft ? -1 : 1);
    if (ok) {
        mOKButton = makeButton(mOKCaption, mOKKind == "default", x);
        x += step;
    }
    if (cancel) mCancelButton = makeButton(mCancelCaption, mCancelKind == "default", x);
}

Object* Dialog::createButtonGroup() {
    IFrameworkObject* made = ItemFactory::instance()->createObject("container", this);
    auto* group = dynamic_cast<Object*>(made);
    if (made && !group) {
        removeChild(made);
        delete made;
    }
    return group;
}

Button* Dialog::getDialogDefaultButton() const {
    if (mOKButton && mOKButton->isDefault()) return mOKButton;
    if (mCancelButton && mCancelButton->isDefault()) return mCancelButton;
    return nullptr;
}

Button* Dialog::doModal() {
    DataCheckpoint checkpoint(this);
    checkpoint.MakeSnapshot();
    set_arrow_cursor();
    set_modal_menus(true);
    mModal = true;
    Button* result = performDoModal();
    mModal = false;
    set_modal_menus(false);
    if (!result || result != mOKButton) checkpoint.Restore();
    return result;
}

void Dialog::buttonWasClicked(Button* button) {
    if (button && (button == mOKButton || button == mCancelButton)) mClicked = button;
    mModal = false;
}

std::unique_ptr<Dialog> Dialog::load(const std::string& name) {
    FSRef folder;
    TKVStringUTF8 path;
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        !layout_folder_ref(&folder) || !GetPathFromFSRef(path, &folder))
        return nullptr;
    std::string full = path;
    if (full.empty() || full.back() != '/') full += '/';
    full += "Dialogs/" + name + ".xml";
    IFrameworkObject* made = ItemFactory::instance()->loadLocal(TKVStringUTF8(full));
    auto* dialog = dynamic_cast<Dialog*>(made);
    if (!dialog) delete made;
    return std::unique_ptr<Dialog>(dialog);
}

}  // namespace Vexlo::Lumivar::Framework
