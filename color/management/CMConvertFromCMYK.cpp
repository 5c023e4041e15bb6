/*
 * Settles which CMYK profile describes an image, then converts its rows into the document's RGB
 * profile. prepare() picks the source profile from the embedded bytes, the default or the
 * question's answer and builds transform_, which performConvert() applies row by row, so prepare()
 * has to succeed first.
 */
#include "color/management/CMConvertFromCMYK.h"

#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"

namespace {
CMYKQuestion gQuestion = nullptr;
}

void install_cmyk_question(CMYKQuestion question) { gQuestion = question; }

CMConvertFromCMYK::CMConvertFromCMYK(const std::wstring& documentName) : name_(documentName) {}

bool CMConvertFromCMYK::prepare(CMDocument& document, const unsigned char* data, size_t length,
                                bool placing, bool ask) {
    bool embedded = data && length > 0 && source_.init(data, length) && source_.isCMYK();
    // Bytes that open but are not CMYK count as no embedded profile, so whatever they left in
    // source_ is dropped.
    if (!embedded) source_.close();
    const std::wstring byDefault = getDefaultCMYKProfilePath();
    ICMProfile usual;
    if (embedded && !byDefault.empty()) usual.init(byDefault);
    const signed char policy = getCMYKOpenOptions();
    // The question works on a copy of the document's profile, taken back when it answers.
    ICMProfile target = document.getCurrentProfile();
    bool ok = false;
    if (!ask || placing) {
        if (!embedded) source_.init(byDefault);
        ok = true;
    } else if (embedded) {
        // Policy 1 asks only when the names differ; unasked, it swaps the embedded profile for the
        // default, while policy 0 keeps the embedded one. With any other policy ok stays false and
        // the image is refused.
        if (policy == 1 && getAskIfProfileMismatch() && source_.getName() != usual.getName() &&
            gQuestion) {
            ok = gQuestion(name_, true, source_, target);
        } else if (policy == 0 || policy == 1) {
            if (policy == 1) source_.init(byDefault);
            ok = true;
        }
    } else {
        if ((getAskIfProfileMissing() || policy == 0) && gQuestion) {
            ok = gQuestion(name_, false, source_, target);
        } else if (policy == 0 || policy == 1) {
            // No question to ask: the default CMYK profile describes the image.
            source_.init(byDefault);
            ok = true;
        }
    }
    if (!ok) return false;
    // setProfile also turns management on and drops the kept profile bytes, so it runs only when
    // the answer really moved to another path.
    if (!target.getPath().empty() && target.getPath() != document.getCurrentProfile().getPath())
        document.setProfile(target.getPath());
    return transform_.buildConvertTransform(source_, document.getCurrentProfile(),
                                            getCurrentCMMSignature(), getRenderingIntent());
}

bool CMConvertFromCMYK::performConvert(uint32_t* source, uint32_t* destination, uint16_t width) {
    return CMSManager::ConvertToRGB(transform_, source, true, destination, uint32_t(width) * 4u, 1);
}
