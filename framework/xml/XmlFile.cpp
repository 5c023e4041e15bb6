/*
 * Loads, queries, changes and saves one XML document held in memory. LoadText checks the raw text
 * before TinyXML parses it and records damage in mDamaged, which later loads do not clear. Reads
 * hand the path to the XPath processor together with the root element, while writes split the path
 * themselves and find or make one element per step. mCurrentPath serves the reads alone; writes
 * take their path as given. Save does not look at mDamaged, so a caller wanting to keep a damaged
 * file has to call KeepAside first.
 */
#include "framework/xml/XmlFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "core/KVCharacters.h"
#include "framework/xml/XPathProcessor.h"
#include "platform/files/FileReplacement.h"

namespace Vxl {

namespace Detail {

std::vector<std::wstring> Tokenize(const std::wstring& text, const std::wstring& separators) {
    std::vector<std::wstring> tokens;
    wchar_t quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\'' || c == L'"') {
            // Inside one kind of quote the other kind is plain text. "/a/b[@n='x/y']" split at "/"
            // gives "a" and "b[@n='x/y']"; without the quote state the value would be cut in two.
            if (!quote)
                quote = c;
            else if (quote == c)
                quote = 0;
        } else if (!quote && separators.find(c) != std::wstring::npos) {
            if (i > start) tokens.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // An unclosed quote hides all later separators, so the rest of the text becomes one last
    // piece.
    if (text.size() > start) tokens.push_back(text.substr(start));
    return tokens;
}

std::wstring ConcatPaths(const std::wstring& a, const std::wstring& b) {
    size_t aEnd = a.size();
    while (aEnd > 0 && a[aEnd - 1] == L'/') --aEnd;
    size_t bStart = 0;
    while (bStart < b.size() && b[bStart] == L'/') ++bStart;
    // b comes back with its leading slashes, so an absolute path stays absolute when there is no
    // current path. Otherwise the slashes at the seam shrink to one: "/a/" and "/b" give "/a/b".
    if (aEnd == 0) return b;
    // An empty b gives a unchanged, which lets Get with an empty path read the current path
    // itself.
    if (bStart == b.size()) return a;
    return a.substr(0, aEnd) + L"/" + b.substr(bStart);
}

}  // namespace Detail

namespace {

// Present, with any value.
const char* const kAnyValue = "<>";
// TinyXML reads nested elements recursively: a file nested deeper than any the program writes
// is refused before it is parsed, so that it cannot exhaust the stack.
constexpr int kMostNesting = 256;

using Predicates = std::map<std::string, std::string>;

std::string GetName(const std::wstring& step) { return w_to_utf8(step.substr(0, step.find(L'['))); }

void ParsePredicate(const std::wstring& predicate, Predicates& map) {
    if (predicate.empty()) return;
    // In "@name='x'" the equals sign is at 5: the name is the 4 characters from 1, and the value
    // runs from 7 up to the closing quote at 8. Without an equals sign the predicate asks only for
    // presence.
    const size_t eq = predicate.find(L'=');
    if (eq == std::wstring::npos) {
        map[w_to_utf8(predicate.substr(1))] = kAnyValue;
        return;
    }
    const std::string name = w_to_utf8(predicate.substr(1, eq > 0 ? eq - 1 : 0));
    // Past the opening quote, up to the closing one.
    const size_t first = eq + 2;
    const size_t last = predicate.size() - 1;
    // The comparison catches values with nothing between the quotes, and also "@name=", where
    // first is 7 and last is 5 and the subtraction would wrap.
    map[name] = first < last ? w_to_utf8(predicate.substr(first, last - first)) : std::string();
}

Predicates GetAttributes(const std::wstring& step) {
    Predicates map;
    const std::vector<std::wstring> tokens = Detail::Tokenize(step, L"][");
    // Piece 0 is the element name. "b[@n='x'][@k]" splits into "b", "@n='x'" and "@k"; if an
    // attribute is named twice, the later predicate replaces the earlier one.
    for (size_t i = 1; i < tokens.size(); ++i) ParsePredicate(tokens[i], map);
    return map;
}

bool HasAttributes(const TiXmlNode* node, const Predicates& predicates) {
    const TiXmlElement* element = node->ToElement();
    // TinyXML's search by name compares node values, so a text node reading the same as the tag
    // can get here; it is turned away even when there are no predicates.
    if (!element) return false;
    for (const auto& [name, value] : predicates) {
        const char* actual = element->Attribute(name.c_str());
        if (!actual) return false;
        if (value != kAnyValue && value != actual) return false;
    }
    return true;
}

// A name the printer can write back so that it reads again as the same element or attribute.
bool IsWritableName(const std::string& name) {
    if (name.empty()) return false;
    // The bytes are taken as unsigned so that those of UTF-8 sequences, 0x80 and up, do not count
    // as below the blank.
    for (unsigned char c : name)
        if (c <= ' ' || std::string("<>&\"'/=[]@!?").find(char(c)) != std::string::npos)
            return false;
    return !(name[0] == '-' || name[0] == '.' || (name[0] >= '0' && name[0] <= '9'));
}

// The element part and the attribute name of an attribute path.
void SplitAttributePath(const std::wstring& path, std::wstring& element, std::wstring& attribute) {
    // The last "@" is the attribute step's, as those in predicates come earlier. For "/a/b/@size"
    // it is at 5, giving "size" and, without the slash before it, "/a/b". Callers test IsAttr
    // first, so an "@" is present.
    const size_t at = path.rfind(L'@');
    attribute = path.substr(at + 1);
    element = path.substr(0, at > 0 ? at - 1 : 0);
}

// The deepest element nesting of the text, read as the parser reads it: comments, declarations
// and character data apart, quoted attribute values skipped, a closing tag never below zero.
int NestingDepth(const std::string& text) {
    int depth = 0, most = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<' || i + 1 >= text.size()) continue;
        const char next = text[i + 1];
        const char* end = nullptr;
        if (text.compare(i, 4, "<!--") == 0) end = "-->";
        else if (text.compare(i, 9, "<![CDATA[") == 0) end = "]]>";
        else if (next == '?' || next == '!' || next == '/') end = ">";
        if (end) {
            const size_t close = text.find(end, i + 2);
            // A construct that does not close ends the count, with the depth reached so far as the
            // result.
            if (close == std::string::npos) break;
            if (next == '/' && depth > 0) --depth;
            i = close;
            continue;
        }
        size_t j = i + 1;
        char quote = 0, last = 0;
        for (; j < text.size(); ++j) {
            const char c = text[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if ((c == '"' || c == '\'') && last == '=') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') last = c;
        }
        if (j >= text.size()) break;
        // A self-closing tag opens no level. "<a><b/><c></c></a>" goes 1, 1, 2, 1, 0 and returns
        // 2.
        if (text[j - 1] != '/' && ++depth > most) most = depth;
        i = j;
    }
    return most;
}

// The text ends inside an entity reference ("&", "&am", "&#x4"): the parser's look-ahead for
// the reference's end would run past the text.
bool EndsInsideEntity(const std::string& text) {
    // Looking at the last "&" is enough, since an earlier reference cannot reach the end past it.
    // In "a &amp; b" the ";" ends the reference and the answer is false.
    const size_t amp = text.rfind('&');
    if (amp == std::string::npos) return false;
    for (size_t i = amp + 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(std::isalnum(c) || c == '#')) return false;
    }
    return true;
}

// Zero bytes past the text, beyond any look-ahead of the parser (a UTF-8 sequence, an entity).
constexpr size_t kParsePadding = 8;

}  // namespace

