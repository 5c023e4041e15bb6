// Localised interface texts: groups of keyed wide-string entries read from XML string files.
// A text is addressed by group and key, or by both joined by a bar ("General|Show_Grid"); a
// missing text reads as its key between tildes.
#pragma once

#include <map>
#include <string>

class TKVStringUTF8;

namespace Vexlo::Lumivar::Framework::String {

class Table {
public:
    // The program's interface texts, read on first use from the localised "Strings.xml" (an
    // empty table without it).
    static Table& instance();
    // Forgets the texts; the next instance() reads them again.
    static void finalize();

    struct Entry {
        unsigned long id = 0;  // its position among the strings of its category in its file
        std::wstring text;
    };
    using Group = std::map<std::wstring, Entry>;

    // Parses a string file into the table; true when the whole file parsed. Entries read
    // before an error stay.
    bool load(const TKVStringUTF8& path, bool substitute_product_names, bool strip_ampersand);

    std::wstring getString(const std::wstring& group, const std::wstring& key);
    std::wstring getString(const std::wstring& path, wchar_t separator);
    std::wstring getString(const std::string& path);
    bool stringExists(const std::wstring& group, const std::wstring& key);
    // Stores one entry, as a string file would.
    void setString(const std::wstring& group, const std::wstring& key, const std::wstring& text,
                   unsigned long id = 0);
    void clear() { groups_.clear(); }

private:
    std::map<std::wstring, Group> groups_;
};

}  // namespace Vexlo::Lumivar::Framework::String
