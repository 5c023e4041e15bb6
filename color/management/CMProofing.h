// The proofing settings: the profile documents are proofed on and its rendering intent, kept in
// the user preferences, and the dialog that sets them and switches proofing of the current
// document.
#pragma once

#include <string>

#include "color/management/CMSettings.h"

class CMDocument;

namespace cm_names {
inline constexpr const char* kProofingList = "Dialog-CMProofing-Profiles";
inline constexpr const char* kProofing = "Dialog-CMProofing-Profiles-Selected";
inline constexpr const char* kProofingIntent = "Dialog-CMProofing-RenderingIntent";
inline constexpr const char* kProofingOn = "Dialog-CMProofing-TurnOn";
inline constexpr const char* kProofingOnEnabled = "Dialog-CMProofing-TurnOn-Enabled";
}  // namespace cm_names

// The sources exist while a record does: the dialog is open, or a getter reads a setting.
class ProofingDialogData {
public:
    ProofingDialogData();
    ProofingDialogData(const ProofingDialogData&) = delete;
    ProofingDialogData& operator=(const ProofingDialogData&) = delete;

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;

    Source<std::vector<std::wstring>> profiles;
    Source<std::wstring> profile;
    Source<short> intent;  // a selection as the settings' intents are listed
    Source<bool> turnOn;
    Source<bool> turnOnEnabled;
};

template <typename T>
T getProofingDataSourceValue(const std::string& name) {
    return getDataSourceValue<T, ProofingDialogData>(name);
}

// Runs the proofing settings; true when OK was pressed (the current document then proofs as the
// switch says and every open document was told).
bool showColorProofingSettingsDialog();
// The current document's record (null: none); through the lookup start-up installs.
CMDocument* current_cm_document();
void install_current_cm_document(CMDocument* (*lookup)());
