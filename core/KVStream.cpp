/*
 * Turns numbers, words, quoted strings and lines into bytes and back, on top of a few byte-level
 * calls that a concrete stream supplies. The << operators end in write; the >> operators skip
 * separators through myipfx, pull characters with get and hand an unwanted one back with putback.
 * The state bits tell the readers when to stop. The memory stream clears them at the start of get,
 * read, write and seek, so callers must test them right after the call they care about. The
 * counting stream only tracks a position and the furthest point reached.
 */
#include "core/KVStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/KVMemory.h"
#include "core/KVString.h"

namespace {

// Streams keep just a pointer to this array, which works because it lives as long as the program.
const char kWordSeparators[] = " \n\r\t";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- base stream ----

TKViostream::TKViostream() : fSeparators(kWordSeparators) {}

TKViostream::~TKViostream() {
    // The blobs go first, since their addresses are held inside the fInfo block that is freed
    // next.
    for (UInt32 i = 0; i < fInfoCount; ++i) KVfree(InfoAt(i).data);
    KVfree(fInfo);
}

void TKViostream::get(char& c) { read(&c, 1); }

bool TKViostream::IsSeparator(char c) const {
    // strchr also matches the NUL that ends the set, so without the test for 0 a NUL byte would be
    // skipped as a separator.
    return c != 0 && std::strchr(fSeparators, c) != nullptr;
}

int TKViostream::precision(int p) {
    int old = fPrecision;
    fPrecision = p;
    return old;
}

int TKViostream::width(int w) {
    int old = fWidth;
    fWidth = w;
    return old;
}

// Returns the flags after the change, unlike precision and width, which return the old value.
UInt32 TKViostream::setf(UInt32 flags) { return fFlags |= flags; }

UInt32 TKViostream::setf(UInt32 flags, UInt32 mask) {
    // Clearing the mask first makes alternatives replace each other: with hex (2) set, dec passes
    // 1 with mask 3 and the result is 1, not 3.
    fFlags = (fFlags & ~mask) | flags;
    return fFlags;
}

// Measures by seeking to the end and back. The position is restored but the state bits are not,
// because the memory stream's seek works them out anew.
SInt64 TKViostream::GetStreamSize() {
    SInt64 here = tell();
    seek(0, end);
    SInt64 size = tell();
    seek(here, beg);
    return size;
}

TKViostream& endl(TKViostream& s) {
    s.put(13);
    return s;
}
TKViostream& ends(TKViostream& s) {
    s.put(0);
    return s;
}
TKViostream& dec(TKViostream& s) {
    s.setf(TKViostream::kFlagDec, 3);
    return s;
}
TKViostream& hex(TKViostream& s) {
    s.setf(TKViostream::kFlagHex, 3);
    return s;
}

// ---- text output ----

void TKViostream::writeunsignedlong(unsigned long v) {
    // The largest 64-bit value has 20 digits, so 24 characters are enough. Digits come out lowest
    // first and are reversed below: 305 is gathered as 5, 0, 3. The do-while form lets zero still
    // produce one digit.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    char out[24];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    write(out, (unsigned long)n);
}

void TKViostream::writelong(long v) {
    if (v < 0) {
        put('-');
        // Negating in unsigned arithmetic also works for the lowest long, whose positive
        // counterpart does not fit in a long.
        writeunsignedlong(0ul - (unsigned long)v);
    } else {
        writeunsignedlong((unsigned long)v);
    }
}

void TKViostream::writedouble(double x) {
    // NaN has to be caught first: it fails both comparisons below and would reach the conversion
    // to long, which is undefined for it.
    if (std::isnan(x)) {
        writestring("nan");
        return;
    }
    if (x < 0) {
        put('-');
        x = -x;
    }
    // Larger values, infinity included, are written as 2147483647, which keeps the conversion to
    // long in range even where long has 32 bits. The sign is already out by now.
    if (x >= 2147483647.0) {
        writelong(2147483647);
        return;
    }
    long whole = long(x);
    writelong(whole);
    // f carries the next digit in front of its point. For 2.75, whole is 2 and f is 7.5: 7 is
    // written, (7.5 - 7) * 10 = 5 is written next, and the remainder 0 ends the loop. Digits
    // beyond fPrecision are cut off, not rounded.
    double f = (x - double(whole)) * 10;
    // A whole number gets no point, so 3.0 is written as 3.
    if (!(f > 0)) return;
    put('.');
    for (int written = 0; written < fPrecision;) {
        int digit = int(f);
        put(char('0' + digit));
        ++written;
        f = (f - digit) * 10;
        if (std::fabs(f) < 1e-32) break;
    }
}

void TKViostream::writefloat(float x) {
    // Rounds to nine decimals to drop most of the noise that widening brings in: 0.1f widens to
    // about 0.10000000149 and becomes about 0.100000001.
    writedouble(std::floor(double(x) * 1000000000.0 + 0.5) * 0.000000001);
}

void TKViostream::writestring(const char* s) {
    if (s) write(s, std::strlen(s));
}

void TKViostream::writeQuotedString(const char* s) {
    put('"');
    for (; s && *s; ++s) {
        // The backslash is what readQuotedString removes again; without it a quote inside the text
        // would end the string early on reading.
        if (*s == '\\' || *s == '"') put('\\');
        put(*s);
    }
    put('"');
}

TKViostream& TKViostream::operator<<(const char* s) {
    writestring(s);
    return *this;
}
TKViostream& TKViostream::operator<<(const unsigned char* s) {
    writestring(reinterpret_cast<const char*>(s));
    return *this;
}
TKViostream& TKViostream::operator<<(const bool* s) {
    writestring(reinterpret_cast<const char*>(s));
    return *this;
}
TKViostream& TKViostream::operator<<(char c) {
    write(&c, 1);
    return *this;
}
TKViostream& TKViostream::operator<<(unsigned char c) {
    write(&c, 1);
    return *this;
}
TKViostream& TKViostream::operator<<(long v) {
    writelong(v);
    return *this;
}
TKViostream& TKViostream::operator<<(unsigned long v) {
    writeunsignedlong(v);
    return *this;
}
TKViostream& TKViostream::operator<<(short v) {
    writelong(v);
    return *this;
}
TKViostream& TKViostream::operator<<(unsigned short v) {
    writeunsignedlong(v);
    return *this;
}
TKViostream& TKViostream::operator<<(float v) {
    writefloat(v);
    return *this;
}
TKViostream& TKViostream::operator<<(double v) {
    writedouble(v);
    return *this;
}
TKViostream& TKViostream::operator<<(const TKVString& s) {
    // Quoted and escaped, so that the matching >> gets text with spaces back as one string. The
    // const char* overload writes the bare text instead.
    writeQuotedString(s.StrGet());
    return *this;
}

// ---- text input ----

char TKViostream::myipfx() {
    char c = 0;
    for (;;) {
        // A get that meets the end may leave its argument unset, so the attempt goes into next and
        // c keeps the last real character. At the end the result is the last separator skipped, or
        // 0 if nothing was read, so callers test eof before they trust it.
        char next = c;
        get(next);
        if (eof()) return c;
        c = next;
        if (!IsSeparator(c)) return c;
    }
}

void TKViostream::readstring(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    size_t n = 0;
    char c = myipfx();
    // With room for the NUL alone, the word's first character goes back and the result is empty,
    // so the word is still there for the next read.
    if (!eof() && c != 0 && !IsSeparator(c) && size == 1) {
        putback(c);
    } else if (!eof() && c != 0 && !IsSeparator(c)) {
        buffer[n++] = c;
        for (;;) {
            get(c);
            if (eof() || c == 0) break;
            if (IsSeparator(c)) {
                // The separator stays in the stream here, whereas the number readers consume the
                // one that follows a number.
                putback(c);
                break;
            }
            // A full buffer leaves the rest of the word for the next read.
            if (n + 1 >= size) {
                putback(c);
                break;
            }
            buffer[n++] = c;
        }
    }
    buffer[n] = 0;
}

void TKViostream::readQuotedString(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // One byte is kept for the NUL: a 20-byte buffer receives at most 19 characters.
    size_t limit = std::min(kMaxQuotedString, size - 1);
    size_t n = 0;
    char c = myipfx();
    // The first character picks how the field ends. A quoted field may hold blanks and runs to an
    // unescaped quote; any other runs to a blank, tab or line end. Either way the closing
    // character is consumed.
    bool quoted = c == '"';
    bool ended = eof() || c == 0 || IsSeparator(c);
    bool pendingLiteral = false;
    if (!quoted && !ended) {
        if (c == '\\')
            pendingLiteral = true;
        else if (n < limit)
            buffer[n++] = c;
    }
    // Characters past the limit are read and dropped, so the next field starts in its place.
    while (!ended && good()) {
        get(c);
        if (eof()) break;
        // A backslash is not stored but makes the next character literal, so an escaped quote does
        // not close the string and a doubled backslash yields one.
        if (!pendingLiteral && c == '\\') {
            pendingLiteral = true;
            continue;
        }
        if (!pendingLiteral) {
            if (quoted && c == '"') break;
            if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) break;
        }
        pendingLiteral = false;
        if (n < limit) buffer[n++] = c;
    }
    buffer[n] = 0;
}

