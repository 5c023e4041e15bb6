/*
 * Describes one font and passes questions about it on: metrics to SysDepGetMetrics, outlines to
 * SysDepBuildOutline, kerning to an object that MakeTKVKerning makes at the first request and the
 * font then keeps. The outline callbacks are state of the font, so the long BuildOutline installs
 * them, runs the short one and clears them. Create and Clone hand back a new font through an
 * out-parameter after releasing what it held.
 */
#include "core/fonts/KVFont.h"

#include "core/fonts/FontList.h"
#include "core/fonts/GlyphOutline.h"
#include "core/fonts/MacFonts.h"
#include "platform/fonts/PlatformFonts.h"

// The base is read once, here; without a font it is 0.
TKVKerning::TKVKerning(TKVFont* font) : fFont(font), fDefault(font ? font->GetKerningBase() : 0) {}
TKVKerning::~TKVKerning() = default;

void TKVFont::Create(TKVFont** out) {
    if (!out) return;
    ReleaseIfNotNull(out);
    *out = new TKVFont();
}

void TKVFont::Create(const TKVFont& from, TKVFont** out) {
    if (!out) return;
    TKVFont* copy = new TKVFont(from);  // before the release: from may be what out holds
    ReleaseIfNotNull(out);
    *out = copy;
}

TKVFont::TKVFont() = default;

TKVFont::TKVFont(const TKVFont& f) : TKVCountedObject(), IKVFont() { *this = f; }

TKVFont& TKVFont::operator=(const TKVFont& f) {
    if (this == &f) return *this;
    fFontNum = f.fFontNum;
    fFontImp = f.fFontImp;
    fFontType = f.fFontType;
    fSize = f.fSize;
    fStyle = f.fStyle;
    fWeight = f.fWeight;
    fVariantKey = f.fVariantKey;
    fName = f.fName;
    fDisplayName = f.fDisplayName;
    fOwnMetrics = f.fOwnMetrics;
    // The kerning object points back to the font that owns it, so two fonts must not share one.
    // Dropping it makes the next FindKerning build one for the new name, number and style.
    delete fKerning;
    fKerning = nullptr;
    return *this;
}

TKVFont::~TKVFont() { delete fKerning; }

KVErr TKVFont::QueryInterface(const KVGUID&, void**) { return kKVErrNoInterface; }

KVErr TKVFont::GetFontInfo(KVFontInfo& info) { return SysDepGetMetrics(*this, info); }

void TKVFont::Clone(IKVFont** out) const {
    if (!out) return;
    TKVFont* copy = new TKVFont(*this);
    ReleaseIfNotNull(out);
    *out = copy;
}

void TKVFont::CopyData(IKVFont* to) const {
    // Null or another implementation of IKVFont fails the cast, and nothing is copied.
    if (auto* font = dynamic_cast<TKVFont*>(to)) *font = *this;
}

void TKVFont::CopyFontDef(TKVFont& to) const {
    to.fName = fName;
    to.fDisplayName = fDisplayName;
    to.fFontNum = fFontNum;
    to.fFontImp = fFontImp;
    to.fFontType = fFontType;
    to.fOwnMetrics = fOwnMetrics;
}

void TKVFont::SetCallBacks(KVMoveToProc moveTo, KVLineToProc lineTo, KVQuadToProc quadTo,
                           KVCubicToProc cubicTo, KVClosePathProc close) {
    fMoveTo = moveTo;
    fLineTo = lineTo;
    fQuadTo = quadTo;
    fCubicTo = cubicTo;
    fClose = close;
}

KVErr TKVFont::BuildOutline(unsigned short glyph, TKVCharacterMetrics& metrics, void* data) {
    return SysDepBuildOutline(glyph, *this, fMoveTo, fLineTo, fQuadTo, fCubicTo, fClose, metrics,
                              data);
}

KVErr TKVFont::BuildOutline(unsigned short glyph, KVMoveToProc moveTo, KVLineToProc lineTo,
                            KVQuadToProc quadTo, KVCubicToProc cubicTo, KVClosePathProc close,
                            TKVCharacterMetrics& metrics, void* data) {
    SetCallBacks(moveTo, lineTo, quadTo, cubicTo, close);
    KVErr err = BuildOutline(glyph, metrics, data);
    // Callbacks installed earlier through SetCallBacks are gone too, so the short BuildOutline
    // needs them set again.
    SetCallBacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    return err;
}

float TKVFont::FindKerning(unsigned short first, unsigned short second) {
    if (!fKerning) fKerning = MakeTKVKerning(this);
    if (!fKerning) return 0;
    return fSize * fKerning->FindKerning(first, second);
}

void TKVFont::FillinStyleNameFromStyle() {
    if (fStyleName.Length() != 0) return;
    static const struct {
        UInt32 bit;
        const char* word;
    } kWords[] = {
        {kKVStyleExtraLight, "Extra Light"},
        {kKVStyleLight, "Light"},
        {kKVStyleThin, "Thin"},
        {kKVStyleMedium, "Medium"},
        {kKVStyleHeavy, "Heavy"},
        {kKVStyleSemiBold, "SemiBold"},
        {kKVStyleBold, "Bold"},
        {kKVStyleExtraBold, "Extra Bold"},
        {kKVStyleCondensed, "Condensed"},
        {kKVStyleExtended, "Extended"},
        {kKVStyleOutline, "Outline"},
        {kKVStyleShadow, "Shadow"},
        {kKVStyleItalic, "Italic"},
    };
    std::string name;
    // Words follow the table's order, not the bits' values: 0x0023 reads "Bold Condensed Italic".
    // Underline has no word, so underline alone gives "Regular".
    for (const auto& w : kWords) {
        if (!(fStyle & w.bit)) continue;
        if (!name.empty()) name += ' ';
        name += w.word;
    }
    fStyleName = name.empty() ? std::string("Regular") : name;
    fStyle |= kKVStyleNameDerived;
}

const TKVString& TKVFont::GetSystemFontName() {
    static TKVString255 sName;
    static bool sMade = false;
    if (sMade) return sName;
    // Set before the search, so the list is asked once, whatever comes of it.
    sMade = true;
    short system = GetSysFont();
    TKVFont* font = nullptr;
    if (TFontList* list = TFontList::GetFontList()) list->FindFontNum(system, font);
    // A font with another number is not accepted; the platform's name for family 0 is used
    // instead.
    if (font && font->GetFontNum() == system) {
        font->GetName(sName);
    } else {
        sName = TKVDynamicString(PlatformFamilyName(0));
    }
    return sName;
}
