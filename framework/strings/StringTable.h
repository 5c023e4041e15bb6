// Localised interface texts: groups of keyed wide-string entries read from XML string files.
// A text is addressed by group and key, or by both joined by a bar ("General|Show_Grid"); a
// missing text reads as its key between tildes.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "framework/xml/XMLDocument.h"

class TKVStringUTF8;

namespace Vexlo::Lumivar::Framework::String {

class Table {
public:
    // The program's interface texts, read on first use from the string files in order.
    static Table& instance();
    // Forgets the texts; the next instance() reads them again.
    static void finalize();

    // The string files of the program's texts, each found among its localised resources, in
    // the order they are read: a later file's entry replaces an earlier one's.
    struct File {
        const char* name;
        bool substitute_product_names;
        bool strip_ampersand;
    };
    static const File kFiles[4];

    struct Entry {
        unsigned long id = 0;  // its position among the strings of its category in its file
        std::wstring text;
    };
    using Group = std::map<std::wstring, Entry>;

    // Reads the string files in order; a file that is missing or does not parse is passed by.
    void initialize();
    // Reads one file of the localised resources into the program's table, when it is there.
    static void initTable(const TKVStringUTF8& name, bool substitute_product_names,
                          bool strip_ampersand);
    // Parses a string file into the table; true when the whole file parsed. Entries read
    // before an error stay.
    bool load(const TKVStringUTF8& path, bool substitute_product_names, bool strip_ampersand);
    // What a load with those flags takes of a file read ahead (framework/xml's read-ahead).
    static XML::ReadAheadDigest readAheadDigest(bool substitute_product_names,
                                                bool strip_ampersand);

    std::wstring getString(const std::wstring& group, const std::wstring& key);
    std::wstring getString(const std::wstring& path, wchar_t separator);
    std::wstring getString(const std::string& path);
    // The text and key of the group's first entry (by key) of that id; empty when none.
    std::wstring getString(const std::wstring& group, unsigned long id);
    std::wstring getKey(const std::wstring& group, unsigned long id);
    // The entry's id; 0 when it is missing.
    unsigned long getIndex(const std::wstring& group, const std::wstring& key);
    bool stringExists(const std::wstring& group, const std::wstring& key);
    size_t getStringCount(const std::wstring& group);
    // Appends the group's texts in the order of their ids (0 to the count less one).
    void appendStrings(const std::wstring& group, std::vector<std::wstring>& out);
    // The text in the system's encoding as a Pascal string (cut at 255 bytes); false when it
    // does not convert.
    bool getPascalString(unsigned char* buffer, const std::wstring& group, const std::wstring& key);
    // Stores one entry, as a string file would.
    void setString(const std::wstring& group, const std::wstring& key, const std::wstring& text,
                   unsigned long id = 0);
    void clear() { groups_.clear(); }

private:
    std::map<std::wstring, Group> groups_;
};

}  // namespace Vexlo::Lumivar::Framework::String
