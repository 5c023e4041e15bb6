/*
 * Holds the state that the text conversions share: the output stream, and the error code, abort
 * flag and line number that readers set and the conversion loop tests.
 */
#include "scripts/text/ScriptText.h"

std::FILE* ochan = nullptr;
short err_code = 0;
bool err_abort = false;
long lnumber = 0;

void script_output(const char* text) {
    if (ochan && text) std::fputs(text, ochan);
}

void set_script_text_error(short code) {
    err_code = code;
    err_abort = true;
}

void clear_script_text_error() {
    err_code = 0;
    err_abort = false;
}

bool assure_eol(char** text) {
    if (!text || !*text) return true;
    skwhit(text);
    if (**text == '\r' || **text == '\0') return true;
    set_script_text_error(12);  // text after the last value
    return false;
}
