#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/events/EventResponder.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

struct Recorder : EventResponder {
    using EventResponder::EventResponder;
    void onClick(const IEventSender* s, const IEventArguments*) override { seen("click", s); }
    void onDoubleClick(const IEventSender* s, const IEventArguments*) override {
        seen("double-click", s);
    }
    void onClickAndHold(const IEventSender* s, const IEventArguments*) override {
        seen("click-and-hold", s);
    }
    void onDrag(const IEventSender* s, const IEventArguments*) override { seen("drag", s); }
    void onRightClick(const IEventSender* s, const IEventArguments*) override {
        seen("right-click", s);
    }
    void seen(const char* what, const IEventSender* s) {
        calls.push_back(what);
        sender = s;
    }
    std::vector<std::string> calls;
    const IEventSender* sender = nullptr;
};

}  // namespace

TEST(EventResponder, EachKindOfEventCallsItsOwnOperationOnly) {
    Recorder r;
    IEventSender control;
    struct Case {
        std::unique_ptr<IEvent> event;
        const char* called;  // null: nothing
    };
    Case cases[] = {
        {std::make_unique<EventClick>(), "click"},
        {std::make_unique<EventDoubleClick>(), "double-click"},
        {std::make_unique<EventClickAndHold>(), "click-and-hold"},
        {std::make_unique<EventDrag>(), "drag"},
        {std::make_unique<EventRightClick>(), "right-click"},
        {std::make_unique<Event>(), nullptr},
    };
    for (Case& c : cases) {
        r.calls.clear();
        c.event->registerForEvent(&r);
        c.event->registerForEvent(&r);  // once in the set
        c.event->fireEvent(&control);
        if (c.called) {
            EXPECT_EQ(r.calls, std::vector<std::string>{c.called});
            EXPECT_EQ(r.sender, &control);
        } else {
            EXPECT_TRUE(r.calls.empty());
        }
    }
    r.onEvent(nullptr, &control, nullptr);
    EventClick lonely;
    lonely.fireEvent(&control);  // no responders: nothing happens
    lonely.registerForEvent(&r);
    lonely.unregisterForEvent(&r);
    r.calls.clear();
    lonely.fireEvent(&control);
    EXPECT_TRUE(r.calls.empty());
}

TEST(EventResponder, NamedRespondersAreFoundAndBoundWithOrWithoutTheTag) {
    auto* registry = EventResponderRegistry::instance();
    {
        Recorder anonymous;
        Recorder named("test-click");
        EXPECT_EQ(registry->find("test-click"), &named);
        EXPECT_EQ(registry->find(""), nullptr);
        EventClick click;
        EXPECT_TRUE(registry->bind("event-responder:test-click", &click));
        EventDrag drag;
        EXPECT_TRUE(registry->bind("test-click", &drag));
        EXPECT_FALSE(registry->bind("event-responder:no-such-responder", &drag));
        click.fireEvent(nullptr);
        drag.fireEvent(nullptr);
        EXPECT_EQ(named.calls, (std::vector<std::string>{"click", "drag"}));
        {
            // A later responder of the same name takes the name; the earlier one going does
            // not take it from the later.
            auto later = std::make_unique<Recorder>("test-click");
            EXPECT_EQ(registry->find("test-click"), later.get());
            Recorder* earlier = &named;
            registry->remove(earlier);
            EXPECT_EQ(registry->find("test-click"), later.get());
        }
        EXPECT_EQ(registry->find("test-click"), nullptr);
    }
    EXPECT_EQ(registry->find("test-click"), nullptr);
}