void XmlFile::KeepAside(const std::string& path) {
    struct stat st;
    const std::string aside = path + ".damaged";
    // rename would replace an existing target, so the check keeps the first file set aside. lstat
    // also sees a symbolic link whose target is gone.
    if (::lstat(aside.c_str(), &st) != 0) std::rename(path.c_str(), aside.c_str());
}

XmlFile::XmlFile(const std::wstring& path) {
    std::FILE* file = std::fopen(w_to_utf8(path).c_str(), "rb");
    if (!file) {
        CreateDeclaration();
        return;
    }
    std::string text;
    char buffer[16384];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart, and it has
    // to be asked before the file is closed. What was read is still loaded, but marked damaged.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) mDamaged = true;
    LoadText(text);
}

void XmlFile::LoadText(const std::string& text) {
    mDocument.Clear();
    mDocument.ClearError();
    // The parser stops at a zero byte; what it would not see is damage too.
    if (text.find('\0') != std::string::npos) mDamaged = true;
    // Both checks must come before Parse. The document was cleared above, so a refused text leaves
    // it empty and not with its former contents.
    if (NestingDepth(text) > kMostNesting || EndsInsideEntity(text)) {
        mDamaged = true;
        return;
    }
    std::string padded = text;
    padded.append(kParsePadding, '\0');
    mDocument.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    // TinyXML reports an empty text as an error too; an empty file has lost nothing and is not
    // marked damaged.
    if (mDocument.Error() && !text.empty()) mDamaged = true;
    // A damaged file can leave pieces of elements beside its first one. Nothing reads them, but
    // once the first is gone one of them would become the root, and what is written then goes
    // under a top element that is never read back. The file itself is kept aside.
    if (mDamaged) {
        if (TiXmlElement* first = mDocument.FirstChildElement()) {
            for (TiXmlElement* next = first->NextSiblingElement(); next;) {
                TiXmlElement* stray = next;
                // The next sibling is fetched first because RemoveChild deletes the node.
                next = next->NextSiblingElement();
                mDocument.RemoveChild(stray);
            }
        }
    }
}

