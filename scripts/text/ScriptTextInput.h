// Script text input: the scanner (character classes, identifiers, numbers, quoted strings), the
// keyword lookup, the line and value readers that script handlers parse their lines with, and
// the reader of a whole script text file into a channel.
#pragma once

#include <cstdio>
#include <string>

#include "scripts/text/ScriptText.h"
#include "scripts/tokens/ScriptTokens.h"

// Error numbers of the text reader's error state.
enum : short {
    kTextNoIdentifier = 1,
    kTextUnknownKeyword = 2,
    kTextValueMissing = 6,
    kTextBadValue = 7,
    kTextStringMissing = 8,
    kTextBadString = 9,
    kTextAfterValues = 12,
    kTextNegativePercent = 13,
    kTextNotCheckBox = 14,
    kTextKeywordMissing = 17,
    kTextWrongKeyword = 18,
    kTextNoContinuation = 19,
    kTextWrongContinuation = 20,
    kTextNoMemory = 21,
    kTextBadHexData = 22,
    kTextNoStream = 23,
};

// Character classes: 0 white space (1 to 12, 14 to 32), 1 identifier letters (A-Z, a-z, _),
// 2 digits; every other byte has another class.
extern unsigned char* tokenset;
bool init_parsing();

// The scanner: each returns false, with the cursor where it was, when nothing of its kind
// begins there.
bool getid(char** cursor, char* out, bool upper);  // out holds 63 bytes
bool getshort(char** cursor, short* out);
bool getlong(char** cursor, long* out);
bool getdouble(char** cursor, double* out);
bool getfloat(char** cursor, float* out);
bool gethexbyte(char** cursor, unsigned char* out);
bool getqstring(char** cursor, char* out);  // out holds 256 bytes
bool skip_through_eol(char** cursor);
// The characters of a decimal number within `length`, its value in out; 0 when none.
short btod(const char* text, long length, double* out);
// The 16.16 value nearest a number or a percentage, and the 16.16 radians of degrees truncated
// toward zero, as a script's text gives them.
SInt32 fixed_of_number(double v);
SInt32 fixed_of_percent(double v);
SInt32 fixed_of_degrees(double v);

// The keyword lookup, built from the registry's keyword table while a file is read.
bool init_scriptin_hash_table();
bool lookup_opcode(const char* word, short* opcode);
void term_scriptin_hash_table();
short scriptin_hash_function(const char* word);

// The current text stream, which continuation lines are read from.
void init_scriptin_stream(std::FILE* stream);
void term_scriptin_stream();

// One line of at most max characters into buffer (max + 2 bytes): its characters, a carriage
// return and a zero byte. False only at the end of the stream with nothing read, so a last
// line without a line end is still a line.
bool getline_scriptin(std::FILE* stream, char* buffer, short max);
// The next line of the current stream, which must begin with `keyword`; buffer holds 258 bytes.
bool continuation_line(char** cursor, char* buffer, const char* keyword);
// A text block of size characters from the "string_data" continuation lines that follow: white
// space between characters is skipped and a control character fails the line with
// kTextBadHexData; without memory stop alert 11 is shown.
bool read_string_data(std::string& out, long size);
// Writes a text block as "  string_data  " lines of at most 64 characters.
void write_string_data(const std::string& text);
// Bytes of any value as "  hex_data  " lines, 32 bytes a line unless told (at most 64), and read
// back from such lines: exactly size bytes, a bad digit or trailing text failing the line with kTextBadHexData.
void write_hex_data(const char* bytes, size_t size, size_t per_line = 32);
bool read_hex_data(std::string& out, long size);
bool kw_next(char** cursor, const char* keyword);
bool kw_optional(char** cursor, const char* keyword);
void bad_kw(const char* expected);
void wrong_kw(const char* expected, const char* found);

// Value readers: an optional leading keyword, the value, clamped into [low, high] when low is
// not above high.
bool kw_short(char** cursor, const char* keyword, short* value, short low, short high);
bool kw_long(char** cursor, const char* keyword, long* value, long low, long high);
bool kw_fixed(char** cursor, const char* keyword, long* value, double low, double high);
bool kw_float(char** cursor, const char* keyword, float* value, float low, float high);
bool kw_double(char** cursor, const char* keyword, double* value, double low, double high);
// Value readers for values that must lie in [low, high]: a value outside fails the line with
// kTextBadValue instead of being clamped.
bool kw_short_in(char** cursor, const char* keyword, SInt16* value, long low, long high);
bool kw_real_in(char** cursor, const char* keyword, double* value, double low, double high);
// A 16.16 value, rounded; one that 16.16 cannot hold fails the line with kTextBadValue.
bool kw_fixed_in(char** cursor, const char* keyword, SInt32* value);
bool input_qstring(char** cursor, unsigned char* text);
// A quoted string as escaped_qstring (ScriptTextOutput.h) writes it: \\, \" and \xHH stand for
// a backslash, a quote and the byte HH; any other backslash is itself, as older texts hold it.
bool input_escaped_qstring(char** cursor, unsigned char* text);
bool input_checkbox(session_channel* channel, char* text, short parameter);
bool input_short_parameter(session_channel* channel, char* text, short parameter);
bool input_long_parameter(session_channel* channel, char* text, short parameter, short type);

// Reads the text file at `path` into the recording channel; false when a line failed (the
// caller discards the recording) or the file cannot be read.
bool text_file_to_session(session_channel* channel, const char* path);
// Ends a failed read: the progress display, stop alert 129 with message n of string list 10 and
// the line number when n > 0, and the keyword lookup.
void text_file_to_session_error(short n);
