/*
 * Builds the installed-font list on first request, keeps it in display-name order and answers
 * lookups by name, number or index. GetFontList creates the shared object and LoadFonts has the
 * platform back end fill it, after which ChooseDefaultFont settles the fallback face.
 * InsertFontOrdered places new faces, merges duplicates and keeps the type counts in step. The
 * name and number searches scan linearly and fall back to the default font, which is null until
 * one has been chosen. The IKVFont overloads wrap these searches and hand their result to
 * KVReturnFound.
 */
#include "core/fonts/FontList.h"

#include "core/fonts/MacFonts.h"
#include "core/fonts/PreferredFonts.h"

TFontList* TFontList::sFontList = nullptr;
bool TFontList::sATMInstalled = false;
bool TFontList::sTrueTypeInstalled = false;

TFontList::TFontList() = default;
TFontList::~TFontList() = default;

KVErr TFontList::QueryInterface(const KVGUID&, void**) { return kKVErrNoInterface; }

TFontList* TFontList::GetFontList() {
    if (sFontList) return sFontList;
    // The two flags are filled in by reference before the list exists, so the back end can already
    // consult them while loading.
    InitPlatformFonts(sATMInstalled, sTrueTypeInstalled);
    // Stored before it is filled: naming the system font while filling asks for the list.
    sFontList = new TFontList();
    sFontList->LoadFonts();
    return sFontList;
}

void TFontList::ShutDown() {
    TFontList* list = sFontList;
    // The shared pointer is cleared before the release, so code run by that release cannot reach
    // the dying list through sFontList. A later GetFontList call builds a new list.
    sFontList = nullptr;
    if (list) list->Release();
}

void TFontList::GetFont(unsigned long index, IKVFont** out) {
    // An index at or past the end yields a null font instead of reaching At.
    KVReturnFound(out, index < CountFonts() ? At(long(index)) : static_cast<TKVFont*>(nullptr));
}

void TFontList::GetDefaultFont(IKVFont** out) { KVReturnFound(out, DefaultFont()); }

long TFontList::GetSystemFont(IKVFont** out) { return FindFont(TKVFont::GetSystemFontName(), out); }

long TFontList::FindFont(const TKVString& name, IKVFont** out) {
    TKVFont* font = nullptr;
    long r = FindFont(name, font);
    KVReturnFound(out, font);
    return r;
}

long TFontList::FindFont(const TKVString& name, KVFontType type, unsigned long style,
                         unsigned long key, IKVFont** out, long start) {
    TKVFont* font = nullptr;
    long r = FindFont(name, type, style, key, font, start);
    KVReturnFound(out, font);
    return r;
}

long TFontList::FindFontByNum(short number, IKVFont** out) {
    TKVFont* font = nullptr;
    long r = FindFontNum(number, font);
    KVReturnFound(out, font);
    return r;
}

long TFontList::FindFont(const TKVString& name, TKVFont*& font) {
    return FindFont(name, kKVFontTypeOther, 0, 0, font, -1);
}

long TFontList::FindFont(const TKVString& name, KVFontType type, unsigned long style,
                         unsigned long key, TKVFont*& font, long) {
    TKVString255 wanted(name);
    // One leading underscore is dropped, so "_Osaka" is looked up as "Osaka".
    if (wanted.Length() > 0 && wanted.GetCharAt(0) == '_') wanted.EraseStr(0, 1);
    for (UInt32 i = 0; i < CountFonts(); ++i) {
        TKVFont* f = At(long(i));
        bool named =
            f->fName.IsEqualNotCaseSensitive(wanted) ||
            (f->fFontImp == kKVFontImpATM && f->fPostscriptName.IsEqualNotCaseSensitive(wanted));
        if (!named) continue;
        // kKVFontTypeOther, kKVStyleUnset and a key of 0 act as wildcards for their tests.
        if (type != kKVFontTypeOther && type != f->fFontType) continue;
        // The mask keeps bits 0, 1 and 8 to 15 of the request, so a style of 0x0007 is compared as
        // 0x0003.
        if (style != kKVStyleUnset && (style & 0xFF03) != f->fStyle) continue;
        if (key != 0 && key != f->fVariantKey) continue;
        font = f;
        return long(i) + 1;
    }
    font = DefaultFont();
    return -1;
}

long TFontList::FindFontNum(short number, TKVFont*& font) {
    static bool sRunning = false;
    // A nested call returns 0 at once and leaves font as its caller set it.
    if (sRunning) return 0;
    sRunning = true;
    long result = 0;
    font = DefaultFont();
    for (UInt32 i = 0; i < CountFonts(); ++i) {
        if (At(long(i))->fFontNum == number) {
            font = At(long(i));
            result = long(i);
            break;
        }
    }
    sRunning = false;
    return result;
}

void TFontList::CountType(KVFontType type, int delta) {
    if (type == kKVFontCubic) fType1Count = short(fType1Count + delta);
    if (type == kKVFontQuadratic) fType0Count = short(fType0Count + delta);
}

