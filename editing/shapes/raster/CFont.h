// The outline-font glyph cache: every character of a font that has been asked for is read once
// through the platform font into fixed-point contours in ems (outer contours, holes and islands
// nested whatever order the font gives them in), with its advance and bounds; for small text,
// anti-aliased 8-bit coverage is kept per character, pixel size and horizontal sub-pixel phase,
// at most a fixed number of bitmaps per font, the least recently built reused first. The font
// list finds or makes the cache of a platform font. Contours and metrics are 16.16 ems, y down;
// sizes 16.16 pixels per em; pen positions 16.16 pixels. Main thread only.
#pragma once

#include <string>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/CRect.h"
#include "core/fonts/KVFont.h"
#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/raster/CShape.h"
#include "platform/core/MacTypes.h"

class CFont;
class CFontList;
class CScaledBitmapCache;
class CScanConverterBase;
class TFontList;

// What GetMetrics gives, in 16.16 ems; the first two are always 0.
struct TCharacterMetrics {
    Fixed reserved1 = 0, reserved2 = 0;
    Fixed advanceX = 0, advanceY = 0;
};

// One cached glyph bitmap: the coverage of a character at one size and phase, rows of box width,
// drawn with its origin at the pen position of that phase. Its bytes follow the header.
struct CCachedBitmap : CQueue {
    CScaledBitmapCache* owner = nullptr;
    SInt16 phase = 0;
    SInt16 capacity = 0;  // bytes, a multiple of 16
    CRect box;
    UInt8* Coverage() { return reinterpret_cast<UInt8*>(this + 1); }
    long Width() const { return long(box.right) - box.left; }
    long Height() const { return long(box.bottom) - box.top; }
};

// The bitmaps of one character at one size, one slot per horizontal sub-pixel phase.
class CScaledBitmapCache : public CQueue {
public:
    static constexpr int kPhases = 8;
    Fixed size = 0;
    CCachedBitmap* bitmaps[kPhases] = {};
};

// One character of one font; lives in a block of 256 owned by the font.
struct CCharCacheElement {
    CFont* font = nullptr;
    UInt8 loaded = 0;
    UInt8 reserved1 = 0;
    SInt16 reserved2 = 0;
    CQueue contours;  // top-level CShape contours, owned
    Fixed reserved3 = 0, reserved4 = 0;
    Fixed advanceX = 0, advanceY = 0;
    CBounds bounds;
    CBounds repBounds;  // of the bounds' centre and proportions, of the ink's area
    float repArea = 0;
    CQueue sizeCaches;  // CScaledBitmapCache, most recently made first, owned

    void Init();
    bool LoadOutline(UInt32 code, CFont* owner);
    // Drops the cache of that size and its bitmaps.
    void Release(Fixed size);
    void Term();
    void Status(long& loadedCount, long& caches, long& bitmaps, long& bytes) const;
};

class CFont : public CQueue {
public:
    // The most bitmaps one font keeps; beyond it the oldest block that is large enough is reused.
    static constexpr SInt32 kBitmapBudget = 1000;

    // The platform font gets a reference for as long as the cache lives.
    CFont(TKVFont* platformFont, CScanConverterBase* converter, CFontList* list);
    ~CFont() override;

    TKVFont* PlatformFont() const { return mPlatformFont; }
    // The platform font's name.
    std::string Name() const;
    CFontList* List() const { return mList; }

    bool ReferenceCharacter(UInt32 code);
    CCharCacheElement* CharCacheElementPointer(UInt32 code);
    void GetMetrics(UInt32 code, TCharacterMetrics& metrics);
    void GetBounds(UInt32 code, CBounds& bounds);
    void GetRepBounds(UInt32 code, CBounds& bounds);
    float GetRepArea(UInt32 code);
    bool EmptyCharacter(UInt32 code);
    // The character's top-level contours (a CShape list), or null.
    CQueue* BeginUsingShapes(UInt32 code);
    void EndUsingShapes(UInt32) {}
    // 16.16 ems, to be multiplied by the size.
    Fixed GetKerningOffset(UInt32 first, UInt32 second);

    CCachedBitmap* GetCharacterBitmap(UInt32 code, Fixed size, const CFixedPoint2& pen,
                                      long& xOffset);
    CCachedBitmap* BuildCachedBitmap(UInt32 code, Fixed size, short phase, short shift);
    // Draws the character at the pen (horizontally at its phase, vertically at the nearest whole
    // pixel) and advances the pen; a space only advances. Nothing is drawn and the pen stays
    // where it was when the character has no bitmap.
    void CachedDrawCharacter(CPicture* picture, UInt32 code, Fixed size, CFixedPoint2& pen,
                             CPixel colour, Fixed opacity, short method, const CRect* clip);

    // A font held by a list stays until the list goes, whatever its counts; one outside any
    // list deletes itself when its references and its size uses are gone.
    SInt32 AddRef();
    SInt32 Release();
    SInt32 AddRef(Fixed size);
    SInt32 Release(Fixed size);

    // One Unicode script serves every outline font.
    short GetFontScript() const { return 0; }
    bool WorksWithScript(short) const { return true; }

    void Status(long& references, long& sizes, long& loadedCount, long& caches, long& bitmaps,
                long& bytes) const;

    // The list's bookkeeping.
    void RemoveBitmap(CCachedBitmap* b);
    void Detach() { mList = nullptr; }

private:
    friend class CFontList;
    struct SizeUse : CQueue {
        Fixed size = 0;
        SInt32 users = 0;
    };
    CCharCacheElement* Element(UInt32 code, bool make);
    SizeUse* FindSizeUse(Fixed size) const;
    template <class F>
    void ForEachElement(F f) const;
    bool SelfDelete();

    TKVFont* mPlatformFont;
    CCharCacheElement* mBlock = nullptr;   // codes 0-255
    CCharCacheElement** mPages = nullptr;  // 256 pages of 256 for codes 256 and up
    CFontList* mList;
    CScanConverterBase* mConverter;
    CQueue mBitmaps;
    SInt32 mBitmapCount = 0;
    SInt32 mReferences = 0;
    CQueue mSizeUses;
};

class CFontList {
public:
    CFontList(TFontList* platformList, CScanConverterBase* converter);
    // Deletes every font.
    ~CFontList();
    CFontList(const CFontList&) = delete;
    CFontList& operator=(const CFontList&) = delete;

    long AddAllOutlineFonts();
    CFont* GetFont(TKVFont* platformFont);
    // The font of that name, ignoring case, or of the platform list's default font.
    CFont* LoadFont(const char* name);
    // The first font of the platform list whose name begins with prefix, ignoring case; null
    // for none.
    CFont* LoadFontStartingWith(const char* prefix);
    long Count() const { return mFonts.Count(); }
    CQueue& Fonts() { return mFonts; }
    CScanConverterBase* Converter() const { return mConverter; }

private:
    CFont* Append(TKVFont* platformFont);

    TFontList* mPlatformList;
    CScanConverterBase* mConverter;
    CQueue mFonts;
};

// Puts a finished contour into a contour tree: under the first contour it lies in, taking
// under itself the contours that lie in it; each level gets the opposite orientation of the one
// above, o at the top.
void QueueInsert(CQueue* list, CShape* contour, short o);

// The one list of the program, made at start-up with the shared scan converter.
extern CFontList* the_font_list;
