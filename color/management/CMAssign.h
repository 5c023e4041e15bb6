// Assigning a profile to a document without touching its pixels: the dialog's record, which
// offers the RGB profiles (and the document's own profile when it is none of them), the default
// profile or no colour management.
#pragma once

#include <string>
#include <vector>

#include "color/management/ColorProfiles.h"
#include "framework/data/DataSource.h"

class CMDocument;

namespace cm_names {
inline constexpr const char* kAssignList = "Dialog-CMSettings-RGBProfiles";
inline constexpr const char* kAssign = "Dialog-AssignProfile-RGBProfiles-Selected";
inline constexpr const char* kAssignDefaultCaption = "Dialog-AssignProfile-UseDefault-Caption";
inline constexpr const char* kAssignChoice = "Dialog-AssignProfile-Selector";
}  // namespace cm_names

// The key standing, in the record's own list only, for the document's profile when it is none
// of the listed ones.
inline constexpr const wchar_t* kAssignDocumentMarker =
    L"Assign*{BAAAE542-E7F4-49b3-89EC-4CEC5D2E8357}";

class AssignDialogData : public Vexlo::Lumivar::Framework::IDataListener {
public:
    explicit AssignDialogData(const CMDocument& document);
    ~AssignDialogData() override;
    AssignDialogData(const AssignDialogData&) = delete;
    AssignDialogData& operator=(const AssignDialogData&) = delete;

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;

    Source<std::vector<std::wstring>> profiles;
    Source<std::wstring> selected;
    Source<std::wstring> defaultCaption;
    Source<std::wstring> choice;  // "DefaultProfile", "SelectedProfile" or "NoProfile"
    std::wstring defaultName;
    std::wstring initialSelection;
    ProfileMap map;

    // What OK does to the document with the choice made.
    void apply(CMDocument& document) const;
    // A profile chosen in the pop-up picks the choice of that profile.
    void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource* source) override;
};

// Runs the assign dialog for the document; true when OK was pressed (the caller marks the
// document changed and shows it anew).
bool showAssignProfileDialog(CMDocument& document);
