/*
 * Reads and edits the proofing choices through a record of named data sources. The record must
 * exist before the dialog runs, and it is still alive when the change is announced, so getters
 * called then read the values just confirmed. The getters resolve the chosen name and selection to
 * a path and an ICC intent.
 */
#include "color/management/CMProofing.h"

#include "color/management/CMDocument.h"
#include "color/management/ColorProfiles.h"

namespace {
CMDocument* (*gCurrent)() = nullptr;
}

CMDocument* current_cm_document() { return gCurrent ? gCurrent() : nullptr; }
void install_current_cm_document(CMDocument* (*lookup)()) { gCurrent = lookup; }

ProofingDialogData::ProofingDialogData()
    : profiles(cm_names::kProofingList, {}, false),
      profile(cm_names::kProofing, CMSManager::getDefaultCMYKProfile(), true),
      intent(cm_names::kProofingIntent, 2, true),
      turnOn(cm_names::kProofingOn, false, false),
      turnOnEnabled(cm_names::kProofingOnEnabled, current_cm_document() != nullptr, false) {
    LoadDSFromMap(CMSManager::instance().getProofingProfiles().entries(), profiles, profile);
    // The switch starts from the document itself, not from a stored setting.
    if (CMDocument* cm = current_cm_document()) turnOn = cm->proofing();
}

std::wstring getProofingProfile() {
    return CMSManager::instance().getProofingProfiles().lookup(
        getProofingDataSourceValue<std::wstring>(cm_names::kProofing));
}

// The default selection 2 becomes ICC intent 1, relative colorimetric.
signed char getProofingRenderingIntent() {
    return remapRenderingIntent(getProofingDataSourceValue<short>(cm_names::kProofingIntent));
}

bool showColorProofingSettingsDialog() {
    ProofingDialogData record;
    if (!run_cm_dialog("CM Color Proofing")) return false;
    if (CMDocument* cm = current_cm_document()) cm->proofing(record.turnOn.getValue());
    // Every proof transform takes the profile and intent now chosen.
    OnColorManagementChanged();
    return true;
}
