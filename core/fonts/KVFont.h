// A font of the system: names, family number, outline type, back end, style, size and weight,
// with glyph outlines delivered through the caller's callbacks, metrics and kerning.
#pragma once

#include "core/KVCountedObject.h"
#include "core/KVErrors.h"
#include "core/KVString.h"
#include "platform/core/MacTypes.h"

typedef UInt8 KVFontType;
enum : KVFontType { kKVFontQuadratic = 0, kKVFontCubic = 1, kKVFontTypeOther = 255 };

typedef UInt8 KVFontImp;
enum : KVFontImp {
    kKVFontImpNone = 0,
    kKVFontImpATSUI = 2,
    kKVFontImpTrueType = 3,
    kKVFontImpATM = 50
};

// Style bits. The low seven differ from QuickDraw's style byte: shadow and outline swap places.
enum : UInt32 {
    kKVStyleBold = 0x0001,
    kKVStyleItalic = 0x0002,
    kKVStyleUnderline = 0x0004,
    kKVStyleShadow = 0x0008,
    kKVStyleOutline = 0x0010,
    kKVStyleCondensed = 0x0020,
    kKVStyleExtended = 0x0040,
    kKVStyleExtraLight = 0x0100,
    kKVStyleLight = 0x0200,
    kKVStyleMedium = 0x0400,
    kKVStyleSemiBold = 0x0800,
    kKVStyleExtraBold = 0x1000,
    kKVStyleHeavy = 0x2000,
    kKVStyleThin = 0x4000,
    kKVStyleNameDerived = 0x20000000,  // the style name was made from the style bits
    kKVStyleOtherFace = 0x40000000,    // a face other than the plain one, without style bits
    kKVStyleUnset = 0x80000000,        // in lookups: any style
};

// The back end found no face of the family for the style.
constexpr KVErr kKVErrFontFaceMissing = KVErr(0x80010041u);

struct TOutlinePoint {
    float x, y;
};

// Outline callbacks; a result of 0 means go on.
typedef long (*KVMoveToProc)(const TOutlinePoint& p, bool first, void* data);
typedef long (*KVLineToProc)(const TOutlinePoint& p, void* data);
typedef long (*KVQuadToProc)(const TOutlinePoint& control, const TOutlinePoint& end, void* data);
typedef long (*KVCubicToProc)(const TOutlinePoint& c1, const TOutlinePoint& c2,
                              const TOutlinePoint& end, void* data);
typedef long (*KVClosePathProc)(void* data);

// In points.
struct TKVCharacterMetrics {
    float sideBearing;
    float advanceX;
    float advanceY;
};

struct KVFontInfo {
    SInt32 ascent;
    SInt32 descent;
    SInt32 widest;
    SInt32 leading;
};

class IKVFont : public IKVUnknown {
public:
    virtual void GetName(TKVString& s) const = 0;
    virtual void GetDisplayName(TKVString& s) const = 0;
    virtual void GetStyleName(TKVString& s) const = 0;
    virtual void GetPostscriptName(TKVString& s) const = 0;
    virtual short GetFontNum() const = 0;
    virtual KVFontType GetFontType() const = 0;
    virtual KVFontImp GetFontImp() const = 0;
    virtual UInt32 GetFontStyle() const = 0;
    virtual float GetSize() const = 0;
    virtual UInt32 GetWeight() const = 0;
    virtual KVErr GetFontInfo(KVFontInfo& info) = 0;
    virtual void SetName(const TKVString& s) = 0;
    virtual void SetDisplayName(const TKVString& s) = 0;
    virtual void SetStyleName(const TKVString& s) = 0;
    virtual void SetPostscriptName(const TKVString& s) = 0;
    virtual void SetFontNum(short n) = 0;
    virtual void SetFontType(KVFontType t) = 0;
    virtual void SetFontImp(KVFontImp i) = 0;
    virtual void SetFontStyle(UInt32 s) = 0;
    virtual void SetSize(float s) = 0;
    virtual void SetWeight(UInt32 w) = 0;
    virtual void Clone(IKVFont** out) const = 0;
    virtual void CopyData(IKVFont* to) const = 0;
    virtual KVErr BuildOutline(unsigned short glyph, KVMoveToProc moveTo, KVLineToProc lineTo,
                               KVQuadToProc quadTo, KVCubicToProc cubicTo, KVClosePathProc close,
                               TKVCharacterMetrics& metrics, void* data) = 0;
};

class TKVFont;

// The kerning table of one font, in ems.
class TKVKerning {
public:
    explicit TKVKerning(TKVFont* font);
    virtual ~TKVKerning();
    virtual float FindKerning(unsigned short first, unsigned short second) = 0;

protected:
    Boolean fLoaded = false;
    TKVFont* fFont;  // not owned
    float fDefault;
};

