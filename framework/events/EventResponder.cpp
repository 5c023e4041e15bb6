/*
 * Delivers a fired event to its registered responders, and in each to the handler for the event's
 * dynamic type. Named responders enter a process-wide registry when constructed and leave it when
 * destroyed; bind looks a name up there and connects the responder to an event. Both the event's
 * set and the registry hold plain pointers.
 */
#include "framework/events/EventResponder.h"

namespace Vexlo::Lumivar::Framework {

void Event::fireEvent(const IEventSender* sender, const IEventArguments* arguments) {
    // Walked by position in the live set, so that a responder may register others meanwhile.
    for (auto it = mResponders.begin(); it != mResponders.end();) {
        IEventResponder* r = *it;
        r->onEvent(this, sender, arguments);
        // Searches by address instead of advancing the iterator, which would be invalid if r
        // unregistered itself in onEvent. A responder added meanwhile is called in this firing
        // only if its address sorts after r.
        it = mResponders.upper_bound(r);
    }
}

void Event::registerForEvent(IEventResponder* responder) {
    // A set holds each pointer once, so registering twice still gives one call per firing.
    if (responder) mResponders.insert(responder);
}

void Event::unregisterForEvent(IEventResponder* responder) { mResponders.erase(responder); }

EventResponder::EventResponder(const std::string& name) : mName(name) {
    // During construction and destruction getName() resolves to this class's version, so add and
    // remove both see mName.
    if (!mName.empty()) EventResponderRegistry::instance()->add(this);
}

EventResponder::~EventResponder() {
    if (!mName.empty()) EventResponderRegistry::instance()->remove(this);
}

void EventResponder::onEvent(const IEvent* event, const IEventSender* sender,
                             const IEventArguments* arguments) {
    if (!event) return;
    if (dynamic_cast<const EventClick*>(event))
        onClick(sender, arguments);
    else if (dynamic_cast<const EventDoubleClick*>(event))
        onDoubleClick(sender, arguments);
    else if (dynamic_cast<const EventClickAndHold*>(event))
        onClickAndHold(sender, arguments);
    else if (dynamic_cast<const EventDrag*>(event))
        onDrag(sender, arguments);
    else if (dynamic_cast<const EventRightClick*>(event))
        onRightClick(sender, arguments);
}

EventResponderRegistry* EventResponderRegistry::instance() {
    // Never destroyed: named responders of static storage leave it as the process ends.
    static auto* registry = new EventResponderRegistry;
    return registry;
}

void EventResponderRegistry::add(IEventResponder* responder) {
    if (!responder) return;
    const std::string name = responder->getName();
    if (!name.empty()) mResponders[name] = responder;
}

void EventResponderRegistry::remove(IEventResponder* responder) {
    if (!responder) return;
    const std::string name = responder->getName();
    if (name.empty()) return;
    auto it = mResponders.find(name);
    // If a second responder has taken over the name, the first one's destruction must not remove
    // it.
    if (it != mResponders.end() && it->second == responder) mResponders.erase(it);
}

IEventResponder* EventResponderRegistry::find(const std::string& name) const {
    auto it = mResponders.find(name);
    return it == mResponders.end() ? nullptr : it->second;
}

bool EventResponderRegistry::bind(const std::string& value, IEvent* event) const {
    // "event-responder:brush-nozzle-click" loses its 16-character tag and is looked up as
    // "brush-nozzle-click"; a value without the tag is looked up whole.
    const std::string name = value.find(kEventResponderTag) != std::string::npos &&
                                     value.size() >= kEventResponderTagLength
                                 ? value.substr(kEventResponderTagLength)
                                 : value;
    IEventResponder* responder = find(name);
    if (!responder || !event) return false;
    event->registerForEvent(responder);
    return true;
}

}  // namespace Vexlo::Lumivar::Framework
