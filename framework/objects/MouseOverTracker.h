// Watches the pointer on a timer and drives the floating framework windows by it: normally the
// window under the pointer is activated and those it left deactivated; while a tool drags in a
// document every window the pointer crosses hides, and comes back when the drag ends. Polling
// sees the pointer over documents and over no window at all, where window events would not.
#pragma once

#include <list>
#include <memory>

#include "framework/events/Timer.h"
#include "framework/objects/FrameworkObject.h"

namespace Vexlo::Lumivar::Framework {

class IMouseTrackedObject {
public:
    virtual ~IMouseTrackedObject() = default;
    virtual bool IsVisible() const = 0;
    virtual bool IsActivated() const = 0;
    virtual void Hide() = 0;
    virtual void RestoreVisibility() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
};

class MouseOverTracker : public ITimerClient {
public:
    enum Mode : uint8_t { kHide = 0, kActivateDeactivate = 1 };
    static constexpr int kPollInterval = 100;  // ms

    struct TrackedObjectData {
        IMouseTrackedObject* object = nullptr;
        Rect region;  // global
        bool hidden = false;
    };

    // Made on first use, on this platform's pointer, and kept for the life of the process.
    static MouseOverTracker& Instance();

    MouseOverTracker();
    ~MouseOverTracker() override;

    // Each registration is an entry of its own; the others act on the first entry of the object.
    void Register(IMouseTrackedObject& object);
    void UnRegister(IMouseTrackedObject& object);
    void SetOccupiedRegion(IMouseTrackedObject& object, const Rect& region);
    void SetMode(Mode mode) { mMode = mode; }
    Mode GetMode() const { return mMode; }
    void RestoreHiddenObjects();
    bool IsMouseDownOnObject(const IMouseTrackedObject& object) const;
    bool IsPointInRect(const Point& p, const Rect& r) const;

    void Tick() override { ProcessMousePosition(); }
    virtual Point GetMousePosition() const = 0;
    virtual bool IsLeftMouseButtonDown() const = 0;

    const std::list<TrackedObjectData>& entries() const { return mObjects; }
    // A new polling timer, for an event loop whose timers were all taken away (between tests).
    void restartPolling() { mTimer = std::make_unique<Timer>(*this, kPollInterval); }

private:
    void ProcessMousePosition();
    TrackedObjectData* find(const IMouseTrackedObject& object);

    std::list<TrackedObjectData> mObjects;
    Mode mMode = kActivateDeactivate;
    std::unique_ptr<Timer> mTimer;
};

namespace Mac {

class MouseOverTracker : public Framework::MouseOverTracker {
public:
    Point GetMousePosition() const override;
    // The pointer is never reported down here, so fades always run their whole time.
    bool IsLeftMouseButtonDown() const override { return false; }
};

}  // namespace Mac

}  // namespace Vexlo::Lumivar::Framework
