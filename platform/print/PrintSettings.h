// The printing session's records: the print settings, a typed key-value store beside the
// printer choice (string, Boolean or 16-bit number values), and the page format (paper,
// orientation, resolution). Both live as long as their owner keeps them, so a job's choices
// carry over to the next one.
#pragma once

#include <map>
#include <string>

#include "platform/core/MacTypes.h"

constexpr OSStatus kPMKeyNotFound = -9589;
constexpr OSStatus kPMInvalidParameter = -50;
constexpr OSStatus kPMGeneralError = -30870;

struct PMValue {
    enum Kind { kString, kBoolean, kNumber } kind = kString;
    std::string text;
    bool boolean = false;
    SInt16 number = 0;
    static PMValue String(std::string s) {
        PMValue v;
        v.text = std::move(s);
        return v;
    }
    static PMValue Boolean(bool b) {
        PMValue v;
        v.kind = kBoolean;
        v.boolean = b;
        return v;
    }
    static PMValue Number(SInt16 n) {
        PMValue v;
        v.kind = kNumber;
        v.number = n;
        return v;
    }
};

// Where a finished job goes.
enum PMDestinationType : UInt16 { kPMDestinationPrinter = 1, kPMDestinationFile = 2, kPMDestinationPreview = 4 };

struct OpaquePMPrintSettings {
    std::map<std::string, PMValue> values;
    PMDestinationType destination = kPMDestinationPrinter;
    std::string printer;      // the queue; empty: the system's default
    std::string output_path;  // file destinations
    std::string output_format = "application/pdf";
    UInt32 first_page = 1, last_page = 9999;
};
typedef OpaquePMPrintSettings* PMPrintSettings;

struct OpaquePMPageFormat {
    double paper_width = 612, paper_height = 792;  // points
    double margin = 18;                            // each side, points
    bool landscape = false;
    double h_res = 72, v_res = 72;                 // dots per inch wanted
    double max_res = 1200;                         // what the printer can do
};
typedef OpaquePMPageFormat* PMPageFormat;

PMPrintSettings PMCreatePrintSettings();
PMPageFormat PMCreatePageFormat();
void PMRelease(PMPrintSettings settings);
void PMRelease(PMPageFormat format);

// The last page to print: kPMPrintAllPages for all of them. The lock is kept for the dialog's
// sake only; nothing here locks a value.
constexpr UInt32 kPMPrintAllPages = 0xFFFFFFFFu;
OSStatus PMSetLastPage(PMPrintSettings settings, UInt32 last, Boolean lock);

OSStatus PMPrintSettingsSetValue(PMPrintSettings settings, const char* key, const PMValue& value);
// kPMKeyNotFound when the key holds nothing.
OSStatus PMPrintSettingsGetValue(PMPrintSettings settings, const char* key, PMValue* value);

// The imageable area in the format's own units at res dots an inch: top and left 0.
struct PMRect {
    double top = 0, left = 0, bottom = 0, right = 0;
};
OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* rect);
OSStatus PMGetResolution(PMPageFormat format, double* h_res, double* v_res);
OSStatus PMSetResolution(PMPageFormat format, double h_res, double v_res);
// 1 portrait, 2 landscape.
short PMGetOrientation(PMPageFormat format);
