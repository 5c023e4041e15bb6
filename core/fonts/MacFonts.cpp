/*
 * Fills the font list from the platform's faces and supplies metrics and kerning for the fonts in
 * it. One pass makes a font for each face, names it, turns its traits into style bits, picks the
 * back end and inserts it. Later requests go the other way: name, number and style bits lead back
 * to a face, which OpenFaceOf opens once and which metrics and kerning share. The functions at the
 * end read names from a packed list of Pascal strings.
 */
#include "core/fonts/MacFonts.h"

#include <bit>
#include <cstring>
#include <map>
#include <string>

#include "core/fonts/FontList.h"
#include "core/fonts/TypeManager.h"
#include "platform/fonts/PlatformFonts.h"

// Five bits keep their place and two cross over: bold with outline, 0x09, becomes 0x11.
UInt32 MacStyle2KVFontStyle(short mac) {
    UInt32 s = UInt32(mac) & (0x01 | 0x02 | 0x04 | 0x20 | 0x40);
    if (mac & 0x08) s |= kKVStyleOutline;
    if (mac & 0x10) s |= kKVStyleShadow;
    return s;
}

// Bits above the low seven are dropped, so 0x2001 gives 0x01 and kKVStyleUnset alone gives 0, the
// plain style.
short KVFontStyle2MacStyle(UInt32 style) {
    short s = short(style & (0x01 | 0x02 | 0x04 | 0x20 | 0x40));
    if (style & kKVStyleOutline) s |= 0x08;
    if (style & kKVStyleShadow) s |= 0x10;
    return s;
}

// The exclusive or leaves one bit for each difference in the low byte. Equal styles score 8; 0x01
// against 0x03 scores 7.
short GetMatchingScore(short a, short b) {
    return short(8 - std::popcount(unsigned((a ^ b) & 0xFF)));
}

bool SysDepInitATM() {
    // Tries the highest version first and stops at the first one accepted.
    for (long version = 10; version >= 5; --version)
        if (KVATMInit(version)) return true;
    return false;
}

bool SysDepInitTrueType() { return true; }

void InitPlatformFonts(bool& atmInstalled, bool& trueTypeInstalled) {
    atmInstalled = SysDepInitATM();
    trueTypeInstalled = SysDepInitTrueType();
}

void SysDepBuildFontList(TFontList* list, bool trueType, bool typeManager) {
    AddATSUIFontsToList(list, trueType && TFontList::TrueTypeInstalled(),
                        typeManager && TFontList::ATMInstalled());
}

namespace {

// The QuickDraw style of a face within its family.
short FamilyStyleOf(const PlatformFontFace& f) {
    // Weight 600 and up counts as bold, and a width of exactly 100 sets neither width bit. An
    // italic of weight 700 and width 75 gives 0x23.
    short s = 0;
    if (f.weight >= 600) s |= 0x01;
    if (f.italic) s |= 0x02;
    if (f.width < 100) s |= 0x20;
    if (f.width > 100) s |= 0x40;
    return s;
}

// The length is tested first, so GetCharAt(0) has a character to read.
bool Hidden(const TKVString& displayName) {
    return displayName.Length() == 0 || displayName.GetCharAt(0) == '.' ||
           displayName.GetCharAt(0) == '%';
}

}  // namespace