class TKVFont : public TKVCountedObject, public IKVFont {
public:
    static void Create(TKVFont** out);
    static void Create(const TKVFont& from, TKVFont** out);
    // The name of the system font, found once and kept.
    static const TKVString& GetSystemFontName();

    TKVFont();
    TKVFont(const TKVFont& f);
    TKVFont& operator=(const TKVFont& f);
    ~TKVFont() override;

    KVErr QueryInterface(const KVGUID& id, void** out) override;
    SInt32 AddRef() override { return TKVCountedObject::AddRef(); }
    SInt32 Release() override { return TKVCountedObject::Release(); }

    void GetName(TKVString& s) const override { s = fName; }
    void GetDisplayName(TKVString& s) const override { s = fDisplayName; }
    void GetStyleName(TKVString& s) const override { s = fStyleName; }
    void GetPostscriptName(TKVString& s) const override { s = fPostscriptName; }
    short GetFontNum() const override { return fFontNum; }
    KVFontType GetFontType() const override { return fFontType; }
    KVFontImp GetFontImp() const override { return fFontImp; }
    UInt32 GetFontStyle() const override { return fStyle; }
    float GetSize() const override { return fSize; }
    UInt32 GetWeight() const override { return fWeight; }
    KVErr GetFontInfo(KVFontInfo& info) override;
    void SetName(const TKVString& s) override { fName = s; }
    void SetDisplayName(const TKVString& s) override { fDisplayName = s; }
    void SetStyleName(const TKVString& s) override { fStyleName = s; }
    void SetPostscriptName(const TKVString& s) override { fPostscriptName = s; }
    void SetFontNum(short n) override { fFontNum = n; }
    void SetFontType(KVFontType t) override { fFontType = t; }
    void SetFontImp(KVFontImp i) override { fFontImp = i; }
    void SetFontStyle(UInt32 s) override { fStyle = s; }
    void SetSize(float s) override { fSize = s; }
    void SetWeight(UInt32 w) override { fWeight = w; }
    void Clone(IKVFont** out) const override;
    void CopyData(IKVFont* to) const override;
    KVErr BuildOutline(unsigned short glyph, KVMoveToProc moveTo, KVLineToProc lineTo,
                       KVQuadToProc quadTo, KVCubicToProc cubicTo, KVClosePathProc close,
                       TKVCharacterMetrics& metrics, void* data) override;

    // With the callbacks installed by SetCallBacks.
    KVErr BuildOutline(unsigned short glyph, TKVCharacterMetrics& metrics, void* data);
    void SetCallBacks(KVMoveToProc moveTo, KVLineToProc lineTo, KVQuadToProc quadTo,
                      KVCubicToProc cubicTo, KVClosePathProc close);
    UInt32 GetStyle() const { return GetFontStyle(); }
    // Copies only the names, number, back end, type and own-metrics flag.
    void CopyFontDef(TKVFont& to) const;
    // The kerning of a pair in points (the table's ems times the size).
    float FindKerning(unsigned short first, unsigned short second);
    // Names the style from its bits when there is no style name yet.
    void FillinStyleNameFromStyle();

    UInt32 GetVariantKey() const { return fVariantKey; }
    float GetKerningBase() const { return fKerningBase; }
    bool HasOwnMetrics() const { return fOwnMetrics != 0; }

    KVMoveToProc fMoveTo = nullptr;
    KVLineToProc fLineTo = nullptr;
    KVQuadToProc fQuadTo = nullptr;
    KVCubicToProc fCubicTo = nullptr;
    KVClosePathProc fClose = nullptr;

private:
    friend class TFontList;

    TKVDynamicString fName;
    TKVDynamicString fDisplayName;
    TKVDynamicString fStyleName;
    TKVDynamicString fPostscriptName;
    short fFontNum = 0;
    KVFontType fFontType = kKVFontTypeOther;
    KVFontImp fFontImp = kKVFontImpNone;
    UInt32 fStyle = kKVStyleUnset;
    float fSize = 72.0f;
    UInt32 fWeight = 400;
    UInt32 fVariantKey = 0;
    float fKerningBase = 0;
    UInt8 fFlags = 0;
    UInt32 fOwnMetrics = 0;
    TKVKerning* fKerning = nullptr;  // owned
};

// Stores a found object in an out-parameter with one reference added, after releasing what the
// out-parameter held.
template <class T, class U>
void KVReturnFound(T** out, U* found) {
    if (!out) return;
    ReleaseIfNotNull(out);
    if (found) found->AddRef();
    *out = found;
}
