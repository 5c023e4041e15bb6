/*
 * Turns the text file of a script into recorded tokens. text_file_to_session builds the keyword
 * table, then looks up the first word of each line that is not blank and calls that keyword's
 * handler with the cursor just past it. Handlers can read values with the kw_ and input_
 * functions, which rest on the get scanners, and take further lines from the same stream through
 * continuation_line. The scanners just return false; the layers above them set the shared error
 * code and abort flag, which end the loop. The writers at the end produce the data lines that the
 * block readers take back.
 */
#include "scripts/text/ScriptTextInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "scripts/ScriptServices.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"

unsigned char* tokenset = nullptr;

namespace {

constexpr int kBuckets = 47;
constexpr short kLineLength = 256;
constexpr short kErrorMessages = 10;
constexpr short kReadAlert = 129;

// The full hash is kept beside the word, since many hashes share one of the 47 buckets.
struct hash_entry {
    short hash;
    short opcode;
    std::string word;
};
std::vector<std::vector<hash_entry>>* hash_table = nullptr;
std::FILE* text_stream = nullptr;

// The texts of string list 10 where the resource file has none.
const char* const kReadMessages[] = {
    "A line does not begin with a keyword.",
    "A line begins with a word that is not a keyword.",
};

// The classes are 0 for blanks, 1 for letters and the underscore, 2 for digits and 3 for the rest.
// Before init_parsing has run every byte is in class 3, so no word or integer is recognised.
int klass(char c) { return tokenset ? tokenset[static_cast<unsigned char>(c)] : 3; }
bool at_eol(const char* p) { return *p == '\r' || *p == '\0'; }

void param_text(short n, const char* text) {
    if (script_services().param_text) script_services().param_text(n, text);
}

// The result is false every time, so a reader can set its error and give up in one return
// statement.
bool fail(short code) {
    set_script_text_error(code);
    return false;
}

// A double as a 32-bit integer, truncated toward zero and held to the range; NaN is 0.
SInt32 saturate(double v) {
    // Casting a NaN or a value outside the range to an integer is undefined, so these cases are
    // settled before the cast.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return SInt32(-2147483647 - 1);
    return SInt32(v);
}

// Filled on first use. Entry n is 10 to the power n, and the last index, 36, is the bound that
// btod keeps its digit and exponent counts to.
const double* powers() {
    static double table[37];
    static bool made = false;
    if (!made) {
        table[0] = 1.0;
        for (int i = 1; i < 37; ++i) table[i] = table[i - 1] * 10.0;
        made = true;
    }
    return table;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool init_parsing() {
    static unsigned char table[256];
    for (int c = 0; c < 256; ++c) {
        unsigned char k = 3;
        // Codes 0 and 13 stay in class 3, so skipping blanks and scanning words both stop at the
        // end of a line or of the text.
        if ((c >= 1 && c <= 12) || (c >= 14 && c <= 32)) k = 0;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') k = 1;
        if (c >= '0' && c <= '9') k = 2;
        table[c] = k;
    }
    tokenset = table;
    return true;
}

void skwhit(char** text) {
    // The table is made on demand, so blanks can be skipped outside a file conversion too.
    if (!tokenset) init_parsing();
    while (**text && klass(**text) == 0) ++*text;
}

// A word starts with a letter or underscore and may go on with digits. At most 62 characters are
// stored, so out needs 63 bytes, but the cursor passes the whole word. On failure the cursor does
// not move.
bool getid(char** cursor, char* out, bool upper) {
    char* p = *cursor;
    if (klass(*p) != 1) return false;
    int n = 0;
    while (klass(*p) == 1 || klass(*p) == 2) {
        if (n < 62) {
            char c = *p;
            if (upper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            out[n++] = c;
        }
        ++p;
    }
    out[n] = 0;
    *cursor = p;
    return true;
}

// The arithmetic wraps at 16 bits: 65535 reads as -1 and 70000 as 4464. A reader that must refuse
// such numbers goes through getlong, as kw_short_in does.
bool getshort(char** cursor, short* out) {
    char* p = *cursor;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (klass(*p) != 2) return false;
    UInt16 v = 0;
    while (klass(*p) == 2) v = UInt16(v * 10 + UInt16(*p++ - '0'));
    *out = SInt16(negative ? UInt16(-v) : v);
    *cursor = p;
    return true;
}

// Numbers follow C notation: 20 reads as 20, 020 as 16 and 0x20 as 32. An octal number ends at the
// first digit above 7, which stays at the cursor. The value wraps at 32 bits, so 0xFFFFFFFF reads
// as -1.
bool getlong(char** cursor, long* out) {
    char* p = *cursor;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (klass(*p) != 2) return false;
    UInt32 v = 0;
    if (*p != '0') {
        while (klass(*p) == 2) v = v * 10 + UInt32(*p++ - '0');
    } else if (p[1] == 'x' || p[1] == 'X') {
        p += 2;
        for (int d; (d = hex_digit(*p)) >= 0; ++p) v = v * 16 + UInt32(d);
    } else {
        ++p;
        while (*p >= '0' && *p <= '7') v = v * 8 + UInt32(*p++ - '0');
    }
    *out = long(SInt32(negative ? UInt32(0) - v : v));
    *cursor = p;
    return true;
}

// Returns how many bytes were taken, leading blanks and sign included. The scan finds where the
// number ends and sums its parts as a fallback; strtod then gives the exact value of the same
// bytes.
short btod(const char* text, long length, double* out) {
    const double* ten = powers();
    long i = 0;
    auto more = [&] { return i < length && text[i]; };
    // White space as the scan sees it: every byte up to 32 taken as signed, but not 0.
    while (more() && static_cast<signed char>(text[i]) <= 32) ++i;
    bool negative = false;
    if (more() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The sign stays out of the text given to strtod and is applied once, at the end.
    const long first_digit = i;
    double whole = 0;
    while (more() && text[i] >= '0' && text[i] <= '9') whole = whole * 10.0 + (text[i++] - '0');
    double fraction = 0;
    if (more() && text[i] == '.') {
        ++i;
        double f = 0;
        int digits = 0;
        while (more() && text[i] >= '0' && text[i] <= '9') {
            // Digits past the 36th are passed over without being summed, which keeps the index
            // into the powers within the table. For .25, f is 25 and digits is 2, giving 25 / 100.
            if (digits < 36) {
                f = f * 10.0 + (text[i] - '0');
                ++digits;
            }
            ++i;
        }
        fraction = f / ten[digits];
    }
    double scale = 1.0;
    bool held = false;  // an exponent past the largest taken
    if (more() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool down = false;
        if (more() && (text[i] == '+' || text[i] == '-')) down = text[i++] == '-';
        long e = 0;
        while (more() && text[i] >= '0' && text[i] <= '9') {
            // Growth stops once e has reached 1000, so a long row of digits cannot overflow it.
            if (e < 1000) e = e * 10 + (text[i] - '0');
            ++i;
        }
        // 1e40 is taken as 1e36. strtod would return the full 1e40, so held makes the summed value
        // stand.
        held = e > 36;
        if (e > 36) e = 36;
        scale = down ? 1.0 / ten[e] : ten[e];
    }
    double v = (whole + fraction) * scale;
    // The number as written, correctly rounded, so that a value written with enough digits
    // reads back as the very value; the sum above stands where the text is longer than that.
    const long start = first_digit;
    // The limit of 63 characters leaves room for the closing zero.
    if (!held && i - start < 64) {
        char number[64];
        std::memcpy(number, text + start, size_t(i - start));
        number[i - start] = 0;
        char* end = nullptr;
        const double exact = std::strtod(number, &end);
        // Where there was no digit to read, end equals number and the sum, then 0, is kept.
        if (end != number && std::isfinite(exact)) v = exact;
    }
    *out = negative ? -v : v;
    return short(i > 32767 ? 32767 : i);
}

bool getdouble(char** cursor, double* out) {
    double v = 0;
    const short n = btod(*cursor, long(std::strlen(*cursor)), &v);
    // When btod takes no byte, there is no number and both the cursor and the result stay as they
    // were.
    if (n == 0) return false;
    *cursor += n;
    *out = v;
    return true;
}

bool getfloat(char** cursor, float* out) {
    double v = 0;
    if (!getdouble(cursor, &v)) return false;
    *out = float(v);
    return true;
}

bool gethexbyte(char** cursor, unsigned char* out) {
    const int high = hex_digit((*cursor)[0]);
    // The second character is looked at only after a valid first one, so the scan never steps over
    // the closing zero.
    const int low = high >= 0 ? hex_digit((*cursor)[1]) : -1;
    if (low < 0) return false;
    *out = static_cast<unsigned char>(high * 16 + low);
    *cursor += 2;
    return true;
}

// out needs 256 bytes. Characters past the 255th are dropped while the scan goes on to the closing
// quote. If the line ends before that quote, the cursor stays put and out holds what was read so
// far.
bool getqstring(char** cursor, char* out) {
    char* p = *cursor;
    out[0] = 0;
    if (*p != '"') return false;
    ++p;
    int n = 0;
    while (*p != '"') {
        if (at_eol(p)) {
            out[n] = 0;
            return false;
        }
        if (n < 255) out[n++] = *p;
        ++p;
    }
    out[n] = 0;
    *cursor = p + 1;
    return true;
}

// Stops on the carriage return without passing it; false means that the text ended first.
bool skip_through_eol(char** cursor) {
    while (!at_eol(*cursor)) ++*cursor;
    return **cursor == '\r';
}

// Rotates 16 bits left by 3 and adds the next character as a signed value. For "ab" this gives 97,
// then 97 * 8 + 98 = 874, which falls in bucket 874 % 47 = 28. The mask to 15 bits keeps the
// result from being negative, as it is used to index the buckets.
short scriptin_hash_function(const char* word) {
    UInt16 h = 0;
    for (const char* p = word; *p; ++p)
        h = UInt16(UInt16((h << 3) | (h >> 13)) + UInt16(SInt16(static_cast<signed char>(*p))));
    return short(h & 0x7FFF);
}

bool init_scriptin_hash_table() {
    // Dropping an earlier table first lets this be called again without a leak.
    term_scriptin_hash_table();
    hash_table = new std::vector<std::vector<hash_entry>>(kBuckets);
    for (short j = 0; j < script_keyword_count(); ++j) {
        const char* text = script_keyword_at(j, nullptr, nullptr);
        if (!text || !*text) break;
        // Entries that open with a parenthesis put no word in the table, but j still counts them,
        // so the opcodes after them keep their places.
        if (*text == '(') continue;
        // The opcode is the entry's index unless the text brings its own in brackets: an entry
        // "[12]word" enters word with opcode 12.
        short opcode = j;
        std::string word = text;
        if (*text == '[') {
            const char* close = std::strchr(text, ']');
            if (!close) continue;
            opcode = short(std::atoi(text + 1));
            word = close + 1;
        }
        const short h = scriptin_hash_function(word.c_str());
        (*hash_table)[size_t(h % kBuckets)].push_back({h, opcode, word});
    }
    return true;
}

bool lookup_opcode(const char* word, short* opcode) {
    if (!hash_table || !word) return false;
    const short h = scriptin_hash_function(word);
    for (const hash_entry& e : (*hash_table)[size_t(h % kBuckets)]) {
        // Comparing the hashes first spares a string comparison with other words in the bucket.
        // Case counts, and of two equal words the one entered first is found.
        if (e.hash == h && e.word == word) {
            if (opcode) *opcode = e.opcode;
            return true;
        }
    }
    return false;
}

void term_scriptin_hash_table() {
    // Deleting null does nothing, so this may be called with no table present. Afterwards
    // lookup_opcode finds no word.
    delete hash_table;
    hash_table = nullptr;
}

// The stream is borrowed: text_file_to_session opens and closes it, and continuation_line can read
// only between these two calls.
void init_scriptin_stream(std::FILE* stream) { text_stream = stream; }
void term_scriptin_stream() { text_stream = nullptr; }

// Takes at most max characters and then adds a carriage return and a zero, so the buffer needs max
// + 2 bytes. What is left of a longer line comes back from the next call as a line of its own.
bool getline_scriptin(std::FILE* stream, char* buffer, short max) {
    buffer[0] = 0;
    if (!stream || std::ferror(stream)) return false;
    short n = 0;
    while (n < max) {
        const int c = std::fgetc(stream);
        if (c == EOF) break;
        if (c == '\r' || c == '\n') {
            const int next = std::fgetc(stream);
            // A line feed after a carriage return belongs to the same line end, while a byte that
            // starts the next line is put back.
            if (next != '\n' && next != EOF) std::ungetc(next, stream);
            buffer[n] = '\r';
            buffer[n + 1] = 0;
            return true;
        }
        buffer[n++] = char(c);
    }
    buffer[n] = 0;
    if (n == 0) return false;
    // The last line of a file without a line end is a line all the same.
    buffer[n] = '\r';
    buffer[n + 1] = 0;
    return true;
}

// Leaves the cursor after the keyword and its blanks. The cursor points into the caller's buffer,
// which must hold kLineLength + 2 bytes and stay alive while the line is read.
bool continuation_line(char** cursor, char* buffer, const char* keyword) {
    if (!text_stream) return fail(kTextNoStream);
    // The main loop uses the same counter and goes on from the lines taken here.
    ++lnumber;
    if (!getline_scriptin(text_stream, buffer, kLineLength)) return fail(kTextNoContinuation);
    *cursor = buffer;
    skwhit(cursor);
    char word[63];
    if (!getid(cursor, word, false)) return fail(kTextNoIdentifier);
    skwhit(cursor);
    if (std::strcmp(word, keyword) == 0) return true;
    param_text(2, keyword);
    param_text(3, word);
    return fail(kTextWrongContinuation);
}

void bad_kw(const char* expected) {
    param_text(2, expected);
    set_script_text_error(kTextKeywordMissing);
}

void wrong_kw(const char* expected, const char* found) {
    param_text(2, expected);
    param_text(3, found);
    set_script_text_error(kTextWrongKeyword);
}

// The word must match exactly, case included. A wrong word is already behind the cursor when this
// fails, whereas kw_optional leaves it in place.
bool kw_next(char** cursor, const char* keyword) {
    skwhit(cursor);
    char word[63];
    if (!getid(cursor, word, false)) {
        bad_kw(keyword);
        return false;
    }
    if (std::strcmp(word, keyword) != 0) {
        wrong_kw(keyword, word);
        return false;
    }
    skwhit(cursor);
    return true;
}

// False means either that another word or the line end comes next, with no error set, or that
// something other than a word stands there, with the error set; err_abort tells the two apart. In
// both cases the cursor has passed only blanks, so another optional keyword can be tried at the
// same spot.
bool kw_optional(char** cursor, const char* keyword) {
    skwhit(cursor);
    if (at_eol(*cursor)) return false;
    char* p = *cursor;
    char word[63];
    if (!getid(&p, word, false)) {
        bad_kw(keyword);
        return false;
    }
    if (std::strcmp(word, keyword) != 0) return false;
    *cursor = p;
    skwhit(cursor);
    return true;
}

namespace {
// The frame of the keyword-value readers around one value's parser.
template <typename Parse>
bool keyword_value(char** cursor, const char* keyword, Parse parse) {
    // A null keyword skips the match and reads a bare value.
    if (keyword && !kw_next(cursor, keyword)) return false;
    skwhit(cursor);
    if (at_eol(*cursor)) return fail(kTextValueMissing);
    if (!parse()) return fail(kTextBadValue);
    skwhit(cursor);
    return true;
}

template <typename T>
void clamp(T* value, T low, T high) {
    // A low above high means no limits; kw_short_in and kw_real_in pass 1 and 0 to get the number
    // as written.
    if (low > high) return;
    if (*value < low) *value = low;
    if (*value > high) *value = high;
}

// -1.5 gives -98304, and numbers beyond the 16.16 range are held at its ends.
SInt32 to_fixed(double v) { return fixed_of_number(v); }
}  // namespace

// To the nearest 16.16 value, below zero too.
SInt32 fixed_of_number(double v) { return saturate(std::floor(v * 65536.0 + 0.5)); }
// 50 percent is 0.5, which gives 32768.
SInt32 fixed_of_percent(double v) { return fixed_of_number(v / 100.0); }
// Degrees to 16.16 radians by the same factor the writer turns them back with, truncated
// toward zero: every whole angle written reads back as the value that writes it again.
SInt32 fixed_of_degrees(double v) { return saturate(v * 65536.0 / 3754925.0 * 65536.0); }

bool kw_short(char** cursor, const char* keyword, short* value, short low, short high) {
    if (!keyword_value(cursor, keyword, [&] { return getshort(cursor, value); })) return false;
    clamp(value, low, high);
    return true;
}

bool kw_long(char** cursor, const char* keyword, long* value, long low, long high) {
    if (!keyword_value(cursor, keyword, [&] { return getlong(cursor, value); })) return false;
    clamp(value, low, high);
    return true;
}

bool kw_fixed(char** cursor, const char* keyword, long* value, double low, double high) {
    double d = 0;
    if (!keyword_value(cursor, keyword, [&] { return getdouble(cursor, &d); })) return false;
    long v = to_fixed(d);
    // The limits go through the same rounding as the number, so a number written equal to a limit
    // is not moved. The caller's value is set only on success.
    clamp(&v, long(to_fixed(low)), long(to_fixed(high)));
    *value = v;
    return true;
}

bool kw_fixed_in(char** cursor, const char* keyword, SInt32* value) {
    double d = 0;
    if (!keyword_value(cursor, keyword, [&] { return getdouble(cursor, &d); })) return false;
    const double scaled = std::floor(d * 65536.0 + 0.5);
    // 32768 scales to 2147483648, one more than fits, and is refused here, where kw_fixed would
    // hold it to the range.
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return fail(kTextBadValue);
    *value = SInt32(scaled);
    return true;
}

bool kw_float(char** cursor, const char* keyword, float* value, float low, float high) {
    if (!keyword_value(cursor, keyword, [&] { return getfloat(cursor, value); })) return false;
    clamp(value, low, high);
    return true;
}

bool kw_double(char** cursor, const char* keyword, double* value, double low, double high) {
    if (!keyword_value(cursor, keyword, [&] { return getdouble(cursor, value); })) return false;
    clamp(value, low, high);
    return true;
}

// The number is read as a long so that the range is tested before it is narrowed: 70000 is refused
// instead of wrapping to 4464. On failure the caller's value is untouched. The limits themselves
// have to fit in 16 bits, as nothing else guards the cast.
bool kw_short_in(char** cursor, const char* keyword, SInt16* value, long low, long high) {
    long v = 0;
    if (!kw_long(cursor, keyword, &v, 1, 0)) return false;
    if (v < low || v > high) {
        set_script_text_error(kTextBadValue);
        return false;
    }
    *value = SInt16(v);
    return true;
}

bool kw_real_in(char** cursor, const char* keyword, double* value, double low, double high) {
    if (!kw_double(cursor, keyword, value, 1, 0)) return false;
    // Written as a negated test so that a NaN fails too. The number is already in *value at this
    // point, so a refused one remains there.
    if (!(*value >= low && *value <= high)) {
        set_script_text_error(kTextBadValue);
        return false;
    }
    return true;
}

// text becomes a Pascal string and needs 256 bytes. The 255 characters that getqstring keeps at
// most are what lets the length fit in one byte.
bool input_qstring(char** cursor, unsigned char* text) {
    skwhit(cursor);
    if (at_eol(*cursor)) return fail(kTextStringMissing);
    char s[256];
    if (!getqstring(cursor, s)) return fail(kTextBadString);
    const size_t n = std::strlen(s);
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, s, n);
    skwhit(cursor);
    return true;
}

// A backslash lets a quote, another backslash or a byte in hex stand inside the quotes, so \x41
// gives A. Before anything else the backslash is an ordinary character and is kept.
bool input_escaped_qstring(char** cursor, unsigned char* text) {
    skwhit(cursor);
    if (at_eol(*cursor)) return fail(kTextStringMissing);
    char* p = *cursor;
    if (*p != '"') return fail(kTextBadString);
    ++p;
    // A string with its own count is used because \x00 can put a zero byte in the text, where
    // strlen would stop short.
    std::string out;
    while (*p != '"') {
        if (at_eol(p)) return fail(kTextBadString);
        char c = *p++;
        if (c == '\\') {
            if (*p == '\\' || *p == '"') {
                c = *p++;
            } else if (*p == 'x' && hex_digit(p[1]) >= 0 && hex_digit(p[2]) >= 0) {
                c = char(hex_digit(p[1]) << 4 | hex_digit(p[2]));
                p += 3;
            }
        }
        // The limit counts decoded bytes, so a hex escape of four characters uses one place of the
        // 255.
        if (out.size() < 255) out.push_back(c);
    }
    *cursor = p + 1;
    text[0] = static_cast<unsigned char>(out.size());
    std::memcpy(text + 1, out.data(), out.size());
    skwhit(cursor);
    return true;
}

bool input_checkbox(session_channel* channel, char* text, short parameter) {
    skwhit(&text);
    char word[63];
    short value;
    if (!getid(&text, word, false)) return fail(kTextNotCheckBox);
    if (std::strcmp(word, "checked") == 0)
        value = 1;
    else if (std::strcmp(word, "unchecked") == 0)
        value = 0;
    else
        return fail(kTextNotCheckBox);
    // The line is checked to its end before anything is recorded, so a line with text left over
    // adds no token to the channel.
    if (!assure_eol(&text)) return false;
    rec_short_parameter_change_direct(channel, parameter, value);
    return true;
}

bool input_short_parameter(session_channel* channel, char* text, short parameter) {
    skwhit(&text);
    short value;
    if (!getshort(&text, &value)) return fail(kTextBadValue);
    if (!assure_eol(&text)) return false;
    rec_short_parameter_change_direct(channel, parameter, value);
    return true;
}

// The type picks the form: 1 is a percentage, 2 an angle in degrees, 3 and 4 a plain number. These
// forms are recorded as 16.16 values, and the first two require their unit word.
bool input_long_parameter(session_channel* channel, char* text, short parameter, short type) {
    skwhit(&text);
    if (at_eol(text)) return fail(kTextValueMissing);
    SInt32 value = 0;
    double d = 0;
    switch (type) {
        // Each form takes the decimals its writer gives a value between whole ones.
        case 1:
            if (!getdouble(&text, &d)) return fail(kTextBadValue);
            if (d < 0) return fail(kTextNegativePercent);
            if (!kw_next(&text, "percent")) return false;
            value = fixed_of_percent(d);
            break;
        case 2:
            if (!getdouble(&text, &d)) return fail(kTextBadValue);
            if (!kw_next(&text, "degrees")) return false;
            // 180 degrees become 205888, about 3.1416 in 16.16.
            value = fixed_of_degrees(d);
            break;
        case 3:
        case 4:
            if (!getdouble(&text, &d)) return fail(kTextBadValue);
            value = to_fixed(d);
            break;
        default:
            skip_through_eol(&text);
            break;
    }
    if (!assure_eol(&text)) return false;
    rec_long_parameter_change_direct(channel, parameter, value);
    return true;
}

// Closes the progress display and drops the keyword table. With 0 it shows no alert, which is how
// a cancel and a handler's failure end; a number above 0 picks the message, shown with the current
// line number.
void text_file_to_session_error(short n) {
    const ScriptServices& s = script_services();
    if (s.wk_done) s.wk_done();
    if (n > 0) {
        unsigned char item[256] = {0};
        if (s.get_index_string) s.get_index_string(item, kErrorMessages, n);
        std::string message(reinterpret_cast<const char*>(item + 1), item[0]);
        // The test on n keeps the index within the two built-in messages.
        if (message.empty() && n <= 2) message = kReadMessages[n - 1];
        param_text(0, message.c_str());
        param_text(1, std::to_string(lnumber).c_str());
        if (s.stop_alert) s.stop_alert(kReadAlert);
    }
    term_scriptin_hash_table();
}

// False stands for a file that cannot be opened, a cancel and an error alike. Tokens recorded
// before a stop are not taken back here.
bool text_file_to_session(session_channel* channel, const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    if (!init_parsing() || !init_scriptin_hash_table()) {
        std::fclose(f);
        return false;
    }
    init_scriptin_stream(f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Maps a file position to 0 to 65535 for the progress display: in a file of 1000 bytes,
    // position 500 gives 32767. An empty file gets 0 in place of a division by zero.
    const double scale = size > 0 ? 65535.0 / double(size) : 0.0;
    const ScriptServices& s = script_services();
    if (s.wk_start) {
        unsigned char title[256] = {0};
        if (s.get_index_string) s.get_index_string(title, 1, 242);
        s.wk_start(title);
    }
    lnumber = 0;
    clear_script_text_error();
    // The stops inside the loop leave through here, so the table is freed and the stream forgotten
    // before the file is closed.
    auto stop = [&](short n) {
        text_file_to_session_error(n);
        term_scriptin_stream();
        std::fclose(f);
        return false;
    };
    char line[kLineLength + 2];
    for (;;) {
        // A handler may set the error and still return true. Testing the flag before the next read
        // catches that after the last line as well.
        if (err_abort) {
            err_code = 0;
            return stop(0);
        }
        ++lnumber;
        if (!getline_scriptin(f, line, kLineLength)) break;
        const double done = double(std::ftell(f)) * scale;
        // A true answer from wk_fraction ends the conversion without an alert.
        if (s.wk_fraction && s.wk_fraction(UInt16(done > 65535.0 ? 65535.0 : done), true))
            return stop(0);
        char* cursor = line;
        skwhit(&cursor);
        if (at_eol(cursor)) continue;
        char word[63];
        if (!getid(&cursor, word, false)) {
            err_code = kTextNoIdentifier;
            return stop(kTextNoIdentifier);
        }
        short opcode = -1;
        if (!lookup_opcode(word, &opcode)) {
            err_code = kTextUnknownKeyword;
            return stop(kTextUnknownKeyword);
        }
        script_handler handler = nullptr;
        bool alternate = false;
        script_keyword_at(opcode, &handler, &alternate);
        // A handler that needs more lines moves the shared stream on, and the loop resumes after
        // them. A keyword with no handler stops the conversion just as a handler returning false
        // does.
        if (!handler || !handler(kScriptTextToToken, channel, nullptr, &cursor, alternate)) {
            err_code = 0;
            return stop(0);
        }
    }
    term_scriptin_hash_table();
    term_scriptin_stream();
    if (s.wk_done) s.wk_done();
    std::fclose(f);
    return true;
}

// Gathers characters over as many string_data lines as size calls for; a size of 0 reads no line.
// Spaces and tabs are dropped and do not count toward size.
bool read_string_data(std::string& out, long size) {
    out.clear();
    char line[258];
    while (long(out.size()) < size) {
        char* p = nullptr;
        if (!continuation_line(&p, line, "string_data")) return false;
        for (; *p && *p != '\r' && *p != '\n' && long(out.size()) < size; ++p) {
            const unsigned char ch = static_cast<unsigned char>(*p);
            if (ch == ' ' || ch == '\t') continue;
            if (ch < 32) return fail(kTextBadHexData);
            try {
                out.push_back(char(ch));
            } catch (const std::bad_alloc&) {
                if (script_services().stop_alert) script_services().stop_alert(11);
                return false;
            }
        }
        // When size is reached in mid-line, anything but blanks after it fails here.
        if (!assure_eol(&p)) return false;
    }
    return true;
}

void write_hex_data(const char* bytes, size_t size, size_t per_line) {
    constexpr size_t kMostPerLine = 64;
    // A per_line of 0 would never move at forward. Above 64 the line would not fit: prefix, 128
    // digits, line feed and closing zero already take 142 of its 144 bytes.
    per_line = std::clamp<size_t>(per_line, 1, kMostPerLine);
    for (size_t at = 0; at < size; at += per_line) {
        char line[16 + 2 * kMostPerLine];
        char* p = line + std::snprintf(line, 16, "  hex_data  ");
        // The cast to unsigned char holds each byte to two digits. A negative char would be
        // extended to eight, and p would advance by that count.
        for (size_t i = at; i < size && i < at + per_line; ++i)
            p += std::snprintf(p, 3, "%02X", static_cast<unsigned char>(bytes[i]));
        *p++ = '\n';
        *p = 0;
        script_output(line);
    }
}

// The total alone decides when to stop, so a block reads back whatever number of bytes per line it
// was written with. Text after the last byte is reported as bad hex data, in place of the error
// that assure_eol sets.
bool read_hex_data(std::string& out, long size) {
    out.clear();
    char line[258];
    while (long(out.size()) < size) {
        char* p = nullptr;
        if (!continuation_line(&p, line, "hex_data")) return false;
        const size_t before = out.size();
        unsigned char byte;
        // White space may stand between the bytes.
        while (long(out.size()) < size) {
            skwhit(&p);
            if (!gethexbyte(&p, &byte)) break;
            out.push_back(char(byte));
        }
        // A line that holds no byte would loop for ever on a damaged file.
        if (out.size() == before || !assure_eol(&p)) return fail(kTextBadHexData);
    }
    return true;
}

void write_string_data(const std::string& text) {
    // With the prefix this makes 79 characters, well within the 256 that continuation_line takes
    // at once.
    constexpr size_t kPerLine = 64;
    for (size_t at = 0; at < text.size(); at += kPerLine) {
        script_output("  string_data  ");
        script_output(text.substr(at, kPerLine).c_str());
        script_output("\n");
    }
}
