/*
 * Holds the colour-management settings as named data sources and reads them back for the rest of
 * the program. While the settings dialog is open, getters see its registered sources; at other
 * times a read builds a whole temporary record, lists included. Values confirmed in the dialog are
 * compared with copies taken beforehand, and a relevant change is counted and passed to one
 * installed handler.
 */
#include "color/management/CMSettings.h"

#include <algorithm>
#include <memory>

#include "color/management/ColorProfiles.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/Dialog.h"

namespace {

namespace Fw = Vexlo::Lumivar::Framework;

void (*gChanged)() = nullptr;
int gChanges = 0;

// Names come in key order, by path or by signature, not alphabetically. With "A" and "B" listed
// and "C" selected, the selection becomes "A"; this is how a stored name whose profile has gone is
// replaced.
template <typename Map>
void fill(const Map& names, Fw::DataSource<std::vector<std::wstring>>& list,
          Fw::DataSource<std::wstring>& selection) {
    std::vector<std::wstring> shown;
    shown.reserve(names.size());
    for (const auto& entry : names) shown.push_back(entry.second);
    list = shown;
    if (!shown.empty() &&
        std::find(shown.begin(), shown.end(), selection.getValue()) == shown.end())
        selection = shown.front();
}

}  // namespace

void LoadDSFromMap(const std::map<std::wstring, std::wstring>& names,
                   Fw::DataSource<std::vector<std::wstring>>& list,
                   Fw::DataSource<std::wstring>& selection) {
    fill(names, list, selection);
}

void LoadDSFromMap(const std::map<uint32_t, std::wstring>& names,
                   Fw::DataSource<std::vector<std::wstring>>& list,
                   Fw::DataSource<std::wstring>& selection) {
    fill(names, list, selection);
}

SettingsDialogData::SettingsDialogData()
    : preset(cm_names::kPreset, CMSManager::getDefaultPreset(), true),
      intent(cm_names::kIntent, 0, true),
      engines(cm_names::kEngines, {}, false),
      engine(cm_names::kEngine, CMSManager::getDefaultCMM(), true),
      rgbList(cm_names::kRGBList, {}, true),
      rgb(cm_names::kRGB, CMSManager::getDefaultRGBProfile(), true),
      cmykList(cm_names::kCMYKList, {}, true),
      cmyk(cm_names::kCMYK, CMSManager::getDefaultCMYKProfile(), true),
      rgbPolicy(cm_names::kRGBPolicy, 0, true),
      cmykPolicy(cm_names::kCMYKPolicy, 0, true),
      askMismatch(cm_names::kMismatch, false, true),
      askMissing(cm_names::kMissing, false, true) {
    const CMSManager& manager = CMSManager::instance();
    LoadDSFromMap(manager.getCMS(), engines, engine);
    LoadDSFromMap(manager.getRGBProfiles().entries(), rgbList, rgb);
    LoadDSFromMap(manager.getCMYKProfiles().entries(), cmykList, cmyk);
}

bool getAskIfProfileMismatch() { return getDataSourceValue<bool>(cm_names::kMismatch); }
bool getAskIfProfileMissing() { return getDataSourceValue<bool>(cm_names::kMissing); }
signed char getRGBOpenOptions() {
    return (signed char)getDataSourceValue<short>(cm_names::kRGBPolicy);
}
signed char getCMYKOpenOptions() {
    return (signed char)getDataSourceValue<short>(cm_names::kCMYKPolicy);
}
short getRenderingIntentSelection() { return getDataSourceValue<short>(cm_names::kIntent); }

// Values other than 1 and 2 are not checked here, only narrowed; ICMTransform::build refuses an
// intent outside 0 to 3.
signed char remapRenderingIntent(short selection) {
    if (selection == 1) return 2;
    if (selection == 2) return 1;
    return (signed char)selection;
}

signed char getRenderingIntent() { return remapRenderingIntent(getRenderingIntentSelection()); }

// Yields 0 when no module has that name.
uint32_t getCMMSignature(const std::wstring& name) {
    for (const auto& [type, shown] : CMSManager::instance().getCMS())
        if (shown == name) return type;
    return 0;
}

uint32_t getCurrentCMMSignature() {
    return getCMMSignature(getDataSourceValue<std::wstring>(cm_names::kEngine));
}

// Empty when the selected name is not in the manager's map.
std::wstring getDefaultRGBProfilePath() {
    return CMSManager::instance().getRGBProfiles().lookup(
        getDataSourceValue<std::wstring>(cm_names::kRGB));
}

std::wstring getDefaultCMYKProfilePath() {
    return CMSManager::instance().getCMYKProfiles().lookup(
        getDataSourceValue<std::wstring>(cm_names::kCMYK));
}

// The caller's record must already exist, as the dialog works on sources found by name. A null
// button counts as a cancel, and the comparison is made while the dialog is still loaded.
bool run_cm_dialog(const std::string& name) {
    std::unique_ptr<Fw::Dialog> dialog = Fw::Dialog::load(name);
    if (!dialog) {
        // A command whose dialog cannot open says so rather than doing nothing.
        Fw::show_stop_alert(kCMDialogMissingAlert);
        return false;
    }
    Fw::Button* button = dialog->doModal();
    return button && button == dialog->getOKButton();
}

bool showColorManagementSettingsDialog() {
    SettingsDialogData record;
    // Copies taken before the dialog, because it edits these same sources. OK with only the CMYK
    // profile, a policy or an ask switch altered returns false and tells nobody.
    const std::wstring engine = record.engine.getValue(), rgb = record.rgb.getValue();
    const short intent = record.intent.getValue();
    const bool changed = run_cm_dialog("CM Settings Dialog") &&
                         (record.engine.getValue() != engine ||
                          record.intent.getValue() != intent || record.rgb.getValue() != rgb);
    if (changed) OnColorManagementChanged();
    return changed;
}

int OnColorManagementChanged() {
    // Counted before the handler runs, so the handler already sees the new number, and counted
    // even with no handler installed.
    ++gChanges;
    if (gChanged) gChanged();
    return 0;
}

void install_color_management_changed(void (*handler)()) { gChanged = handler; }

int color_management_changes() { return gChanges; }
