/*
 * Fills tables of interface texts from XML string files and looks them up by group and key, or by
 * group and id. A load takes the table a read-ahead has already built for that file and those
 * flags, or else parses the file itself; both ways run the same start handler. The program's
 * shared table is built on first request from a fixed list of files. Lookups by key leave an empty
 * group behind for an unknown name, while those by id do not.
 */
#include "framework/strings/StringTable.h"

#include <cstring>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/xml/XMLDocument.h"

namespace Vexlo::Lumivar::Framework::String {

namespace {

struct ParserData {
    Table* table;
    std::wstring group;  // empty: no category yet in this file
    unsigned long next_id;
    bool substitute;
    bool strip_ampersand;
};

std::wstring from_utf8(const char* text) {
    TKVStringUTF8 s;
    s.FromCPtr(text);
    return std::wstring(s);
}

// Expat passes names and values in turn, ended by a null, so names sit at even places with each
// value right after.
const char* attribute(const char** attributes, const char* name) {
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

void replace_first(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    const size_t at = text.find(from);
    if (at != std::wstring::npos) text.replace(at, from.size(), to);
}

// There is no end handler, so a category stays current until the next one with a key.
void start(void* user_data, const char* element, const char** attributes) {
    auto* d = static_cast<ParserData*>(user_data);
    if (std::strcmp(element, "category") == 0) {
        const char* key = attribute(attributes, "key");
        if (key && *key) {
            d->group = from_utf8(key);
            d->next_id = 0;
        }
        return;
    }
    if (std::strcmp(element, "string") != 0) return;
    const char* key = attribute(attributes, "key");
    const char* value = attribute(attributes, "value");
    // An empty value is kept as an empty text; a missing one drops the string.
    if (!key || !*key || !value) return;
    const char* target = attribute(attributes, "target");
    if (target && *target && std::strcmp(target, "Lumivar") != 0) return;
    const char* os = attribute(attributes, "os");
    if (os && *os && std::strcmp(os, "mac") != 0) return;
    if (d->group.empty()) return;
    std::wstring text = from_utf8(value);
    if (d->strip_ampersand) {
        const size_t amp = text.find(L'&');
        // Only the first one goes: "&Open" becomes "Open", and "A && B" becomes "A & B".
        if (amp != std::wstring::npos) text.erase(amp, 1);
    }
    if (d->substitute) {
        replace_first(text, L"{ShortProductName}", L"Lumivar 11");
        replace_first(text, L"{SimpleProductName}", L"Vexlo Lumivar 11");
        replace_first(text, L"{FullProductName}", L"Vexlo(R) Lumivar(TM) 11");
    }
    // Only stored strings use up an id: if the second of three is for another system, the other
    // two get 0 and 1.
    d->table->setString(d->group, from_utf8(key), text, d->next_id++);
}

// A file's table alone, made while the file is read ahead; one for each pair of flags.
template <bool substitute, bool strip_ampersand>
std::shared_ptr<void> digest(const XML::ReadAheadReplay& replay) {
    // Fills a table of its own, so the reading thread does not touch the one in use. A failed
    // replay gives null, and load then parses the file itself.
    auto table = std::make_shared<Table>();
    ParserData data{table.get(), std::wstring(), 0, substitute, strip_ampersand};
    if (!replay(start, nullptr, nullptr, &data)) return nullptr;
    return table;
}

}  // namespace

XML::ReadAheadDigest Table::readAheadDigest(bool substitute, bool strip_ampersand) {
    // Read-aheads are matched by the address of their digest, so equal flags must yield the same
    // function each time.
    static const XML::ReadAheadDigest kDigests[2][2] = {{digest<false, false>, digest<false, true>},
                                                        {digest<true, false>, digest<true, true>}};
    return kDigests[substitute][strip_ampersand];
}

bool Table::load(const TKVStringUTF8& path, bool substitute, bool strip_ampersand) {
    // The file's entries as its own parse would have set them, one by one: the last of a key's
    // entries wins.
    if (std::shared_ptr<void> made =
            XML::takeReadAheadDigest(path, "UTF-8", readAheadDigest(substitute, strip_ampersand))) {
        auto& groups = static_cast<Table*>(made.get())->groups_;
        if (groups_.empty()) {
            groups_.swap(groups);
        } else {
            // Merged entry by entry, so keys the new file lacks survive. Ids come along unchanged,
            // so two entries of a group may then share one.
            for (auto& [group, entries] : groups)
                for (auto& [key, entry] : entries) groups_[group][key] = std::move(entry);
        }
        return true;
    }
    ParserData data{this, std::wstring(), 0, substitute, strip_ampersand};
    return XML::parseXMLFile("UTF-8", path, start, nullptr, nullptr, &data);
}

std::wstring Table::getString(const std::wstring& group, const std::wstring& key) {
    Group& g = groups_[group];
    auto it = g.find(key);
    return it == g.end() ? L"~" + key + L"~" : it->second.text;
}

std::wstring Table::getString(const std::wstring& path, wchar_t separator) {
    // The first separator splits, and later ones stay in the key. Without one, the path itself is
    // the text.
    const size_t bar = path.find(separator);
    if (bar == std::wstring::npos) return path;
    return getString(path.substr(0, bar), path.substr(bar + 1));
}

std::wstring Table::getString(const std::string& path) { return getString(mb_to_w(path), L'|'); }

namespace {
Table*& shared_table() {
    static Table* table = nullptr;
    return table;
}
}  // namespace

const Table::File Table::kFiles[4] = {
    {"NTS_StringData.xml", false, false},
    {"LumivarStrings.xml", false, false},
    {"BrandedStrings.xml", true, false},
    {"StringData.xml", false, false},
};

Table& Table::instance() {
    Table*& t = shared_table();
    if (!t) {
        // The pointer is set before the files are read because initTable calls instance() again;
        // were it still null, that call would make another table, without end.
        t = new Table;
        t->initialize();
    }
    return *t;
}

void Table::initialize() {
    for (const File& f : kFiles)
        initTable(TKVStringUTF8(f.name), f.substitute_product_names, f.strip_ampersand);
}

void Table::initTable(const TKVStringUTF8& name, bool substitute, bool strip_ampersand) {
    TKVStringUTF8 path;
    if (getLocalizedResource(name, path)) instance().load(path, substitute, strip_ampersand);
}

void Table::finalize() {
    // References got from instance() dangle after this.
    delete shared_table();
    shared_table() = nullptr;
}

// Entries are sorted by key, so finding an id means walking the group.
std::wstring Table::getString(const std::wstring& group, unsigned long id) {
    const auto g = groups_.find(group);
    if (g != groups_.end())
        for (const auto& [key, entry] : g->second)
            if (entry.id == id) return entry.text;
    return std::wstring();
}

std::wstring Table::getKey(const std::wstring& group, unsigned long id) {
    const auto g = groups_.find(group);
    if (g != groups_.end())
        for (const auto& [key, entry] : g->second)
            if (entry.id == id) return key;
    return std::wstring();
}

unsigned long Table::getIndex(const std::wstring& group, const std::wstring& key) {
    Group& g = groups_[group];
    const auto it = g.find(key);
    // 0 is also the id of a category's first string; stringExists tells the two cases apart.
    return it == g.end() ? 0 : it->second.id;
}

size_t Table::getStringCount(const std::wstring& group) { return groups_[group].size(); }

void Table::appendStrings(const std::wstring& group, std::vector<std::wstring>& out) {
    const size_t count = getStringCount(group);
    // An id that no entry holds adds an empty text, so the list grows by the full count.
    for (size_t i = 0; i < count; ++i) out.push_back(getString(group, (unsigned long)i));
}

// The buffer needs room for 256 bytes, the length and up to 255 of text. It stays untouched when
// the result is false.
bool Table::getPascalString(unsigned char* buffer, const std::wstring& group,
                            const std::wstring& key) {
    if (!buffer) return false;
    const std::wstring text = getString(group, key);
    const std::string bytes = w_to_mb(text);
    // No bytes from a text that has characters means the conversion failed; an empty text passes
    // with length 0.
    if (bytes.empty() && !text.empty()) return false;
    const size_t n = bytes.size() < 255 ? bytes.size() : 255;
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, bytes.data(), n);
    return true;
}

bool Table::stringExists(const std::wstring& group, const std::wstring& key) {
    return groups_[group].count(key) != 0;
}

void Table::setString(const std::wstring& group, const std::wstring& key, const std::wstring& text,
                      unsigned long id) {
    groups_[group][key] = Entry{id, text};
}

}  // namespace Vexlo::Lumivar::Framework::String
