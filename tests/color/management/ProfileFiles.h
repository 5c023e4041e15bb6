// Small profiles made by the ICC engine itself for the colour tests: each written to a file with
// the description given (empty: none) and, when given, the header's creation date.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/profiles/CMYKProfile.h"

namespace profile_files {

inline void write(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

struct Date {
    uint16_t year, month, day, hour, minute, second;
};

inline void describe(cmsHPROFILE h, const std::string& name) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", name.c_str());
    cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    if (name.empty()) cmsWriteTag(h, cmsSigProfileDescriptionTag, nullptr);
}

inline std::vector<unsigned char> bytes_of(cmsHPROFILE h, const Date* date = nullptr) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(h, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    if (date && bytes.size() >= 36) {
        const uint16_t fields[6] = {date->year, date->month, date->day,
                                    date->hour, date->minute, date->second};
        for (int i = 0; i < 6; ++i) {
            bytes[size_t(24 + 2 * i)] = uint8_t(fields[i] >> 8);
            bytes[size_t(25 + 2 * i)] = uint8_t(fields[i]);
        }
    }
    return bytes;
}

inline cmsHPROFILE rgb(const std::string& name, double gamma = 2.2) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsHPROFILE h = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(curve);
    describe(h, name);
    return h;
}

// An RGB profile of linear light whose media (paper) white is warm: only the absolute
// colorimetric intent shows that white tinted.
inline cmsHPROFILE warm_paper_rgb(const std::string& name) {
    cmsHPROFILE h = rgb(name, 1.0);
    const cmsCIEXYZ white = {0.93, 0.95, 0.70};
    cmsWriteTag(h, cmsSigMediaWhitePointTag, &white);
    return h;
}

inline cmsHPROFILE grey(const std::string& name) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    describe(h, name);
    return h;
}

inline cmsHPROFILE lab(const std::string& name) {
    cmsHPROFILE h = cmsCreateLab4Profile(nullptr);
    describe(h, name);
    return h;
}

// CMYK to Lab: lightness falls with the ink; Lab to CMYK: black ink only.
inline cmsInt32Number cmyk_to_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const unsigned most = std::max(std::max(in[0], in[1]), std::max(in[2], in[3]));
    out[0] = cmsUInt16Number(0xFFFF - most);
    out[1] = out[2] = 0x8080;
    return 1;
}
inline cmsInt32Number lab_to_cmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    out[0] = out[1] = out[2] = 0;
    out[3] = cmsUInt16Number(0xFFFF - in[0]);
    return 1;
}

// An output profile of CMYK with a lookup table each way.
inline cmsHPROFILE cmyk(const std::string& name) {
    return make_cmyk_output_profile(cmyk_to_lab, lab_to_cmyk, nullptr, 5, 9, name.c_str());
}

}  // namespace profile_files