void XmlFile::CreateDeclaration() {
    // The document takes ownership of the node.
    mDocument.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
}

bool XmlFile::Save(const std::wstring& path) {
    TiXmlPrinter printer;
    mDocument.Accept(&printer);
    // A file that holds this text already is left alone.
    const std::string file = w_to_utf8(path);
    return FSFileHolds(file, printer.CStr(), printer.Size()) ||
           FSReplaceFileContents(file, printer.CStr(), printer.Size()) == noErr;
}

bool XmlFile::IsAttr(const std::wstring& path) {
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos || slash + 1 >= path.size() || path.size() < 2) return false;
    // The second test matters when the last slash lies in a quoted value: in "/a/b[@p='x/@y']" an
    // "@" follows it, but the path ends in "]" and names an element.
    return path[slash + 1] == L'@' && path.back() != L']';
}

bool XmlFile::Exists(const std::wstring& path) {
    const TiXmlElement* root = mDocument.RootElement();
    if (!root) return false;
    TinyXPath::xpath_processor processor(root, w_to_utf8(path).c_str());
    return processor.u_compute_xpath_node_set() > 0;
}

bool XmlFile::Delete(const std::wstring& path) {
    const TiXmlElement* root = mDocument.RootElement();
    if (!root) return false;
    const TiXmlNode* node = nullptr;
    {
        // The processor lives in its own block, so it is gone before the node it found is deleted.
        TinyXPath::xpath_processor processor(root, w_to_utf8(path).c_str());
        if (processor.u_compute_xpath_node_set() != 1) return false;
        node = processor.XNp_get_xpath_node(0);
    }
    if (!node || !node->Parent()) return false;
    TiXmlNode* parent = const_cast<TiXmlNode*>(node->Parent());
    // RemoveChild deletes the element with everything below it, so pointers into that part taken
    // from document() become invalid.
    return parent->RemoveChild(const_cast<TiXmlNode*>(node));
}

std::wstring XmlFile::ReadCurrentText() {
    // This also covers a document without a root, so the processor below gets a real root element.
    // An element that exists but has no text passes and is not reported as missing.
    if (!Exists(mCurrentPath)) throw VxlPref::Detail::BadConversion();
    const std::wstring expression =
        IsAttr(mCurrentPath) ? mCurrentPath : Detail::ConcatPaths(mCurrentPath, L"text()");
    TinyXPath::xpath_processor processor(mDocument.RootElement(), w_to_utf8(expression).c_str());
    return utf8_to_w(processor.S_compute_xpath());
}