// The system's outline fonts: one font for every face.
void AddATSUIFontsToList(TFontList* list, bool trueType, bool typeManager) {
    if (!list) return;
    bool foundATM = false, foundSystem = false;
    const short systemFont = GetSysFont(), appFont = GetAppFont();
    for (const PlatformFontFace& face : PlatformFontFaces()) {
        TKVFont* font = nullptr;
        // The loop gives up its own reference on both ways out, after a skip and after the
        // insertion.
        TKVFont::Create(&font);
        TKVDynamicString family(face.family);
        font->SetName(family);
        font->SetDisplayName(family);
        // Only the name changes to the full name; the display name stays the family's, and the
        // test for other faces below compares the two.
        if (!face.fullName.empty()) font->SetName(TKVDynamicString(face.fullName));
        if (!face.style.empty()) font->SetStyleName(TKVDynamicString(face.style));
        if (!face.postscriptName.empty())
            font->SetPostscriptName(TKVDynamicString(face.postscriptName));
        font->SetFontNum(face.familyNumber);
        font->SetWeight(UInt32(face.weight));
        short familyStyle = FamilyStyleOf(face);
        font->SetFontStyle(MacStyle2KVFontStyle(familyStyle));
        font->FillinStyleNameFromStyle();
        TKVDynamicString name, display, styleName;
        font->GetName(name);
        font->GetDisplayName(display);
        font->GetStyleName(styleName);
        // Marks a face that has no style bits yet is not the plain one. Only a face that brought
        // its own style name can have style 0 here, because a derived name has already set
        // kKVStyleNameDerived.
        if (font->GetFontStyle() == 0 && name != display &&
            styleName != TKVDynamicString("Regular"))
            font->SetFontStyle(kKVStyleOtherFace);
        if (Hidden(display)) {
            font->Release();
            continue;
        }
        // The Type Manager is asked first and wins over the system. It takes the QuickDraw style,
        // not the converted bits.
        if (typeManager && KVATMFontAvailable(face.familyNumber, familyStyle)) {
            font->SetFontImp(kKVFontImpATM);
            font->SetFontType(kKVFontCubic);
            foundATM = true;
        } else {
            font->SetFontImp(kKVFontImpATSUI);
            font->SetFontType(face.outline == kOutlineCubic       ? kKVFontCubic
                              : face.outline == kOutlineQuadratic ? kKVFontQuadratic
                                                                  : kKVFontTypeOther);
            foundSystem = true;
        }
        // The first inserted face of the system or application family becomes the default, and
        // later ones do not replace it.
        if (list->InsertFontOrdered(font) && !list->DefaultFont() &&
            (face.familyNumber == systemFont || face.familyNumber == appFont))
            list->SetDefaultFont(font);
        font->Release();
    }
    // The older sources are asked only when the loop assigned no font to the matching back end.
    if (typeManager && !foundATM) {
        if (trueType && !foundSystem)
            AddTrueTypeAndATMFontsToList(list);
        else
            AddATMFontsToList(list);
    } else if (trueType && !foundSystem) {
        AddTrueTypeFontsToList(list);
    }
}

// The older sources read font family resources and the Type Manager's families; the system
// has neither, so they add nothing.
void AddATMFontsToList(TFontList*) {}
void AddTrueTypeAndATMFontsToList(TFontList*) {}
void AddTrueTypeFontsToList(TFontList*) {}
void AddAllTrueTypeStyles(TFontList*, const unsigned char*, short) {}

// An empty name gives 0 before the stored number is looked at; a number of 0 or less is replaced
// by a lookup of the name.
short MetricsFontNumber(const TKVFont& font) {
    TKVDynamicString name;
    font.GetName(name);
    if (name.Length() == 0) return 0;
    if (std::string(name) == "A") return 1;
    short n = font.GetFontNum();
    if (n <= 0) n = PlatformFamilyNumber(std::string(name));
    return n;
}

namespace {

KVErr FetchMetrics(const TKVFont& font, float size, KVFontInfo& info) {
    const PlatformFontFace* face =
        PlatformFaceForStyle(MetricsFontNumber(font), KVFontStyle2MacStyle(font.GetFontStyle()));
    const PlatformFont* opened = face ? OpenFaceOf(font) : nullptr;
    // A missing face is no error: the caller gets zeros and kKVNoErr.
    if (!opened) {
        info = KVFontInfo{0, 0, 0, 0};
        return kKVNoErr;
    }
    // The size is cut to whole points, so 12.7 is measured at 12.
    PlatformFontInfo m = opened->Metrics(float(long(size)));
    info = KVFontInfo{m.ascent, m.descent, m.widMax, m.leading};
    return kKVNoErr;
}

}  // namespace

KVErr SysDepGetMetrics(TKVFont& font, KVFontInfo& info) {
    return FetchMetrics(font, font.GetSize(), info);
}