TKViostream& TKViostream::operator>>(char& c) {
    c = myipfx();
    return *this;
}
TKViostream& TKViostream::operator>>(unsigned char& c) {
    c = (unsigned char)myipfx();
    return *this;
}
TKViostream& TKViostream::operator>>(bool& b) {
    b = myipfx() != 0;
    return *this;
}

void TKViostream::readunsignedlong(unsigned long& v) {
    char c = myipfx();
    bool negative = false;
    if (c == '-' && !eof()) {
        negative = true;
        get(c);
    }
    // Failure leaves v as it was, whereas readlong sets it to 0. A leading plus sign is accepted
    // by readlong but fails here.
    if (eof() || !IsDigit(c)) {
        fState |= failbit;
        return;
    }
    UInt32 acc = 0;
    // At the end the memory stream's get leaves c holding the last digit, so without the good test
    // that digit would be added for ever.
    while (IsDigit(c) && good()) {
        acc = acc * 10 + UInt32(c - '0');
        get(c);
    }
    // A separator after the number is swallowed and anything else goes back: "12,5" gives 12 and
    // leaves the comma. At the end c is stale and must not go back.
    if (!eof() && !IsSeparator(c)) putback(c);
    // A minus sign wraps within 32 bits, so "-1" gives 4294967295.
    v = negative ? UInt32(0u - acc) : acc;
}