std::vector<std::wstring> XmlFile::ItemPaths(const std::wstring& path) {
    std::vector<std::wstring> paths;
    const TiXmlElement* root = mDocument.RootElement();
    if (!root) return paths;
    unsigned n = 0;
    {
        TinyXPath::xpath_processor processor(root, w_to_utf8(path).c_str());
        n = processor.u_compute_xpath_node_set();
    }
    std::wstring element = path, attribute;
    if (IsAttr(path)) SplitAttributePath(path, element, attribute);
    for (unsigned i = 1; i <= n; ++i) {
        // XPath positions count from 1 and go on the element, before the attribute step. If
        // "/a/b/@size" finds two nodes in two b elements of one parent, the items are
        // "/a/b[1]/@size" and "/a/b[2]/@size".
        std::wstring item = element + L"[" + std::to_wstring(i) + L"]";
        if (!attribute.empty()) item += L"/@" + attribute;
        paths.push_back(item);
    }
    return paths;
}

TiXmlElement* XmlFile::EnsureElementExists(const std::wstring& path) {
    if (path.size() < 2 || path[0] != L'/' || path.back() == L'/') return nullptr;
    // Starting at the document makes the first step the top element. Splitting leaves slashes
    // inside quoted predicate values alone.
    TiXmlNode* node = &mDocument;
    for (const std::wstring& step : Detail::Tokenize(path, L"/")) {
        node = EnsureChildElementExists(node, step);
        if (!node) return nullptr;
    }
    return node == &mDocument ? nullptr : node->ToElement();
}

TiXmlElement* XmlFile::EnsureChildElementExists(TiXmlNode* parent, const std::wstring& step) {
    const std::string name = GetName(step);
    const Predicates predicates = GetAttributes(step);
    // The first child with the name and all the predicates is used, so a step matching several
    // elements writes to the earliest.
    for (TiXmlNode* child = parent->FirstChild(name.c_str()); child;
         child = child->NextSibling(name.c_str()))
        if (HasAttributes(child, predicates)) return child->ToElement();
    // What the printer could not write back whole is not made.
    if (!IsWritableName(name)) return nullptr;
    for (const auto& [attribute, value] : predicates)
        if (!IsWritableName(attribute)) return nullptr;
    auto* element = new TiXmlElement(name.c_str());
    // The predicates become attributes of the new element, so the same step finds it next time
    // instead of adding another. One that asks for presence alone is written with an empty value.
    for (const auto& [attribute, value] : predicates)
        element->SetAttribute(attribute.c_str(), value == kAnyValue ? "" : value.c_str());
    parent->LinkEndChild(element);
    return element;
}

void XmlFile::SetText(const std::wstring& path, const std::wstring& text) {
    std::wstring elementPath = path, attribute;
    const bool isAttribute = IsAttr(path);
    if (isAttribute) SplitAttributePath(path, elementPath, attribute);
    // Checked before the element is looked up, because EnsureElementExists would otherwise create
    // elements for a write that is then refused.
    if (isAttribute && !IsWritableName(w_to_utf8(attribute))) return;
    TiXmlElement* element = EnsureElementExists(elementPath);
    if (!element) return;
    if (isAttribute) {
        element->SetAttribute(w_to_utf8(attribute).c_str(), w_to_utf8(text).c_str());
        return;
    }
    TiXmlNode* first = element->FirstChild();
    // Text in first place is replaced, so repeated writes do not pile up; the element's other
    // children stay.
    if (first && first->ToText())
        first->SetValue(w_to_utf8(text).c_str());
    else
        element->LinkEndChild(new TiXmlText(w_to_utf8(text).c_str()));
}

void XmlFile::SetTextSequence(const std::wstring& path, const std::vector<std::wstring>& texts,
                              const std::wstring& itemName) {
    const std::string name = w_to_utf8(itemName);
    // An item name that cannot be written back returns here, before the existing list is emptied.
    if (!IsWritableName(name)) return;
    TiXmlElement* list = EnsureElementExists(path);
    if (!list) return;
    // Clear deletes all children whatever their name, but leaves the list element's attributes.
    // With no texts the list element stays, empty.
    list->Clear();
    for (const std::wstring& text : texts) {
        auto* item = new TiXmlElement(name.c_str());
        item->LinkEndChild(new TiXmlText(w_to_utf8(text).c_str()));
        list->LinkEndChild(item);
    }
}

}  // namespace Vxl
