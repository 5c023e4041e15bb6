#include "scripts/text/ScriptText.h"

std::FILE* ochan = nullptr;
short err_code = 0;
bool err_abort = false;
long lnumber = 0;

namespace {
constexpr short kErrorTextAfterValues = 12;

bool is_blank(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 && u != '\r';
}
}  // namespace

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

void skwhit(char** text) {
    while (**text && is_blank(**text)) ++*text;
}

bool assure_eol(char** text) {
    if (!text || !*text) return true;
    skwhit(text);
    if (**text == '\r' || **text == '\0') return true;
    set_script_text_error(kErrorTextAfterValues);
    return false;
}
