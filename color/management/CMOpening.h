// The profile an RGB document takes when it is read from a file: the one the file carries, the
// default one, one the user chooses, or none; asked through the profile questions start-up
// installs, decided by the settings' policy where no question is asked.
#pragma once

#include <cstddef>
#include <string>

class CMDocument;
class ICMProfile;

// The answers of the opening decision and of its questions.
enum ProfileChoice : short {
    kUseEmbeddedProfile = 0,  // placing: the placed image's profile
    kAssignDefaultProfile = 1,
    kDoNotColorManage = 2,
    kAssignChosenProfile = 3,  // the name the question chose
    kKeepDocumentProfile = 4,  // placing only: the placed image is converted into it
    kCancelOpening = 5,
};

// The questions; each answers a ProfileChoice (the chosen name filled for
// kAssignChosenProfile). A question left null is not asked: the policy decides instead.
struct ProfileQuestions {
    short (*missing)(const std::wstring& file, std::wstring& chosen) = nullptr;
    short (*mismatch)(const std::wstring& file, const std::wstring& embedded,
                      const std::wstring& byDefault, std::wstring& chosen) = nullptr;
    short (*placeMismatch)(const std::wstring& embedded, const std::wstring& document) = nullptr;
};
void install_profile_questions(const ProfileQuestions& questions);
const ProfileQuestions& profile_questions();

// What the decision knows of the file, the settings and (placing) the current document.
struct OpeningFacts {
    bool hasData = false;  // the file carries profile bytes
    bool valid = false;    // and they open as an RGB profile
    std::wstring file, embedded, byDefault, document;
    bool placing = false, ask = false, askMissing = false, askMismatch = false;
    signed char rgbPolicy = 0;  // 0 uses a valid embedded profile, anything else the default
};

// The choice, asking where the facts call for a question; an answer out of range cancels.
short decide_opening_profile(const OpeningFacts& facts, const ProfileQuestions& questions,
                             std::wstring& chosen);

// Converts the document whose record is given (the current document, when a placed image's
// own profile wins) into the profile, whose bytes it then takes as its profile; false when it
// could not. Installed at start-up; unset, the record takes the profile without converting.
using DocumentConversion = bool (*)(CMDocument& record, const ICMProfile& to,
                                    const unsigned char* data, size_t length);
void install_document_conversion(DocumentConversion convert);

// Reads the document's profile from a file's embedded bytes (null: none) as the decision says
// and switches management on unless the choice is none; a profile other than the file's marks
// the record changed. False when the opening was cancelled.
bool loadingRGBProfile(CMDocument& document, const unsigned char* data, size_t length,
                       const std::wstring& file, bool ask);
// The same for an image being placed into the current document, whose record is target:
// asked when the image's profile is named apart from the document's; the image's profile
// winning converts the current document into it, none leaves both unmanaged. convertPlaced
// tells the caller to convert the image into the document's profile.
bool loadingRGBProfile(CMDocument& document, CMDocument* target, const unsigned char* data,
                       size_t length, const std::wstring& file, bool& convertPlaced,
                       bool placing, bool ask);
