/*
 * Asks the user what to do about colour profiles while an image is opened or placed. Each question
 * builds a record of named data sources, runs the dialog laid out for it and turns the picked
 * choice into an answer code; closing without OK gives a cancel. The record has to be built before
 * the dialog runs and outlive it, since the answer is read from its sources. The CMYK question
 * instead hands back its result through the two profiles passed in.
 */
#include "color/management/CMQuestions.h"

#include "color/management/CMConvertFromCMYK.h"
#include "color/management/CMOpening.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"

namespace {

// For example, "MissingProfile" and "Selector" give "Dialog-MissingProfile-Selector".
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
    // Filling the list may move the selection to the first name, so the starting selection is
    // noted only afterwards and the listener is registered last. Registered earlier, it could take
    // that move for a pick by the user.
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
    // The constructor registers and sets a data source together, so this test tells whether there
    // is anything to undo. It runs while the selected source still exists.
    if (getDataSource()) selected.unregisterForChangeNotifications(this);
    setDataSource(nullptr);
}

void ProfileQuestionData::onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource*) {
    // Moving back to the profile selected at first does not undo the pick.
    if (selectionPicks && selected.getValue() != initialSelection) choice = L"SelectedProfile";
}

// The name is filled in only for a profile picked from the list; for the other answers the
// caller's string is left as it was. A choice that matches none of the four cancels.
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
    // Cleared first, so that a cancel cannot leave an earlier name behind.
    chosen.clear();
    ProfileQuestionData record("ProfileMismatch", file, byDefault, embedded);
    const short a =
        run_cm_dialog("CM Mismatch Profile") ? record.answer(chosen) : short(kCancelOpening);
    // This question offers no "none".
    return a == kDoNotColorManage ? short(kCancelOpening) : a;
}

PlaceMismatchData::PlaceMismatchData(const std::wstring& image, const std::wstring& document)
    : imageCaption("Dialog-PlaceProfileMismatch-UseImage-Caption", std::wstring(), false),
      documentCaption("Dialog-PlaceProfileMismatch-UseDocument-Caption", std::wstring(), false),
      choice("Dialog-PlaceProfileMismatch-Selector", L"DocumentProfile", false) {
    const std::wstring group = L"CM Place Profile Mismatch Dialog";
    documentCaption = cm_replace(cm_string(group, L"Use Document"), L"{profile}", document);
    imageCaption = cm_replace(cm_string(group, L"Use Image"), L"{profile}", image);
}

// The choice starts as "DocumentProfile", so OK pressed at once keeps the document's profile.
short PlaceMismatchData::answer() const {
    const std::wstring& c = choice.getValue();
    if (c == L"NoProfile") return kDoNotColorManage;
    if (c == L"ImageProfile") return kUseEmbeddedProfile;
    if (c == L"DocumentProfile") return kKeepDocumentProfile;
    return kCancelOpening;
}

short showPlaceProfileMismatchDialog(const std::wstring& image, const std::wstring& document) {
    PlaceMismatchData record(image, document);
    return run_cm_dialog("CM Place Profile Mismatch") ? record.answer() : short(kCancelOpening);
}

namespace {

constexpr const wchar_t* kCMYKGroup = L"CM Convert From CMYK Dialog";

// The default's entry named as the default; made under its path (empty: none) when missing.
std::wstring label_default(ProfileMap& map, const std::wstring& path) {
    // A reference into the map, so the new label is what the list later shows and what lookup must
    // match. A path the map lacks gets an entry with an empty name here.
    std::wstring& name = map.entries()[path];
    name = cm_replace(cm_string(kCMYKGroup, L"Default Profile"), L"{profileName}", name);
    return name;
}

}  // namespace

ConvertFromCMYKData::ConvertFromCMYKData(const std::wstring& document,
                                         const std::wstring& embedded)
    : info("Dialog-CMConvertFromCMYK-Info", std::wstring(), false),
      rgbList("Dialog-CMConvertFromCMYK-RGBProfiles", {}, false),
      rgb("Dialog-CMConvertFromCMYK-RGBProfiles-Selected", std::wstring(), false),
      cmykList("Dialog-CMConvertFromCMYK-CMYKProfiles", {}, false),
      cmyk("Dialog-CMConvertFromCMYK-CMYKProfiles-Selected", std::wstring(), false),
      rgbProfiles(CMSManager::instance().getRGBProfiles()),
      cmykProfiles(CMSManager::instance().getCMYKProfiles()) {
    // The maps are the record's own copies, so the labels do not reach the manager's. The
    // selection has to take the label before the list is filled; otherwise it would not be among
    // the names and would move to the first one.
    rgb = label_default(rgbProfiles, getDefaultRGBProfilePath());
    LoadDSFromMap(rgbProfiles.entries(), rgbList, rgb);
    std::wstring pick = label_default(cmykProfiles, getDefaultCMYKProfilePath());
    // The image's own profile replaces a default that has no path of its own.
    if (!embedded.empty())
        pick = cmykProfiles.entries()[std::wstring()] =
            cm_replace(cm_string(kCMYKGroup, L"Embedded Profile"), L"{profileName}", embedded);
    // With an embedded profile, its label sits under the empty path, sorts first in the list and
    // is the one selected.
    cmyk = pick;
    LoadDSFromMap(cmykProfiles.entries(), cmykList, cmyk);
    info = cm_replace(cm_string(kCMYKGroup, L"Info"), L"{documentName}", document);
}

// The empty path stands for a profile without a file. For RGB that closes the profile; for CMYK it
// leaves the caller's open profile as it is. A file that cannot be opened also leaves its profile
// closed, since init closes before it reads.
void ConvertFromCMYKData::apply(ICMProfile& cmykProfile, ICMProfile& rgbProfile) const {
    const std::wstring rgbPath = rgbProfiles.lookup(rgb.getValue());
    if (rgbPath.empty())
        rgbProfile.close();
    else
        rgbProfile.init(rgbPath);
    const std::wstring cmykPath = cmykProfiles.lookup(cmyk.getValue());
    if (!cmykPath.empty()) cmykProfile.init(cmykPath);
}

bool getCMYKConvertProfiles(const std::wstring& document, bool embedded, ICMProfile& cmyk,
                            ICMProfile& rgb) {
    // The embedded name is taken from the caller's profile before the dialog, and on a cancel both
    // profiles stay untouched.
    ConvertFromCMYKData record(document, embedded ? cmyk.getName() : std::wstring());
    if (!run_cm_dialog("CM Convert From CMYK")) return false;
    record.apply(cmyk, rgb);
    return true;
}

void install_profile_question_dialogs() {
    ProfileQuestions q;
    q.missing = showMissingProfileDialog;
    q.mismatch = showProfileMismatchDialog;
    q.placeMismatch = showPlaceProfileMismatchDialog;
    install_profile_questions(q);
    install_cmyk_question(getCMYKConvertProfiles);
}
