/*
 * Turns stored keys into the names shown to the user, and shown names back into keys. One object,
 * created on first use, holds the open substitution file and a map of overrides; a key is looked
 * up in the overrides, then in the file's string list, then in the text it carries itself. The
 * Pascal, UTF-8 and wide overloads convert and pass on to the std::string versions, some also
 * recording the pair in the caller's CReverseLookup. Without an open file the list step yields
 * nothing and the other steps still work.
 */
#include "app/resources/StringSubstitution.h"

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/dialogs/Alerts.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/ResourceFiles.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"

namespace {
constexpr const char* kKeyStart = "<str t=";
// Length of a key as makeKey writes it, for example with t=04000 i=003: 7 characters up to the
// first number, 5 digits, 3 characters between, 3 digits and the closing bracket.
constexpr size_t kKeyLength = 19;
constexpr short kFileNameList = 4000;
constexpr short kFileNameIndex = 3;
constexpr short kMissingFileAlert = 251;

CStringSubstitution* instance_ = nullptr;

std::string from_pascal(const unsigned char* p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// Cuts at 255 bytes, the most a length byte can count, so `out` needs up to 256 bytes.
void to_pascal(const std::string& s, unsigned char* out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    std::memcpy(out + 1, s.data(), n);
    out[0] = static_cast<unsigned char>(n);
}

std::string file_name() {
    std::wstring w;
    if (!GetIndexStringWithoutSubstitution(w, kFileNameList, kFileNameIndex)) return std::string();
    return std::string(TKVStringUTF8(w).StrGet());
}
}  // namespace

CReverseLookup::~CReverseLookup() { keys_.clear(); }

// Two keys shown under the same name share one entry, and the one added last wins.
void CReverseLookup::add(const unsigned char* display, const unsigned char* key) {
    keys_[from_pascal(display)] = from_pascal(key);
}

void CReverseLookup::getKey(const unsigned char* name, unsigned char* out) const {
    auto it = keys_.find(from_pascal(name));
    to_pascal(it == keys_.end() ? from_pascal(name) : it->second, out);
}

// Works in place: the key replaces the display name, so the buffer must have room for the key even
// where the name was shorter.
void CReverseLookup::convertToKey(unsigned char* buffer) const {
    unsigned char key[256];
    getKey(buffer, key);
    std::memcpy(buffer, key, size_t(key[0]) + 1);
}

// The file is tried once, at creation. If that fails the object still exists with file_ at -1, and
// later calls return it without trying again.
CStringSubstitution* CStringSubstitution::getInstance() {
    if (!instance_) {
        instance_ = new CStringSubstitution;
        instance_->openResourceFile();
    }
    return instance_;
}

bool CStringSubstitution::initInstance() {
    if (getInstance()->file_ != -1) return true;
    Str255 name;
    to_pascal(file_name(), name);
    ParamText(nullptr, nullptr, nullptr, name);
    stop_alrt(kMissingFileAlert);
    return false;
}

// Closes the file through the destructor and drops the overrides. Clearing the pointer lets a
// later getInstance start afresh instead of returning the deleted object.
void CStringSubstitution::shutdown() {
    delete instance_;
    instance_ = nullptr;
}

CStringSubstitution::~CStringSubstitution() {
    if (file_ != -1) CloseResFile(file_);
}

void CStringSubstitution::openResourceFile() {
    // A second open would overwrite the reference number that the destructor needs to close the
    // first one.
    if (file_ != -1) return;
    const std::string name = file_name();
    TKVStringUTF8 path;
    if (name.empty() || !getLocalizedResource(TKVStringUTF8(name), path)) return;
    // Has to be read before the open, which changes the current file.
    const short previous = CurResFile();
    file_ = open_resource_file(path, fsRdPerm, true, false);
    // Opening makes the file current; lookups elsewhere go on from the file they had.
    if (previous != -1 && file_ != previous) UseResFile(previous);
}

// An empty result stands for every failure: no file, no such list, no such item. Callers therefore
// can't tell an empty item from an absent one.
std::string CStringSubstitution::list_item(short table, short index) {
    if (file_ == -1) return std::string();
    ResourceHelper scope(file_);
    Str255 item = {};
    // Only the substitution file itself: it is the current one, and its list is looked for there.
    Handle h = Get1Resource(FOUR_CHAR_CODE("STR#"), table);
    if (!h) return std::string();
    // The handle only proved that the list is in this file; GetIndString finds the list again by
    // its number.
    ReleaseResource(h);
    GetIndString(item, table, index);
    return from_pascal(item);
}

// `table` and `index` are written only on success. Text after the two numbers is ignored, so a key
// followed by fallback text is still read.
bool CStringSubstitution::getTags(const std::string& key, short& table, short& index) {
    if (key.compare(0, std::strlen(kKeyStart), kKeyStart) != 0) return false;
    short t = 0, i = 0;
    if (std::sscanf(key.c_str(), "<str t=%05hd i=%03hd>", &t, &i) != 2) return false;
    table = t;
    index = i;
    return true;
}

std::string CStringSubstitution::makeKey(short table, short index) {
    // Two shorts of six characters each, such as -32768, make 23 characters, so 32 bytes hold any
    // key with its terminator.
    char key[32];
    std::snprintf(key, sizeof key, "<str t=%05hd i=%03hd>", table, index);
    return key;
}

bool CStringSubstitution::getDisplayString(const std::string& key, std::string& out) {
    // Overrides come first and match the whole key exactly, so they also work for names that are
    // not in the key format.
    if (getOverrideValue(key, out)) return true;
    out = key;
    short table = 0, index = 0;
    if (!getTags(key, table, index)) return false;
    std::string text = list_item(table, index);
    // The fallback text lies between the 19-character key and the last 6 characters, hence the
    // test for more than 25. A 30-character name gives the 5 characters from position 19.
    if (text.empty() && key.size() > 25) text = key.substr(kKeyLength, key.size() - kKeyLength - 6);
    out = text.empty() ? key : text;
    return true;
}

bool CStringSubstitution::getDisplayString(const unsigned char* key, unsigned char* out) {
    std::string s;
    const bool found = getDisplayString(from_pascal(key), s);
    to_pascal(s, out);
    return found;
}

bool CStringSubstitution::getDisplayString(const TKVStringUTF8& key, unsigned char* out) {
    std::string s;
    const bool found = getDisplayString(std::string(key.StrGet()), s);
    to_pascal(s, out);
    return found;
}

// `key` is read again after `out` has been written, so they must be separate buffers. An
// unrecognised key is recorded too, mapped to itself.
bool CStringSubstitution::getDisplayString(const unsigned char* key, unsigned char* out,
                                           CReverseLookup& lookup) {
    const bool found = getDisplayString(key, out);
    lookup.add(out, key);
    return found;
}

bool CStringSubstitution::getDisplayString(const unsigned char* key, std::wstring& out,
                                           CReverseLookup& lookup) {
    // The lookup is filled with the Pascal form, not the wide one, so the way back must also start
    // from the Pascal form.
    unsigned char display[256];
    const bool found = getDisplayString(key, display, lookup);
    TKVStringUTF8 s;
    s.FromPPtr(display);
    out = std::wstring(s);
    return found;
}

// `out` keeps its old contents when this returns false. A null key counts as empty and goes
// straight to the list item.
bool CStringSubstitution::getDisplayString(short table, short index, const unsigned char* key,
                                           unsigned char* out) {
    std::string text;
    if (!getDisplayString(table, index, from_pascal(key), text)) return false;
    to_pascal(text, out);
    return true;
}

bool CStringSubstitution::getDisplayString(short table, short index, const std::string& key,
                                           std::string& out) {
    std::string text;
    if (!key.empty()) {
        std::string display;
        // An unrecognised key is not taken as text here; the list item gets its turn instead. A
        // recognised key without a list item or fallback text yields itself, and then the list
        // item is not consulted.
        if (getDisplayString(key, display)) text = display;
    }
    if (text.empty()) text = list_item(table, index);
    if (text.empty()) return false;
    out = text;
    return true;
}

void CStringSubstitution::setDisplayString(const std::string& key, const std::string& value) {
    overrides_[key] = value;
}

void CStringSubstitution::setDisplayString(const std::string& key, const std::string& value,
                                           CReverseLookup& lookup) {
    setDisplayString(key, value);
    Str255 v, k;
    to_pascal(value, v);
    to_pascal(key, k);
    lookup.add(v, k);
}

bool CStringSubstitution::isOverrideKey(const std::string& key) const {
    return overrides_.count(key) != 0;
}

bool CStringSubstitution::getOverrideValue(const std::string& key, std::string& out) const {
    auto it = overrides_.find(key);
    if (it == overrides_.end()) return false;
    out = it->second;
    return true;
}

void CStringSubstitution::clearOverrides() { overrides_.clear(); }

bool CStringSubstitution::getKeyFromLegacyString(const unsigned char* name, short table,
                                                 unsigned char* key) {
    // Clears the result before the name is read, so `name` and `key` must not be the same buffer.
    key[0] = 0;
    const std::string wanted = from_pascal(name);
    // Items count from 1. The second test ends the loop once the short passes 32767 and turns
    // negative.
    for (short i = 1; i > 0; ++i) {
        const std::string item = list_item(table, i);
        // Tested before the comparison, so an empty name never matches.
        if (item.empty()) return false;
        if (item == wanted) {
            to_pascal(makeKey(table, i), key);
            return true;
        }
    }
    return false;
}

namespace {
// Passed to the expat handler as user data. -1 means not found yet, so a file giving -1 counts as
// giving nothing.
struct IndexParse {
    XML_Parser parser;
    long table = -1;
    long index = -1;
};

void index_start(void* data, const char* element, const char** attributes) {
    auto* p = static_cast<IndexParse*>(data);
    if (std::strcmp(element, "format-control-parameters") != 0) return;
    // Expat passes names and values alternately, ended by a null name.
    for (int i = 0; attributes[i]; i += 2) {
        if (std::strcmp(attributes[i], "substitution-table") == 0)
            p->table = std::strtol(attributes[i + 1], nullptr, 10);
        else if (std::strcmp(attributes[i], "substitution-index") == 0)
            p->index = std::strtol(attributes[i + 1], nullptr, 10);
    }
    // The stop must be resumable: XML_Parse then reports a suspended parse, while a final stop
    // would come back as an error and the values would be rejected.
    if (p->table != -1 && p->index != -1) XML_StopParser(p->parser, XML_TRUE);
}
}  // namespace

bool CStringSubstitution::getSubstitutionIndex(const TKVStringUTF8& path, short& table,
                                               short& index) {
    // A brush file is a regular file: a FIFO named like one must not hold the reader.
    const int fd = FSOpenRegularFile(path.StrGet(), O_RDONLY | O_CLOEXEC);
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only when
        // fdopen fails must it be closed here.
        if (fd >= 0) close(fd);
        return false;
    }
    IndexParse p;
    p.parser = XML_ParserCreate("ISO-8859-1");
    XML_SetUserData(p.parser, &p);
    XML_SetStartElementHandler(p.parser, index_start);
    XML_Status status = XML_STATUS_OK;
    char buffer[1024];
    while (true) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        // A short read marks the end. For a file of exactly 1024 bytes the next read gives 0, and
        // an empty final call completes the parse.
        const bool last = n < sizeof buffer;
        status = XML_Parse(p.parser, buffer, int(n), last);
        if (status != XML_STATUS_OK || last || (p.table != -1 && p.index != -1)) break;
    }
    std::fclose(f);
    XML_ParserFree(p.parser);
    // A parse stopped because both were found counts as a success.
    const bool ok = status == XML_STATUS_OK || status == XML_STATUS_SUSPENDED;
    if (!ok || p.table == -1 || p.index == -1) return false;
    // Checked while still long, since narrowing would turn 70000 into 4464 and point at another
    // list.
    if (p.table < -32768 || p.table > 32767 || p.index < -32768 || p.index > 32767) return false;
    table = short(p.table);
    index = short(p.index);
    return true;
}

std::string display_string_of(const std::string& key) {
    std::string out = key;
    if (CStringSubstitution* s = CStringSubstitution::getInstance(); s && !key.empty()) s->getDisplayString(key, out);
    return out;
}
