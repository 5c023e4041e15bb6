// Display names of stored names. A stored name may hold the key "<str t=%05hd i=%03hd>" of an
// entry of a string list in the localised substitution resource file instead of a readable
// name; the key is what is stored, the display name what is shown.
#pragma once

#include <map>
#include <string>

class TKVStringUTF8;

// Which key each display name of one shown list came from.
class CReverseLookup {
public:
    CReverseLookup() = default;
    virtual ~CReverseLookup();
    void add(const unsigned char* display, const unsigned char* key);
    // The key of a display name; the name itself when none was recorded.
    void getKey(const unsigned char* name, unsigned char* out) const;
    void convertToKey(unsigned char* buffer) const;
    void clear() { keys_.clear(); }

private:
    std::map<std::string, std::string> keys_;
};

class CStringSubstitution {
public:
    static CStringSubstitution* getInstance();
    // True when the substitution file is open; otherwise stop alert 251 naming it, false.
    static bool initInstance();
    static void shutdown();
    virtual ~CStringSubstitution();

    void openResourceFile();
    short resourceFile() const { return file_; }

    // True when the key was recognised: an override, or a readable key (its list item, else
    // the fallback text after it, else the key itself). Otherwise `out` is the key unchanged.
    bool getDisplayString(const std::string& key, std::string& out);
    bool getDisplayString(const unsigned char* key, unsigned char* out);
    bool getDisplayString(const TKVStringUTF8& key, unsigned char* out);
    bool getDisplayString(const unsigned char* key, unsigned char* out, CReverseLookup& lookup);
    bool getDisplayString(const unsigned char* key, std::wstring& out, CReverseLookup& lookup);
    // Item `index` of list `table` in the substitution file, or the display name of a given key.
    bool getDisplayString(short table, short index, const unsigned char* key, unsigned char* out);
    bool getDisplayString(short table, short index, const std::string& key, std::string& out);

    void setDisplayString(const std::string& key, const std::string& value);
    void setDisplayString(const std::string& key, const std::string& value,
                          CReverseLookup& lookup);
    bool isOverrideKey(const std::string& key) const;
    bool getOverrideValue(const std::string& key, std::string& out) const;
    void clearOverrides();

    static bool getTags(const std::string& key, short& table, short& index);
    static std::string makeKey(short table, short index);
    // The key of the first item of list `table` equal to a legacy name, up to the first empty
    // item; an empty key and false when none matches.
    bool getKeyFromLegacyString(const unsigned char* name, short table, unsigned char* key);
    // The substitution list and item that a brush variant file names; false unless both are.
    static bool getSubstitutionIndex(const TKVStringUTF8& path, short& table, short& index);

private:
    CStringSubstitution() = default;
    std::string list_item(short table, short index);

    short file_ = -1;
    std::map<std::string, std::string> overrides_;
};

// The key's display string through the program's substitution; the key itself without one.
std::string display_string_of(const std::string& key);
