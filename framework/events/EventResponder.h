// Controls report clicks, double clicks, held clicks, drags and right clicks as events; the code
// that acts on them is an event responder. Named responders enter the responder registry, so
// that a layout can connect a control's event to one by "event-responder:" and its name.
#pragma once

#include <map>
#include <set>
#include <string>

namespace Vexlo::Lumivar::Framework {

inline constexpr const char kEventResponderTag[] = "event-responder:";
inline constexpr size_t kEventResponderTagLength = sizeof(kEventResponderTag) - 1;

// What fires events; responders cast it back to the control they know.
class IEventSender {
public:
    virtual ~IEventSender() = default;
};

// Opaque; the program's controls fire with none.
class IEventArguments;

class IEventResponder;

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void fireEvent(const IEventSender* sender) = 0;
    virtual void fireEvent(const IEventSender* sender, const IEventArguments* arguments) = 0;
    virtual void registerForEvent(IEventResponder* responder) = 0;
    virtual void unregisterForEvent(IEventResponder* responder) = 0;
};

// A responder must be unregistered before it goes: the event does not learn of it.
class Event : public IEvent {
public:
    void fireEvent(const IEventSender* sender) override { fireEvent(sender, nullptr); }
    void fireEvent(const IEventSender* sender, const IEventArguments* arguments) override;
    void registerForEvent(IEventResponder* responder) override;
    void unregisterForEvent(IEventResponder* responder) override;

private:
    std::set<IEventResponder*> mResponders;
};

// The kinds of event: their type is what tells a responder which action happened.
class EventClick : public Event {};
class EventDoubleClick : public Event {};
class EventClickAndHold : public Event {};
class EventDrag : public Event {};
class EventRightClick : public Event {};

class IEventResponder {
public:
    virtual ~IEventResponder() = default;
    virtual std::string getName() const = 0;
    virtual void onEvent(const IEvent* event, const IEventSender* sender,
                         const IEventArguments* arguments) = 0;
    virtual void onClick(const IEventSender*, const IEventArguments*) {}
    virtual void onDoubleClick(const IEventSender*, const IEventArguments*) {}
    virtual void onClickAndHold(const IEventSender*, const IEventArguments*) {}
    virtual void onDrag(const IEventSender*, const IEventArguments*) {}
    virtual void onRightClick(const IEventSender*, const IEventArguments*) {}
};

class EventResponder : public IEventResponder {
public:
    // Anonymous: never in the registry.
    EventResponder() = default;
    // A non-empty name enters the registry.
    explicit EventResponder(const std::string& name);
    EventResponder(const EventResponder&) = delete;
    EventResponder& operator=(const EventResponder&) = delete;
    ~EventResponder() override;

    std::string getName() const override { return mName; }
    // Calls the operation of the event's kind; other events are ignored.
    void onEvent(const IEvent* event, const IEventSender* sender,
                 const IEventArguments* arguments) override;

private:
    std::string mName;
};

// Named responders; it owns none, and lives as long as the process.
class EventResponderRegistry {
public:
    static EventResponderRegistry* instance();
    // Replaces a responder of the same name; an empty name does nothing.
    void add(IEventResponder* responder);
    // Takes the responder's name out, when that name is the responder's own.
    void remove(IEventResponder* responder);
    IEventResponder* find(const std::string& name) const;
    // Registers the responder the value names ("event-responder:" and a name, or a bare name)
    // with the event; false, changing nothing, for a name not registered.
    bool bind(const std::string& value, IEvent* event) const;

private:
    EventResponderRegistry() = default;
    std::map<std::string, IEventResponder*> mResponders;
};

// The program's responder names.
namespace EventResponderNames {
inline constexpr const char kCurrentColorClickEvent[] = "current-color-click";
inline constexpr const char kPaperTextureClickEvent[] = "paper-texture-click";
inline constexpr const char kFillColorClickEvent[] = "fill-color-click";
inline constexpr const char kFillGradientClickEvent[] = "fill-gradient-click";
inline constexpr const char kBrushNozzleClickEvent[] = "brush-nozzle-click";
inline constexpr const char kBrushPatternClickEvent[] = "brush-pattern-click";
inline constexpr const char kBrushSelectorClickEvent[] = "brush-selector-click";
inline constexpr const char kMediaSettingsClickEvent[] = "media-settings-click";
inline constexpr const char kVisibilityBadgeClickEvent[] = "visibility-badge-click";
inline constexpr const char kNewSketchbookChangeLocationClickEvent[] = "onSketchbookSaveLocation";
inline constexpr const char kSketchbookNavigatePageEvent[] = "onSketchbookNavigatePage";
inline constexpr const char kSelectLayerEvent[] = "onSelectLayer";
}  // namespace EventResponderNames

// The messages broadcast down the object tree.
namespace Messages {
inline constexpr const char kApplication_FinishedLoading[] = "application-loaded";
inline constexpr const char kMainFrame_Resize[] = "main-frame-resize";
inline constexpr const char kMainFrame_ResizeComplete[] = "main-frame-resize-complete";
inline constexpr const char kDrawer_Resize[] = "drawer-resize";
inline constexpr const char kDrawer_Toggle[] = "drawer-toggle";
inline constexpr const char kDrawer_Drag[] = "drawer-drag";
inline constexpr const char kGroup_FinishedLoading[] = "group-loaded";
inline constexpr const char kShowModalDialog[] = "show-modal";
inline constexpr const char kCloseModalDialog[] = "close-modal";
inline constexpr const char kMainFrame_ChangeScrollbars[] = "show-hide-scrollbars";
inline constexpr const char kPointInside[] = "point-inside";
}  // namespace Messages

}  // namespace Vexlo::Lumivar::Framework
