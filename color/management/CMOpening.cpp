/*
 * Chooses the RGB profile for an opened or placed image and writes the choice into the document's
 * record. loadingRGBProfile gathers the facts from the bytes, the settings and the target,
 * decide_opening_profile reduces them to one ProfileChoice without touching a document, and the
 * switch carries it out. The questions and the conversion are shared hooks: while one is unset,
 * the decision falls through to its own rules, or a plain setProfile replaces the conversion.
 */
#include "color/management/CMOpening.h"

#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"

namespace {
ProfileQuestions gQuestions;
DocumentConversion gConvert = nullptr;

// Answers outside the enum cancel: 6 or -1 becomes kCancelOpening (5), while 0 to 5 pass
// unchanged.
short checked(short answer) {
    return answer >= kUseEmbeddedProfile && answer <= kCancelOpening ? answer
                                                                     : short(kCancelOpening);
}
}  // namespace

void install_profile_questions(const ProfileQuestions& questions) { gQuestions = questions; }
const ProfileQuestions& profile_questions() { return gQuestions; }
void install_document_conversion(DocumentConversion convert) { gConvert = convert; }

short decide_opening_profile(const OpeningFacts& f, const ProfileQuestions& q,
                             std::wstring& chosen) {
    // Profile bytes that do not open as RGB still have the default assigned.
    const short byData = f.hasData ? kAssignDefaultProfile : kDoNotColorManage;
    // Placing is settled before ask is looked at, so the mismatch question can appear even when
    // ask is false.
    if (f.placing) {
        if (f.valid && f.embedded != f.document && q.placeMismatch)
            return checked(q.placeMismatch(f.embedded, f.document));
        return kKeepDocumentProfile;
    }
    if (!f.ask) return f.valid ? kUseEmbeddedProfile : kAssignDefaultProfile;
    if (!f.valid && f.askMissing && q.missing) return checked(q.missing(f.file, chosen));
    if (f.valid && f.askMismatch && f.embedded != f.byDefault && q.mismatch)
        return checked(q.mismatch(f.file, f.embedded, f.byDefault, chosen));
    // With policy 1, a valid profile or unreadable bytes give kAssignDefaultProfile and a file
    // without bytes gives kDoNotColorManage; policy 0 differs only for a valid profile, which it
    // keeps.
    return f.rgbPolicy == 0 && f.valid ? short(kUseEmbeddedProfile) : byData;
}

bool loadingRGBProfile(CMDocument& document, const unsigned char* data, size_t length,
                       const std::wstring& file, bool ask) {
    bool convertPlaced = false;
    return loadingRGBProfile(document, nullptr, data, length, file, convertPlaced, false, ask);
}

bool loadingRGBProfile(CMDocument& document, CMDocument* target, const unsigned char* data,
                       size_t length, const std::wstring& file, bool& convertPlaced,
                       bool placing, bool ask) {
    convertPlaced = false;
    OpeningFacts f;
    f.hasData = data && length > 0;
    ICMProfile embedded;
    f.valid = f.hasData && embedded.init(data, length) && embedded.isRGB();
    f.embedded = embedded.getName();
    const std::wstring byDefault = getDefaultRGBProfilePath();
    // Without a default path the name stays empty, so an embedded profile that has a name counts
    // as a mismatch.
    if (!byDefault.empty()) f.byDefault = getDataSourceValue<std::wstring>(cm_names::kRGB);
    f.file = file;
    f.placing = placing;
    if (placing && target) f.document = target->getCurrentProfile().getName();
    f.ask = ask;
    f.askMissing = getAskIfProfileMissing();
    f.askMismatch = getAskIfProfileMismatch();
    f.rgbPolicy = getRGBOpenOptions();
    std::wstring chosen;
    const short choice = decide_opening_profile(f, profile_questions(), chosen);
    // Placing into a document: the image's profile or none is the document's too.
    CMDocument* into = placing ? target : nullptr;
    switch (choice) {
        case kUseEmbeddedProfile:
            // The conversion is tried first; only when none is installed or it fails does the
            // target take the profile with its pixels left as they are.
            if (into && !(gConvert && gConvert(*into, embedded, data, length)))
                into->setProfile(data, length);
            if (!into) document.setProfile(data, length);
            break;
        case kAssignDefaultProfile:
            document.setProfile(byDefault);
            break;
        case kDoNotColorManage:
            if (into) into->doNotColorManage(true);
            document.doNotColorManage(true);
            break;
        case kAssignChosenProfile:
            if (!chosen.empty())
                document.setProfile(CMSManager::instance().getRGBProfiles().lookup(chosen));
            break;
        case kKeepDocumentProfile:
            // The image is converted from the profile it came with into the document's.
            if (f.valid) document.setProfile(data, length);
            // A target whose profile has no name gets no conversion.
            convertPlaced = !f.document.empty();
            break;
        default:
            break;
    }
    // Cancelling matched no case above, so the record is left as it was.
    if (choice == kCancelOpening) return false;
    // setProfile does not switch enabled on, so it is done here for each choice but
    // kDoNotColorManage.
    document.enabled(choice != kDoNotColorManage);
    // Taking another profile than the file's changes the document; showing a file without a
    // profile as it is does not.
    if (choice != kUseEmbeddedProfile && choice != kDoNotColorManage) document.markChanged();
    return true;
}
