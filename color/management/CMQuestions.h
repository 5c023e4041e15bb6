// The questions asked while an RGB file is read: its profile is missing, or it differs from the
// default one. Each is a dialog whose record lives while it is asked; each answers a
// ProfileChoice (color/management/CMOpening.h), the choice picked or a cancel.
#pragma once

#include <string>
#include <vector>

#include "framework/data/DataSource.h"

// The record of one question; its sources are named "Dialog-" kind "-" and their part.
class ProfileQuestionData : public Vexlo::Lumivar::Framework::IDataListener {
public:
    // kind: "MissingProfile" or "ProfileMismatch".
    ProfileQuestionData(const std::string& kind, const std::wstring& info,
                        const std::wstring& byDefault, const std::wstring& embedded);
    ~ProfileQuestionData() override;

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;

    Source<std::wstring> info;
    Source<std::wstring> embeddedCaption;
    Source<std::vector<std::wstring>> profiles;
    Source<std::wstring> selected;
    Source<std::wstring> defaultCaption;
    Source<std::wstring>
        choice;  // "EmbeddedProfile", "DefaultProfile", "SelectedProfile", "NoProfile"
    std::wstring initialSelection;
    // Whether picking another profile in the list picks "SelectedProfile" (the missing question).
    bool selectionPicks = false;

    // The answer OK gives with the choice made (the chosen name filled for a chosen profile).
    short answer(std::wstring& chosen) const;
    void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource* source) override;
};

// The two questions as the opening decision asks them; a layout that cannot be loaded cancels.
short showMissingProfileDialog(const std::wstring& file, std::wstring& chosen);
short showProfileMismatchDialog(const std::wstring& file, const std::wstring& embedded,
                                const std::wstring& byDefault, std::wstring& chosen);
// Installs both as the opening decision's questions.
void install_profile_question_dialogs();