// Decides whether a duplicate replaces the entry already listed. A face without
// kKVStyleNameDerived beats one with it, whatever their types; when both agree on that flag, only
// a cubic face replacing a non-cubic one wins, so on a tie the earlier entry stays.
bool TFontList::EvaluateFonts(const TKVFont& candidate, const TKVFont& existing) {
    bool candidateDerived = candidate.fStyle & kKVStyleNameDerived;
    bool existingDerived = existing.fStyle & kKVStyleNameDerived;
    if (existingDerived && !candidateDerived) return true;
    if (candidateDerived && !existingDerived) return false;
    return candidate.fFontType == kKVFontCubic && existing.fFontType != kKVFontCubic;
}

bool TFontList::InsertFontOrdered(TKVFont* font) {
    if (!font) return false;
    // The list is kept in display-name order, so its place is found by halving (each
    // comparison is a localised one); of the fonts before it only those of an equal name can be
    // the same face, and they lie just before it.
    UInt32 place = 0, first = 0;
    if (fLastRun.count == CountFonts() && fLastRun.end > 0 && fLastRun.end <= CountFonts() &&
        font->fDisplayName.CompareQuick(At(long(fLastRun.end - 1))->fDisplayName) == 0) {
        // The installed faces come family by family: a face of the name the last one had goes
        // where the halving would put it, at the end of that name's run, found without a
        // localised comparison.
        place = fLastRun.end;
        first = fLastRun.first;
    } else {
        // The halving ends just past the equal names. With A, B, B, C and a new B, place goes 0, 3
        // and stays there as high drops from 4 to 3; first then walks back to 1, so entries 1 and
        // 2 are checked as duplicates.
        UInt32 high = CountFonts();
        while (place < high) {
            const UInt32 middle = place + (high - place) / 2;
            if (font->fDisplayName < At(long(middle))->fDisplayName)
                high = middle;
            else
                place = middle + 1;
        }
        first = place;
        while (first > 0 && !(At(long(first - 1))->fDisplayName < font->fDisplayName)) --first;
    }
    for (UInt32 i = first; i < place; ++i) {
        TKVFont* at = At(long(i));
        bool duplicate = font->fDisplayName.CompareQuick(at->fDisplayName) == 0 &&
                         font->fStyleName.CompareQuick(at->fStyleName) == 0 &&
                         (font->fFontType == kKVFontQuadratic || font->fFontType == kKVFontCubic);
        if (!duplicate) continue;
        if (EvaluateFonts(*font, *at)) {
            // The existing entry keeps its place, display name and style name.
            CountType(at->fFontType, -1);
            CountType(font->fFontType, 1);
            at->fName = font->fName;
            at->fPostscriptName = font->fPostscriptName;
            at->fFontNum = font->fFontNum;
            at->fFontType = font->fFontType;
            at->fFontImp = font->fFontImp;
            at->fStyle = font->fStyle;
            at->fSize = font->fSize;
            at->fWeight = font->fWeight;
            at->fVariantKey = font->fVariantKey;
            at->fKerningBase = font->fKerningBase;
            at->fFlags = font->fFlags;
            at->fOwnMetrics = font->fOwnMetrics;
            // The kerning data held for the replaced face is freed and its pointer cleared, so it
            // cannot be used with the new fKerningBase.
            delete at->fKerning;
            at->fKerning = nullptr;
        }
        // False is returned even when the entry took over the new face's data, because the font
        // object itself did not enter the list.
        return false;
    }
    if (place < CountFonts() ? !fFonts.InsertElem(place, font) : !fFonts.AddElem(font))
        return false;
    // The count is taken after the insertion, so any later insertion that bypassed this record
    // would make the shortcut above fail its test. In the A, B, B, C example the run becomes first
    // 1, end 4, count 5.
    fLastRun = Run{first, place + 1, CountFonts()};
    CountType(font->fFontType, 1);
    ++fInsertedCount;
    return true;
}

void TFontList::AddFontsInFile(const TKVFile&, TKVCountedPtrArray<TKVFont>&) {}

void TFontList::LoadFonts() {
    // Filling comes first because the choice of a default searches the finished list.
    SysDepBuildFontList(this, true, true);
    ChooseDefaultFont();
}

void TFontList::ChooseDefaultFont() {
    if (!DefaultFont()) {
        TKVString255 name;
        for (short index = 1; PreferredDefaultFontName(index, name) && name.Length() > 0; ++index) {
            TKVFont* font = nullptr;
            // The result must be tested, not the pointer: a miss returns -1 and sets font to the
            // current default, here null.
            if (FindFont(name, font) > 0) {
                SetDefaultFont(font);
                break;
            }
        }
    }
    if (!DefaultFont()) {
        TKVFont* font = nullptr;
        if (FindFont(TKVFont::GetSystemFontName(), font) > 0)
            SetDefaultFont(font);
        else if (CountFonts() > 0)
            SetDefaultFont(At(0));
    }
}