void TKViostream::readlong(long& v) {
    char c = myipfx();
    bool negative = false;
    if ((c == '-' || c == '+') && !eof()) {
        negative = c == '-';
        get(c);
    }
    if (eof() || !IsDigit(c)) {
        v = 0;
        fState |= failbit;
        return;
    }
    UInt32 acc = 0;
    while (IsDigit(c) && good()) {
        acc = acc * 10 + UInt32(c - '0');
        get(c);
    }
    if (!eof() && !IsSeparator(c)) putback(c);
    // The sign is applied in 32 bits and the result read as signed before widening: "-5" becomes
    // 4294967291 and then -5, also where long has 64 bits.
    v = long(SInt32(negative ? 0u - acc : acc));
}

void TKViostream::readdouble(double& v) {
    char c = myipfx();
    double sign = 1;
    if ((c == '-' || c == '+') && !eof()) {
        sign = c == '-' ? -1 : 1;
        get(c);
    }
    if (eof() || !(IsDigit(c) || c == '.')) {
        fState |= failbit;
        return;
    }
    UInt32 whole = 0;
    bool atEnd = false;
    // Notes the end in atEnd after each character, because c may still hold the previous digit
    // there.
    auto next = [&] {
        get(c);
        atEnd = eof();
    };
    while (!atEnd && IsDigit(c)) {
        whole = whole * 10 + UInt32(c - '0');
        next();
    }
    double fraction = 0;
    if (!atEnd && c == '.') {
        double scale = 0.1;
        // Each further digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
        for (next(); !atEnd && IsDigit(c); next()) {
            fraction += (c - '0') * scale;
            scale /= 10;
        }
    }
    int exponent = 0;
    if (!atEnd && (c == 'e' || c == 'E')) {
        next();
        int esign = 1;
        if (!atEnd && (c == '-' || c == '+')) {
            esign = c == '-' ? -1 : 1;
            next();
        }
        if (atEnd || !IsDigit(c)) {
            fState |= failbit;
            return;
        }
        // The cap at 9999 keeps a long run of exponent digits from overflowing the int.
        for (; !atEnd && IsDigit(c); next()) exponent = std::min(exponent * 10 + (c - '0'), 9999);
        exponent *= esign;
    }
    while (!atEnd && (c == ':' || c == '/')) next();
    // Colons and slashes right after the number are gone by now, so "12:30" can be read as 12 and
    // then 30.
    if (!atEnd && !IsSeparator(c)) putback(c);
    // For "-1.5e2" the sign is -1, whole is 1, fraction is 0.5 and exponent is 2, so -1.5 is
    // multiplied by up[2] to give -150.
    double value = sign * (double(whole) + fraction);
    static const double up[] = {1, 10, 100, 1000, 10000};
    static const double down[] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001};
    if (exponent >= 1 && exponent <= 4)
        value *= up[exponent];
    else if (exponent <= -1 && exponent >= -5)
        value *= down[-exponent];
    else if (exponent != 0)
        value = 0;
    v = value;
}

