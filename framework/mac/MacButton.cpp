#include "framework/mac/MacButton.h"

#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<Button> gButtonCreator("button");
}

void Button::create() {
    setupPictureSource();
    Framework::Button::create();
}

void Button::directDispatch(ButtonDirectEvent event) {
    switch (event) {
        case kDirectClick:
            onClick();
            break;
        case kDirectDown:
            onButtonDown();
            break;
        case kDirectUp:
            onButtonUp();
            break;
        case kDirectCancelHold:
            stopHoldTimer();
            break;
    }
}

}  // namespace Vexlo::Lumivar::Framework::Mac
