/*
 * Keeps the tree of workspace elements in memory and turns it into a line-based XML text and back.
 * A root is filled by reset with its fixed containers and the brush libraries the registered
 * enumerator reports; Load then merges a file into that tree through stubChild, and child later
 * claims stubs for live items. Text walks the tree through write_element, and Save replaces the
 * file with the result. The reader accepts the narrow form the writer produces, one tag to a line,
 * so the two must change together. WorkspaceOrder applies the finished tree to a selector's keys.
 */
#include "app/workspace/WorkspaceTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "app/resources/IndexStrings.h"
#include "app/workspace/CategoryNames.h"
#include "core/KVStringUTF8.h"
#include "platform/files/FileReplacement.h"

namespace {

// The tree is never deeper than document > brushes > brushlibrary > brushcategory > variant.
constexpr size_t kDepth = 5;
// The container names are entries of this list.
constexpr short kWorkspaceMessages = 1005;

// Shared by every root and null until set_workspace_brush_libraries is called; reset checks for
// null before calling it.
bool (*gBrushLibraries)(std::vector<std::string>& names) = nullptr;

// Line breaks and tabs become character references because the reader takes one tag per line: a
// raw line feed inside a name would cut its tag in two. Quotes must go too, since parse_tag ends a
// value at the next double quote.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            case '\t': out += "&#9;"; break;
            default: out += c;
        }
    }
    return out;
}

// One pass, and what an entity yields is not looked at again, so a name typed as "&lt;" is written
// as "&amp;lt;" and comes back as "&lt;", not as "<". An ampersand that starts none of these
// entities is kept as it is.
std::string unescaped(const std::string& text) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
        {"&#10;", '\n'}, {"&#13;", '\r'}, {"&#9;", '\t'}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        if (text[i] == '&')
            for (const auto& [entity, c] : kEntities)
                if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    out += c;
                    i += std::char_traits<char>::length(entity);
                    done = true;
                    break;
                }
        if (!done) out += text[i++];
    }
    return out;
}

void write_element(const CWSMElement& e, const std::string& indent, const std::string& version,
                   std::string& out) {
    out += indent + "<" + e.getClass() + " key=\"" + escaped(e.getKey()) + "\" visible=\"" +
           (e.isVisible() ? "1" : "0") + "\" name=\"" + escaped(e.getName()) + "\"";
    // Both numbers are needed for the pair to be written; -1 in either means there is none, which
    // is also what number returns when the attribute is missing.
    if (e.table != -1 && e.index != -1)
        out += " substitution-table=\"" + std::to_string(e.table) + "\" substitution-index=\"" +
               std::to_string(e.index) + "\"";
    if (!version.empty()) out += " version=\"" + escaped(version) + "\"";
    out += ">\n";
    // Children get an empty version, so the attribute appears on the outermost element alone. The
    // recursion keeps the child order, which is how the order of items survives a save.
    for (size_t i = 0; i < e.getNumChildren(); ++i) write_element(*e.getChild(i), indent + "\t", "", out);
    out += indent + "</" + e.getClass() + ">\n";
}

struct Tag {
    bool end = false;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Null tells a missing attribute from an empty one. When an attribute is repeated the first
    // wins, and the pointer is good as long as the tag lives.
    const std::string* get(const char* attribute) const {
        for (const auto& [n, v] : attributes)
            if (n == attribute) return &v;
        return nullptr;
    }
};

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// One line of the file's own form: a start tag with quoted attributes, or an end tag.
bool parse_tag(const std::string& line, Tag& tag) {
    size_t i = line.find_first_not_of("\t ");
    if (i == std::string::npos || line[i] != '<') return false;
    ++i;
    if (i < line.size() && line[i] == '/') {
        tag.end = true;
        ++i;
    }
    const size_t from = i;
    while (i < line.size() && is_name_char(line[i])) ++i;
    tag.name = line.substr(from, i - from);
    if (tag.name.empty()) return false;
    while (true) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) return false;
        // After the closing bracket just blanks and a carriage return may follow, so files with CR
        // LF line ends are read, but two tags on one line are refused.
        if (line[i] == '>') return line.find_first_not_of(" \t\r", i + 1) == std::string::npos;
        // An end tag carries no attributes. A self-closing tag is refused as well, further down,
        // because "/" is not a name character.
        if (tag.end) return false;
        const size_t n = i;
        while (i < line.size() && is_name_char(line[i])) ++i;
        if (i == n || i + 1 >= line.size() || line[i] != '=' || line[i + 1] != '"') return false;
        const std::string attribute = line.substr(n, i - n);
        i += 2;
        const size_t close = line.find('"', i);
        if (close == std::string::npos) return false;
        tag.attributes.emplace_back(attribute, unescaped(line.substr(i, close - i)));
        i = close + 1;
    }
}

