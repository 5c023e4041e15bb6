// The core library's Unicode string over a mutable CoreFoundation string, for text that
// may hold any character: file and folder names, paths, user-visible names, preferences.
// Positions and lengths count UTF-16 units. Plain C text is read as file-system bytes (UTF-8,
// with bytes that are not UTF-8 kept and given back by StrGet and std::string), except through
// FromCPtr, which reads UTF-8 only.
#pragma once

#include <memory>
#include <string>

#include "core/KVErrors.h"
#include "core/KVString.h"
#include "platform/ae/AEDataModel.h"
#include "platform/cf/CFString.h"
#include "platform/files/Files.h"

class TKVStringUTF8 {
public:
    TKVStringUTF8();
    explicit TKVStringUTF8(char ch);
    TKVStringUTF8(const TKVStringUTF8& s);
    TKVStringUTF8(const std::wstring& s);
    TKVStringUTF8(const char* s);
    TKVStringUTF8(const std::string& s);
    TKVStringUTF8(const TKVString& s);
    explicit TKVStringUTF8(ConstStringPtr pascal);
    virtual ~TKVStringUTF8();

    virtual TKVStringUTF8& operator=(const TKVStringUTF8& s);
    virtual TKVStringUTF8& operator=(const TKVString& s);
    virtual TKVStringUTF8& operator=(const std::string& s);
    virtual TKVStringUTF8& operator=(const std::wstring& s);
    virtual TKVStringUTF8& operator+=(char ch);
    virtual TKVStringUTF8& operator+=(const TKVStringUTF8& s);
    // Canonically equivalent forms are equal.
    virtual bool operator==(const TKVStringUTF8& s) const;
    virtual bool operator!=(const TKVStringUTF8& s) const;
    virtual void InsertStr(const TKVStringUTF8& s, UInt32 pos);

    void Initialize(const char* text, bool utf8);
    void Purge();
    void Empty();
    CFMutableStringRef GetCFStringRef() const { return fContent; }
    void FromCFStringRef(CFStringRef cf);
    void FromTKVString(const TKVString& s) { *this = s; }
    void FromCPtr(const char* s) { Initialize(s, true); }
    void FromPPtr(ConstStringPtr p);
    void FromInt(long v);
    void FromInt(long long v);

    UInt32 Length() const;
    // The file-system form, valid until the next StrGet, Purge or destruction.
    const char* StrGet() const;
    void ToCPtr(char* buffer, long size) const;
    // Valid until the next GetWide or destruction.
    const wchar_t* GetWide() const;
    operator std::wstring() const;
    operator std::string() const;
    // Leaves out unchanged when it cannot hold the text or the text does not convert.
    void ToTKVString(TKVString& out) const;
    bool ToPPtr(StringPtr buffer) const;
    OSErr ToAEDesc(AEDesc* desc) const;
    KVErr ToUnicode(HFSUniStr255* name) const;
    long ToInt32() const;

    bool IsEqualNotCaseSensitive(const TKVStringUTF8& s) const;
    void ToUpper();

    // Positions in UTF-16 units; kKVStringNotFound when nothing matches.
    bool IsCharAt(UInt32 pos, char ch) const;
    UInt32 FindFirstNot(char ch) const;
    UInt32 FindCharPos(char ch, UInt32 from) const;
    UInt32 FindCharPosFromRight(char ch, UInt32 from) const;
    UInt32 FindCharPosFromRight(char ch) const;
    UInt32 FindFirstOf(const char* chars) const;
    UInt32 SearchStr(const TKVStringUTF8& s, UInt32 from) const;
    bool EraseStr(UInt32 start, UInt32 count);
    void SetLength(UInt32 n);
    void SubString(UInt32 start, UInt32 count);
    UInt32 Replace(const TKVStringUTF8& find, const TKVStringUTF8& replacement, UInt32 from);
    void Replace(unsigned short from, unsigned short to, UInt32 start);
    void RemoveExtension();
    // False for names a folder cannot take on every system the program shares files with.
    bool IsFolderNameCompliant() const;

private:
    void Adopt(CFMutableStringRef content);

    mutable std::unique_ptr<char[]> fCString;
    mutable std::wstring fWide;
    CFMutableStringRef fContent = nullptr;
};

TKVStringUTF8 operator+(const TKVStringUTF8& a, const TKVStringUTF8& b);

bool GetFileSystemRepresentation(CFStringRef s, char* buffer, long max);
// The representation's length plus one; 0 when the string has none.
long GetMaximumFileSystemRepresentationLength(CFStringRef s);
