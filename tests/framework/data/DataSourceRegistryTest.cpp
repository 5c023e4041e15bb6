#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/KVCharacters.h"
#include "framework/FrameworkTestServices.h"
#include "framework/data/DataSource.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// Writes a preferences file holding the texts, by data-source name.
void write_prefs(const std::map<std::wstring, std::wstring>& texts) {
    Vxl::XmlFile file(L"");
    for (const auto& [name, text] : texts)
        file.Set<std::wstring>(DataSourceSerializer::PathOf(name), text);
    ASSERT_TRUE(file.Save(utf8_to_w(FrameworkTestServices::userFolder + "/UserPrefs.xml")));
}
// The text stored under the name in the preferences file on disk, "-" for none.
std::wstring stored(const std::wstring& name) {
    Vxl::XmlFile file(utf8_to_w(FrameworkTestServices::userFolder + "/UserPrefs.xml"));
    bool found = false;
    const std::wstring text = file.Get<std::wstring>(DataSourceSerializer::PathOf(name), &found);
    return found ? text : L"-";
}

struct Seen : IDataListener {
    void onSourceChanged(const IDataSource* s) override {
        if (auto* v = dynamic_cast<const DataSource<short>*>(s)) values.push_back(v->getValue());
    }
    std::vector<short> values;
};

// Each test starts from a registry of its own, with a user folder of its own.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { FrameworkTestServices::freshUserFolder(); }
    void TearDown() override { DataSourceRegistry::instance()->finalize(); }
    DataSourceRegistry* registry() { return DataSourceRegistry::instance(); }
    FrameworkTestServices services_;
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
    write_prefs({{L"test-early", L"7"},
                 {L"test-same", L"3"},
                 {L"test-late", L"9"},
                 {L"test-unreadable", L"nine"},
                 {L"test-not-kept", L"8"}});
    DataSource<short> early("test-early", 1, true);
    DataSource<short> same("test-same", 3, true);
    DataSource<short> unreadable("test-unreadable", 4, true);
    DataSource<short> notKept("test-not-kept", 2, false);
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
    std::wstring pinned;
    EXPECT_TRUE(DataSourceSerializer::Instance(L"")->Read(L"test-window/Temporal Window/Pinned",
                                                          pinned));
    EXPECT_EQ(pinned, L"1");
}

TEST_F(Registry, FinalisingStoresEveryPersistentValueAndLeavesTheSourcesAlone) {
    auto early = std::make_unique<DataSource<short>>("test-kept", 1, true);
    DataSource<short> notKept("test-not-kept", 2, false);
    Seen listener;
    early->registerForChangeNotifications(&listener, false);
    *early = 12;
    EXPECT_TRUE(DataSourceRegistry::instance()->finalize());
    EXPECT_EQ(stored(L"test-kept"), L"12");
    EXPECT_EQ(stored(L"test-not-kept"), L"-");
    EXPECT_TRUE(early->isFinalized());
    EXPECT_EQ(listener.getDataSource(), nullptr);
    EXPECT_EQ(registry()->find("test-kept"), nullptr);  // a fresh registry
    *early = 13;
    early.reset();  // finalised already: stores nothing, touches no registry
    EXPECT_TRUE(DataSourceSerializer::FinalizeInstances());
    EXPECT_EQ(stored(L"test-kept"), L"12");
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
