// A CMYK output profile over Lab, its lookup tables sampled from the two conversions given (the
// same table for every rendering intent), under the description given.
#pragma once

#include <lcms2.h>

inline cmsHPROFILE make_cmyk_output_profile(cmsSAMPLER16 toLab, cmsSAMPLER16 fromLab, void* cargo,
                                            cmsUInt32Number forwardGrid, cmsUInt32Number backGrid,
                                            const char* name) {
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    if (!h) return nullptr;
    // Version 2 tables take a bare lookup table each way.
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigCmykData);
    cmsSetPCS(h, cmsSigLabData);
    cmsPipeline* forward = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* a = cmsStageAllocCLut16bit(nullptr, forwardGrid, 4, 3, nullptr);
    cmsStageSampleCLut16bit(a, toLab, cargo, 0);
    cmsPipelineInsertStage(forward, cmsAT_END, a);
    cmsPipeline* back = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* b = cmsStageAllocCLut16bit(nullptr, backGrid, 3, 4, nullptr);
    cmsStageSampleCLut16bit(b, fromLab, cargo, 0);
    cmsPipelineInsertStage(back, cmsAT_END, b);
    for (cmsTagSignature t : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) cmsWriteTag(h, t, forward);
    for (cmsTagSignature t : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag}) cmsWriteTag(h, t, back);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(forward);
    cmsPipelineFree(back);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", name);
    cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    return h;
}
