/*
 * Puts titled group boxes and invisible containers into the window of the object above them. A
 * group box owns a toolbox control, which it places relative to its parent and disposes of after
 * its children. A container owns no control and answers each question about window, control,
 * embedding or content view by asking its parent, so nested containers pass the question up until
 * another kind of object answers it.
 */
#include "framework/mac/MacContainer.h"

#include "core/KVCharacters.h"
#include "framework/items/ItemFactory.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<GroupBox> gGroupBoxCreator("groupbox");
ObjectCreator<Container> gContainerCreator("container");

IMacObject* mac_parent(IFrameworkObject* parent) { return dynamic_cast<IMacObject*>(parent); }

// Pins a coordinate to the 16 bits of a toolbox rectangle: 40000 becomes 32767, where a bare cast
// would wrap to -25536.
short clamp16(long v) { return short(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
}  // namespace

GroupBox::~GroupBox() {
    removeControlEventHandler();
    // The children's controls are embedded in the box's and go with it: the children first.
    for (IFrameworkObject* child : mChildren) delete child;
    // Emptied so that no pointers to deleted children are left for the base destructors.
    mChildren.clear();
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef GroupBox::getWindowRef() {
    IMacObject* parent = mac_parent(mParent);
    return parent ? parent->getWindowRef() : nullptr;
}

void GroupBox::create() {
    const Framework::Point at = getLocationRelativeToObject(mParent);
    const ::Rect bounds{clamp16(at.y), clamp16(at.x), clamp16(at.y + mHeight),
                        clamp16(at.x + mWidth)};
    CFStringRef title = CFStringCreateWithWideString(mCaption);
    if (WindowRef window = getWindowRef())
        if (CreateGroupBoxControl(window, &bounds, title, false, &mControl) != noErr)
            mControl = nullptr;
    // Makes the box visible without drawing it at once.
    if (mControl) SetControlVisibility(mControl, true, false);
    if (title) CFRelease(title);
    Object::create();
}

void GroupBox::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const Framework::Point at = getLocationRelativeToObject(mParent);
    MoveControl(mControl, clamp16(at.x), clamp16(at.y));
    // The size is touched only when both extents were given; the values come from the members,
    // which the call to the base precedes.
    if (width != kNotSet && height != kNotSet)
        SizeControl(mControl, clamp16(mWidth), clamp16(mHeight));
}

WindowRef Container::getWindowRef() {
    IMacObject* parent = mac_parent(mParent);
    return parent ? parent->getWindowRef() : nullptr;
}

ControlRef Container::getControlRef() {
    IMacObject* parent = mac_parent(mParent);
    return parent ? parent->getControlRef() : nullptr;
}

// False without a parent of this platform, as the other answers are then null.
bool Container::requiresEmbedding() {
    IMacObject* parent = mac_parent(mParent);
    return parent && parent->requiresEmbedding();
}

HIViewRef Container::getContentView() {
    IMacObject* parent = mac_parent(mParent);
    return parent ? parent->getContentView() : nullptr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
