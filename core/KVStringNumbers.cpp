// Numbers as text: integers, four-character codes and floating point in the user's decimal
// separator.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/KVString.h"
#include "platform/cf/CFLocale.h"
#include "platform/cf/CFString.h"

namespace {

// Zero marks a separator that has not been read yet. KVGetDecimalPt falls back to '.' rather than
// return zero, so the mark cannot be mistaken for an answer.
char gDecimalPoint = 0;

}  // namespace

char KVGetDecimalPt() {
    CFLocaleRef locale = CFLocaleCopyCurrent();
    CFStringRef sep = static_cast<CFStringRef>(CFLocaleGetValue(locale, kCFLocaleDecimalSeparator));
    // The separator string belongs to the locale object, so its character is taken out before the
    // locale is released. A separator of several characters counts as '.'.
    UniChar c = CFStringGetLength(sep) == 1 ? CFStringGetCharacterAtIndex(sep, 0) : u'.';
    CFRelease(locale);
    // Only a one-byte separator fits the byte that callers keep.
    return c > 0 && c < 0x80 ? char(c) : '.';
}

char GetDecimalPoint() {
    if (gDecimalPoint == 0) gDecimalPoint = KVGetDecimalPt();
    return gDecimalPoint;
}

void TKVString::FromInt32(long v) { Assign(std::to_string(v)); }

long TKVString::ToInt32() const {
    std::string text(*this);
    // strtol would stop at a grouping comma, so commas go first: "1,234" gives 1234. Text that
    // does not start with a number gives 0.
    std::erase(text, ',');
    return std::strtol(text.c_str(), nullptr, 10);
}

void TKVString::FromFourCharT(unsigned long v, bool literal) {
    // Values up to this bound are written in decimal unless literal is set, so 42 becomes "42".
    if (!literal && v <= 0x21212121ul) {
        FromInt32(long(v));
        return;
    }
    char bytes[4];
    UInt32 n = 0;
    for (; n < 4; ++n) {
        // The lowest byte comes first, the order ToFourCharT reads: 0x64636261 becomes "abcd".
        // Without literal, a zero byte ends the text, so 0x41004142 becomes "BA".
        bytes[n] = char((v >> (8 * n)) & 0xFF);
        if (!literal && bytes[n] == 0) break;
    }
    FromText(bytes, n);
}

// The code's bytes as they stand in the text: a byte of 0x80 or more is part of the code,
// not of a character.
unsigned long TKVString::ToFourCharT() const {
    unsigned long v = 0;
    const char* text = Text();
    // Text shorter than four bytes leaves the high bytes zero: "ab" gives 0x6261.
    for (UInt32 i = 0; i < 4 && i < fByteLength; ++i) v |= (unsigned long)UInt8(text[i]) << (8 * i);
    return v;
}

void TKVString::FromReal32(float x, unsigned char digits) {
    double p = std::pow(10.0, digits);
    // Rounds the magnitude to the wanted digits before splitting it, so a carry reaches the whole
    // part. With 1.05 and 2 digits, r is 105, d is 1.05, i is 1 and g is 5.
    double r = std::floor(std::fabs(double(x)) * p + 0.5);
    double d = r / p;
    double i = std::floor(d);
    double g = std::floor((d - i) * p + 0.5);
    char buf[400];
    // Whole numbers beyond the range of long keep all their digits.
    std::snprintf(buf, sizeof buf, "%.0f", i);
    std::string text = buf;
    bool negative = std::signbit(x) && !std::isnan(x) && x != 0;
    if (digits > 0) {
        std::snprintf(buf, sizeof buf, "%.0f", g);
        std::string frac = buf;
        // The fraction was printed as a whole number and has lost its leading zeros: for 1.05, "5"
        // is padded to "05".
        if (frac.size() < digits) frac.insert(0, digits - frac.size(), '0');
        text += KVGetDecimalPt();
        text += frac;
        // A value that rounds to zero gets no minus sign here: -0.001 with 2 digits becomes
        // "0.00".
        if (negative && d > 0) text.insert(0, "-");
    } else if (negative) {
        text.insert(0, "-");
    }
    Assign(text);
}

