// The custom types' drawing on this platform: into the window's 2D context, and the shape of
// what is drawn.
#pragma once

#include "framework/controls/CustomType.h"
#include "platform/cg/CGContext.h"

namespace Vexlo::Lumivar::Framework::Mac {

class CustomType : public CustomTypeWithAnimation {
public:
    using CustomTypeWithAnimation::CustomTypeWithAnimation;
    // The context's origin is the window's top-left, y downwards.
    virtual void onDraw(CGContextRef context) = 0;
    virtual CGPathRef getContentRegion() = 0;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
