// The platform back end of the fonts: the list of installed fonts, metrics and kerning.
//
// The installed outline fonts come from the system's font catalogue (every face of every
// family, TrueType and PostScript outlines alike). The system keeps no font family resources
// and runs no Type Manager driver, so the older fallback sources find nothing.
#pragma once

#include <memory>

#include "core/fonts/KVFont.h"

class TFontList;
class PlatformFont;

UInt32 MacStyle2KVFontStyle(short macStyle);
short KVFontStyle2MacStyle(UInt32 style);
// How many of the low eight style bits two QuickDraw styles share (0 to 8).
short GetMatchingScore(short a, short b);

void SysDepBuildFontList(TFontList* list, bool trueType, bool typeManager);
void AddATSUIFontsToList(TFontList* list, bool trueType, bool typeManager);
void AddATMFontsToList(TFontList* list);
void AddTrueTypeAndATMFontsToList(TFontList* list);
void AddTrueTypeFontsToList(TFontList* list);
void AddAllTrueTypeStyles(TFontList* list, const unsigned char* familyName, short familyNumber);

bool SysDepInitATM();
bool SysDepInitTrueType();
// Starts the outline sources once: the Type Manager (never here) and TrueType.
void InitPlatformFonts(bool& atmInstalled, bool& trueTypeInstalled);

KVErr SysDepGetMetrics(TKVFont& font, KVFontInfo& info);
KVErr KVGetFontInfo(TKVFont* font, KVFontInfo& info);
TKVKerning* MakeTKVKerning(TKVFont* font);

// The font's family number by the metrics rule: 0 for no name, 1 for the name "A", else its
// number, or the number of its name when it has none.
short MetricsFontNumber(const TKVFont& font);
// The opened face that draws a font (kept open for later requests); null when none.
const PlatformFont* OpenFaceOf(const TKVFont& font);

class MacKerning : public TKVKerning {
public:
    explicit MacKerning(TKVFont* font);
    ~MacKerning() override;
    float FindKerning(unsigned short first, unsigned short second) override;

private:
    const PlatformFont* fFace = nullptr;
};

// Bounded readers of a name list: a 16-bit count, then Pascal strings.
// Copies string n (from 1), length byte included; false when the list does not hold it whole.
bool GetPStringAt(const char* list, long listLength, char* out, short n);
// out = string 1; with index above 1, string index lists string numbers to append.
bool ParseFontName(const char* list, long listLength, char index, TKVString& out);
