#include "color/management/CMQuestions.h"

#include "color/management/CMOpening.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"

namespace {

std::string named(const std::string& kind, const char* part) {
    return "Dialog-" + kind + "-" + part;
}

std::wstring group_of(const std::string& kind) {
    return kind == "MissingProfile" ? L"CM Missing Profile Dialog" : L"CM Profile Mismatch Dialog";
}

}  // namespace

ProfileQuestionData::ProfileQuestionData(const std::string& kind, const std::wstring& file,
                                         const std::wstring& byDefault,
                                         const std::wstring& embedded)
    : info(named(kind, "DocInfo-Caption"), std::wstring(), false),
      embeddedCaption(named(kind, "UseEmbedded-Caption"), std::wstring(), false),
      profiles("Dialog-CMSettings-RGBProfiles", {}, false),
      selected(named(kind, "RGBProfiles-Selected"), std::wstring(), true),
      defaultCaption(named(kind, "UseDefault-Caption"), std::wstring(), false),
      choice(named(kind, "Selector"), L"DefaultProfile", false) {
    LoadDSFromMap(CMSManager::instance().getRGBProfiles().entries(), profiles, selected);
    initialSelection = selected.getValue();
    const std::wstring group = group_of(kind);
    const std::wstring shownDefault = byDefault.empty() ? initialSelection : byDefault;
    info = cm_replace(cm_string(group, kind == "MissingProfile" ? L"Missing Profile Info1"
                                                                : L"Profile Mismatch Info1"),
                      L"{fullname}", file);
    defaultCaption = cm_replace(cm_string(group, L"Use Default"), L"{profile}", shownDefault);
    if (!embedded.empty())
        embeddedCaption = cm_replace(cm_string(group, L"Use Embedded"), L"{profile}", embedded);
    if (kind == "MissingProfile") {
        selectionPicks = true;
        selected.registerForChangeNotifications(this, false);
        setDataSource(&selected);
    }
}

ProfileQuestionData::~ProfileQuestionData() {
    if (getDataSource()) selected.unregisterForChangeNotifications(this);
    setDataSource(nullptr);
}

void ProfileQuestionData::onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource*) {
    // Moving back to the profile selected at first does not undo the pick.
    if (selectionPicks && selected.getValue() != initialSelection) choice = L"SelectedProfile";
}

short ProfileQuestionData::answer(std::wstring& chosen) const {
    const std::wstring& c = choice.getValue();
    if (c == L"EmbeddedProfile") return kUseEmbeddedProfile;
    if (c == L"DefaultProfile") return kAssignDefaultProfile;
    if (c == L"NoProfile") return kDoNotColorManage;
    if (c == L"SelectedProfile") {
        chosen = selected.getValue();
        return kAssignChosenProfile;
    }
    return kCancelOpening;
}

short showMissingProfileDialog(const std::wstring& file, std::wstring& chosen) {
    ProfileQuestionData record("MissingProfile", file,
                               getDataSourceValue<std::wstring>(cm_names::kRGB), std::wstring());
    return run_cm_dialog("CM Missing Profile") ? record.answer(chosen) : short(kCancelOpening);
}

short showProfileMismatchDialog(const std::wstring& file, const std::wstring& embedded,
                                const std::wstring& byDefault, std::wstring& chosen) {
    chosen.clear();
    ProfileQuestionData record("ProfileMismatch", file, byDefault, embedded);
    const short a =
        run_cm_dialog("CM Mismatch Profile") ? record.answer(chosen) : short(kCancelOpening);
    // This question offers no "none".
    return a == kDoNotColorManage ? short(kCancelOpening) : a;
}

void install_profile_question_dialogs() {
    ProfileQuestions q;
    q.missing = showMissingProfileDialog;
    q.mismatch = showProfileMismatchDialog;
    install_profile_questions(q);
}
