/*
 * Runs drags between controls and serves the receiving side. execute flattens the data into one
 * drag item and blocks in TrackDrag; meanwhile the toolbox sends drag events to the areas, whose
 * controlEventHandler fetches the DragRef and passes it to one of four operations. Enter, within
 * and receive go through getDragData, which rebuilds the target's data object or converts the
 * mouse. Without a target it answers eventNotHandledErr, so these three leave the event to others.
 */
#include "framework/mac/DragDrop.h"

#include <iterator>
#include <vector>

#include "framework/FrameworkServices.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::DragDrop {

bool execute(ISource* source, IData* data, const NativePicture* picture) {
    bool complete = false;
    DragRef drag = nullptr;
    if (data && NewDrag(&drag) == noErr && drag) {
        // TrackDrag wants the event that began the drag, so a mouse-down is made up from the
        // present time, pointer and modifier keys.
        EventRecord event{};
        event.what = mouseDown;
        event.when = TickCount();
        GetGlobalMouse(&event.where);
        event.modifiers = EventModifiers(GetCurrentKeyModifiers());
        std::vector<UInt8> buffer(data->getSize());
        data->copyTo(buffer.data());
        if (AddDragItemFlavor(drag, 1, data->getIdentifier(), buffer.data(), ::Size(buffer.size()),
                              0) == noErr) {
            // Stays true without a picture. A picture that cannot be set does not stop the drag,
            // but makes the result false and so leads to the cancel.
            bool imageSet = true;
            if (CGImageRef image = picture_image(picture)) {
                CGImageRef faint = premultiplied_image(image, 0.5f);
                // Half the size, negated, puts the picture's middle on the pointer: 30 x 20 gives
                // (-15, -10).
                const HIPoint offset{-double(CGImageGetWidth(image)) / 2,
                                     -double(CGImageGetHeight(image)) / 2};
                imageSet = faint && SetDragImageWithCGImage(drag, faint, &offset,
                                                            kDragOpaqueTranslucency) == noErr;
                if (faint) CGImageRelease(faint);
            }
            TrackDrag(drag, &event, nullptr);
            complete = imageSet && data->isDragComplete();
            if (!complete && source) source->onDragCancel(data);
        }
        DisposeDrag(drag);
    }
    SetThemeCursor(kThemeArrowCursor);
    return complete;
}

namespace Mac {

const EventTypeSpec kDragEvents[4] = {
    {kEventClassControl, kEventControlDragEnter},
    {kEventClassControl, kEventControlDragLeave},
    {kEventClassControl, kEventControlDragWithin},
    {kEventClassControl, kEventControlDragReceive},
};

void DragArea::setTarget(ITarget* target) {
    mTarget = target;
    enableDragArea(true);
}

void DragArea::enableDragArea(bool on) {
    if (on) {
        // The control has to exist by now, since the handler is installed on its event target.
        installControlEventHandler(UInt32(std::size(kDragEvents)), kDragEvents);
        if (WindowRef window = getWindowRef())
            SetAutomaticControlDragTrackingEnabledForWindow(window, true);
    } else {
        removeControlEventTypes(UInt32(std::size(kDragEvents)), kDragEvents);
    }
    if (ControlRef control = getControlRef()) SetControlDragTrackingEnabled(control, on);
}

OSStatus DragArea::controlEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassControl) return eventNotHandledErr;
    DragRef drag = nullptr;
    // Other control events are turned away before the drag parameter is asked for, so the switch
    // further down can treat its default as the receive.
    switch (GetEventKind(event)) {
        case kEventControlDragEnter:
        case kEventControlDragWithin:
        case kEventControlDragLeave:
        case kEventControlDragReceive:
            break;
        default:
            return eventNotHandledErr;
    }
    if (GetEventParameter(event, kEventParamDragRef, typeDragRef, nullptr, sizeof drag, nullptr,
                          &drag) != noErr)
        return eventNotHandledErr;
    switch (GetEventKind(event)) {
        case kEventControlDragEnter: {
            bool accept = false;
            const OSStatus status = onDragEnter(drag, accept);
            if (status != eventNotHandledErr && accept) {
                // The toolbox sends the later drag events to a control only if its enter handler
                // sets this to true.
                const Boolean would = true;
                SetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean,
                                  sizeof would, &would);
            }
            return status;
        }
        case kEventControlDragWithin:
            return onDragWithin(drag);
        case kEventControlDragLeave:
            return onDragLeave(drag);
        default:
            return onDragReceive(drag);
    }
}

