/*
 * Turns brush category keys into display names and back. Loading reads the library folder's lookup
 * text, parses it into entries and resolves each through the substitution string lists at that
 * moment, so the lists have to be in place before a load, and a later change in them shows after
 * the next one. Loaded names and user overrides sit in two separate maps, which lets a library
 * change replace the first without touching the second. The Pascal string versions convert and
 * then go through the same lookups.
 */
#include "app/workspace/CategoryNames.h"

#include <cstdlib>
#include <cstring>

#include "app/resources/StringSubstitution.h"
#include "app/workspace/PlainFileText.h"

namespace {

constexpr size_t kMostLineBytes = 511;
constexpr size_t kMostKeyBytes = 255;
// Far more than a lookup file of every category holds; beyond it nothing is read.
constexpr size_t kMostFileBytes = 1 << 20;

// A decimal from 1 to 32767, the whole value; anything else is no number.
bool read_positive_short(const std::string& text, short& value) {
    // Five characters hold at most 99999, so the sum below cannot overflow a long before the range
    // test. Leading zeros pass: "00012" gives 12, while "32768", "+5" and "1 " are refused.
    if (text.empty() || text.size() > 5) return false;
    long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 32767) return false;
    value = short(n);
    return true;
}

// Takes the text between the first three pairs of quotes, whatever the attributes are called: a
// line with "4", "17" and "Oils" in quotes gives table 4, index 17, key Oils. On failure the entry
// may be half filled, so the caller has to drop it.
bool parse_entry(const std::string& line, CategoryLookupEntry& entry) {
    std::string values[3];
    size_t at = line.find('"');
    for (std::string& value : values) {
        if (at == std::string::npos) return false;
        const size_t close = line.find('"', at + 1);
        if (close == std::string::npos) return false;
        value = line.substr(at + 1, close - at - 1);
        at = line.find('"', close + 1);
    }
    if (!read_positive_short(values[0], entry.table) || !read_positive_short(values[1], entry.index) ||
        values[2].empty())
        return false;
    entry.key = values[2].substr(0, kMostKeyBytes);
    return true;
}

std::string to_string(const unsigned char* pascal) {
    return pascal ? std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]) : std::string();
}

void to_pascal(const std::string& text, unsigned char* out) {
    const size_t n = text.size() < 255 ? text.size() : 255;
    std::memmove(out + 1, text.data(), n);
    out[0] = static_cast<unsigned char>(n);
}

}  // namespace

std::vector<CategoryLookupEntry> ParseCategoryLookup(const char* text, size_t count) {
    std::vector<CategoryLookupEntry> entries;
    if (!text) return entries;
    bool first = true;
    for (size_t start = 0; start < count;) {
        const void* lf = std::memchr(text + start, '\n', count - start);
        const size_t stop = lf ? size_t(static_cast<const char*>(lf) - text) : count;
        if (stop - start > kMostLineBytes) break;
        const std::string line(text + start, stop - start);
        // Without a line feed, stop equals count, so this steps past the end and the loop finishes
        // after this last line.
        start = stop + 1;
        if (first) {
            // The root tag, and at least one line after it.
            if (line.find("<brush-category-lookup>") == std::string::npos || !lf) break;
            first = false;
            continue;
        }
        CategoryLookupEntry entry{};
        // One bad line, a closing tag included, ends the list; the entries before it stay.
        if (!parse_entry(line, entry)) break;
        entries.push_back(entry);
    }
    return entries;
}

CCategoryNameLookupTable& CCategoryNameLookupTable::getInstance() {
    static CCategoryNameLookupTable table;
    return table;
}

void CCategoryNameLookupTable::load(const std::string& libraryFolder) {
    // Cleared before anything can fail, so a missing file leaves no names of the previous library
    // behind.
    fNames.clear();
    std::string path = libraryFolder;
    // The file lies beside the folder, not in it: "/lib/Oils/" becomes "/lib/Oils.xml". A path of
    // "/" alone ends up empty and loads nothing.
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) return;
    path += ".xml";
    const std::string text = ReadPlainFileText(path, kMostFileBytes);
    for (const CategoryLookupEntry& e : ParseCategoryLookup(text.data(), text.size()))
        add(e.table, e.index, e.key);
}

void CCategoryNameLookupTable::add(short table, short index, const std::string& key) {
    std::string name;
    if (!CStringSubstitution::getInstance()->getDisplayString(table, index, key, name) ||
        name.empty())
        name = key;
    // A key listed twice keeps the name of its last entry.
    fNames[key] = name;
}

bool CCategoryNameLookupTable::getName(const std::string& key, std::string& name) const {
    if (const auto o = fOverrides.find(key); o != fOverrides.end()) {
        name = o->second;
        return true;
    }
    if (const auto n = fNames.find(key); n != fNames.end()) {
        name = n->second;
        return true;
    }
    name = key;
    return false;
}

bool CCategoryNameLookupTable::getKey(const std::string& name, std::string& key) const {
    for (const auto& [k, n] : fNames)
        if (n == name) {
            key = k;
            return true;
        }
    key.clear();
    return false;
}

bool CCategoryNameLookupTable::getName(const unsigned char* key, unsigned char* name) const {
    std::string out;
    // The answer is built in a string of its own before the output is written, which is what lets
    // both pointers be one buffer.
    const bool found = getName(to_string(key), out);
    if (name) to_pascal(out, name);
    return found;
}

bool CCategoryNameLookupTable::getKey(const unsigned char* name, unsigned char* key) const {
    std::string out;
    const bool found = getKey(to_string(name), out);
    if (key) to_pascal(out, key);
    return found;
}
