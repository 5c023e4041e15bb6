/*
 * Creates, frees and edits the print settings and page format records. The setters and getters
 * check their arguments first and report trouble as a status, so on failure neither the record nor
 * the caller's output is touched.
 */
#include "platform/print/PrintSettings.h"

#include <utility>

PMPrintSettings PMCreatePrintSettings() { return new OpaquePMPrintSettings; }
PMPageFormat PMCreatePageFormat() { return new OpaquePMPageFormat; }
void PMRelease(PMPrintSettings settings) { delete settings; }
void PMRelease(PMPageFormat format) { delete format; }

OSStatus PMPrintSettingsSetValue(PMPrintSettings settings, const char* key, const PMValue& value) {
    if (!settings || !key) return kPMInvalidParameter;
    settings->values[key] = value;
    return noErr;
}

OSStatus PMSetLastPage(PMPrintSettings settings, UInt32 last, Boolean) {
    // Pages count from 1, so 0 is refused as a last page.
    if (!settings || last == 0) return kPMInvalidParameter;
    settings->last_page = last;
    return noErr;
}

OSStatus PMPrintSettingsGetValue(PMPrintSettings settings, const char* key, PMValue* value) {
    if (!settings || !key || !value) return kPMInvalidParameter;
    const auto it = settings->values.find(key);
    if (it == settings->values.end()) return kPMKeyNotFound;
    *value = it->second;
    return noErr;
}

OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* rect) {
    if (!format || !rect) return kPMInvalidParameter;
    double w = format->paper_width - 2 * format->margin, h = format->paper_height - 2 * format->margin;
    // The paper size is kept upright; swapping after the margins come off is enough, since the
    // margin is the same on each side.
    if (format->landscape) std::swap(w, h);
    if (w <= 0 || h <= 0) return kPMGeneralError;
    rect->top = rect->left = 0;
    // Points are 72 to the inch: the default 612 by 792 paper less its margins is 576 by 756,
    // which at 300 dots an inch gives 2400 by 3150.
    rect->right = w * format->h_res / 72.0;
    rect->bottom = h * format->v_res / 72.0;
    return noErr;
}

OSStatus PMGetResolution(PMPageFormat format, double* h_res, double* v_res) {
    if (!format || !h_res || !v_res || format->h_res <= 0 || format->v_res <= 0) return kPMInvalidParameter;
    *h_res = format->h_res;
    *v_res = format->v_res;
    return noErr;
}

OSStatus PMSetResolution(PMPageFormat format, double h_res, double v_res) {
    if (!format || h_res <= 0 || v_res <= 0) return kPMInvalidParameter;
    format->h_res = h_res;
    format->v_res = v_res;
    return noErr;
}

// A null format counts as portrait.
short PMGetOrientation(PMPageFormat format) { return format && format->landscape ? 2 : 1; }
