// Hostile embedded profile bytes under every combination of the opening settings and of the
// questions' answers: the decision always answers one of the six choices, a question is asked
// only when questions apply, and a profile the decision takes as valid is open and RGB. The same
// bytes read into a record (placing into a document's when placing) are refused only when a
// question cancelled, and leave no record managed but switched off.
// Input: a byte of settings, a byte of the answer, then the embedded bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "color/management/CMDocument.h"
#include "color/management/CMOpening.h"
#include "color/management/ColorProfiles.h"

namespace {
short gAnswer = 0;
bool gAsked = false;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t settings = data[0];
    gAnswer = short(int8_t(data[1]));
    data += 2;
    size -= 2;
    ICMProfile embedded;
    OpeningFacts f;
    f.hasData = size > 0;
    f.valid = f.hasData && embedded.init(data, size) && embedded.isRGB();
    if (f.valid && !embedded.isOpen()) std::abort();
    f.embedded = embedded.getName();
    f.byDefault = L"sRGB IEC61966-2.1";
    f.document = L"Document";
    f.placing = settings & 1;
    f.ask = settings & 2;
    f.askMissing = settings & 4;
    f.askMismatch = settings & 8;
    f.rgbPolicy = (signed char)(settings >> 4);
    ProfileQuestions q;
    q.missing = [](const std::wstring&, std::wstring& chosen) {
        gAsked = true;
        chosen = L"x";
        return gAnswer;
    };
    q.mismatch = [](const std::wstring&, const std::wstring&, const std::wstring&, std::wstring&) {
        gAsked = true;
        return gAnswer;
    };
    q.placeMismatch = [](const std::wstring&, const std::wstring&) {
        gAsked = true;
        return gAnswer;
    };
    gAsked = false;
    std::wstring chosen;
    const short choice = decide_opening_profile(f, q, chosen);
    if (choice < kUseEmbeddedProfile || choice > kCancelOpening) std::abort();
    if (gAsked && !f.ask && !f.placing) std::abort();
    if (!gAsked && choice == kCancelOpening) std::abort();
    if (!gAsked && choice == kUseEmbeddedProfile && !f.valid) std::abort();

    install_profile_questions(q);
    CMDocument record, target;
    bool convertPlaced = false;
    gAsked = false;
    const bool read = loadingRGBProfile(record, f.placing ? &target : nullptr,
                                        size ? data : nullptr, size, L"fuzz.png", convertPlaced,
                                        f.placing, f.ask);
    if (!read && !gAsked) std::abort();
    if (convertPlaced && !f.placing) std::abort();
    if (read && !record.enabled() && !record.doNotColorManage()) std::abort();
    install_profile_questions(ProfileQuestions{});
    return 0;
}
