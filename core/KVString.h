// Core byte strings in the system encoding (UTF-8): a base that keeps the lengths, inline
// fixed-capacity strings and a heap-backed string. Positions and lengths count characters;
// byte lengths count bytes. A cut never splits a character.
#pragma once

#include <cstring>
#include <string>

#include "platform/core/MacTypes.h"

constexpr UInt32 kKVStringNotFound = 0xFFFFFFFFu;

class TKVString1023;

class TKVString {
public:
    virtual ~TKVString() {}

    virtual TKVString& operator=(const TKVString& s);
    virtual TKVString& operator+=(const TKVString& s);
    // A byte: bytes of 0x80 and above arrive sign-extended, as one byte.
    virtual TKVString& operator+=(char c);
    // One character: a multi-byte character is its first two bytes, lead byte first.
    virtual TKVString& operator+=(unsigned short c);
    // Four bytes, most significant first (the dynamic string appends the low 16 bits).
    virtual TKVString& operator+=(unsigned long v);
    virtual bool operator<(const TKVString& s) const;
    virtual bool operator>(const TKVString& s) const;
    virtual bool operator<=(const TKVString& s) const;
    virtual bool operator>=(const TKVString& s) const;
    virtual bool operator==(const TKVString& s) const;
    virtual bool operator!=(const TKVString& s) const;
    virtual void InsertStr(const TKVString& s, UInt32 pos);
    virtual bool IsDynamic() const { return false; }
    virtual UInt32 SetByteLength(UInt32 n);
    virtual char* GetString() const = 0;

    UInt32 Length() const { return fCharLength; }
    UInt32 ByteLength() const { return fByteLength; }
    UInt32 MaxLength() const { return fCapacity; }
    char* StrGet() const { return GetString(); }

    void FromText(const char* bytes, UInt32 n);
    void FromCPtr(const char* s);
    void FromPPtr(ConstStringPtr p);
    void ToCPtr(char* buffer) const;
    void ToPPtr(StringPtr buffer) const;
    operator std::string() const;

    bool EraseStr(UInt32 start, UInt32 count);
    void SubString(UInt32 start, UInt32 count);
    void SetLength(UInt32 n);
    void SetCharAt(unsigned short c, UInt32 pos);
    UInt32 GetSubStringByteLength(UInt32 start, UInt32 count) const;

    unsigned short GetCharAt(UInt32 pos) const;
    unsigned short operator[](UInt32 pos) const { return GetCharAt(pos); }
    UInt32 SearchStr(const TKVString& s, UInt32 from) const;
    UInt32 FindCharPos(unsigned short c, UInt32 from) const;
    UInt32 FindCharPosFromRight(unsigned short c, UInt32 from) const;

    SInt8 CompareQuick(const TKVString& s) const;
    void ToUpper();
    void ToLower();
    void Capitalize();
    bool IsEqualNotCaseSensitive(const TKVString& s) const;

    // "@M" marks the text of this platform in a string shared with another one.
    void TranslateAfterRead();
    void TranslateBeforeWrite(TKVString& out) const;

    // Through the process-wide translation table, when one is installed.
    void TranslateAscii(bool direction);
    static UInt8 TranslateCharacter(UInt8 c, bool direction);

    // Numbers as text.
    void FromInt32(long v);
    long ToInt32() const;
    void FromFourCharT(unsigned long v, bool literal);
    unsigned long ToFourCharT() const;
    void FromReal32(float x, unsigned char digits);
    float ToReal32() const;
    void FromReal64(double x);
    double ToReal64() const;
    bool IsNumericString() const;

protected:
    TKVString() = default;
    TKVString(const TKVString&) = default;

    void Initialize(UInt32 capacity, const char* text, UInt32 length);
    // The text with a null buffer read as empty.
    const char* Text() const {
        const char* p = GetString();
        return p ? p : "";
    }
    // Replaces the text by n bytes, cut at the capacity on a character boundary.
    void Assign(const std::string& bytes) { FromText(bytes.data(), UInt32(bytes.size())); }
    // Byte offset of character pos (the byte length past the end).
    UInt32 ByteOffset(UInt32 pos) const;
    void Recount();

    UInt32 fCharLength = 0;
    UInt32 fByteLength = 0;
    UInt32 fCapacity = 0;
};

// The decimal separator of the user's locale, read each time; GetDecimalPoint keeps the
// first answer.
char KVGetDecimalPt();
char GetDecimalPoint();
void RoundUp(TKVString& s);
void StripTrailingZeros(TKVString& s);