float TKVString::ToReal32() const {
    std::string text(*this);
    if (text.empty() || text == "+" || text == "-") return 0;
    char sep = KVGetDecimalPt();
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') negative = text[i++] == '-';
    // Commas are grouping marks only where the separator is something else. With '.', "1,234.5"
    // gives whole 1234, fraction 5 and power 10, so 1234.5.
    auto skipCommas = [&] {
        while (sep != ',' && i < text.size() && text[i] == ',') ++i;
    };
    UInt32 whole = 0;
    for (skipCommas(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skipCommas())
        whole = whole * 10 + UInt32(text[i++] - '0');
    UInt32 fraction = 0, power = 1;
    if (i < text.size() && text[i] == sep && i + 1 < text.size()) {
        ++i;
        // Nine digits at most, because both the fraction and its power, up to 1000000000, must fit
        // in a UInt32. Later digits are ignored.
        for (int n = 0; n < 9 && i < text.size(); ++n) {
            skipCommas();
            if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
            fraction = fraction * 10 + UInt32(text[i++] - '0');
            power *= 10;
        }
    }
    float v = float(whole) + float(fraction) / float(power);
    return negative ? -v : v;
}

void TKVString::FromReal64(double x) {
    // The largest double prints 309 digits before the point, so the buffer holds any value with
    // its sign and two decimals.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", x);
    std::string text = buf;
    char sep = KVGetDecimalPt();
    for (char& c : text)
        if (c == '.') c = sep;
    Assign(text);
}

double TKVString::ToReal64() const {
    std::string text = std::string(*this).substr(0, 63);
    char sep = KVGetDecimalPt();
    for (char& c : text)
        if (c == sep) c = '.';
    // Read as the C library does in its own locale, whatever the process locale is.
    size_t i = text.find_first_not_of(" \t\n\r\f\v");
    if (i == std::string::npos) return 0;
    // from_chars accepts a minus sign but no plus sign, and skips no leading blanks, so both are
    // passed over by hand.
    if (text[i] == '+') ++i;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    (void)end;
    // Text after the number is ignored, so "12.5 mm" gives 12.5. No number, or one out of range,
    // gives 0.
    return ec == std::errc() ? v : 0;
}

// Checks the characters but not their order: "1-2" and the empty text pass, a space does not.
bool TKVString::IsNumericString() const {
    char sep = KVGetDecimalPt();
    const char* text = Text();
    for (UInt32 i = 0; i < fByteLength; ++i) {
        char c = text[i];
        if (c != '-' && c != '+' && c != sep && (c < '0' || c > '9')) return false;
    }
    return true;
}

void RoundUp(TKVString& s) {
    std::string text(s);
    if (text.empty()) return;
    // Adds one to the last digit and carries leftwards through nines, stepping over the separator:
    // "1.99" becomes "2.00". When all digits were nines the loop runs out and a new leading digit
    // is added, so "999" becomes "1000".
    for (size_t k = text.size(); k-- > 0;) {
        char& c = text[k];
        if (c == '9') {
            c = '0';
        } else if (c >= '0' && c <= '8') {
            ++c;
            s = TKVDynamicString(text);
            return;
        }
    }
    s = TKVDynamicString("1" + text);
}

void StripTrailingZeros(TKVString& s) {
    std::string text(s);
    size_t keep = std::string::npos;  // the last character that is not "0"
    for (size_t k = text.size(); k-- > 0;) {
        char c = text[k];
        if (c == '.' || c == ',') {
            // Digits up to the last nonzero one stay, so "1.500" becomes "1.5". With only zeros
            // after the separator, the separator goes too: "2.00" becomes "2". Text without a
            // separator is never changed, so "100" keeps its zeros.
            if (keep != std::string::npos && keep > k)
                text.resize(keep + 1);
            else
                text.resize(k);
            s = TKVDynamicString(text);
            return;
        }
        if (c != '0' && keep == std::string::npos) keep = k;
    }
}