TKViostream& TKViostream::operator>>(long& v) {
    readlong(v);
    return *this;
}
TKViostream& TKViostream::operator>>(unsigned long& v) {
    readunsignedlong(v);
    return *this;
}
TKViostream& TKViostream::operator>>(short& v) {
    long l = v;
    readlong(l);
    v = short(l);
    return *this;
}
TKViostream& TKViostream::operator>>(unsigned short& v) {
    // Starts from the old value because readunsignedlong leaves its argument alone on failure, and
    // l is stored back in either case.
    unsigned long l = v;
    readunsignedlong(l);
    v = (unsigned short)l;
    return *this;
}
TKViostream& TKViostream::operator>>(float& v) {
    double d = v;
    readdouble(d);
    v = float(d);
    return *this;
}
TKViostream& TKViostream::operator>>(double& v) {
    readdouble(v);
    return *this;
}
TKViostream& TKViostream::operator>>(TKVString& s) {
    // One byte more than kMaxQuotedString, so that the NUL does not cost a character.
    char buffer[kMaxQuotedString + 1];
    readQuotedString(buffer, sizeof buffer);
    s.FromCPtr(buffer);
    return *this;
}

char TKViostream::ReadLine(char* buffer, int size, char delimiter, bool keepDelimiter) {
    fLastCount = 0;
    if (!buffer || size < 1) return 0;
    bool lines = delimiter == '\n';
    auto isEnd = [&](char ch) { return ch == delimiter || (lines && ch == '\r'); };
    int stored = 0;
    char c = 0;
    bool ended = false, pair = false;
    for (;;) {
        char ch = c;
        get(ch);
        if (eof()) break;
        c = ch;
        // Tested before the check for a full buffer, so a line that just fits still has its end
        // mark taken: with size 4, "abc" and its line feed are both consumed.
        if (isEnd(c)) {
            ended = true;
            break;
        }
        // A full buffer leaves the character for the next read.
        if (stored == size - 1) {
            putback(c);
            break;
        }
        buffer[stored++] = c;
    }
    if (ended && lines) {
        // Only the opposite character counts as the second half of a pair. Two line feeds in a row
        // are therefore two line ends, and the empty line between them survives.
        char other = c == '\n' ? '\r' : '\n';
        char ch = 0;
        get(ch);
        if (!eof()) {
            if (ch == other)
                pair = true;
            else
                putback(ch);
        } else {
            // Looking for the second half ran into the end. Clearing the bit lets this finished
            // line count as read; the next call reports the end.
            fState &= ~eofbit;
        }
        // A carriage return is reported as a line feed too, so callers have one value to test for.
        c = '\n';
    }
    buffer[stored] = 0;
    fLastCount = (unsigned long)stored + (pair ? 1 : 0);
    if (keepDelimiter && ended) {
        putback(c);
        if (fLastCount) --fLastCount;
    }
    return c;
}

char TKViostream::getline(char* buffer, int size, char delimiter) {
    return ReadLine(buffer, size, delimiter, false);
}

char TKViostream::get(char* buffer, int size, char delimiter) {
    return ReadLine(buffer, size, delimiter, true);
}

// ---- side data ----

// The pool's blocks are only 4-byte aligned: items are copied in and out whole.
TKViostream::InfoItem TKViostream::InfoAt(UInt32 i) const {
    InfoItem item;
    std::memcpy(&item, fInfo + i * sizeof(InfoItem), sizeof item);
    return item;
}

void TKViostream::SetInfoAt(UInt32 i, const InfoItem& item) {
    std::memcpy(fInfo + i * sizeof(InfoItem), &item, sizeof item);
}

