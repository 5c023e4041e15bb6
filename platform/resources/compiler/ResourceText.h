// The resource compiler as a routine, and the resource types a program adds to it. A type the
// compiler does not know itself may be handed to a body compiler of the program's: it gets the
// body as read (words, numbers, strings and nested blocks, each with its line) and returns the
// resource's bytes, or throws ResourceTextError naming the line.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

struct ResourceTextItem {
    enum Kind { Word, Number, String, Block } kind = Word;
    std::string text;  // a word's or string's text, a number as written
    long long number = 0;
    int line = 0;
    std::vector<ResourceTextItem> items;  // a block's
};

struct ResourceTextError : std::runtime_error {
    ResourceTextError(int at, const std::string& message) : std::runtime_error(message), line(at) {}
    int line;
};

// id and name: the resource's; path: the text file's.
using ResourceBodyCompiler = std::function<std::vector<UInt8>(
    SInt16 id, const std::string& name, const std::vector<ResourceTextItem>& body,
    const std::string& path)>;
struct ResourceTypeExtension {
    std::string word;  // the type's bare word in the text
    ResType type;
    ResourceBodyCompiler compile;
};

// Runs the compiler on its command line: <output file> <text file>...; 0 when it wrote the
// file, 1 after printing the first error with its file and line, 2 for a wrong command line.
int resource_compiler_main(int argc, char** argv, const std::vector<ResourceTypeExtension>& extensions);
