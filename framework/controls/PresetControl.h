// The control ("preset-control") with which the user keeps named presets of a group of
// controls, those whose "presetID" is its "ID": a caption, a combo box of the group's presets,
// an add and a delete button, made beside it in its parent. Choosing a preset sets the
// group's data sources from it; changing one of them afterwards keeps the present values as a
// temporary modified preset, selected in place of the one they came from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Button;
class ComboBox;

class PresetControl : public Object {
public:
    // Hears one source of the group.
    class PresetObjectsListener : public IDataListener {
    public:
        void onSourceChanged(const IDataSource* source) override;
        virtual void attach(PresetControl* control) { mControl = control; }

    private:
        PresetControl* mControl = nullptr;
    };
    class ClickAddPresetButton : public EventResponder {
    public:
        explicit ClickAddPresetButton(PresetControl* control) : mControl(control) {}
        void onClick(const IEventSender*, const IEventArguments*) override;

    private:
        PresetControl* mControl;
    };
    class ClickDeletePresetButton : public EventResponder {
    public:
        explicit ClickDeletePresetButton(PresetControl* control) : mControl(control) {}
        void onClick(const IEventSender*, const IEventArguments*) override;

    private:
        PresetControl* mControl;
    };

    explicit PresetControl(IFrameworkObject* parent);
    ~PresetControl() override;

    void initializeAttributes(Attributes& attributes) override;
    // Lists the presets, selects the default one and makes the parts.
    void create() override;
    // Puts the buttons, their pictures sized to the combo box, at its right.
    bool layout() override;
    // The current preset's name changed: lists the presets and applies it.
    void onSourceChanged(const IDataSource* source) override;
    // Listens once to every source of the group.
    virtual void subscribe();
    void unsubscribe();

    bool addPreset(const std::wstring& name);
    bool deletePreset(const std::wstring& name);
    bool nameIsUnique(const std::wstring& name);
    void updatePresetList(const std::wstring& name);
    void launchAddPresetDialog();
    void launchDeletePresetDialog();
    void createUI();

    const std::string& getPresetGroupID() const { return mPresetGroupID; }
    Object* getLabel() const { return mLabel; }
    ComboBox* getComboBox() const { return mCombo; }
    Button* getAddButton() const { return mAddButton; }
    Button* getDeleteButton() const { return mDeleteButton; }
    const std::vector<std::wstring>& getPresetNames() const { return mPresetNames; }
    const std::wstring& getDefaultName() const { return mDefaultName; }
    const std::wstring& getModifiedMarker() const { return mModifiedMarker; }
    bool isModifiedShown() const { return mModifiedShown; }
    // The modified preset this control keeps; empty while there is none.
    const std::wstring& getModifiedName() const { return mModifiedName; }
    size_t listenerCount() const { return mListeners.size(); }

private:
    // The group's stored names with the shown form of each (a string-table path shows as its
    // text).
    void readNames(std::vector<std::wstring>& stored, std::vector<std::wstring>& shown);
    // The stored name of a shown one; the shown one when none is stored under it.
    std::wstring storedName(const std::wstring& shown);
    void setCurrent(const std::wstring& name);

    std::string mPresetGroupID;
    Object* mLabel = nullptr;
    ComboBox* mCombo = nullptr;
    Button* mAddButton = nullptr;
    Button* mDeleteButton = nullptr;
    long mSpacing = 2;
    bool mModifiedShown = false;
    bool mUpdating = false;
    std::vector<std::wstring> mPresetNames;
    DataSource<std::vector<std::wstring>> mNamesSource{"PresetList-Combobox-Content", {}, false};
    DataSource<std::wstring> mNewNameSource{"Add-Preset-Name", std::wstring(), false};
    std::wstring mDefaultName;
    std::wstring mDefaultKey = L"PresetControlStrings|PresetsDefaultName";
    std::wstring mModifiedMarker;
    // The exact name of the modified preset this control stored: a preset the user named with
    // the marker's words is the user's and stays.
    std::wstring mModifiedName;
    std::vector<std::unique_ptr<PresetObjectsListener>> mListeners;
    ClickAddPresetButton mAddResponder{this};
    ClickDeletePresetButton mDeleteResponder{this};
};

// The preset control made last; null once it is gone.
extern PresetControl* g_PresetControl;

// The stop alert for a preset name already in use.
constexpr short kPresetNameTakenAlert = 604;

}  // namespace Vexlo::Lumivar::Framework