bool TKViostream::SetInfo(unsigned long key, const void* data, unsigned long length) {
    void* copy = length ? KVmalloc(UInt32(length)) : nullptr;
    if (length && !copy) return false;
    // The copy is made before the old blob is freed, so data may point at the blob already stored
    // under this key, and a failed allocation leaves the old entry in place.
    if (copy) std::memcpy(copy, data, length);
    for (UInt32 i = 0; i < fInfoCount; ++i) {
        InfoItem item = InfoAt(i);
        if (item.key == key) {
            KVfree(item.data);
            SetInfoAt(i, InfoItem{key, copy});
            return true;
        }
    }
    auto* grown = static_cast<UInt8*>(KVrealloc(fInfo, (fInfoCount + 1) * sizeof(InfoItem)));
    if (!grown) {
        KVfree(copy);
        return false;
    }
    fInfo = grown;
    SetInfoAt(fInfoCount++, InfoItem{key, copy});
    return true;
}

// The block stays the stream's own and lasts until its key is set again or the stream is
// destroyed. Null is returned for an unknown key and also for a blob stored with length 0.
const void* TKViostream::GetInfo(unsigned long key) const {
    for (UInt32 i = 0; i < fInfoCount; ++i)
        if (InfoAt(i).key == key) return InfoAt(i).data;
    return nullptr;
}

// ---- memory stream ----

TKVstrstream::TKVstrstream() {
    fOwned = fStart = fPos = static_cast<char*>(KVmalloc(4096));
    fMode = kModeRead | kModeWrite;
    if (fStart) {
        fLength = 4096;
        fState = eofbit;
    } else {
        fState = failbit;
    }
}

TKVstrstream::TKVstrstream(const char* text) {
    fMode = kModeRead;
    fReadOnly = true;
    // The const_cast only lets one pointer type serve all three constructors; fReadOnly makes
    // write and putback leave the text alone.
    fStart = fPos = const_cast<char*>(text);
    fLength = text ? std::strlen(text) : 0;
    if (fLength == 0) fState = eofbit;
}

TKVstrstream::TKVstrstream(char* buffer, long length, int mode) {
    fMode = UInt8(mode);
    // A length of 0 asks for the C-string length, which makes sense only for reading; a writable
    // buffer must state its size. Null with length 0 is accepted for reading and gives an empty
    // stream.
    if ((!buffer && length != 0) || length < 0 || (length == 0 && (mode & kModeWrite))) {
        fState = failbit;
        return;
    }
    fStart = fPos = buffer;
    fLength = length == 0 && buffer ? std::strlen(buffer) : (unsigned long)length;
}

TKVstrstream::~TKVstrstream() { KVfree(fOwned); }

char* TKVstrstream::str() {
    char* s = fStart;
    if (fOwned) {
        // With no owned block and a length of 0, a later write of any bytes neither fits nor
        // grows, so it fails. fStart and fPos stay, so pcount still tells how much was written. No
        // NUL is added: a caller who wants a C string sends ends first.
        fOwned = nullptr;
        fLength = 0;
    }
    return s;
}

unsigned long TKVstrstream::GetSize() {
    // This is the length of the buffer, not the amount written: a new stream with its own buffer
    // gives 4096 at once.
    if (fMode & kModeRead) return fLength;
    fState |= failbit;
    return 0;
}

void TKVstrstream::seek(SInt64 offset, seek_dir dir) {
    fState = 0;
    SInt64 len = SInt64(fLength), target;
    switch (dir) {
        case beg:
            target = offset;
            break;
        case cur:
            target = SInt64(pcount()) + offset;
            break;
        case end:
            // An offset from the end counts backwards: with length 10, an offset of 3 lands on 7.
            // A negative one becomes -1 and fails below.
            target = offset >= 0 ? len - offset : -1;
            break;
        default:
            return;
    }
    if (target < 0 || target > len) {
        fState |= failbit;
        return;
    }
    fPos = fStart + target;
    // The end itself is a valid position but sets eofbit at once, so good is false there. A write
    // still goes ahead, as it clears the state first.
    if (target == len) fState |= eofbit;
}

void TKVstrstream::get(char& c) {
    fState = 0;
    // At the end c is left untouched, which the text readers have to allow for.
    if (pcount() < fLength) {
        c = *fPos++;
    } else {
        fState |= eofbit;
    }
}

