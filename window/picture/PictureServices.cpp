/*
 * Fills the framework's service table with functions that forward to the picture class, so its
 * controls can load, copy, vary, measure, crop and free pictures through the table. Pictures made
 * here belong to the caller, who gives them back through free_picture.
 */
#include "window/picture/PictureServices.h"

#include "core/KVStringUTF8.h"
#include "window/picture/NativePicture.h"

using namespace Vexlo::Lumivar::Framework;

void add_picture_services(FrameworkServices& services) {
    services.load_picture = [](const std::wstring& path, long resolution) {
        // A folder's sizes are matched by width here; set_picture_resolution lets its caller
        // choose the dimension.
        return NativePicture::Load(TKVStringUTF8(path), resolution, true);
    };
    services.copy_picture = [](const NativePicture* picture) { return new NativePicture(picture); };
    services.picture_variant = [](const NativePicture* picture, PictureVariant variant,
                                  float amount) -> NativePicture* {
        switch (variant) {
            case kPictureDisabled: return picture->getDisabled(amount);
            case kPictureSelectedGlow: return picture->getSelectedGlow();
            case kPictureHoverGlow: return picture->getHoverGlow();
        }
        // Reached for a value outside the three variants; a filter that fails gives an empty
        // picture instead of null.
        return nullptr;
    };
    services.free_picture = [](NativePicture* picture) { delete picture; };
    services.set_picture_resolution = [](NativePicture* picture, long resolution, bool byWidth) {
        picture->SetResolution(resolution, byWidth);
    };
    services.picture_size = [](const NativePicture* picture, long* width, long* height) {
        *width = picture->getWidth();
        *height = picture->getHeight();
        // Both dimensions are written even for an empty picture, as zeros, and the result tells
        // the two cases apart.
        return picture->Valid();
    };
    // The image is lent, so the caller must not release it.
    services.picture_image = [](const NativePicture* picture) { return picture->GetPicture(); };
    services.picture_from_image = [](CGImageRef image) { return new NativePicture(image); };
    services.crop_picture = [](const NativePicture* picture, int width, int height) {
        return NativePicture::Crop(picture, width, height);
    };
}
