// The one list of installed fonts, sorted by display name, built on first use.
#pragma once

#include "core/KVArray.h"
#include "core/fonts/KVFont.h"

class TKVFile;

class IKVFontList : public IKVUnknown {
public:
    virtual UInt32 GetFontCount() const = 0;
    virtual void GetFont(unsigned long index, IKVFont** out) = 0;
    virtual void GetDefaultFont(IKVFont** out) = 0;
    virtual long GetSystemFont(IKVFont** out) = 0;
    virtual long FindFont(const TKVString& name, IKVFont** out) = 0;
    virtual long FindFont(const TKVString& name, KVFontType type, unsigned long style,
                          unsigned long key, IKVFont** out, long start) = 0;
    virtual long FindFontByNum(short number, IKVFont** out) = 0;
};

class TFontList : public TKVCountedObject, public IKVFontList {
public:
    static TFontList* GetFontList();
    static void ShutDown();
    static bool ATMInstalled() { return sATMInstalled; }
    static bool TrueTypeInstalled() { return sTrueTypeInstalled; }

    TFontList();
    ~TFontList() override;

    KVErr QueryInterface(const KVGUID& id, void** out) override;
    SInt32 AddRef() override { return TKVCountedObject::AddRef(); }
    SInt32 Release() override { return TKVCountedObject::Release(); }

    UInt32 GetFontCount() const override { return fFonts.GetElemCount(); }
    void GetFont(unsigned long index, IKVFont** out) override;
    void GetDefaultFont(IKVFont** out) override;
    long GetSystemFont(IKVFont** out) override;
    long FindFont(const TKVString& name, IKVFont** out) override;
    long FindFont(const TKVString& name, KVFontType type, unsigned long style, unsigned long key,
                  IKVFont** out, long start) override;
    long FindFontByNum(short number, IKVFont** out) override;

    UInt32 CountFonts() const { return fFonts.GetElemCount(); }
    TKVFont* At(long index) const { return fFonts[UInt32(index)]; }
    TKVFont* DefaultFont() const { return fDefaultFont; }
    void SetDefaultFont(TKVFont* font) { fDefaultFont = font; }
    // The 1-based position of the first match, or -1 with the default font.
    long FindFont(const TKVString& name, TKVFont*& font);
    long FindFont(const TKVString& name, KVFontType type, unsigned long style, unsigned long key,
                  TKVFont*& font, long start);
    // The 0-based index of the first font of that family number; 0 with the default font when
    // there is none.
    long FindFontNum(short number, TKVFont*& font);
    bool InsertFontOrdered(TKVFont* font);
    void AddFontsInFile(const TKVFile& file, TKVCountedPtrArray<TKVFont>& fonts);
    void LoadFonts();
    // Unless the back end chose one: the first preferred font found, else the system font,
    // else the first font.
    void ChooseDefaultFont();

    short CountType1() const { return fType1Count; }
    short CountType0() const { return fType0Count; }
    short CountInserted() const { return fInsertedCount; }

private:
    static bool EvaluateFonts(const TKVFont& candidate, const TKVFont& existing);
    void CountType(KVFontType type, int delta);

    short fType1Count = 0;
    short fType0Count = 0;
    short fInsertedCount = 0;
    TKVCountedPtrArray<TKVFont> fFonts;
    // Where the last inserted face's name runs, [first, end), while the list holds count fonts
    // (no insertion since).
    struct Run {
        UInt32 first = 0, end = 0, count = ~UInt32(0);
    } fLastRun;
    TKVCountedPtr<TKVFont> fDefaultFont;

    static TFontList* sFontList;
    static bool sATMInstalled;
    static bool sTrueTypeInstalled;
};
