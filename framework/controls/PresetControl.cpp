/*
 * Keeps the combo box, the stored presets and the group's data sources in step. The hub is the
 * control's own data source, which holds the shown name of the current preset: a new value there
 * leads through onSourceChanged to updatePresetList, which rebuilds the list and has the
 * PresetsSerializer load the preset into the group's sources. In the other direction, a listener
 * on each source stores the changed values as a modified preset and makes that one current.
 * mUpdating keeps the first path from setting off the second, and mModifiedName with
 * mModifiedShown decides how long the modified preset lives.
 */
#include "framework/controls/PresetControl.h"

#include <cwchar>

#include "framework/FrameworkServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/Dialog.h"
#include "framework/controls/PresetsSerializer.h"
#include "framework/items/ItemFactory.h"
#include "framework/strings/StringTable.h"

namespace Vexlo::Lumivar::Framework {

PresetControl* g_PresetControl = nullptr;

namespace {
ObjectCreator<PresetControl> gPresetControlCreator("preset-control");

constexpr wchar_t kGroup[] = L"PresetControlStrings";
constexpr wchar_t kNamePlace[] = L"{presetName}";

std::wstring text_of(const wchar_t* key) { return String::Table::instance().getString(kGroup, key); }

// The modified preset's name for a preset's name.
std::wstring modified_name(const std::wstring& name) {
    std::wstring text = text_of(L"PresetsModifiedString");
    const size_t at = text.find(kNamePlace);
    // A text without the place for the name is used as it stands.
    if (at != std::wstring::npos) text.replace(at, std::wcslen(kNamePlace), name);
    return text;
}

// A stored name as it shows: a group and key of the string tables as their text.
std::wstring shown_name(const std::wstring& stored) {
    // The bar parts a string group from its key, as in "PresetControlStrings|PresetsDefaultName".
    // A name without one is shown unchanged, and so is a path for which the table gives no text.
    if (stored.find(L'|') == std::wstring::npos) return stored;
    const std::wstring text = String::Table::instance().getString(stored, L'|');
    return text.empty() ? stored : text;
}
}  // namespace

void PresetControl::PresetObjectsListener::onSourceChanged(const IDataSource*) {
    PresetControl* c = mControl;
    // While updatePresetList loads a preset, the sources change as well. Without the mUpdating
    // test, each of those changes would be stored as a modification by the user.
    if (!c || !c->mCombo || c->mUpdating) return;
    const std::wstring current = c->mCombo->getSelectedLabel();
    std::wstring name;
    if (c->mModifiedShown) {
        // The modified preset is kept again with the values as they are now.
        name = c->mModifiedName;
        // AddNamedPreset writes over the values of the present sources but removes nothing, so the
        // old preset is deleted first and no value of a source that has left the group stays
        // behind.
        c->deletePreset(name);
    } else {
        name = modified_name(current.empty() ? c->mDefaultName : current);
    }
    // The name is recorded and the preset stored before it is made current. onSourceChanged
    // compares the new current name with mModifiedName, and on a mismatch updatePresetList would
    // treat the modified preset as left behind and delete it.
    c->mModifiedName = name;
    c->addPreset(name);
    c->setCurrent(name);
}

void PresetControl::ClickAddPresetButton::onClick(const IEventSender*, const IEventArguments*) {
    mControl->launchAddPresetDialog();
}

void PresetControl::ClickDeletePresetButton::onClick(const IEventSender*, const IEventArguments*) {
    mControl->launchDeletePresetDialog();
}

PresetControl::PresetControl(IFrameworkObject* parent) : Object(parent) {}

PresetControl::~PresetControl() {
    unsubscribe();
    // A control made later may have taken the global over, so it is cleared just when it still
    // points here.
    if (g_PresetControl == this) g_PresetControl = nullptr;
}

void PresetControl::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    if (!a["ID"].empty()) mPresetGroupID = a["ID"];
    mDefaultName = String::Table::instance().getString(mDefaultKey, L'|');
    // The marker is the modified text with an empty name put in.
    mModifiedMarker = modified_name(std::wstring());
}

void PresetControl::create() {
    Object::create();
    // The list is filled before the combo box that shows it is made. The empty name matches no
    // preset, so the default one is selected.
    updatePresetList(std::wstring());
    createUI();
    // From here on, an object that joins a preset group makes this control subscribe again,
    // through PresetObjectList::add.
    g_PresetControl = this;
}

