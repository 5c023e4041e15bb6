// The shipped brush-control sections' text, for tests that check what a section holds.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "tests/SourceTree.h"

namespace shipped_sections {

struct Pascal {
    explicit Pascal(const std::string& s) {
        text[0] = static_cast<unsigned char>(s.size());
        s.copy(reinterpret_cast<char*>(text + 1), s.size());
    }
    const unsigned char* operator*() const { return text; }
    unsigned char text[256] = {0};
};

// The text of one section of the shipped brush-control palette, empty when it is not there.
inline std::string ShippedSection(const std::string& name) {
    std::ifstream in(SourceTreePath("resources/program/palette-4-brush-controls.txt"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = "\"" + name + "\" {";
    const size_t start = text.find(head);
    if (start == std::string::npos) return "";
    const size_t end = text.find("\n    state ", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The pattern of an object of the kind ("slider", "check_box", "popup") bound to the command and
// the update category.
inline std::string BoundObject(const std::string& kind, const std::string& command,
                               const std::string& category) {
    return "object " + kind + " [0-9]+ \\{[^}]*command \"" + command + "\"\\s+update \"" +
           category + "\"";
}

}  // namespace shipped_sections
