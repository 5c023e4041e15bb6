#include <gtest/gtest.h>

#include <memory>

#include "framework/data/DataSource.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

struct Counter : IDataListener {
    void onSourceChanged(const IDataSource* s) override {
        ++calls;
        last = dynamic_cast<const DataSource<bool>*>(s);
    }
    int calls = 0;
    const DataSource<bool>* last = nullptr;
};

TEST(DataSource, OnlyARealChangeReachesTheListeners) {
    DataSource<bool> flag(false);
    Counter c;
    flag.registerForChangeNotifications(&c, false);
    flag = false;
    EXPECT_EQ(c.calls, 0);
    flag = true;
    flag = true;
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.last, &flag);
    EXPECT_TRUE(bool(flag));
}

TEST(DataSource, RegisteringTwiceKeepsOneEntry) {
    DataSource<bool> flag(false);
    Counter c;
    flag.registerForChangeNotifications(&c, true);
    flag.registerForChangeNotifications(&c, true);
    EXPECT_EQ(c.calls, 2);
    flag = true;
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(c.getDataSource(), &flag);
}

TEST(DataSource, UnregisteringLeavesAnotherSourcesPointer) {
    DataSource<bool> a(false), b(false);
    Counter c;
    a.registerForChangeNotifications(&c, false);
    b.registerForChangeNotifications(&c, false);
    a.unregisterForChangeNotifications(&c);
    EXPECT_EQ(c.getDataSource(), &b);
    a = true;
    EXPECT_EQ(c.calls, 0);
}

TEST(DataSource, NamedSourcesAreFoundUntilTheyEnd) {
    auto c = std::make_unique<Counter>();
    {
        DataSource<bool> named("test-named-source", false, false);
        EXPECT_EQ(DataSourceRegistry::instance()->find("test-named-source"), &named);
        named.registerForChangeNotifications(c.get(), false);
    }
    EXPECT_EQ(DataSourceRegistry::instance()->find("test-named-source"), nullptr);
    EXPECT_EQ(c->getDataSource(), nullptr);  // destroying the listener touches no source
    c.reset();
}

TEST(DataSource, ListenersGoneBeforeTheSourceLeaveIt) {
    DataSource<bool> flag(false);
    {
        Counter c;
        flag.registerForChangeNotifications(&c, false);
    }
    flag = true;  // would call a destroyed listener
}

}  // namespace
