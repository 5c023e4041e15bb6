// Converting the current document's pixels and colours to another profile: the dialog's record,
// which offers the RGB profiles as targets, the colour-matching modules, the rendering intent and
// whether the layers are merged into the background first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/data/DataSource.h"

class CMDocument;

namespace cm_names {
inline constexpr const char* kConvertCurrent = "Dialog-CMConvertToProfile-Current";
inline constexpr const char* kConvertList = "Dialog-CMSettings-RGBProfiles";
inline constexpr const char* kConvert = "Dialog-CMConvertToProfile-RGBProfiles-Selected";
inline constexpr const char* kConvertEngines = "Dialog-CMConvertToProfile-Engine";
inline constexpr const char* kConvertEngine = "Dialog-CMConvertToProfile-Engine-Selected";
inline constexpr const char* kConvertIntent = "Dialog-CMConvertToProfile-Intent";
inline constexpr const char* kConvertFlatten = "Dialog-CMConvertToProfile-Flatten";
}  // namespace cm_names

// What OK asks for: the target's path (empty: nothing to convert to), the module, the ICC intent
// and whether the layers are merged first.
struct ConvertRequest {
    std::wstring path;
    uint32_t cmm = 0;
    int intent = 0;
    bool flatten = true;
};

class ConvertDialogData {
public:
    explicit ConvertDialogData(const CMDocument& document);
    ConvertDialogData(const ConvertDialogData&) = delete;
    ConvertDialogData& operator=(const ConvertDialogData&) = delete;

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;

    Source<std::wstring> current;
    Source<std::vector<std::wstring>> profiles;
    Source<std::wstring> selected;
    Source<std::vector<std::wstring>> engines;
    Source<std::wstring> engine;
    Source<short> intent;  // a selection as the settings' intents are listed
    Source<bool> flatten;

    // The request the record's values make.
    ConvertRequest request() const;
};

// Runs the convert dialog for the document; true when OK was pressed with a target that has a
// path, the request then filled in (the caller converts the document).
bool showConvertToProfileDialog(const CMDocument& document, ConvertRequest& request);
