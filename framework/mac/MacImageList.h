// The image list of the layout files' "imagelist" element on this platform: its thumbnails,
// scroll buttons, label and group box are the platform's own buttons, label and drag area.
#pragma once

#include "framework/controls/ImageList.h"

namespace Vexlo::Lumivar::Framework::Mac {

class ImageListControl : public Framework::ImageListControl {
public:
    using Framework::ImageListControl::ImageListControl;
    ~ImageListControl() override;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