// The whole text must be a number from -1 to 32767: "12" gives 12, while "12x", "40000" and an
// empty text give -1, the mark for no substitution.
short number(const std::string* text) {
    if (!text || text->empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    return *end == 0 && v >= -1 && v <= 32767 ? short(v) : short(-1);
}

// The file's bytes, read only from a plain file and never past the cap.
bool read_file(const std::string& path, std::string& text) {
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
    // waiting on a pipe that has no writer; the fstat check then turns away what is not a regular
    // file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kWorkspaceFileBytes;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        // The size is checked again while reading, since the file can grow after fstat. On failure
        // the text may hold part of the file.
        if (text.size() > kWorkspaceFileBytes) ok = false;
    }
    ::close(fd);
    return ok;
}

}  // namespace

// This list decides more than its name says: through canRename it also governs whether setVisible
// has an effect. A live element of a class not listed here, such as "brushlibrary", cannot be
// hidden.
bool CWSMElement::isListElement() const {
    static const char* const kItems[] = {"brushcategory", "variant", "paper", "pattern",   "gradient", "weave",
                                         "look",          "nozzle",  "image", "selection", "element"};
    for (const char* item : kItems)
        if (fClass == item) return true;
    return false;
}

bool CWSMElement::isMaterialList() const {
    static const char* const kLists[] = {"papers", "patterns", "gradients", "weaves",
                                         "looks",  "nozzles",  "imageportfolio", "selectionportfolio"};
    for (const char* list : kLists)
        if (fClass == list) return true;
    return false;
}

std::string CWSMElement::getDisplayName() const {
    if (!fName.empty()) return fName;
    static const std::pair<const char*, short> kContainers[] = {
        {"libraries", 1}, {"papers", 2},     {"patterns", 3},        {"gradients", 4},
        {"weaves", 5},    {"looks", 6},      {"nozzles", 7},         {"brushes", 9},
        {"portfolios", 10}, {"imageportfolio", 11}, {"selectionportfolio", 12}};
    // A container's name is looked up by its class, not its key; the key is the fallback when the
    // string cannot be read.
    for (const auto& [list, index] : kContainers) {
        if (fClass != list) continue;
        TKVStringUTF8 text;
        return GetIndexString(text, kWorkspaceMessages, index) ? text.StrGet() : fKey;
    }
    std::string name = fKey;
    if (fClass == "brushcategory") CCategoryNameLookupTable::getInstance().getName(fKey, name);
    return name;
}

short CWSMElement::getChildHeight() const {
    if (fStub) return 0;
    return fClass == "imageportfolio" || fClass == "selectionportfolio" ? 35 : 21;
}

CWSMElement* CWSMElement::findChild(const std::string& className, const std::string& key) const {
    for (const auto& c : fChildren)
        if (c->fClass == className && c->fKey == key) return c.get();
    return nullptr;
}

// Clearing the mark is all that separates a live item from a stub, so calling this again for the
// same item changes nothing.
CWSMElement* CWSMElement::child(const std::string& className, const std::string& key) {
    CWSMElement* e = stubChild(className, key);
    e->fStub = false;
    return e;
}

// An existing child is returned untouched, whether live or stub, so class and key stay unique
// among siblings made this way. Elements are held by pointer, so addresses handed out earlier
// survive the growth of the list.
CWSMElement* CWSMElement::stubChild(const std::string& className, const std::string& key) {
    if (CWSMElement* found = findChild(className, key)) return found;
    fChildren.push_back(std::make_unique<CWSMElement>(className, key));
    fChildren.back()->fStub = true;
    return fChildren.back().get();
}

// Counts live children even when they are hidden; just the stubs are left out.
size_t CWSMElement::getNumViewableChildren() const {
    size_t n = 0;
    for (const auto& c : fChildren) n += c->fStub ? 0 : 1;
    return n;
}

bool CWSMElement::swapChildren(CWSMElement* a, CWSMElement* b) {
    auto at = [&](CWSMElement* e) {
        for (size_t i = 0; i < fChildren.size(); ++i)
            if (fChildren[i].get() == e) return i;
        return fChildren.size();
    };
    // A position equal to the child count means not found. Passing the same child twice succeeds
    // and changes nothing.
    const size_t i = at(a), j = at(b);
    if (i == fChildren.size() || j == fChildren.size()) return false;
    std::swap(fChildren[i], fChildren[j]);
    return true;
}

// Searches depth first, parent before children and siblings in order, and includes stubs.
CWSMElement* CWSMElement::FindInTree(const std::string& className, const std::string& key) {
    if (fClass == className && (key.empty() || fKey == key)) return this;
    for (const auto& c : fChildren)
        if (CWSMElement* found = c->FindInTree(className, key)) return found;
    return nullptr;
}

CWSMRootElement::CWSMRootElement() : CWSMElement("document", "Root") { reset(); }

// Takes effect at the next reset, so a root built earlier keeps its old libraries until it is
// reset or loaded.
void set_workspace_brush_libraries(bool (*enumerate)(std::vector<std::string>& names)) {
    gBrushLibraries = enumerate;
}

