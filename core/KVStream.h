// The core library's streams: a byte stream with a text layer (numbers, words, quoted
// strings and lines), over memory, over nothing (counting) and, elsewhere, over files.
// Failures never throw: they set the failed bit, and reaching the end sets end-of-file.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

class TKVString;
class TKViostream;

typedef TKViostream& (*TKVManipulator)(TKViostream&);

// Describes a stream so that an equal one can be made again later.
class TKViostreamContext {
public:
    virtual ~TKViostreamContext() {}
    virtual TKViostream* CreateStream() = 0;
    virtual void Change(const char* from, const void* to, short kind) = 0;
};

class TKViostream {
public:
    enum seek_dir { beg = 0, cur = 1, end = 2 };
    enum : UInt32 { eofbit = 0x1, failbit = 0x2 };
    enum : UInt8 { kModeRead = 0x1, kModeWrite = 0x2 };
    enum : UInt32 { kFlagDec = 1, kFlagHex = 2 };
    // What readQuotedString keeps of one string.
    static constexpr size_t kMaxQuotedString = 256;

    TKViostream();
    virtual ~TKViostream();
    TKViostream(const TKViostream&) = delete;
    TKViostream& operator=(const TKViostream&) = delete;

    virtual SInt64 tell() = 0;
    virtual void seek(SInt64 offset, seek_dir dir) = 0;
    virtual void read(void* buffer, unsigned long count) = 0;
    virtual void get(char& c);
    virtual void putback(char c) = 0;
    virtual void write(const void* buffer, unsigned long count) = 0;

    // Words and quoted strings go into a buffer of the given size, NUL included.
    virtual void readstring(char* buffer, size_t size);
    virtual void readQuotedString(char* buffer, size_t size);
    virtual void readFileRef(char* buffer, size_t size) { readQuotedString(buffer, size); }
    virtual void writeFileRef(const char* path) { writeQuotedString(path); }
    // The caller owns the context; null for streams that cannot be made again.
    virtual TKViostreamContext* GetContext() { return nullptr; }

    template <size_t N>
    TKViostream& operator>>(char (&buffer)[N]) {
        readstring(buffer, N);
        return *this;
    }
    template <size_t N>
    TKViostream& operator>>(unsigned char (&buffer)[N]) {
        readstring(reinterpret_cast<char*>(buffer), N);
        return *this;
    }
    virtual TKViostream& operator>>(char& c);
    virtual TKViostream& operator>>(unsigned char& c);
    virtual TKViostream& operator>>(bool& b);
    virtual TKViostream& operator>>(long& v);
    virtual TKViostream& operator>>(unsigned long& v);
    virtual TKViostream& operator>>(short& v);
    virtual TKViostream& operator>>(unsigned short& v);
    virtual TKViostream& operator>>(float& v);
    virtual TKViostream& operator>>(double& v);
    virtual TKViostream& operator>>(TKVString& s);
    virtual TKViostream& operator>>(TKVManipulator m) { return m(*this); }

    virtual TKViostream& operator<<(const char* s);
    virtual TKViostream& operator<<(const unsigned char* s);
    virtual TKViostream& operator<<(const bool* s);
    virtual TKViostream& operator<<(char c);
    virtual TKViostream& operator<<(unsigned char c);
    virtual TKViostream& operator<<(long v);
    virtual TKViostream& operator<<(unsigned long v);
    virtual TKViostream& operator<<(short v);
    virtual TKViostream& operator<<(unsigned short v);
    virtual TKViostream& operator<<(float v);
    virtual TKViostream& operator<<(double v);
    virtual TKViostream& operator<<(const TKVString& s);
    virtual TKViostream& operator<<(TKVManipulator m) { return m(*this); }

    // State.
    bool good() const { return fState == 0; }
    bool eof() const { return (fState & eofbit) != 0; }
    bool fail() const { return (fState & failbit) != 0; }
    void clear(int state = 0) { fState = UInt32(state); }
    void changestate(int bits) { fState |= UInt32(bits); }
    void streamfail(long) { fState |= failbit; }
    UInt32 rdstate() const { return fState; }

    // Settings.
    int precision(int p);
    int precision() const { return fPrecision; }
    int width(int w);
    int width() const { return fWidth; }
    UInt32 setf(UInt32 flags);
    UInt32 setf(UInt32 flags, UInt32 mask);
    void unsetf(UInt32 mask) { fFlags &= ~mask; }
    UInt32 flags() const { return fFlags; }
    UInt8 mode() const { return fMode; }
    unsigned long gcount() const { return fLastCount; }

