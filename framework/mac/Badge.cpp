/*
 * Sets up a badge in two steps, its pictures and layout values first and the inherited button
 * creation after them, and ties it to a named data source.
 */
#include "framework/mac/Badge.h"

#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework {

namespace {
ObjectCreator<Badge> gBadgeCreator("badge");
}

void Badge::create(const std::wstring& image, const std::wstring& second, ImageAlignOptions align,
                   float percentWidth, int padding, const std::string& name, void* userData) {
    mImagePath = image;
    mSecondImagePath = second;
    mImageAlign = align;
    mPercentWidth = percentWidth;
    mPadding = padding;
    mName = name;
    mShowBackgroundImages = false;
    create(Rect(kNotSet, kNotSet, kNotSet, kNotSet), kIconic, userData, true);
}

void Badge::create() {
    setupPictureSource();
    Framework::Button::create();
}

// An empty name changes nothing and keeps any earlier name; an unknown one is still stored, though
// nothing is registered.
void Badge::bindDataSource(const std::string& name) {
    if (name.empty()) return;
    mDataSourceName = name;
    if (IDataSource* source = DataSourceRegistry::instance()->find(name))
        source->registerForChangeNotifications(this, true);
}

}  // namespace Vexlo::Lumivar::Framework