void TKVstrstream::read(void* buffer, unsigned long count) {
    fState = 0;
    unsigned long left = fLength - pcount();
    // With 4 bytes left, a request for 6 copies 4, sets fLastCount to 4 and sets eofbit. A request
    // for exactly 4 stays good, and the next read meets the end.
    unsigned long n = std::min(count, left);
    if (n) std::memcpy(buffer, fPos, n);
    fPos += n;
    fLastCount = n;
    if (n < count) fState |= eofbit;
}

void TKVstrstream::putback(char c) {
    if (fPos == fStart) {
        fState |= failbit;
        return;
    }
    // The caller's C string is never written: only the byte it holds can go back.
    if (fReadOnly) {
        if (fPos[-1] != c) {
            fState |= failbit;
            return;
        }
        --fPos;
        return;
    }
    *--fPos = c;
}

void TKVstrstream::write(const void* buffer, unsigned long count) {
    fState = 0;
    if (fReadOnly) {
        fState |= failbit;
        return;
    }
    for (;;) {
        // The bytes go in together or not at all; a write that does not fit is never split.
        if (pcount() + count <= fLength) {
            if (count) std::memcpy(fPos, buffer, count);
            fPos += count;
            return;
        }
        if (fOwned) {
            unsigned long at = pcount();
            // The extra 4096 bytes save a reallocation on each small write: at position 4090 of
            // 4096, writing 10 bytes grows the buffer to 8202.
            unsigned long grown = fLength + count + 4096;
            auto* p = static_cast<char*>(KVrealloc(fOwned, UInt32(grown)));
            if (!p || grown > 0xFFFFFFFFul) {
                fState |= failbit;
                return;
            }
            fOwned = fStart = p;
            // The block may have moved, so the position is rebuilt from the offset saved before
            // the call.
            fPos = p + at;
            fLength = grown;
            continue;
        }
        // An empty buffer that is still too small gains nothing from a flush; without this test
        // the loop could run for ever.
        if (fPos == fStart) {
            fState |= failbit;
            return;
        }
        // An override has to make room, for instance by emptying the buffer and moving fPos back,
        // or set a state bit. The loop then tries the same write again.
        FlushBuffer();
        if (!good()) return;
    }
}

void TKVstrstream::FlushBuffer() { fState |= failbit; }

// ---- counting stream ----

void countstream::write(const void*, unsigned long count) {
    fPosition += count;
    // Writing over earlier bytes adds nothing: after 10 bytes, a seek to 4 and a write of 3 leave
    // the position at 7 and the count at 10.
    if (fPosition > fCount) fCount = fPosition;
}

void countstream::seek(SInt64 offset, seek_dir dir) {
    switch (dir) {
        case beg:
            fPosition = (unsigned long)offset;
            break;
        case cur:
            fPosition = (unsigned long)(SInt64(fPosition) + offset);
            break;
        case end:
            fPosition = (unsigned long)(SInt64(fCount) - offset);
            break;
        default:
            break;
    }
    if (fPosition > fCount) {
        // Moving past the end counts the gap as well: with 10 counted, a seek to 15 raises the
        // count to 15 and sets eofbit.
        fCount = fPosition;
        fState |= eofbit;
    } else {
        fState = 0;
    }
}

// ---- C strings ----

size_t Rstrlen(const char* s) { return std::strlen(s); }

char* Rstrcpy(char* dst, const char* src) { return std::strcpy(dst, src); }

int Rstrcmp(const char* a, const char* b) {
    // The bytes are compared as unsigned, so those above 127 sort after ASCII even where char is
    // signed.
    for (; *a && *b; ++a, ++b)
        if (*a != *b) return UInt8(*a) - UInt8(*b);
    return 0;
}

void Rc2pstr(const char* c, StringPtr p, short max) {
    // max is held to what a length byte can express: 300 becomes 255 and -1 becomes 0. The
    // destination needs one byte more than the text.
    size_t n = std::min<size_t>(std::strlen(c), size_t(std::clamp<short>(max, 0, 255)));
    std::memmove(p + 1, c, n);
    // The length is stored last: when both arguments are the same buffer, p[0] is the first
    // character of c until the move is done.
    p[0] = UInt8(n);
}

void Rp2cstr(ConstStringPtr p, char* c, short max) {
    // The length is taken before the move, which overwrites p[0] when converting in place. c needs
    // room for n + 1 bytes.
    size_t n = std::min<size_t>(p[0], size_t(std::clamp<short>(max, 0, 255)));
    std::memmove(c, p + 1, n);
    c[n] = 0;
}
