// Writes the program's own colour profiles into a folder: an sRGB display profile and a CMYK
// output profile, under the default names the settings fall back to. Made at build time so that
// no profile file is kept in the source tree.
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "resources/profiles/CMYKProfile.h"

namespace {

void describe(cmsHPROFILE h, const char* name) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", name);
    cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    cmsWriteTag(h, cmsSigCopyrightTag, copyright);
    cmsMLUfree(copyright);
}

bool save(cmsHPROFILE h, const std::string& file) {
    const bool ok = h && cmsSaveProfileToFile(h, file.c_str());
    if (h) cmsCloseProfile(h);
    if (!ok) std::fprintf(stderr, "lumivar-profile-maker: %s could not be written\n", file.c_str());
    return ok;
}

// The conversions between sRGB and Lab the CMYK tables are sampled through.
struct Links {
    cmsHTRANSFORM toLab, fromLab;
};

// Ink on white paper: each ink takes away its complement, black takes away all three.
cmsInt32Number cmyk_to_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* links = static_cast<const Links*>(cargo);
    const double k = 1.0 - in[3] / 65535.0;
    cmsUInt16Number rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = cmsUInt16Number((65535 - in[i]) * k + 0.5);
    cmsDoTransform(links->toLab, rgb, out, 1);
    return 1;
}

// Grey-component replacement: black takes the part the three inks share.
cmsInt32Number lab_to_cmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* links = static_cast<const Links*>(cargo);
    cmsUInt16Number rgb[3];
    cmsDoTransform(links->fromLab, in, rgb, 1);
    double c = 1 - rgb[0] / 65535.0, m = 1 - rgb[1] / 65535.0, y = 1 - rgb[2] / 65535.0;
    const double k = std::min(c, std::min(m, y));
    if (k < 1) {
        c = (c - k) / (1 - k);
        m = (m - k) / (1 - k);
        y = (y - k) / (1 - k);
    } else {
        c = m = y = 0;
    }
    const double inks[4] = {c, m, y, k};
    for (int i = 0; i < 4; ++i) out[i] = cmsUInt16Number(std::clamp(inks[i], 0.0, 1.0) * 65535 + 0.5);
    return 1;
}

cmsHPROFILE cmyk_output(const char* name) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    Links links{cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0),
                cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0)};
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    if (!links.toLab || !links.fromLab) return nullptr;
    cmsHPROFILE h = make_cmyk_output_profile(cmyk_to_lab, lab_to_cmyk, &links, 9, 17, name);
    cmsDeleteTransform(links.toLab);
    cmsDeleteTransform(links.fromLab);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumivar-profile-maker FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (srgb) describe(srgb, "sRGB IEC61966-2.1");
    const bool ok = save(srgb, folder + "/sRGB IEC61966-2.1.icc") &&
                    save(cmyk_output("Lumivar CMYK Output"), folder + "/Lumivar CMYK Output.icc");
    return ok ? 0 : 1;
}