// -1, 0 or 1 by the user's locale.
int KVCompareStrings(const TKVString& a, const TKVString& b);
void KVUpperString(TKVString& s);
void KVLowerString(TKVString& s);

template <UInt32 N>
class TKVFixedString : public TKVString {
public:
    TKVFixedString() { Initialize(N, nullptr, 0); }
    TKVFixedString(const char* s) { Initialize(N, s, s ? UInt32(std::strlen(s)) : 0); }
    TKVFixedString(const char* s, UInt32 n) { Initialize(N, s, n); }
    TKVFixedString(const std::string& s) { Initialize(N, s.data(), UInt32(s.size())); }
    TKVFixedString(const TKVString& s) { Initialize(N, s.StrGet(), s.ByteLength()); }
    TKVFixedString(const TKVFixedString& s) : TKVString() {
        Initialize(N, s.StrGet(), s.ByteLength());
    }
    TKVFixedString(const TKVString& s, UInt32 start, UInt32 count) {
        Initialize(N, nullptr, 0);
        if (start < s.Length()) {
            UInt32 rest = s.Length() - start;
            if (count == 0 || count > rest) count = rest;
            FromText(s.StrGet() + s.GetSubStringByteLength(0, start),
                     s.GetSubStringByteLength(start, count));
        }
    }
    ~TKVFixedString() override {}

    TKVFixedString& operator=(const TKVFixedString& s) {
        TKVString::operator=(s);
        return *this;
    }
    TKVString& operator=(const TKVString& s) override { return TKVString::operator=(s); }
    char* GetString() const override { return const_cast<char*>(fText); }

private:
    char fText[N + 1];
};

#define KV_FIXED_STRING(Name, N)                                                              \
    class Name : public TKVFixedString<N> {                                                   \
    public:                                                                                   \
        using TKVFixedString<N>::TKVFixedString;                                              \
        Name() = default;                                                                     \
        Name(const Name& s) = default;                                                        \
        Name& operator=(const Name& s) {                                                      \
            TKVString::operator=(s);                                                          \
            return *this;                                                                     \
        }                                                                                     \
        TKVString& operator=(const TKVString& s) override { return TKVString::operator=(s); } \
    }

KV_FIXED_STRING(TKVString15, 15);
KV_FIXED_STRING(TKVString31, 31);
KV_FIXED_STRING(TKVString63, 63);
KV_FIXED_STRING(TKVString255, 255);
KV_FIXED_STRING(TKVString1023, 1023);

#undef KV_FIXED_STRING

class TKVDynamicString : public TKVString {
public:
    TKVDynamicString() { Initialize(0, nullptr, 0); }
    TKVDynamicString(const char* s) { Initialize(0, s, s ? UInt32(std::strlen(s)) : 0); }
    TKVDynamicString(const char* s, UInt32 n) { Initialize(0, s, n); }
    TKVDynamicString(const std::string& s) { Initialize(0, s.data(), UInt32(s.size())); }
    TKVDynamicString(const std::wstring& s);
    TKVDynamicString(const TKVString& s) { Initialize(0, s.StrGet(), s.ByteLength()); }
    TKVDynamicString(const TKVDynamicString& s) : TKVString() {
        Initialize(0, s.StrGet(), s.ByteLength());
    }
    TKVDynamicString(const TKVString& s, UInt32 start, UInt32 count);
    ~TKVDynamicString() override;

    TKVDynamicString& operator=(const TKVDynamicString& s) {
        TKVString::operator=(s);
        return *this;
    }
    TKVString& operator=(const TKVString& s) override { return TKVString::operator=(s); }
    TKVDynamicString& operator=(const std::string& s);
    TKVDynamicString& operator=(const std::wstring& s);
    TKVString& operator+=(const TKVString& s) override;
    TKVString& operator+=(char c) override;
    TKVString& operator+=(unsigned short c) override;
    TKVString& operator+=(unsigned long v) override;
    void InsertStr(const TKVString& s, UInt32 pos) override;
    bool IsDynamic() const override { return true; }
    UInt32 SetByteLength(UInt32 n) override;
    char* GetString() const override { return fBuffer; }
    virtual bool AllocateDynamicString(UInt32 n);

    operator std::wstring() const;

private:
    char* fBuffer = nullptr;
};

// Each result is cut at 1023 bytes.
TKVString1023 operator+(const TKVString& a, const TKVString& b);
TKVString1023 operator+(const TKVString& a, const std::string& b);
TKVString1023 operator+(const TKVString& a, const char* b);

extern const TKVString15 kNullString;