// Destroys every element below the root, so pointers to them must not be kept across this call,
// nor across Load, which calls it.
void CWSMRootElement::reset() {
    cleanUp();
    CWSMElement* brushes = child("brushes", "Brushes");
    // The libraries there are now, in their order: what the file names joins them, a library
    // it names that is gone after them.
    std::vector<std::string> names;
    if (gBrushLibraries && gBrushLibraries(names))
        for (const std::string& name : names) brushes->child("brushlibrary", name);
    CWSMElement* libraries = child("libraries", "Libraries");
    for (const char* list : {"papers", "patterns", "gradients", "weaves", "looks", "nozzles"}) {
        std::string key = list;
        // The key is the list's name with its first letter raised: "papers" gives "Papers".
        key[0] = char(key[0] - 'a' + 'A');
        libraries->child(list, key);
    }
    CWSMElement* portfolios = child("portfolios", "Portfolios");
    portfolios->child("imageportfolio", "Images");
    portfolios->child("selectionportfolio", "Selections");
}

std::string CWSMRootElement::Text() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    write_element(*this, "", getCurrentVersion(), out);
    return out;
}

bool CWSMRootElement::Save(const std::string& path) {
    const std::string text = Text();
    FSFileReplacement file(path);
    if (file.Begin() != noErr || file.Write(text.data(), text.size()) != noErr ||
        file.Commit() != noErr)
        return false;
    // The text already carries the current version, so the stored one follows once the file is in
    // place; after a failed write it keeps its former value.
    fVersion = getCurrentVersion();
    return true;
}

bool CWSMRootElement::Load(const std::string& path) {
    reset();
    fVersion = getCurrentVersion();
    std::string text;
    if (!read_file(path, text)) return false;
    // The chain of elements whose end tags are still awaited, the root first. Each start tag
    // becomes a child of the last one, and an end tag must match its class.
    std::vector<CWSMElement*> open;
    size_t elements = 0, at = 0;
    bool declared = false, ended = false;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!declared) {
            declared = line.compare(0, 5, "<?xml") == 0;
            if (!declared) break;
            continue;
        }
        Tag tag;
        // Once the root is closed, further text ends the loop without undoing the load. Every
        // other break leaves `ended` false, which discards the partly filled tree below.
        if (ended || !parse_tag(line, tag)) break;
        if (tag.end) {
            if (open.empty() || open.back()->getClass() != tag.name) break;
            open.pop_back();
            ended = open.empty();
            continue;
        }
        const std::string* key = tag.get("key");
        // A variant is read with four elements open and is accepted; one nested inside it would
        // find five open and fail the whole file.
        if (!key || ++elements > kWorkspaceFileElements || open.size() >= kDepth) break;
        CWSMElement* e = nullptr;
        if (open.empty()) {
            if (tag.name != "document" || *key != "Root") break;
            const std::string* version = tag.get("version");
            fVersion = version ? *version : std::string();
            e = this;
        } else {
            // Live containers and libraries are found here and keep their place, while an unknown
            // class or key becomes a stub. A key repeated under one parent updates the same
            // element, and its later visibility applies.
            e = open.back()->stubChild(tag.name, *key);
            const std::string* visible = tag.get("visible");
            // Containers and libraries stay visible whatever the file says; a stub keeps what
            // it read, to be written back so.
            e->setVisible(visible && std::atol(visible->c_str()) != 0);
            if (const std::string* name = tag.get("name"); name && !name->empty()) e->setName(*name);
            e->table = number(tag.get("substitution-table"));
            e->index = number(tag.get("substitution-index"));
        }
        open.push_back(e);
    }
    if (!ended) {
        reset();
        fVersion = getCurrentVersion();
        return false;
    }
    return true;
}

// With keys A, B, C and children C (visible) then A (hidden), C gives 2, A is placed but left out,
// and B follows as unnamed: the result is 2, 1.
std::vector<size_t> WorkspaceOrder(const CWSMElement* element, const std::string& childClass,
                                   const std::vector<std::string>& keys) {
    std::vector<size_t> order;
    if (!element) {
        for (size_t i = 0; i < keys.size(); ++i) order.push_back(i);
        return order;
    }
    std::set<size_t> placed;
    // The key count stands for none hidden yet. The first is taken in the order of the children,
    // not of the keys.
    size_t first_hidden = keys.size();
    for (size_t c = 0; c < element->getNumChildren(); ++c) {
        const CWSMElement* child = element->getChild(c);
        if (child->getClass() != childClass) continue;
        // Each child claims one position not yet taken, so of two equal keys the second waits for
        // another child or joins the rest at the end. A child whose key is not in the list adds
        // nothing.
        for (size_t i = 0; i < keys.size(); ++i)
            if (!placed.count(i) && keys[i] == child->getKey()) {
                placed.insert(i);
                if (child->isVisible()) order.push_back(i);
                else if (first_hidden == keys.size()) first_hidden = i;
                break;
            }
    }
    for (size_t i = 0; i < keys.size(); ++i)
        if (!placed.count(i)) order.push_back(i);
    // Hiding never empties a selector: the first item hidden stays.
    if (order.empty() && first_hidden < keys.size()) order.push_back(first_hidden);
    return order;
}
