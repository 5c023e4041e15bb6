// A small picture button laid over another button (a layer's visibility, a brush's state). Its
// Boolean data source chooses between its two pictures; its host sizes it in percent of its
// own size, draws its picture and hands it the presses that land on it, and a press fires the
// badge's responder. It has no control of its own.
#pragma once

#include <string>

#include "framework/controls/Button.h"

namespace Vexlo::Lumivar::Framework {

class Badge : public Button {
public:
    using Button::Button;
    ~Badge() override;

    using Button::create;
    void create(const std::wstring& image, const std::wstring& alternateImage,
                ImageAlignOptions align, float percentWidth, int padding,
                const std::string& eventResponder, void* userData);
    // Follows the named source; nothing for an unknown name.
    void bindDataSource(const std::string& name);
    // The picture the source's value chooses: the image when true, the alternate image when
    // false; none without a Boolean source.
    NativePicture* getPicture() const;
    void setBadgeImage(const NativePicture* picture) {
        if (picture) setPicture(picture);
    }
    // The host shows the new picture.
    void onSourceChanged(const IDataSource* source) override;

    // What a button does with the mouse and its pictures, a badge leaves to its host.
    void startHoldTimer() override {}
    void stopHoldTimer() override {}
    void updatePicture() override {}
    void createCropImage() override {}
    void createThumbnailOutlines() override {}
    void postDestroyButton() override {}
    // The press's mouse down clicks the badge; the other events do nothing.
    void directDispatch(ButtonDirectEvent event) override;
    void setPictureResolution(long resolution, bool byWidth) override;
    // Loads whichever of the two pictures is not loaded yet, at the resolution set.
    void loadPicture() override;

    float getPercentWidth() const { return mPercentWidth; }
    int getPadding() const { return mPadding; }
    const std::wstring& getAlternateImagePath() const { return mAlternateImagePath; }

private:
    NativePicture* mImage = nullptr;
    NativePicture* mAlternateImage = nullptr;
    float mPercentWidth = 20.0f;
    int mPadding = 0;
    std::wstring mAlternateImagePath;
};

}  // namespace Vexlo::Lumivar::Framework
