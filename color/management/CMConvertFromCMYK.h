// Rows of a CMYK image being read, converted into the RGB profile of the document it becomes:
// the image's own CMYK profile or the default one as the settings and the CMYK question say.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "color/management/ColorProfiles.h"

class CMDocument;

// The CMYK question: the image's CMYK profile and the document's RGB profile, both re-opened
// as the user picks them; false when cancelled. Null (not installed): not asked.
using CMYKQuestion = bool (*)(const std::wstring& document, bool embedded, ICMProfile& cmyk,
                              ICMProfile& rgb);
void install_cmyk_question(CMYKQuestion question);

class CMConvertFromCMYK {
public:
    explicit CMConvertFromCMYK(const std::wstring& documentName);

    // Decides the source profile (the embedded bytes, null for none, or the default CMYK one)
    // and builds the conversion into the document's profile; false when the image is not to
    // be read (a question cancelled, the policy refusing it) or no conversion can be built.
    bool prepare(CMDocument& document, const unsigned char* data, size_t length, bool placing,
                 bool ask);
    // One row of width pixels 0xCCMMYYKK into 0xAARRGGBB; the source row is scratch afterwards.
    bool performConvert(uint32_t* source, uint32_t* destination, uint16_t width);

    const ICMProfile& source() const { return source_; }

private:
    ICMProfile source_;
    ICMTransform transform_;
    std::wstring name_;
};