// On success *data is null or a new object that the caller deletes; finding no match still gives
// noErr. A null data asks for the mouse alone and creates no object.
OSStatus DragArea::getDragData(DragRef drag, IData** data, Point* point) {
    if (data) *data = nullptr;
    if (!mTarget) return eventNotHandledErr;
    OSStatus status = noErr;
    if (point) {
        ::Point mouse{0, 0};
        status = GetDragMouse(drag, &mouse, nullptr);
        if (status == noErr) {
            if (WindowRef window = getWindowRef()) {
                // GlobalToLocal works in the current port, so the window's port is set for the
                // call and the former one put back.
                GrafPtr saved = CurrentPort();
                SetPortWindowPort(window);
                GlobalToLocal(&mouse);
                SetPort(saved);
            }
            // With the mouse at (120, 80) in the window and a child offset of (100, 50), the
            // target gets (20, 30).
            const Point offset = mOwner ? mOwner->getChildOffset() : Point{};
            *point = Point{long(mouse.h) - offset.x, long(mouse.v) - offset.y};
        }
    }
    if (!data) return status;
    IData* wanted = mTarget->getDesiredDataType();
    if (!wanted) return status;
    bool found = false;
    UInt16 items = 0;
    status = CountDragItems(drag, &items);
    // Items and flavours are numbered from 1. A match leaves the inner loop only, so a later
    // matching item overwrites the earlier one in wanted.
    for (UInt16 i = 1; status == noErr && i <= items; ++i) {
        DragItemRef item = 0;
        UInt16 flavors = 0;
        if (GetDragItemReferenceNumber(drag, i, &item) != noErr ||
            CountDragItemFlavors(drag, item, &flavors) != noErr)
            continue;
        for (UInt16 f = 1; f <= flavors; ++f) {
            FlavorType type = 0;
            ::Size size = 0;
            if (GetFlavorType(drag, item, f, &type) != noErr || type != wanted->getIdentifier() ||
                GetFlavorDataSize(drag, item, type, &size) != noErr ||
                UInt32(size) != wanted->getSize())
                continue;
            // The spare byte keeps the buffer non-empty for a zero-sized flavour. GetFlavorData
            // writes back the size it delivered, hence the second comparison.
            std::vector<UInt8> buffer(size_t(size) + 1);
            if (GetFlavorData(drag, item, type, buffer.data(), &size, 0) != noErr ||
                UInt32(size) != wanted->getSize())
                continue;
            wanted->copyFrom(buffer.data());
            found = true;
            break;
        }
    }
    if (found)
        *data = wanted;
    else
        delete wanted;
    return status;
}

OSStatus DragArea::onDragEnter(DragRef drag, bool& accept) {
    accept = false;
    IData* data = nullptr;
    if (getDragData(drag, &data, nullptr) != noErr) return eventNotHandledErr;
    accept = mTarget && mTarget->isValid(data);
    delete data;
    return noErr;
}

OSStatus DragArea::onDragWithin(DragRef drag) {
    Point point;
    if (getDragData(drag, nullptr, &point) != noErr) return eventNotHandledErr;
    if (mTarget) mTarget->onDragOver(point);
    return noErr;
}

OSStatus DragArea::onDragLeave(DragRef) {
    if (mTarget) mTarget->onDragOver(Point{kNotSet, kNotSet});
    return noErr;
}

OSStatus DragArea::onDragReceive(DragRef drag) {
    IData* data = nullptr;
    Point point;
    if (getDragData(drag, &data, &point) != noErr) return eventNotHandledErr;
    if (mTarget) mTarget->onDrop(point, data);
    // The object lives only for the length of onDrop, so a target has to copy out what it wants to
    // keep.
    delete data;
    return noErr;
}

}  // namespace Mac

}  // namespace Vexlo::Lumivar::Framework::DragDrop
