// The names of parameterised plug-in tests, made from their cases so that they stay the same
// from one build to the next: a case's text with every character that a test name cannot hold
// as an underscore.
#pragma once

#include <cctype>
#include <string>

inline std::string case_name(const std::string& text) {
    if (text.empty()) return "empty";
    std::string out;
    for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}
