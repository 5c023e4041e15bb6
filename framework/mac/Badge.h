// A small picture button laid over another button (a layer's visibility, a brush's state),
// sized in percent of its owner and following a data source of its own.
#pragma once

#include <string>

#include "framework/mac/MacButton.h"

namespace Vexlo::Lumivar::Framework {

class Badge : public Mac::Button {
public:
    using Mac::Button::Button;
    using Mac::Button::create;
    // A badge has no control of its own: its button draws it and passes it the mouse.
    void create() override;
    void create(const std::wstring& image, const std::wstring& second, ImageAlignOptions align,
                float percentWidth, int padding, const std::string& name, void* userData);
    // Follows the named source (the badge's state); nothing for an unknown name.
    void bindDataSource(const std::string& name);
    float getPercentWidth() const { return mPercentWidth; }
    int getPadding() const { return mPadding; }
    void setBadgeImage(const NativePicture* picture) { setPicture(picture); }
    const std::wstring& getSecondImagePath() const { return mSecondImagePath; }
    const std::string& getName() const { return mName; }

private:
    float mPercentWidth = 100;
    int mPadding = 0;
    std::wstring mSecondImagePath;
    std::string mName;
};

}  // namespace Vexlo::Lumivar::Framework
