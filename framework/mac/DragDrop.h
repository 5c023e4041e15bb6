// Drag and drop between framework controls: the data that travels (IData), the control that
// starts a drag (ISource), the one that takes drops (ITarget) and the area that hands a control's
// drag events to a target (IArea); `execute` runs a drag through the Drag Manager, and
// `DragArea` is the platform half of an area, mixed into the controls that take drops. A drag
// runs synchronously inside `execute`; the areas' handlers are called from its tracking.
#pragma once

#include "framework/mac/EventHandler.h"
#include "platform/dnd/Drag.h"

class NativePicture;

namespace Vexlo::Lumivar::Framework::DragDrop {

class IData {
public:
    IData() = default;
    // Nothing of the drag's state is copied.
    IData(const IData&) {}
    IData& operator=(const IData&) { return *this; }
    virtual ~IData() = default;
    // The flattened data's size in bytes, writing it and reading it back.
    virtual UInt32 getSize() = 0;
    virtual void copyTo(void* buffer) = 0;
    virtual void copyFrom(void* buffer) = 0;
    // The flavour type under which the data travels.
    virtual UInt32 getIdentifier() = 0;
    virtual void setDragComplete() = 0;
    virtual bool isDragComplete() = 0;
};

class ISource {
public:
    virtual ~ISource() = default;
    virtual bool onDrag(IData* data, const NativePicture* picture) = 0;
    virtual void onDragCancel(IData* data) = 0;
};

class ITarget {
public:
    virtual ~ITarget() = default;
    // Whether the data (null: none could be read) would be taken.
    virtual bool isValid(const IData* data) = 0;
    // The pointer in the target's owner's coordinates; both kNotSet once it has left.
    virtual void onDragOver(const Point& point) = 0;
    virtual void onDrop(const Point& point, IData* data) = 0;
    // A new empty data object of the kind taken: its identifier and size name the flavour.
    virtual IData* getDesiredDataType() = 0;
};

class IArea {
public:
    virtual ~IArea() = default;
    virtual void setTarget(ITarget* target) = 0;
};

// Drags the data from the mouse with the picture (null: none) half transparent and centred on
// it. True only when the picture (if any) was set and a target marked its copy of the data
// complete; otherwise, once tracking has run, the source's onDragCancel is called. A target
// marks its own copy, never the source's, so after every drop the source's cancel runs.
bool execute(ISource* source, IData* data, const NativePicture* picture);

namespace Mac {

// The drag events an area handles, in this order: enter, leave, within, receive.
extern const EventTypeSpec kDragEvents[4];

class DragArea : public Framework::Mac::EventHandler, public IArea {
public:
    explicit DragArea(IFrameworkObject* owner) : mOwner(owner) {}

    // Stores the target (not owned) and enables the area.
    void setTarget(ITarget* target) override;
    // On: the four drag events reach controlEventHandler and the owner's window tracks drags
    // over its controls; off: the events are taken away. The control follows drags either way.
    void enableDragArea(bool on);

    // The four drag events to the operations below; other events are not handled. An enter
    // that answers anything but eventNotHandledErr with accept set says the drop would be taken.
    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;
    virtual OSStatus onDragEnter(DragRef drag, bool& accept);
    virtual OSStatus onDragLeave(DragRef drag);
    virtual OSStatus onDragWithin(DragRef drag);
    virtual OSStatus onDragReceive(DragRef drag);

    ITarget* getTarget() const { return mTarget; }
    IFrameworkObject* getOwner() const { return mOwner; }

protected:
    // The target's kind of data read from the drag (the last item with a flavour of its type
    // and size), and the mouse in the owner's coordinates; the last Drag Manager status.
    OSStatus getDragData(DragRef drag, IData** data, Point* point);

private:
    ITarget* mTarget = nullptr;
    IFrameworkObject* mOwner;
};

}  // namespace Mac

}  // namespace Vexlo::Lumivar::Framework::DragDrop
