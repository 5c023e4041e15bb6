/*
 * Builds a main button and a row of child buttons, and keeps the main button looking like the tool
 * last picked. Attributes must be read first, because create hands the hold time to the main
 * button and postCreate uses the default index and the sizes. After that two events drive the
 * object: a click-and-hold toggles the row, and a change of a data source finds the matching
 * child, copies it to the main button and closes the row.
 */
#include "framework/controls/Flyout.h"

#include <algorithm>
#include <sstream>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Button.h"
#include "framework/data/DataSource.h"
#include "framework/items/ItemFactory.h"
#include "framework/objects/PaletteProxy.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// The field keeps its value when the text does not start with a number, so the class defaults
// survive a missing or odd attribute; "500ms" reads as 500.
template <typename T>
void read_decimal(const std::string& text, T& field) {
    if (text.empty()) return;
    std::istringstream in(text);
    long value = 0;
    if (in >> value) field = T(value);
}

}  // namespace

// The row starts closed.
Flyout::Flyout(IFrameworkObject* parent) : Object(parent) {
    mFlowDirection = kFlowNone;
    mVisible = false;
}

void Flyout::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    read_decimal(a["flyout-width"], mFlyoutWidth);
    read_decimal(a["flyout-height"], mFlyoutHeight);
    read_decimal(a["hold-time"], mHoldTime);
    read_decimal(a["default"], mDefaultIndex);
    if (mFlowDirection == kFlowNone) mFlowDirection = kFlowLeftToRight;
}

void Flyout::create() {
    // Created under the flyout's parent rather than the flyout, so it stays out of the row held in
    // mChildren.
    mMainButton = dynamic_cast<Button*>(ItemFactory::instance()->createObject("button", mParent));
    if (mMainButton) {
        mMainButton->setControlSize(kSizeToolbox);
        mMainButton->create(Rect(kNotSet, kNotSet, kNotSet, kNotSet), Button::kIconic, nullptr,
                            false);
        mMainButton->clickAndHoldEvent()->registerForEvent(this);
        mMainButton->setOverlayImage(utf8_to_w(kOverlayImage));
        mMainButton->setHoldTime(mHoldTime);
    }
    if (!mUpdateCategoryName.empty())
        createPaletteProxyObject(std::string(), update_category_number(mUpdateCategoryName.c_str()),
                                 IPaletteProxy::kShort);
    Object::create();
}

void Flyout::postCreate() {
    if (mMainButton) {
        // A default past the last row button copies nothing.
        auto child = mChildren.begin();
        for (short step = 0; step < mDefaultIndex && child != mChildren.end(); ++step) ++child;
        if (child != mChildren.end())
            if (auto* button = dynamic_cast<Button*>(*child)) button->copyAttributesTo(mMainButton);
    }
    // With neither size given, two children of 48 by 40 make the width 2 * (48 + 3) + 2 * 3 = 108
    // and the height 40 + 2 * 3 = 46.
    if (mFlyoutWidth == 0 || mFlyoutHeight == 0) {
        for (IFrameworkObject* child : mChildren) {
            const Rect r = child->getObjectRect();
            mFlyoutHeight = std::max(mFlyoutHeight, r.height);
            mFlyoutWidth += r.width + getControlSpacingX();
        }
        mFlyoutWidth += 2 * getControlSpacingX();
        mFlyoutHeight += 2 * getInitialOffsetY();
    }
    flow();
}

void Flyout::onClickAndHold(const IEventSender*) {
    if (getVisibility()) {
        hide();
        return;
    }
    moveAndSize(mX, mY, mWidth, mHeight);
    show();
}

void Flyout::onSourceChanged(const IDataSource* source) {
    const auto* number = dynamic_cast<const DataSource<short>*>(source);
    const auto* name = dynamic_cast<const DataSource<TKVStringUTF8>*>(source);
    if (!number && !name) return;
    for (IFrameworkObject* child : mChildren) {
        auto* button = dynamic_cast<Button*>(child);
        if (!button) continue;
        // A numeric source is compared with the command ID, a text source with the command name;
        // the first match ends the search.
        const bool matches = number ? button->getCommandID() == number->getValue()
                                    : TKVStringUTF8(button->getCommand()) == name->getValue();
        if (!matches) continue;
        if (mMainButton) {
            button->copyAttributesTo(mMainButton);
            mMainButton->invalidate();
        }
        break;
    }
    // Reached without a match too: a tool outside this group closes the row but leaves the main
    // button as it was.
    hide();
}

}  // namespace Vexlo::Lumivar::Framework
