/*
 * Copies the text in one pass; tabs and line breaks are among the bytes dropped, while bytes from
 * 0x80 up, such as UTF-8 sequences, pass unchanged.
 */
#include "core/HTMLText.h"

std::string html_escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                if (ch >= 0x20 && ch != 0x7F) out += char(ch);
                break;
        }
    }
    return out;
}
