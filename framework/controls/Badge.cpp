/*
 * Prepares a badge as a hidden, sticky toggle button with two pictures and lets a Boolean source
 * choose between them. Drawing is left to the host button, so a change of the source updates and
 * redraws the host. A press comes in through directDispatch and ends in the click event, where
 * create has registered the responder.
 */
#include "framework/controls/Badge.h"

#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework {

namespace {
ObjectCreator<Badge> gBadgeCreator("badge");
}  // namespace

Badge::~Badge() {
    free_picture(mImage);
    free_picture(mAlternateImage);
}

void Badge::create(const std::wstring& image, const std::wstring& alternateImage,
                   ImageAlignOptions align, float percentWidth, int padding,
                   const std::string& eventResponder, void* userData) {
    Button::create(Rect(0, 0, 1, 1), kIconic, userData, true);
    // A width outside 0 up to but not including 100 is ignored and the earlier value stays, 20
    // percent at first.
    if (percentWidth >= 0 && percentWidth < 100) mPercentWidth = percentWidth;
    mPadding = padding;
    const size_t tag = eventResponder.find(kEventResponderTag);
    // The responder's name is what follows the tag; without the tag, or with an unknown name, no
    // responder is registered.
    if (tag != std::string::npos)
        if (IEventResponder* responder = EventResponderRegistry::instance()->find(
                eventResponder.substr(tag + kEventResponderTagLength)))
            mClickEvent.registerForEvent(responder);
    mToggle = true;
    mSticky = true;
    mImageAlign = align;
    mShowBackgroundImages = false;
    setFlowable(false);
    hide();
    mImagePath = image;
    mAlternateImagePath = alternateImage;
    // Comes last because loadPicture reads the two paths set just above.
    loadPicture();
}

void Badge::loadPicture() {
    // The null test lets this run again without loading a second picture over one the badge still
    // owns.
    if (!mImage && !mImagePath.empty())
        mImage = load_picture(getImagePath(mImagePath), mPictureResolution);
    if (!mAlternateImage && !mAlternateImagePath.empty())
        mAlternateImage = load_picture(getImagePath(mAlternateImagePath), mPictureResolution);
}

void Badge::bindDataSource(const std::string& name) {
    if (name.empty()) return;
    mDataSourceName = name;
    if (IDataSource* source = DataSourceRegistry::instance()->find(name))
        source->registerForChangeNotifications(this, true);
}

NativePicture* Badge::getPicture() const {
    auto* shown = dynamic_cast<DataSource<bool>*>(const_cast<Badge*>(this)->getDataSource());
    if (!shown) return nullptr;
    return shown->getValue() ? mImage : mAlternateImage;
}

void Badge::onSourceChanged(const IDataSource* source) {
    Button::onSourceChanged(source);
    // The parent is updated only if it is a button that holds this very badge.
    if (auto* host = dynamic_cast<Button*>(mParent); host && host->getBadge() == this) {
        host->updateBounds();
        host->redraw();
    }
}

void Badge::directDispatch(ButtonDirectEvent event) {
    if (event == kDirectDown) onClick();
}

void Badge::setPictureResolution(long resolution, bool byWidth) {
    if (mImage) set_picture_resolution(mImage, resolution, byWidth);
    if (mAlternateImage) set_picture_resolution(mAlternateImage, resolution, byWidth);
}

}  // namespace Vexlo::Lumivar::Framework