void PresetControl::createUI() {
    IFrameworkObject* parent = mParent;
    if (!parent) return;
    ItemFactory* factory = ItemFactory::instance();

    if (auto* label = dynamic_cast<Object*>(factory->createObject("label", parent))) {
        mLabel = label;
        label->setCaption(text_of(L"PresetsComboCaption"));
        label->setFlowWeight(3.0f);
        label->setTextAlignment(short(TextAlignment::kRight));
        label->create();
    }

    if (auto* combo = dynamic_cast<ComboBox*>(factory->createObject("combo", parent))) {
        mCombo = combo;
        combo->setFlowWeight(5.0f);
        Attributes attributes;
        // The items come from the list mNamesSource publishes under this name, and the selection
        // is tied to the control's own data source, the one onSourceChanged reads.
        attributes["items"] = "data-source:PresetList-Combobox-Content";
        attributes["data-source"] = getDataSourceName();
        combo->initializeAttributes(attributes);
        combo->preCreate();
        combo->create();
    }

    auto make_button = [&](IEventResponder* responder, const wchar_t* tooltip) -> Button* {
        auto* button = dynamic_cast<Button*>(factory->createObject("button", parent));
        if (!button) return nullptr;
        button->setFlowWeight(1.0f);
        // The rectangle is a placeholder: layout() gives the button its place and size once the
        // combo box has its own.
        button->create(Rect(0, 0, 1, 1), Button::kIconic, nullptr, false);
        button->clickEvent()->registerForEvent(responder);
        button->setImageAlign(Button::kAlignSizeToFit);
        button->setTooltip(text_of(tooltip));
        button->showBackgroundImages(false);
        return button;
    };
    mAddButton = make_button(&mAddResponder, L"PresetsAddTooltip");
    mDeleteButton = make_button(&mDeleteResponder, L"PresetsDeleteTooltip");
}

bool PresetControl::layout() {
    if (!Object::layout()) return false;
    if (!mCombo) return true;
    const Rect combo = mCombo->getObjectRect();
    // The buttons are squares of 70 percent of the combo box's height, centred on it. A height of
    // 22 gives s = 15 and a top 3 below the combo box's; with mSpacing 2 the first button starts 4
    // past its right edge and the second 21 past it.
    const long s = long(double(combo.height) * 0.7);
    const long top = combo.y + (combo.height - s) / 2;
    long x = combo.x + combo.width + 2 * mSpacing;
    const std::pair<Button*, const wchar_t*> buttons[] = {{mAddButton, L"Presets/add.png"},
                                                         {mDeleteButton, L"Presets/minus.png"}};
    for (const auto& [button, image] : buttons) {
        if (!button) continue;
        NativePicture* picture = load_picture(getImagePath(std::wstring(image)), s);
        button->setPicture(picture);
        free_picture(picture);
        button->moveAndSize(x, top, s, s);
        x += s + mSpacing;
    }
    return true;
}

// The two vectors run in parallel: shown[i] is the display form of stored[i]. storedName and
// updatePresetList rely on this to get from one to the other by index.
void PresetControl::readNames(std::vector<std::wstring>& stored, std::vector<std::wstring>& shown) {
    stored.clear();
    PresetsSerializer::Instance(mPresetGroupID)->GetPresetListNames(&stored);
    shown.clear();
    for (const std::wstring& name : stored) shown.push_back(shown_name(name));
}

// If two stored names show the same text, the first one is taken.
std::wstring PresetControl::storedName(const std::wstring& shown) {
    std::vector<std::wstring> stored, names;
    readNames(stored, names);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == shown) return stored[i];
    return shown;
}

void PresetControl::updatePresetList(const std::wstring& name) {
    const bool isDefault = name == mDefaultName;
    std::vector<std::wstring> stored;
    readNames(stored, mPresetNames);
    // The modified preset lives until another preset is chosen: only the one this control
    // stored goes, never a preset whose name merely holds the marker's words.
    if (!mModifiedShown && !mModifiedName.empty()) {
        for (size_t i = 0; i < stored.size(); ++i)
            if (stored[i] == mModifiedName) {
                // The entry goes from the file and from both vectors, so that the indices still
                // agree in the search below.
                deletePreset(stored[i]);
                stored.erase(stored.begin() + long(i));
                mPresetNames.erase(mPresetNames.begin() + long(i));
                break;
            }
        mModifiedName.clear();
    }
    std::wstring chosen;
    if (!name.empty())
        for (size_t i = 0; i < mPresetNames.size(); ++i)
            if (mPresetNames[i] == name) {
                chosen = stored[i];
                break;
            }
    mNamesSource = mPresetNames;
    mUpdating = true;
    PresetsSerializer* presets = PresetsSerializer::Instance(mPresetGroupID);
    // The serializer is given the stored name, not the shown one. The default name, an empty name
    // and an unknown one all select mDefaultKey; if nothing is stored under that key, the sources
    // keep their values.
    presets->SelectNamedPreset(!chosen.empty() && !isDefault ? chosen : mDefaultKey);
    mUpdating = false;
}

