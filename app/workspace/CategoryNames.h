// Display names of brush categories. A lookup file beside each brush library folder (the
// folder's path and ".xml") names, per category key, an entry of the substitution string lists;
// on top of those names the workspace keeps the names the user gave (overrides).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct CategoryLookupEntry {
    short table;
    short index;
    std::string key;
};

// The entries of a lookup file's text: none unless its first line holds the root tag; then one
// per line (its first three quoted values: table, index, key) up to the first line that is not
// an entry (table and index from 1 to 32767, a key of at most 255 bytes used, a line of at most
// 511 bytes) or the end.
std::vector<CategoryLookupEntry> ParseCategoryLookup(const char* text, size_t count);

class CCategoryNameLookupTable {
public:
    static CCategoryNameLookupTable& getInstance();

    // The names become those of the library folder's lookup file (none when it cannot be read);
    // the overrides stay.
    void load(const std::string& libraryFolder);
    // The key's name: the substitution list's entry, else the key itself.
    void add(short table, short index, const std::string& key);
    void clear() { fNames.clear(); }

    // The override, else the loaded name (true); the key itself and false when neither is there.
    bool getName(const std::string& key, std::string& name) const;
    // The first key (in key order) whose loaded name is that name; overrides are not searched.
    bool getKey(const std::string& name, std::string& key) const;
    void setName(const std::string& key, const std::string& name) { fOverrides[key] = name; }
    void clearOverrides() { fOverrides.clear(); }
    bool isOverrideKey(const std::string& key) const { return fOverrides.count(key) != 0; }

    // The same for Pascal strings (a length byte, at most 255 characters); name and key may be
    // the same buffer.
    bool getName(const unsigned char* key, unsigned char* name) const;
    bool getKey(const unsigned char* name, unsigned char* key) const;

private:
    std::map<std::string, std::string> fNames;
    std::map<std::string, std::string> fOverrides;
};
