/*
 * Finds the number of an interface name through three hash indexes, each built from its rows at
 * the first call and then kept. Two row sets come from the included .inc files; the third, the
 * radio-button groups, is written in place. Matching is exact, case included, and a null or
 * unknown name gives -1.
 */
#include "commands/legacy/NameTables.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

const LegacyName kNameToCommand[] = {
#define NAME_TO_COMMAND(name, number) {name, number},
#include "commands/legacy/NameToCommandRows.inc"
#undef NAME_TO_COMMAND
};
const unsigned kNameToCommandCount = sizeof kNameToCommand / sizeof kNameToCommand[0];

const LegacyName kNameToCategory[] = {
#define NAME_TO_CATEGORY(name, number) {name, number},
#include "commands/legacy/NameToCategoryRows.inc"
#undef NAME_TO_CATEGORY
};
const unsigned kNameToCategoryCount = sizeof kNameToCategory / sizeof kNameToCategory[0];

namespace {

using Index = std::unordered_map<std::string_view, short>;

Index make_index(const LegacyName* rows, unsigned count) {
    Index index;
    // Sized once: grown as it filled, the table was hashed anew at every doubling.
    index.reserve(count);
    // The index holds views of the row names, not copies, so the rows must outlive it. emplace
    // leaves an existing key alone: of two rows with one name, the earlier wins.
    for (unsigned i = 0; i < count; ++i) index.emplace(rows[i].name, rows[i].number);
    return index;
}

short find(const Index& index, const char* name) {
    if (!name) return -1;
    auto it = index.find(std::string_view(name, std::strlen(name)));
    return it == index.end() ? short(-1) : it->second;
}

}  // namespace

short NameToCommand(const char* name) {
    static const Index index = make_index(kNameToCommand, kNameToCommandCount);
    return find(index, name);
}

short NameToRadioButtonDoubleClick(const char* name) {
    static const LegacyName groups[] = {{"Tool", 0}, {"Mixer Tool", 1}};
    static const Index index = make_index(groups, 2);
    return find(index, name);
}

short NameToCategory(const char* name) {
    static const Index index = make_index(kNameToCategory, kNameToCategoryCount);
    return find(index, name);
}
