/*
 * Turns numbers and strings into big-endian bytes and back through the read and write calls of the
 * memory stream underneath. The stream operators narrow or widen their argument and hand it to the
 * Read and Write methods, which build the bytes in a small local array and move them in one call.
 * Strings depend on a rule shared by both directions: HasShortLength picks the width of the length
 * field from the kind of string, so reader and writer must use strings of the same kind. The
 * resource stream only chooses the buffer, and the two Convert functions at the end swap bytes in
 * place without a stream.
 */
#include "core/resources/KVByteSwapStream.h"

#include <cstring>
#include <string>

#include "core/KVString.h"
#include "core/resources/KVResource.h"
#include "platform/core/ByteOrder.h"

TKVByteSwapStream::TKVByteSwapStream(void* buffer, long length)
    // An empty buffer is no text to measure: it reads as nothing.
    : TKVstrstream(length > 0 ? static_cast<char*>(buffer) : nullptr, length > 0 ? length : 0,
                   kModeRead) {}

// The output is cleared before the read, so a short read leaves zeros and not stale stack bytes.
// With only 12 34 56 left, ReadLong gives 0x12345600.
void TKVByteSwapStream::ReadBytes(UInt8* out, unsigned long n) {
    std::memset(out, 0, n);
    read(out, n);
}

UInt32 TKVByteSwapStream::ReadLong() {
    UInt8 b[4];
    ReadBytes(b, 4);
    return ReadBigEndian32(b);
}

UInt16 TKVByteSwapStream::ReadShort() {
    UInt8 b[2];
    ReadBytes(b, 2);
    return ReadBigEndian16(b);
}

// The bits travel as an integer, so a float shares the byte order of ReadLong; memcpy moves them
// without breaking the aliasing rules.
float TKVByteSwapStream::ReadFloat() {
    UInt32 bits = ReadLong();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double TKVByteSwapStream::ReadDouble() {
    UInt8 b[8];
    ReadBytes(b, 8);
    UInt64 bits = ReadBigEndian64(b);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

UInt8 TKVByteSwapStream::ReadBoolean() {
    UInt8 b = 0;
    ReadBytes(&b, 1);
    return b;
}

// Four bytes go out whatever the width of long: higher bits are dropped.
void TKVByteSwapStream::WriteLong(unsigned long v) {
    UInt8 b[4];
    WriteBigEndian32(b, UInt32(v));
    write(b, 4);
}

void TKVByteSwapStream::WriteShort(unsigned short v) {
    UInt8 b[2];
    WriteBigEndian16(b, v);
    write(b, 2);
}

void TKVByteSwapStream::WriteFloat(float v) {
    UInt32 bits;
    std::memcpy(&bits, &v, 4);
    WriteLong(bits);
}

void TKVByteSwapStream::WriteDouble(double v) {
    UInt64 bits;
    std::memcpy(&bits, &v, 8);
    UInt8 b[8];
    WriteBigEndian64(b, bits);
    write(b, 8);
}

void TKVByteSwapStream::WriteBoolean(bool v) {
    UInt8 b = v ? 1 : 0;
    write(&b, 1);
}

TKViostream& TKVByteSwapStream::operator>>(char& c) {
    read(&c, 1);
    return *this;
}
TKViostream& TKVByteSwapStream::operator>>(unsigned char& c) {
    read(&c, 1);
    return *this;
}
TKViostream& TKVByteSwapStream::operator>>(long& v) {
    // The step through SInt32 restores the sign where long has 64 bits: FF FF FF FE becomes -2,
    // not 4294967294.
    v = long(SInt32(ReadLong()));
    return *this;
}
TKViostream& TKVByteSwapStream::operator>>(unsigned long& v) {
    v = ReadLong();
    return *this;
}
TKViostream& TKVByteSwapStream::operator>>(short& v) {
    v = short(ReadShort());
    return *this;
}
TKViostream& TKVByteSwapStream::operator>>(unsigned short& v) {
    v = ReadShort();
    return *this;
}
TKViostream& TKVByteSwapStream::operator>>(float& v) {
    v = ReadFloat();
    return *this;
}
TKViostream& TKVByteSwapStream::operator>>(double& v) {
    v = ReadDouble();
    return *this;
}

// Looks at the string's kind and capacity, not its present text, because the reader must decide
// before it knows the text.
bool TKVByteSwapStream::HasShortLength(const TKVString& s) {
    return !s.IsDynamic() && s.MaxLength() < 256;
}

TKViostream& TKVByteSwapStream::operator>>(TKVString& s) {
    unsigned long length = 0;
    if (HasShortLength(s)) {
        unsigned char n = 0;
        *this >> n;
        length = n;
    } else {
        length = ReadLong();
    }
    // A length is believed only as far as the bytes the stream still holds.
    const unsigned long left = fLength - pcount();
    if (length > left) length = left;
    if (good() && length) {
        std::string bytes(length, '\0');
        read(bytes.data(), length);
        // Takes the count the read delivered, not the count asked for.
        s.FromText(bytes.data(), UInt32(gcount()));
        s.TranslateAfterRead();
    } else {
        s.FromText("", 0);
    }
    return *this;
}

TKViostream& TKVByteSwapStream::operator<<(char c) {
    write(&c, 1);
    return *this;
}
TKViostream& TKVByteSwapStream::operator<<(unsigned char c) {
    write(&c, 1);
    return *this;
}
TKViostream& TKVByteSwapStream::operator<<(long v) {
    WriteLong((unsigned long)v);
    return *this;
}
TKViostream& TKVByteSwapStream::operator<<(unsigned long v) {
    WriteLong(v);
    return *this;
}
TKViostream& TKVByteSwapStream::operator<<(short v) {
    WriteShort((unsigned short)v);
    return *this;
}
TKViostream& TKVByteSwapStream::operator<<(unsigned short v) {
    WriteShort(v);
    return *this;
}
TKViostream& TKVByteSwapStream::operator<<(float v) {
    WriteFloat(v);
    return *this;
}
TKViostream& TKVByteSwapStream::operator<<(double v) {
    WriteDouble(v);
    return *this;
}

TKViostream& TKVByteSwapStream::operator<<(const TKVString& s) {
    TKVDynamicString copy;
    s.TranslateBeforeWrite(copy);
    // Measured on the translated copy, since that is what gets written and translation could
    // change the byte count.
    unsigned long length = copy.ByteLength();
    if (HasShortLength(s)) {
        // The same cut applies to the bytes written below, so prefix and contents agree: 300 bytes
        // go out as 255 and 255 bytes.
        if (length > 255) length = 255;  // what one length byte can announce
        *this << (unsigned char)length;
    } else {
        WriteLong(length);
    }
    if (good() && length) write(copy.StrGet(), length);
    return *this;
}

// A null resource, or one whose data is not loaded, gives an empty stream.
TKVResourceStream::TKVResourceStream(TKVResource* resource)
    : TKVByteSwapStream(resource ? resource->GetData() : nullptr,
                        resource && resource->GetData() ? long(resource->GetSize()) : 0),
      fResource(resource) {}

// Swaps on every machine, whatever its own byte order: 12 34 56 78 becomes 78 56 34 12, and a
// second call restores it. p must point to four writable bytes.
void* ConvertLongPtr(void* p) {
    UInt8* b = static_cast<UInt8*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
    return p;
}

void* ConvertShortPtr(void* p) {
    UInt8* b = static_cast<UInt8*>(p);
    std::swap(b[0], b[1]);
    return p;
}
