// The colour-management settings: named data sources that exist while a SettingsDialogData
// lives (the settings dialog is open, or a getter reads a setting for a moment); the persistent
// ones keep their values in the user preferences between those moments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/data/DataSource.h"

class ProfileMap;

namespace cm_names {
inline constexpr const char* kPreset = "Dialog-CMSettings-Preset-Selected";
inline constexpr const char* kIntent = "Dialog-CMSettings-Intent";
inline constexpr const char* kEngines = "Dialog-CMSettings-Engine";
inline constexpr const char* kEngine = "Dialog-CMSettings-Engine-Selected";
inline constexpr const char* kRGBList = "Dialog-CMSettings-DefaultRGB";
inline constexpr const char* kRGB = "Dialog-CMSettings-DefaultRGB-Selected";
inline constexpr const char* kCMYKList = "Dialog-CMSettings-DefaultCMYK";
inline constexpr const char* kCMYK = "Dialog-CMSettings-DefaultCMYK-Selected";
inline constexpr const char* kRGBPolicy = "Dialog-CMSettings-RGBPolicy";
inline constexpr const char* kCMYKPolicy = "Dialog-CMSettings-CMYKPolicy";
inline constexpr const char* kMismatch = "Dialog-CMSettings-MismatchProfile";
inline constexpr const char* kMissing = "Dialog-CMSettings-MissingProfile";
}  // namespace cm_names

// Fills a list source with the names of a map (in its order) and moves a selection that is not
// among them to the first name; with no names the selection stays.
void LoadDSFromMap(const std::map<std::wstring, std::wstring>& names,
                   Vexlo::Lumivar::Framework::DataSource<std::vector<std::wstring>>& list,
                   Vexlo::Lumivar::Framework::DataSource<std::wstring>& selection);
void LoadDSFromMap(const std::map<uint32_t, std::wstring>& names,
                   Vexlo::Lumivar::Framework::DataSource<std::vector<std::wstring>>& list,
                   Vexlo::Lumivar::Framework::DataSource<std::wstring>& selection);

class SettingsDialogData {
public:
    SettingsDialogData();
    SettingsDialogData(const SettingsDialogData&) = delete;
    SettingsDialogData& operator=(const SettingsDialogData&) = delete;

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;
    using Names = std::vector<std::wstring>;

    // In this order made, in the reverse destroyed.
    Source<std::wstring> preset;
    Source<short> intent;
    Source<Names> engines;
    Source<std::wstring> engine;
    Source<Names> rgbList;
    Source<std::wstring> rgb;
    Source<Names> cmykList;
    Source<std::wstring> cmyk;
    Source<short> rgbPolicy;
    Source<short> cmykPolicy;
    Source<bool> askMismatch;
    Source<bool> askMissing;
};

// The setting's value: the registered source's while one is (the open dialog's unconfirmed
// values), else a temporary record's; false, 0 or empty for a missing source or another type.
template <typename T, typename Record = SettingsDialogData>
T getDataSourceValue(const std::string& name) {
    using Vexlo::Lumivar::Framework::DataSource;
    using Vexlo::Lumivar::Framework::DataSourceRegistry;
    if (auto* found = DataSourceRegistry::instance()->find(name)) {
        // Another type: a temporary record would take the open one's names away.
        auto* s = dynamic_cast<DataSource<T>*>(found);
        return s ? s->getValue() : T{};
    }
    Record record;
    auto* s = dynamic_cast<DataSource<T>*>(DataSourceRegistry::instance()->find(name));
    return s ? s->getValue() : T{};
}

bool getAskIfProfileMismatch();
bool getAskIfProfileMissing();
signed char getRGBOpenOptions();
signed char getCMYKOpenOptions();
short getRenderingIntentSelection();
// The dialog lists the intents as perceptual, saturation, relative and absolute colorimetric;
// the ICC numbers swap the middle two.
signed char remapRenderingIntent(short selection);
signed char getRenderingIntent();
uint32_t getCMMSignature(const std::wstring& name);
uint32_t getCurrentCMMSignature();
std::wstring getDefaultRGBProfilePath();
std::wstring getDefaultCMYKProfilePath();
// The proofing profile's path (empty: none) and the proofing intent, as the proofing settings
// keep them (color/management/CMProofing.h).
std::wstring getProofingProfile();
signed char getProofingRenderingIntent();

// The alerts of the colour-management commands.
constexpr short kCMDialogMissingAlert = 610;  // a dialog's layout cannot be loaded
constexpr short kCMNoRGBProfileAlert = 611;   // nothing to convert to
constexpr short kCMNotManagedAlert = 612;     // the document holds no colour-management record

// Loads and runs a colour-management dialog of that layout; true when it was closed with OK
// (with anything else the dialog has put its sources back). False when it cannot be loaded,
// after an alert that says so.
bool run_cm_dialog(const std::string& name);

// Runs the settings dialog; true when OK changed the module, the intent or the default RGB
// profile (open documents were then told).
bool showColorManagementSettingsDialog();
// Tells every open document that its colours are to be shown anew; through the handler
// start-up installs (none: nothing to tell).
int OnColorManagementChanged();
void install_color_management_changed(void (*handler)());
// How many times the open documents were told so far.
int color_management_changes();
