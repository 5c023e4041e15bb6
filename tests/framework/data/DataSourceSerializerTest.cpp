#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataSourceSerializer.h"
#include "framework/data/GeneralInitializer.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Serializer : public ::testing::Test {
protected:
    void SetUp() override {
        file = FrameworkTestServices::freshUserFolder() + "/UserPrefs.xml";
    }
    void TearDown() override { DataSourceSerializer::FinalizeInstances(); }
    FrameworkTestServices services;
    std::string file;
};

std::vector<std::string> gMade;
struct Hook {
    Hook() { gMade.push_back("made"); }
    ~Hook() { gMade.push_back("gone"); }
};
const FireUpOnes<Hook> gHook;
// Two more, registered after it as this file's statics are made in order.
struct Second {
    Second() { gMade.push_back("second"); }
};
struct Third {
    Third() { gMade.push_back("third"); }
};
const FireUpOnes<Second> gSecond;
const FireUpOnes<Third> gThird;

}  // namespace

TEST_F(Serializer, ValuesAndListsAreKeptInTheUserFoldersPreferencesFile) {
    DataSourceSerializer* prefs = DataSourceSerializer::Instance(L"");
    EXPECT_EQ(prefs, DataSourceSerializer::Instance(utf8_to_w(file)));
    EXPECT_EQ(w_to_utf8(prefs->fileName()), file);
    prefs->Write(L"Opaque", true);
    prefs->Write(L"Opaque", true);
    prefs->Write(L"names", std::vector<std::wstring>{L"a", L"b", L"c"});
    prefs->Write(L"names", std::vector<std::wstring>{L"only"});
    prefs->Write(L"empty", std::vector<std::wstring>{});
    // A persistent list source stores its entries the same way.
    { DataSource<std::vector<std::wstring>> recent("test-recent", {L"x", L"y"}, true); }
    EXPECT_TRUE(DataSourceSerializer::FinalizeInstances());
    EXPECT_EQ(contents(file),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preferences>\n"
              "    <datasource name=\"Opaque\">1</datasource>\n"
              "    <datasource name=\"names\">\n        <listElement>only</listElement>\n"
              "    </datasource>\n    <datasource name=\"empty\" />\n"
              "    <datasource name=\"test-recent\">\n        <listElement>x</listElement>\n"
              "        <listElement>y</listElement>\n    </datasource>\n</preferences>\n");

    prefs = DataSourceSerializer::Instance(L"");  // a new one, reading the file again
    bool opaque = false;
    EXPECT_TRUE(prefs->Read(L"Opaque", opaque));
    EXPECT_TRUE(opaque);
    short missing = 5;
    EXPECT_FALSE(prefs->Read(L"missing", missing));
    EXPECT_EQ(missing, 0);
    std::vector<std::wstring> list{L"as it was"};
    EXPECT_FALSE(prefs->Read(L"missing", list));
    EXPECT_EQ(list, std::vector<std::wstring>{L"as it was"});
    EXPECT_TRUE(prefs->Read(L"empty", list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(prefs->Read(L"names", list));
    EXPECT_EQ(list, std::vector<std::wstring>{L"only"});
}

// What could not be read is not lost when the preferences are written again.
TEST_F(Serializer, ADamagedFileIsKeptAsideBeforeItIsRewritten) {
    const std::string damaged =
        "<preferences><datasource name='size'>4</datasource><datasource name='cut'>1";
    std::ofstream(file) << damaged;
    DataSourceSerializer* prefs = DataSourceSerializer::Instance(L"");
    short size = 0;
    EXPECT_TRUE(prefs->Read(L"size", size));
    EXPECT_EQ(size, 4);
    prefs->Write(L"size", short(5));
    EXPECT_TRUE(DataSourceSerializer::FinalizeInstances());
    EXPECT_EQ(contents(file + ".damaged"), damaged);
    EXPECT_TRUE(DataSourceSerializer::Instance(L"")->Read(L"size", size));
    EXPECT_EQ(size, 5);
}

// A well-formed file of another kind is kept aside too: the values written go to a fresh
// preferences file and are read back, instead of under a second top element.
TEST_F(Serializer, AFileWhoseFirstElementIsNotThePreferencesIsKeptAsideAndStartedAfresh) {
    const std::string other = "<?xml version=\"1.0\" ?>\n<settings><datasource name='size'>4</datasource></settings>\n";
    std::ofstream(file) << other;
    DataSourceSerializer* prefs = DataSourceSerializer::Instance(L"");
    short size = 0;
    EXPECT_FALSE(prefs->Read(L"size", size));
    prefs->Write(L"size", short(5));
    EXPECT_TRUE(DataSourceSerializer::FinalizeInstances());
    EXPECT_EQ(contents(file + ".damaged"), other);
    EXPECT_EQ(contents(file).find("settings"), std::string::npos);
    EXPECT_TRUE(DataSourceSerializer::Instance(L"")->Read(L"size", size));
    EXPECT_EQ(size, 5);
}

// A damaged file whose parse left a piece of an element beside the preferences: with the
// preferences element gone, what is written must still go where the next start reads it.
TEST_F(Serializer, APieceOfADamagedFileNeverBecomesTheTopElement) {
    const std::string damaged = std::string("<preferences/>\n<datasource nam-") + '\0' + "\"x\">1</datasource>";
    std::ofstream(file, std::ios::binary) << damaged;
    {
        DataSourceSerializer prefs(utf8_to_w(file));
        prefs.store().Delete(L"/*");
        prefs.Write(L"kept", short(7));
        EXPECT_TRUE(prefs.Save());
    }
    EXPECT_EQ(contents(file + ".damaged"), damaged);
    DataSourceSerializer again(utf8_to_w(file));
    short kept = 0;
    EXPECT_TRUE(again.Read(L"kept", kept));
    EXPECT_EQ(kept, 7);
}

TEST(GeneralInitializer, ActivateRunsEveryHookOnceInTheOrderTheyRegistered) {
    gMade.clear();
    // The program's own hooks may be registered beside these: each is there once, in the order
    // it registered.
    const auto& list = GeneralInitializer::getList();
    const GeneralInitializer* const ours[] = {&gHook, &gSecond, &gThird};
    for (const GeneralInitializer* hook : ours)
        EXPECT_EQ(std::count(list.begin(), list.end(), hook), 1);
    const auto at = [&](const GeneralInitializer* hook) {
        return std::find(list.begin(), list.end(), hook);
    };
    EXPECT_LT(at(&gHook), at(&gSecond));
    EXPECT_LT(at(&gSecond), at(&gThird));
    GeneralInitializer::Activate();
    EXPECT_EQ(gMade, (std::vector<std::string>{"made", "gone", "second", "third"}));
}