void PresetControl::onSourceChanged(const IDataSource* source) {
    auto* current = dynamic_cast<const DataSource<std::wstring>*>(source);
    if (!current) return;
    // This is settled before the list is updated, because updatePresetList deletes the modified
    // preset when the flag is false. Going from the modified preset to "Warm" thus drops the
    // modified one and loads "Warm".
    mModifiedShown = !mModifiedName.empty() && current->getValue() == mModifiedName;
    updatePresetList(current->getValue());
}

void PresetControl::setCurrent(const std::wstring& name) {
    if (auto* current = dynamic_cast<DataSource<std::wstring>*>(getDataSource())) *current = name;
}

bool PresetControl::addPreset(const std::wstring& name) {
    return PresetsSerializer::Instance(mPresetGroupID)->AddNamedPreset(name);
}

bool PresetControl::deletePreset(const std::wstring& name) {
    return PresetsSerializer::Instance(mPresetGroupID)->DeleteNamedPreset(name);
}

bool PresetControl::nameIsUnique(const std::wstring& name) {
    std::vector<std::wstring> stored, shown;
    readNames(stored, shown);
    // The comparison is with the shown names, since two presets that look alike in the combo box
    // could not be told apart there.
    for (const std::wstring& existing : shown)
        if (existing == name) return false;
    return true;
}

void PresetControl::launchAddPresetDialog() {
    std::unique_ptr<Dialog> dialog = Dialog::load("Add Preset");
    if (!dialog) return;
    Button* button = dialog->doModal();
    const std::wstring name = mNewNameSource.getValue();
    if (!button || button != dialog->getOKButton() || name.empty()) return;
    // The name was copied above, so the source can be emptied here; a name refused below as taken
    // does not linger in it.
    mNewNameSource = std::wstring();
    if (!nameIsUnique(name)) {
        show_stop_alert(kPresetNameTakenAlert);
        return;
    }
    if (addPreset(name)) setCurrent(name);
}

void PresetControl::launchDeletePresetDialog() {
    const std::wstring current = mCombo ? mCombo->getSelectedLabel() : std::wstring();
    // The default preset cannot be deleted, and with no selection there is nothing to delete.
    if (current.empty() || current == mDefaultName) return;
    std::unique_ptr<Dialog> dialog = Dialog::load("Delete Preset");
    if (!dialog) return;
    Button* button = dialog->doModal();
    if (!button || button != dialog->getOKButton()) return;
    // The combo box gives the shown name, while the file knows the preset by its stored one.
    const std::wstring stored = storedName(current);
    deletePreset(stored);
    if (stored == mModifiedName) mModifiedName.clear();
    mModifiedShown = false;
    setCurrent(mDefaultName);
}

void PresetControl::subscribe() {
    const std::set<IFrameworkObject*> objects =
        PresetObjectList::instance(mPresetGroupID)->getPresetObjects();
    if (objects.empty()) return;
    // This runs again whenever an object joins a group, so the old listeners go first; otherwise a
    // source would be heard twice.
    unsubscribe();
    for (IFrameworkObject* member : objects) {
        auto* object = dynamic_cast<Object*>(member);
        IDataSource* source = object ? object->getDataSource() : nullptr;
        if (!source) continue;
        auto listener = std::make_unique<PresetObjectsListener>();
        listener->attach(this);
        source->registerForChangeNotifications(listener.get(), false);
        // The sources hold the listener's address. It lives on the heap, so it stays put when the
        // vector grows.
        mListeners.push_back(std::move(listener));
    }
    // The current preset is applied again so that objects which joined since the last time also
    // take their values from it. Without a data source the cast there gives null and nothing
    // happens.
    onSourceChanged(getDataSource());
}

void PresetControl::unsubscribe() {
    // The listeners are unregistered before the vector destroys them, so that no source is left
    // calling a deleted one.
    for (const auto& listener : mListeners)
        if (IDataSource* source = listener->getDataSource())
            source->unregisterForChangeNotifications(listener.get());
    mListeners.clear();
}

}  // namespace Vexlo::Lumivar::Framework