KVErr KVGetFontInfo(TKVFont* font, KVFontInfo& info) {
    if (!font) return kKVErrParam;
    if (font->HasOwnMetrics()) return font->GetFontInfo(info);
    // Measuring at 1000 and scaling keeps fractional sizes, which FetchMetrics would cut. An
    // ascent of 905 at size 12 gives 10.86, plus 0.5, cut to 11. Zeros from a missing face stay 0.
    KVFontInfo big;
    FetchMetrics(*font, 1000, big);
    float size = font->GetSize();
    auto scaled = [size](SInt32 v) { return SInt32(float(v) * size / 1000.0f + 0.5f); };
    info = KVFontInfo{scaled(big.ascent), scaled(big.descent), scaled(big.widest),
                      scaled(big.leading)};
    return kKVNoErr;
}

const PlatformFont* OpenFaceOf(const TKVFont& font) {
    const PlatformFontFace* face =
        PlatformFaceForStyle(MetricsFontNumber(font), KVFontStyle2MacStyle(font.GetFontStyle()));
    if (!face) return nullptr;
    // Faces stay open for the run: outlines are asked for glyph by glyph.
    static std::map<std::pair<std::string, int>, std::unique_ptr<PlatformFont>> sOpen;
    auto key = std::make_pair(face->path, face->faceIndex);
    auto it = sOpen.find(key);
    // The result is stored even when it is null, so a face that did not open is not tried again.
    // The map owns the font; callers only borrow the pointer.
    if (it == sOpen.end())
        it = sOpen.emplace(key, PlatformFont::Open(face->path, face->faceIndex)).first;
    return it->second.get();
}

TKVKerning* MakeTKVKerning(TKVFont* font) { return font ? new MacKerning(font) : nullptr; }

MacKerning::MacKerning(TKVFont* font) : TKVKerning(font) {}
MacKerning::~MacKerning() = default;

float MacKerning::FindKerning(unsigned short first, unsigned short second) {
    if (first == 0 && second == 0) return fDefault;
    if (!fLoaded) {
        // Set before the lookup, so a font without a face is looked up once and then gets the
        // default for every pair.
        fLoaded = true;
        fFace = fFont ? OpenFaceOf(*fFont) : nullptr;
    }
    if (!fFace) return fDefault;
    return fFace->Kerning(first, second) + fDefault;
}

// The list is a big-endian count of two bytes, then strings that each start with a length byte,
// numbered from 1. In 00 02 02 41 42 01 43, string 2 is found by stepping from offset 2 to 5. The
// length byte is copied too, so out needs room for 256 bytes.
bool GetPStringAt(const char* list, long listLength, char* out, short n) {
    if (!list || !out || listLength < 2 || n < 1) return false;
    const auto* bytes = reinterpret_cast<const UInt8*>(list);
    long count = (bytes[0] << 8) | bytes[1];
    if (n > count) return false;
    long at = 2;
    for (short i = 1; i < n; ++i) {
        // The count may claim more strings than the data holds, so the position is checked before
        // each length byte is read.
        if (at >= listLength) return false;
        at += 1 + bytes[at];
    }
    if (at >= listLength || at + 1 + bytes[at] > listLength) return false;
    std::memcpy(out, list + at, size_t(1 + bytes[at]));
    return true;
}

bool ParseFontName(const char* list, long listLength, char index, TKVString& out) {
    char s[256];
    if (!GetPStringAt(list, listLength, s, 1)) return false;
    out.FromPPtr(reinterpret_cast<ConstStringPtr>(s));
    // String 1 is the base name, and index 0 or 1 asks for it alone. The cast matters where char
    // is signed: 200 would be negative and pass for the base name.
    if (UInt8(index) <= 1) return true;
    char numbers[256];
    if (!GetPStringAt(list, listLength, numbers, short(UInt8(index)))) return false;
    // The bytes of the indexed string are themselves string numbers. If it holds 4 and 5, the
    // result is strings 1, 4 and 5 joined. A number of 0 or past the count fails, and out then
    // keeps the pieces added so far.
    for (int i = 1; i <= UInt8(numbers[0]); ++i) {
        char part[256];
        if (!GetPStringAt(list, listLength, part, short(UInt8(numbers[i])))) return false;
        TKVDynamicString piece;
        piece.FromPPtr(reinterpret_cast<ConstStringPtr>(part));
        out += piece;
    }
    return true;
}
