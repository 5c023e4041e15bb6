// A small XML store: one document in memory, its values addressed by slash paths with attribute
// predicates (/preferences/datasource[@name='x'], optionally ending in an attribute step /@size).
// Reads go through the XPath processor, so they take any expression it takes; writes find or
// make every element along the path themselves. Values travel as their preference text forms.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "framework/data/PreferenceConversions.h"

namespace Vxl {

namespace Detail {

// The pieces of text between separators that stand outside quotes; no empty pieces.
std::vector<std::wstring> Tokenize(const std::wstring& text, const std::wstring& separators);
// a and b joined by one "/"; either alone when the other is empty.
std::wstring ConcatPaths(const std::wstring& a, const std::wstring& b);

}  // namespace Detail

class XmlFile;

// Reads the value at the store's current path; throws VxlPref::Detail::BadConversion when it is
// missing or does not convert.
template <typename T>
T Read(XmlFile& file);

class XmlFile {
public:
    // Loads the file; one that cannot be opened gives an empty document with a declaration.
    explicit XmlFile(const std::wstring& path);
    virtual ~XmlFile() = default;
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Replaces the file whole; false, with the old file as it was, when it cannot be written.
    bool Save(const std::wstring& path);

    // With a flag, a missing or unconvertible value gives T's default and clears the flag;
    // without one the conversion failure reaches the caller.
    template <typename T>
    T Get(const std::wstring& path, bool* found = nullptr) {
        const std::wstring saved = mCurrentPath;
        mCurrentPath = Detail::ConcatPaths(mCurrentPath, path);
        try {
            T value = Read<T>(*this);
            mCurrentPath = saved;
            if (found) *found = true;
            return value;
        } catch (const VxlPref::Detail::BadConversion&) {
            mCurrentPath = saved;
            if (!found) throw;
            *found = false;
            return T{};
        }
    }
    // Writes nothing unless the path is absolute.
    template <typename T>
    void Set(const std::wstring& path, const T& value) {
        SetText(path, VxlPref::ToString<T>(value));
    }
    bool Exists(const std::wstring& path);
    // Removes the one element the path selects; false when it selects none, several or an
    // attribute.
    bool Delete(const std::wstring& path);

    // Every node the path selects, in document order. An item that does not convert ends the
    // list there and clears the flag (without a flag it reaches the caller).
    template <typename T>
    std::vector<T> GetSequence(const std::wstring& path, bool* found = nullptr) {
        const std::wstring saved = mCurrentPath;
        mCurrentPath = Detail::ConcatPaths(mCurrentPath, path);
        std::vector<T> items;
        for (const std::wstring& item : ItemPaths(mCurrentPath)) {
            const std::wstring list = mCurrentPath;
            mCurrentPath = item;
            try {
                items.push_back(Get<T>(std::wstring()));
            } catch (const VxlPref::Detail::BadConversion&) {
                mCurrentPath = saved;
                if (!found) throw;
                *found = false;
                return items;
            }
            mCurrentPath = list;
        }
        mCurrentPath = saved;
        if (found) *found = true;
        return items;
    }
    // The list element's children become one itemName element per item.
    template <typename T>
    void SetSequence(const std::wstring& path, const std::vector<T>& items,
                     const std::wstring& itemName) {
        std::vector<std::wstring> texts;
        texts.reserve(items.size());
        for (const T& item : items) texts.push_back(VxlPref::ToString<T>(item));
        SetTextSequence(path, texts, itemName);
    }

    // The text at the current path (an attribute's value, or an element's first text).
    std::wstring ReadCurrentText();
    const std::wstring& currentPath() const { return mCurrentPath; }
    TiXmlDocument& document() { return mDocument; }
    // Whether the loaded file was cut short, damaged or too deeply nested to be read whole.
    bool loadedDamaged() const { return mDamaged; }

    // Parses text as the file's contents; what follows a fault in it is left out. A text cut
    // inside an entity reference is refused whole (nothing parsed, damaged).
    void LoadText(const std::string& text);
    // A damaged file moved to "<path>.damaged" (unless one is there already), so that saving
    // the part that could be read replaces nothing the user had.
    static void KeepAside(const std::string& path);
    static bool IsAttr(const std::wstring& path);

private:
    void SetText(const std::wstring& path, const std::wstring& text);
    void SetTextSequence(const std::wstring& path, const std::vector<std::wstring>& texts,
                         const std::wstring& itemName);
    std::vector<std::wstring> ItemPaths(const std::wstring& path);
    TiXmlElement* EnsureElementExists(const std::wstring& path);
    TiXmlElement* EnsureChildElementExists(TiXmlNode* parent, const std::wstring& step);
    void CreateDeclaration();

    TiXmlDocument mDocument;
    std::wstring mCurrentPath;
    bool mDamaged = false;
};

template <typename T>
T Read(XmlFile& file) {
    return VxlPref::FromString<T>(file.Get<std::wstring>(std::wstring()));
}
template <>
inline std::wstring Read<std::wstring>(XmlFile& file) {
    return file.ReadCurrentText();
}

}  // namespace Vxl
