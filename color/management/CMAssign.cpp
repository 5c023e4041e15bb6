#include "color/management/CMAssign.h"

#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"

AssignDialogData::AssignDialogData(const CMDocument& document)
    : profiles(cm_names::kAssignList, {}, false),
      selected(cm_names::kAssign, std::wstring(), true),
      defaultCaption(cm_names::kAssignDefaultCaption, std::wstring(), false),
      choice(cm_names::kAssignChoice, L"DefaultProfile", false),
      map(CMSManager::instance().getRGBProfiles()) {
    // The document's own profile is offered too when it is none of the listed ones.
    const std::wstring own = document.getCurrentProfile().getName();
    if (!own.empty() && map.lookup(own).empty()) map.entries()[kAssignDocumentMarker] = own;
    LoadDSFromMap(map.entries(), profiles, selected);
    // The default as the settings have it (a stale or missing name repaired there), never an
    // empty name written back into the settings.
    defaultName = getDataSourceValue<std::wstring>(cm_names::kRGB);
    if (defaultName.empty()) defaultName = selected.getValue();
    defaultCaption =
        cm_replace(cm_string(L"CM Assign Dialog", L"Use Default"), L"{profile}", defaultName);
    choice = document.doNotColorManage() ? L"NoProfile" : L"DefaultProfile";
    initialSelection = selected.getValue();
    selected.registerForChangeNotifications(this, false);
    setDataSource(&selected);
}

void AssignDialogData::onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource*) {
    choice = L"SelectedProfile";
}

AssignDialogData::~AssignDialogData() {
    if (getDataSource()) selected.unregisterForChangeNotifications(this);
    setDataSource(nullptr);
    // The document's own entry is never remembered as the selection.
    if (map.lookup(selected.getValue()) == kAssignDocumentMarker) selected = initialSelection;
}

void AssignDialogData::apply(CMDocument& document) const {
    if (choice.getValue() == L"NoProfile") {
        document.doNotColorManage(true);
        return;
    }
    const std::wstring name =
        choice.getValue() == L"SelectedProfile" ? selected.getValue() : defaultName;
    const std::wstring path = name.empty() ? std::wstring() : map.lookup(name);
    if (path.empty()) return;
    if (path != kAssignDocumentMarker) document.setProfile(path);
    document.enabled(true);
    document.doNotColorManage(false);
}

bool showAssignProfileDialog(CMDocument& document) {
    AssignDialogData record(document);
    const bool ok = run_cm_dialog("CM Assign Profile");
    if (ok) record.apply(document);
    return ok;
}
