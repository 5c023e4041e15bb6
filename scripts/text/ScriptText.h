// Script text: the output stream that token-to-text conversion writes its lines to, and the
// reader state and checks that text-to-token conversion uses.
#pragma once

#include <cstdio>

// The open text file that script_output writes to; null writes nothing.
extern std::FILE* ochan;
// Writes text to ochan unchanged (handlers end every line with "\n").
void script_output(const char* text);

// The text reader's error state: the error number, the abort flag and the line number.
extern short err_code;
extern bool err_abort;
extern long lnumber;
void set_script_text_error(short code);
void clear_script_text_error();

// Skips blanks (codes 1 to 12 and 14 to 32).
void skwhit(char** text);
// Nothing but blanks may follow before the carriage return (or the end of the text); error 12
// otherwise.
bool assure_eol(char** text);
