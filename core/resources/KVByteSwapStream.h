// Memory streams whose values are binary and big-endian on every machine, and the same stream
// laid over the data of a resource.
#pragma once

#include "core/KVStream.h"

class TKVResource;

// Strings go as a length and their bytes: one length byte for a fixed string of fewer than 256
// characters, four bytes for every other string (a heap-backed string's capacity follows its
// contents, so it always takes four, on both sides).
class TKVByteSwapStream : public TKVstrstream {
public:
    // Reads the caller's buffer of length bytes.
    TKVByteSwapStream(void* buffer, long length);
    // Writes into its own growing buffer.
    TKVByteSwapStream() = default;

    UInt32 ReadLong();
    UInt16 ReadShort();
    float ReadFloat();
    double ReadDouble();
    UInt8 ReadBoolean();
    void WriteLong(unsigned long v);
    void WriteShort(unsigned short v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteBoolean(bool v);

    using TKVstrstream::operator>>;
    using TKVstrstream::operator<<;
    TKViostream& operator>>(char& c) override;
    TKViostream& operator>>(unsigned char& c) override;
    TKViostream& operator>>(long& v) override;
    TKViostream& operator>>(unsigned long& v) override;
    TKViostream& operator>>(short& v) override;
    TKViostream& operator>>(unsigned short& v) override;
    TKViostream& operator>>(float& v) override;
    TKViostream& operator>>(double& v) override;
    TKViostream& operator>>(TKVString& s) override;
    TKViostream& operator<<(char c) override;
    TKViostream& operator<<(unsigned char c) override;
    TKViostream& operator<<(long v) override;
    TKViostream& operator<<(unsigned long v) override;
    TKViostream& operator<<(short v) override;
    TKViostream& operator<<(unsigned short v) override;
    TKViostream& operator<<(float v) override;
    TKViostream& operator<<(double v) override;
    TKViostream& operator<<(const TKVString& s) override;

    // Whether strings of this kind carry a one-byte length.
    static bool HasShortLength(const TKVString& s);

private:
    // Reads n bytes; missing ones read as 0.
    void ReadBytes(UInt8* out, unsigned long n);
};

// Reads a resource's data field by field; the resource must stay loaded while it is read.
class TKVResourceStream : public TKVByteSwapStream {
public:
    explicit TKVResourceStream(TKVResource* resource);
    TKVResourceStream(void* buffer, unsigned long length)
        : TKVByteSwapStream(buffer, long(length)) {}
    TKVResourceStream() = default;
    TKVResource* GetResource() const { return fResource; }

private:
    TKVResource* fResource = nullptr;
};

void* ConvertLongPtr(void* p);
void* ConvertShortPtr(void* p);
