/*
 * Runs a whole preset control, built from a layout file, against real data sources and stored
 * presets, with the dialogs answered by a script. The tests change the group's sources as sliders
 * would, add, pick or delete presets, and then compare three places: the stored names, the
 * current-preset source and the combo box. Changing a value while a preset is chosen makes a
 * separate modified preset, and much of the code checks when that one appears and goes. The data
 * sources have to exist before the layout is loaded, and the controls have to be gone before the
 * sources are.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/controls/PresetControl.h"
#include "framework/controls/PresetsSerializer.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacComboBox.h"
#include "framework/mac/MacLabel.h"
#include "framework/mac/MacPalette.h"
#include "framework/strings/StringTable.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/framework/strings/ProgramStrings.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;
namespace Framework = Vexlo::Lumivar::Framework;

namespace {

// A palette of one preset group: the control in a row of its own, two sliders and a check box.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="320" height="160" caption="Presets" visible="true">
    <container x="0" y="0" width="320" height="30" flow="auto">
      <group flow="equal-horizontal">
        <preset-control ID="wet-brush" data-source="preset-test-current" weight="0"/>
      </group>
    </container>
    <slider x="10" y="40" width="200" height="30" min="0" max="100" step="1"
            data-source="preset-test-size" presetID="wet-brush"/>
    <slider x="10" y="80" width="200" height="30" min="0" max="1" step="0.1"
            data-source="preset-test-opacity" presetID="wet-brush"/>
    <checkbox x="10" y="120" width="100" height="20" caption="Wet" data-source="preset-test-wet"
              presetID="wet-brush"/>
  </palette>
</lumivar-ui>
)";

// Answers with a path in the source tree and always reports success, so a missing resource shows
// up when it is opened, not here.
bool program_resource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    path.FromCPtr(SourceTreePath("resources/" + std::string(name)).c_str());
    return true;
}

// Filled by the alert callback, which captures nothing and so needs a variable it can reach
// without the fixture; cleared at the start of each test.
std::vector<short> gAlerts;

class PresetControls : public EventsFixture {
protected:
    // The order matters. The strings come first because the control takes its captions from them,
    // and the new user folder keeps presets stored by an earlier test out. The installed services
    // are copied and extended, so the folder callbacks stay in place beside the alert one. The
    // layout is built last, when everything it looks up is ready.
    void SetUp() override {
        EventsFixture::SetUp();
        LoadProgramStrings();
        install_localized_resource_lookup(program_resource);
        FrameworkTestServices::freshUserFolder();
        FrameworkTestServices::layoutFolder = folder_.path();
        FrameworkServices s = framework_services();
        s.stop_alert = [](short n) { gAlerts.push_back(n); };
        install_framework_services(&s);
        gAlerts.clear();
        Build();
    }
    // The factory goes first because its controls use the serializers and the preset lists, which
    // are let go after it. The fixture's data sources are members and are destroyed later still,
    // so no control is left listening to a source that is gone.
    void TearDown() override {
        ItemFactory::finalize();
        PresetsSerializer::FinalizeInstances();
        PresetObjectList::finalizeInstances();
        install_localized_resource_lookup(nullptr);
        String::Table::instance().clear();
        EventsFixture::TearDown();
    }
    // The layout goes through a real file because the factory loads by path. Loading also sets the
    // global control pointer, which is how the test gets hold of a control it did not create. The
    // asserts leave this helper, not the calling test.
    void Build() {
        const std::string path = folder_ / "Presets.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        control = g_PresetControl;
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->getComboBox() && control->getAddButton() && control->getDeleteButton());
    }
    // The values of the group's sources, in one text.
    std::string Values() const {
        return std::to_string(size.getValue()) + "/" + std::to_string(opacity.getValue()) + "/" +
               (wet.getValue() ? "wet" : "dry");
    }
    // Adds a preset through the add dialog, its name typed in before OK.
    void Add(const std::wstring& name, DialogAnswerer& answers) {
        // The dialog's name field is bound to a source, so writing that source stands for typing.
        // Both the name and the answer must be ready before the launch, because the dialog has
        // been answered by the time the launch returns.
        auto* field = dynamic_cast<DataSource<std::wstring>*>(
            DataSourceRegistry::instance()->find("Add-Preset-Name"));
        ASSERT_TRUE(field);
        *field = name;
        answers.PressButton(AskKind::Dialog, 1);
        control->launchAddPresetDialog();
    }
    // The user's pick in the combo box.
    void Pick(const std::wstring& name) {
        // Looks the name up afresh for each pick, since positions shift as presets come and go. It
        // returns right after the notification, as the pick may change the very list being walked.
        // A name that is not listed fails the test instead of passing without a pick.
        const std::vector<std::wstring>& items = control->getComboBox()->getItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) return control->getComboBox()->notifySelectionChanged(short(i));
        ADD_FAILURE() << "no item " << std::string(name.begin(), name.end());
    }
    // Reads the names from the serializer for the group, not from the combo box. The default
    // preset is not among them, so a group without user presets gives an empty list.
    std::vector<std::wstring> Stored() {
        std::vector<std::wstring> names;
        PresetsSerializer::Instance("wet-brush")->GetPresetListNames(&names);
        return names;
    }

    // The names match the data-source attributes in the layout. Members are built before SetUp, so
    // the sources are registered when the layout looks for them. The start values are 10, 0.5 and
    // off, in fixed point for the two numbers.
    DataSource<std::wstring> current{"preset-test-current", std::wstring(), false};
    DataSource<long> size{"preset-test-size", 10 * 65536, false};
    DataSource<long> opacity{"preset-test-opacity", 32768, false};
    DataSource<bool> wet{"preset-test-wet", false, false};
    FrameworkTestServices services_;
    TestTempFolder folder_;
    PresetControl* control = nullptr;
};

TEST_F(PresetControls, MakesItsCaptionComboAndButtonsBesideItAndListensToItsGroup) {
    auto* label = dynamic_cast<Mac::Label*>(control->getLabel());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getCaption(), L"Preset:");
    // The label is a sibling of the control, not a child, so the row's flow shares the width
    // between label and combo box by their weights of 3 and 5.
    EXPECT_EQ(label->getParentPtr(), control->getParentPtr());
    EXPECT_FLOAT_EQ(label->getFlowWeight(), 3.0f);
    EXPECT_FLOAT_EQ(control->getComboBox()->getFlowWeight(), 5.0f);
    EXPECT_EQ(control->getAddButton()->getStyle(), Framework::Button::kIconic);
    EXPECT_EQ(control->getAddButton()->getTooltip(), L"Add a preset of the present settings");
    EXPECT_EQ(control->getDeleteButton()->getTooltip(), L"Delete the selected preset");
    EXPECT_EQ(control->getDefaultName(), L"Default");
    EXPECT_EQ(control->getModifiedMarker(), L" (modified)");
    // One listener for each of the two sliders and the check box that carry this group's presetID.
    EXPECT_EQ(control->listenerCount(), 3u);
    // Laid out, the buttons stand right of the combo box, 0.7 of its height square.
    const Framework::Rect combo = control->getComboBox()->getObjectRect();
    const Framework::Rect add = control->getAddButton()->getObjectRect();
    const Framework::Rect minus = control->getDeleteButton()->getObjectRect();
    // With a combo box 25 high, 25 x 0.7 = 17.5 is cut to 17. The add button then stands 4 to the
    // right and (25 - 17) / 2 = 4 down, and the delete button 17 + 2 = 19 further right.
    const long s = long(combo.height * 0.7);
    EXPECT_GT(s, 0);
    EXPECT_EQ(add, Framework::Rect(combo.x + combo.width + 4, combo.y + (combo.height - s) / 2, s, s));
    EXPECT_EQ(minus, Framework::Rect(add.x + s + 2, add.y, s, s));
}

TEST_F(PresetControls, AddsThroughTheDialogThenListsAndAppliesThePreset) {
    size = 20 * 65536;
    {
        // Each answerer lives in a block of its own, so the dialogs it lists are those of that
        // step alone.
        DialogAnswerer answers;
        Add(L"Soft", answers);
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Add Preset");
    }
    EXPECT_EQ(Stored(), std::vector<std::wstring>{L"Soft"});
    EXPECT_EQ(current.getValue(), L"Soft");
    EXPECT_EQ(control->getComboBox()->getSelectedLabel(), L"Soft");
    EXPECT_FALSE(control->isModifiedShown());
    // A second preset, then a pick of the first sets the group back.
    {
        DialogAnswerer answers;
        // Changing a value while Soft is chosen makes a modified preset. Adding under a new name
        // must work from that state too, and the new preset takes the present values, so it is
        // stored as wet.
        wet = true;
        ASSERT_FALSE(control->getModifiedName().empty());
        Add(L"Soaked", answers);
    }
    // Moves the size away from both presets, so that the 20 seen after the pick can come only from
    // the stored Soft preset.
    size = 40 * 65536;
    const std::vector<std::wstring> stored = Stored();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), L"Soaked"), 1);
    Pick(L"Soft");
    EXPECT_EQ(Values(), std::to_string(20 * 65536) + "/32768/dry");
    EXPECT_EQ(current.getValue(), L"Soft");
    // A dialog ended by Cancel adds nothing.
    {
        DialogAnswerer answers;
        auto* field = dynamic_cast<DataSource<std::wstring>*>(
            DataSourceRegistry::instance()->find("Add-Preset-Name"));
        // The name is filled in as before, so Cancel is the sole reason that nothing is stored.
        answers.Cancel(AskKind::Dialog);
        *field = L"Never";
        control->launchAddPresetDialog();
        EXPECT_TRUE(answers.failures().empty());
    }
    const std::vector<std::wstring> after = Stored();
    EXPECT_EQ(std::count(after.begin(), after.end(), L"Never"), 0);
}

TEST_F(PresetControls, ATakenNameShowsStopAlert604AndStoresNothing) {
    {
        DialogAnswerer answers;
        Add(L"Soft", answers);
    }
    // The change stores a modified copy beside Soft, so the list taken next covers both. Comparing
    // it afterwards shows that the refused name neither added an entry nor removed one.
    size = 30 * 65536;
    const std::vector<std::wstring> before = Stored();
    {
        DialogAnswerer answers;
        Add(L"Soft", answers);
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(gAlerts, std::vector<short>{604});
    EXPECT_EQ(Stored(), before);
}

TEST_F(PresetControls, AChangeKeepsOneModifiedPresetUntilAnotherIsChosen) {
    {
        DialogAnswerer answers;
        Add(L"Soft", answers);
    }
    wet = true;
    {
        DialogAnswerer answers;
        Add(L"Soaked", answers);
    }
    // Picking Soft first puts the group back to 10, 0.5 and dry, so the change that follows counts
    // as a change to Soft and not to Soaked.
    Pick(L"Soft");
    size = 50 * 65536;
    EXPECT_EQ(current.getValue(), L"Soft (modified)");
    EXPECT_EQ(control->getComboBox()->getSelectedLabel(), L"Soft (modified)");
    EXPECT_TRUE(control->isModifiedShown());
    // A second change rewrites the same modified preset.
    opacity = 65536;
    std::vector<std::wstring> stored = Stored();
    // The three are Soft, Soaked and the one modified preset; a second modified entry would make
    // four.
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), L"Soft (modified)"), 1);
    // Choosing another preset lets the modified one go and applies the choice.
    Pick(L"Soaked");
    stored = Stored();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), L"Soft (modified)"), 0);
    EXPECT_EQ(stored.size(), 2u);
    // The values are those Soaked was stored with. The size of 50 and the opacity of 1 belonged to
    // the modified preset and went with it.
    EXPECT_EQ(Values(), std::to_string(10 * 65536) + "/32768/wet");
    EXPECT_FALSE(control->isModifiedShown());
}

// A preset the user named with the marker's words is the user's: neither refreshing the list
// nor a change while it is chosen may delete or overwrite it.
TEST_F(PresetControls, AUserPresetWhoseNameHoldsTheMarkerIsKept) {
    size = 60 * 65536;
    {
        DialogAnswerer answers;
        Add(L"Soft (modified)", answers);
    }
    size = 70 * 65536;
    {
        DialogAnswerer answers;
        Add(L"Hard", answers);
    }
    Pick(L"Soft (modified)");
    // The name ends in the marker, yet the control does not take it for a modified preset: the
    // text of a name alone must not decide that.
    EXPECT_FALSE(control->isModifiedShown());
    EXPECT_EQ(size.getValue(), 60 * 65536);
    // The marker is added to the full name, so the modified copy gets a name of its own and the
    // user's preset is not written over. Picking Hard then removes the name with two markers and
    // leaves the one with a single marker.
    opacity = 0;
    EXPECT_EQ(current.getValue(), L"Soft (modified) (modified)");
    Pick(L"Hard");
    control->updatePresetList(L"Hard");
    const std::vector<std::wstring> stored = Stored();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), L"Soft (modified)"), 1);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), L"Soft (modified) (modified)"), 0);
    Pick(L"Soft (modified)");
    // The opacity is back at 32768, not the 0 set above, which shows that the stored preset kept
    // its values as well as its name.
    EXPECT_EQ(Values(), std::to_string(60 * 65536) + "/32768/dry");
}

// A preset control whose current-preset source is not there has nothing to show a modified
// preset in: it does not listen to its group, so a change stores no stray modified preset.
TEST_F(PresetControls, WithoutItsSourceItDoesNotListenToItsGroup) {
    // Removes the control that SetUp built, so that the global pointer read below belongs to the
    // new layout.
    ItemFactory::finalize();
    std::string layout = kLayout;
    const std::string bound = "data-source=\"preset-test-current\"";
    // The new name matches no registered source. If the searched text were no longer in the
    // layout, replace would throw std::out_of_range, so the test could not go on with the usual
    // source by mistake.
    layout.replace(layout.find(bound), bound.size(), "data-source=\"preset-test-absent\"");
    const std::string path = folder_ / "Unbound.xml";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(layout.c_str(), f);
    std::fclose(f);
    ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
    control = g_PresetControl;
    ASSERT_TRUE(control);
    EXPECT_EQ(control->getDataSource(), nullptr);
    EXPECT_EQ(control->listenerCount(), 0u);
    // The list is taken before the changes, and with no listeners neither change may add a
    // modified preset to it.
    const std::vector<std::wstring> before = Stored();
    size = 42 * 65536;
    wet = true;
    EXPECT_EQ(Stored(), before);
}

TEST_F(PresetControls, DeletesTheSelectedPresetButNeverTheDefaultOne) {
    {
        // The default preset is chosen: no dialog is asked.
        DialogAnswerer answers;
        control->launchDeletePresetDialog();
        EXPECT_TRUE(answers.asked().empty());
    }
    {
        DialogAnswerer answers;
        Add(L"Soft", answers);
    }
    {
        DialogAnswerer answers;
        // Adding Soft also chose it, so this time the dialog does appear. Cancel must leave the
        // preset stored.
        answers.Cancel(AskKind::Dialog);
        control->launchDeletePresetDialog();
    }
    EXPECT_EQ(Stored(), std::vector<std::wstring>{L"Soft"});
    {
        DialogAnswerer answers;
        // Button 1 is the one labelled Delete, as the dialog's first line confirms below.
        answers.PressButton(AskKind::Dialog, 1);
        control->launchDeletePresetDialog();
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Delete Preset");
        EXPECT_EQ(answers.asked()[0].lines[0], "1 \"Delete\"");
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Delete Preset");
    }
    // Once the last user preset is gone the stored list is empty and the control falls back to the
    // default name, so the current-preset source does not keep the name of a deleted preset.
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(current.getValue(), L"Default");
}

}  // namespace
