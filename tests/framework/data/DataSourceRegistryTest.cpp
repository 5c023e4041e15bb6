#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/data/DataSource.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// Preference texts kept in memory, by path.
struct MemoryStore : IPreferenceStore {
    bool read(const std::wstring& path, std::wstring& text) override {
        auto it = texts.find(path);
        if (it == texts.end()) return false;
        text = it->second;
        return true;
    }
    void write(const std::wstring& path, const std::wstring& text) override { texts[path] = text; }
    std::map<std::wstring, std::wstring> texts;
};

struct Seen : IDataListener {
    void onSourceChanged(const IDataSource* s) override {
        if (auto* v = dynamic_cast<const DataSource<short>*>(s)) values.push_back(v->getValue());
    }
    std::vector<short> values;
};

// Each test starts from a registry of its own, with a store of its own.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { DataSourceSerializer::installStore(&store_); }
    void TearDown() override {
        DataSourceRegistry::instance()->finalize();
        DataSourceSerializer::installStore(nullptr);
    }
    DataSourceRegistry* registry() { return DataSourceRegistry::instance(); }
    MemoryStore store_;
};

}  // namespace

TEST_F(Registry, AWaitingListenerIsAttachedWhenItsSourceArrives) {
    Seen first, second, late;
    registry()->wait("test-waited", &first);
    registry()->wait("test-waited", &second);  // replaces the first
    DataSource<short> source("test-waited", 5, false);
    EXPECT_TRUE(first.values.empty());
    EXPECT_EQ(second.values, std::vector<short>{5});
    EXPECT_EQ(second.getDataSource(), &source);
    // A name that has its source already parks nobody.
    registry()->wait("test-waited", &late);
    DataSource<short> again("test-other", 1, false);
    source = 6;
    EXPECT_TRUE(late.values.empty());
    EXPECT_EQ(late.getDataSource(), nullptr);
    EXPECT_EQ(second.values, (std::vector<short>{5, 6}));
}

TEST_F(Registry, PersistentSourcesTakeTheirStoredValuesAtInitialisationOrAtOnceAfter) {
    store_.texts[DataSourceSerializer::PathOf(L"test-early")] = L"7";
    store_.texts[DataSourceSerializer::PathOf(L"test-same")] = L"3";
    store_.texts[DataSourceSerializer::PathOf(L"test-late")] = L"9";
    store_.texts[DataSourceSerializer::PathOf(L"test-unreadable")] = L"nine";
    DataSource<short> early("test-early", 1, true);
    DataSource<short> same("test-same", 3, true);
    DataSource<short> unreadable("test-unreadable", 4, true);
    DataSource<short> notKept("test-not-kept", 2, false);
    store_.texts[DataSourceSerializer::PathOf(L"test-not-kept")] = L"8";
    Seen e, s;
    early.registerForChangeNotifications(&e, false);
    same.registerForChangeNotifications(&s, false);
    EXPECT_EQ(early.getValue(), 1);  // found at once, stored value not yet read
    EXPECT_EQ(registry()->find("test-early"), &early);
    registry()->initialize();
    EXPECT_EQ(early.getValue(), 7);
    EXPECT_EQ(e.values, std::vector<short>{7});
    EXPECT_TRUE(s.values.empty());  // the stored value is the one it had
    EXPECT_EQ(unreadable.getValue(), 4);
    EXPECT_EQ(notKept.getValue(), 2);

    // Built after initialisation: it holds the stored value when its constructor returns, and a
    // listener waiting for it hears both values.
    Seen waiting;
    registry()->wait("test-late", &waiting);
    DataSource<short> late("test-late", 1, true);
    EXPECT_EQ(late.getValue(), 9);
    EXPECT_EQ(waiting.values, (std::vector<short>{1, 9}));
    // A temporary source reads and writes one preference.
    {
        DataSource<short> pinned("test-window/Temporal Window/Pinned", 0, true);
        pinned = 1;
    }
    EXPECT_EQ(store_.texts[DataSourceSerializer::PathOf(L"test-window/Temporal Window/Pinned")],
              L"1");
}

TEST_F(Registry, FinalisingStoresEveryPersistentValueAndLeavesTheSourcesAlone) {
    auto early = std::make_unique<DataSource<short>>("test-kept", 1, true);
    DataSource<short> notKept("test-not-kept", 2, false);
    Seen listener;
    early->registerForChangeNotifications(&listener, false);
    *early = 12;
    DataSourceRegistry::instance()->finalize();
    EXPECT_EQ(store_.texts[DataSourceSerializer::PathOf(L"test-kept")], L"12");
    EXPECT_EQ(store_.texts.count(DataSourceSerializer::PathOf(L"test-not-kept")), 0u);
    EXPECT_TRUE(early->isFinalized());
    EXPECT_EQ(listener.getDataSource(), nullptr);
    EXPECT_EQ(registry()->find("test-kept"), nullptr);  // a fresh registry
    store_.texts.clear();
    *early = 13;
    early.reset();  // finalised already: stores nothing, touches no registry
    EXPECT_TRUE(store_.texts.empty());
}

TEST_F(Registry, ANameIsTakenOutOnlyForTheSourceRegisteredUnderIt) {
    DataSource<short> first("test-shared", 1, false);
    {
        DataSource<short> second("test-shared", 2, false);
        EXPECT_EQ(registry()->find("test-shared"), &second);
        first.finalize();  // the earlier source leaves: the later keeps the name
        EXPECT_EQ(registry()->find("test-shared"), &second);
    }
    EXPECT_EQ(registry()->find("test-shared"), nullptr);
    EXPECT_EQ(registry()->find("test-never-registered"), nullptr);
    DataSource<short> unnamed(short(4));
    EXPECT_EQ(registry()->find(""), nullptr);
}