    // Positioning.
    SInt64 tellg() { return tell(); }
    void seekg(SInt64 offset, seek_dir dir) { seek(offset, dir); }
    SInt64 GetStreamSize();

    void put(char c) { write(&c, 1); }

    // Text output.
    void writeunsignedlong(unsigned long v);
    void writelong(long v);
    void writedouble(double x);
    void writefloat(float x);
    void writestring(const char* s);
    void writeQuotedString(const char* s);

    // Text input. Numbers that do not start with a digit fail the stream.
    char myipfx();
    void readlong(long& v);
    void readunsignedlong(unsigned long& v);
    void readdouble(double& v);
    // A line into a buffer of size bytes: at most size - 1 characters and the NUL. A line
    // feed as delimiter also ends at a carriage return and takes the other one of a pair.
    // getline returns the last character read; get leaves the delimiter in the stream.
    char getline(char* buffer, int size, char delimiter = '\n');
    char get(char* buffer, int size, char delimiter = '\n');

    // Small keyed blobs that travel with the stream; the stream keeps copies.
    bool SetInfo(unsigned long key, const void* data, unsigned long length);
    const void* GetInfo(unsigned long key) const;

protected:
    UInt32 fFlags = 0;
    UInt32 fState = 0;
    UInt8 fMode = 0;
    int fPrecision = 8;
    int fWidth = 12;
    unsigned long fLastCount = 0;
    const char* fSeparators;

private:
    bool IsSeparator(char c) const;
    char ReadLine(char* buffer, int size, char delimiter, bool keepDelimiter);

    struct InfoItem {
        unsigned long key;
        void* data;
    };
    InfoItem InfoAt(UInt32 i) const;
    void SetInfoAt(UInt32 i, const InfoItem& item);
    UInt8* fInfo = nullptr;
    UInt32 fInfoCount = 0;
};

// Manipulators.
TKViostream& endl(TKViostream& s);  // a carriage return
TKViostream& ends(TKViostream& s);  // a NUL byte
TKViostream& dec(TKViostream& s);
TKViostream& hex(TKViostream& s);

// A stream over memory: its own growing buffer, or the caller's.
class TKVstrstream : public TKViostream {
public:
    // Its own 4,096-byte buffer, growing as it is written; starts at end-of-file.
    TKVstrstream();
    // Reads the caller's C string, which is never written.
    explicit TKVstrstream(const char* text);
    // The caller's buffer of length bytes (0: its C-string length) with a mode.
    TKVstrstream(char* buffer, long length, int mode);
    ~TKVstrstream() override;

    // The buffer's start; when the stream owned it the caller now owns it (KVfree).
    char* str();
    unsigned long pcount() const { return (unsigned long)(fPos - fStart); }
    unsigned long GetSize();

    using TKViostream::get;
    SInt64 tell() override { return SInt64(pcount()); }
    void seek(SInt64 offset, seek_dir dir) override;
    void get(char& c) override;
    void read(void* buffer, unsigned long count) override;
    void putback(char c) override;
    void write(const void* buffer, unsigned long count) override;
    // Makes room in a caller's full buffer; here it fails the stream.
    virtual void FlushBuffer();

protected:
    char* fStart = nullptr;
    unsigned long fLength = 0;
    char* fPos = nullptr;
    char* fOwned = nullptr;
    bool fReadOnly = false;
};

// Counts the bytes written to it and keeps none.
class countstream : public TKViostream {
public:
    countstream() = default;
    unsigned long count() const { return fCount; }
    SInt64 tell() override { return SInt64(fPosition); }
    void seek(SInt64 offset, seek_dir dir) override;
    void read(void*, unsigned long) override { fState |= failbit; }
    void putback(char) override { fState |= failbit; }
    void write(const void* buffer, unsigned long count) override;

private:
    unsigned long fCount = 0;
    unsigned long fPosition = 0;
};

// C strings of the stream unit.
size_t Rstrlen(const char* s);
char* Rstrcpy(char* dst, const char* src);
// Compares until either string ends, so a string equals any string it begins.
int Rstrcmp(const char* a, const char* b);
void Rc2pstr(const char* c, StringPtr p, short max);
void Rp2cstr(ConstStringPtr p, char* c, short max);
