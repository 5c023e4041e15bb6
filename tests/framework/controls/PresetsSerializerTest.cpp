/*
 * Checks how presets travel between a group's XML file, the serializer shared under the group's ID
 * and the data sources that the group's objects follow. A test makes sources and objects bound to
 * them, then adds, selects or deletes presets and looks at the source values and the file.
 * Serializers are shared by ID, so tests call FinalizeInstances to make the next lookup read the
 * file again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/controls/PresetsSerializer.h"
#include "framework/data/DataSource.h"
#include "framework/objects/Object.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// A path that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes as
// they are, so two results can prove a file untouched.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class Presets : public ::testing::Test {
protected:
    void SetUp() override {
        folder = FrameworkTestServices::freshUserFolder() + "/Presets";
    }
    void TearDown() override {
        // The objects go before the serializers and preset lists; the sources they followed were
        // locals of the test body and have already ended.
        objects.clear();
        PresetsSerializer::FinalizeInstances();
        PresetObjectList::finalizeInstances();
    }
    // An existing folder is fine, so the result of mkdir is ignored. The temporary stream closes
    // at the end of its statement, so the file is complete on return.
    void writeGroup(const std::string& id, const std::string& body) {
        ::mkdir(folder.c_str(), 0700);
        std::ofstream(folder + "/" + id + ".xml") << "<?xml version=\"1.0\" ?>" << body;
    }
    // An object of the group following the named source, made as the item factory makes it.
    Object* member(const std::string& id, const std::string& source) {
        auto* o = new Object(nullptr);
        // Owned before the calls below, so it is freed even if one of them throws. The returned
        // pointer is good until TearDown clears the list.
        objects.emplace_back(o);
        Object::Attributes a{{"data-source", source}, {"presetID", id}};
        o->initializeAttributes(a);
        o->preCreate();
        o->create();
        o->postCreate();
        return o;
    }
    std::vector<std::wstring> names(PresetsSerializer* s) {
        // Shows that GetPresetListNames replaces the list: if it appended or did nothing, "stale"
        // would turn up in the comparison.
        std::vector<std::wstring> list{L"stale"};
        s->GetPresetListNames(&list);
        return list;
    }
    FrameworkTestServices services;
    std::string folder;
    std::vector<std::unique_ptr<Object>> objects;
};

}  // namespace

TEST_F(Presets, AStoredPresetSetsEverySourceOfItsGroup) {
    writeGroup("brushes",
               "<preset-control ID='brushes'>"
               "<preset name='PresetControlStrings|PresetsDefaultName'>"
               "<datasource name='pr-size'>12</datasource>"
               "<datasource name='pr-flag'>true</datasource></preset></preset-control>");
    DataSource<short> size("pr-size", 3, false);
    DataSource<bool> flag("pr-flag", true, false);
    DataSource<short> other("pr-other", 5, false);
    member("brushes", "pr-size");
    member("brushes", "pr-flag");
    member("other-group", "pr-other");
    PresetsSerializer* s = PresetsSerializer::Instance("brushes");
    EXPECT_EQ(s, PresetsSerializer::Instance("brushes"));
    EXPECT_EQ(s->getID(), "brushes");
    EXPECT_EQ(names(s), std::vector<std::wstring>{L"PresetControlStrings|PresetsDefaultName"});
    EXPECT_EQ(size.getValue(), 3);  // no preset chosen yet
    s->SelectNamedPreset(L"PresetControlStrings|PresetsDefaultName");
    EXPECT_EQ(size.getValue(), 12);
    EXPECT_TRUE(flag.getValue());  // "true" is no Boolean text: the value stays
    EXPECT_EQ(other.getValue(), 5);
    // An object made once a preset is chosen takes its value at once.
    DataSource<short> late("pr-size-2", 1, false);
    // Neither this name nor pr-size-2 is in the stored file, so the source of the object made next
    // stays at 1.
    s->SelectNamedPreset(L"none stored");
    member("brushes", "pr-size-2");
    EXPECT_EQ(late.getValue(), 1);
}

TEST_F(Presets, AddingUpdatesInPlaceOrAppendsAndDeletingRemovesOnlyWhatIsStored) {
    writeGroup("g", "<preset-control ID='g'><preset name='one'>"
                    "<datasource name='pr-v'>1</datasource>"
                    "<datasource name='pr-gone'>x</datasource></preset></preset-control>");
    DataSource<short> v("pr-v", 7, false);
    member("g", "pr-v");
    PresetsSerializer* s = PresetsSerializer::Instance("g");
    const std::string path = folder + "/g.xml";
    // Stores v as 7 under a new name, placed after "one". Adding "one" below, with v at 8,
    // rewrites that entry where it stands, so the order stays "one", "it's".
    ASSERT_TRUE(s->AddNamedPreset(L"it's"));
    v = 8;
    ASSERT_TRUE(s->AddNamedPreset(L"one"));
    EXPECT_FALSE(s->AddNamedPreset(L"both ' and \""));
    EXPECT_EQ(names(s), (std::vector<std::wstring>{L"one", L"it's"}));
    const std::string saved = contents(path);
    // No source is called pr-gone, yet its entry survives the update of "one". The double quotes
    // show it was written anew, as the test's own text had single ones.
    EXPECT_NE(saved.find("<datasource name=\"pr-gone\">x</datasource>"), std::string::npos);
    EXPECT_TRUE(s->DeleteNamedPreset(L"not stored"));
    EXPECT_EQ(contents(path), saved);
    // v stands at 8 here, so the 7 below has to come from the preset.
    s->SelectNamedPreset(L"it's");
    EXPECT_EQ(v.getValue(), 7);
    EXPECT_TRUE(s->DeleteNamedPreset(L"it's"));
    EXPECT_EQ(names(s), std::vector<std::wstring>{L"one"});
    PresetsSerializer::FinalizeInstances();
    EXPECT_EQ(names(PresetsSerializer::Instance("g")), std::vector<std::wstring>{L"one"});
}

// A group with no file yet keeps its presets in the user folder's presets folder, made for it,
// and its file names the group; an ID that is no plain file name writes no file at all.
TEST_F(Presets, ANewGroupSavesIntoThePresetsFolderAndNowhereElse) {
    DataSource<std::wstring> text("pr-text", L"hello", false);
    member("fresh", "pr-text");
    PresetsSerializer* s = PresetsSerializer::Instance("fresh");
    EXPECT_EQ(w_to_utf8(s->filePath()), folder + "/fresh.xml");
    EXPECT_TRUE(names(s).empty());
    ASSERT_TRUE(s->AddNamedPreset(L"mine"));
    // A bare name is looked up in the working directory, where a save without the folder would
    // land.
    EXPECT_FALSE(exists("fresh.xml"));
    PresetsSerializer::FinalizeInstances();
    // Moves the source off the stored value, so "hello" below must come from the file through the
    // new instance.
    text = L"changed";
    PresetsSerializer* again = PresetsSerializer::Instance("fresh");
    EXPECT_EQ(again->getID(), "fresh");
    again->SelectNamedPreset(L"mine");
    EXPECT_EQ(text.getValue(), L"hello");

    for (const char* id : {"../escape", "..", "a/b"}) {
        PresetsSerializer* hostile = PresetsSerializer::Instance(id);
        EXPECT_TRUE(hostile->filePath().empty()) << id;
        EXPECT_FALSE(hostile->AddNamedPreset(L"x")) << id;
    }
    // Seen from the presets folder, "../escape" would put its file here, one level up.
    EXPECT_FALSE(exists(FrameworkTestServices::userFolder + "/escape.xml"));
}

// A file cut inside an entity is refused before it is parsed; saving then keeps the file the user
// had beside the new one instead of writing over it.
TEST_F(Presets, AFileCutInsideAnEntityIsRefusedAndKeptAside) {
    // Preset "one" is complete before the cut, yet the list below is empty: the file is refused as
    // a whole.
    const std::string body = "<preset-control ID='cut'><preset name='one'>"
                             "<datasource name='pr-c'>1</datasource></preset><preset name='a&#x4";
    writeGroup("cut", body);
    const std::string path = folder + "/cut.xml";
    // Read back instead of using body, because writeGroup puts the XML declaration in front.
    const std::string before = contents(path);
    DataSource<short> c("pr-c", 5, false);
    member("cut", "pr-c");
    PresetsSerializer* s = PresetsSerializer::Instance("cut");
    EXPECT_TRUE(names(s).empty());
    s->SelectNamedPreset(L"one");
    EXPECT_EQ(c.getValue(), 5);
    ASSERT_TRUE(s->AddNamedPreset(L"two"));
    EXPECT_EQ(contents(path + ".damaged"), before);
    PresetsSerializer::FinalizeInstances();
    EXPECT_EQ(names(PresetsSerializer::Instance("cut")), std::vector<std::wstring>{L"two"});
    // A second save leaves the first file aside as it was.
    ASSERT_TRUE(PresetsSerializer::Instance("cut")->AddNamedPreset(L"three"));
    EXPECT_EQ(contents(path + ".damaged"), before);
}
