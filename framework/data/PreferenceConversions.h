// The one text form of every value a data source holds: what its toString writes and its
// fromString reads, and what the preferences keep. Types with no text form write nothing and
// read their default value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/KVString.h"
#include "core/KVStringUTF8.h"
#include "framework/layout/TextAlignment.h"

namespace VxlPref {

namespace Detail {

// Text that cannot be read as the asked type.
class BadConversion {};

// True when every character of text is one of allowed (and for an empty text).
bool DoesStringContainOnly(const std::wstring& text, const std::wstring& allowed);
// Digits with at most one sign, in front.
bool ConvertibleToIntegral(const std::wstring& text);

long ReadSigned(const std::wstring& text, long least, long most);
unsigned long ReadUnsigned(const std::wstring& text);
std::wstring WriteSigned(long value);
std::wstring WriteUnsigned(unsigned long value);
bool ReadBool(const std::wstring& text);
Vexlo::Lumivar::Framework::TextAlignment ReadTextAlignment(const std::wstring& text);
std::wstring WriteTextAlignment(Vexlo::Lumivar::Framework::TextAlignment value);

// Views a holder's bytes as a T.
template <typename T>
T& TreatAs(std::vector<char>& bytes) {
    return *reinterpret_cast<T*>(bytes.data());
}
template <typename T>
const T& TreatAs(const std::vector<char>& bytes) {
    return *reinterpret_cast<const T*>(bytes.data());
}

// What a holder knows of the type it holds.
class ITypeInfo {
public:
    virtual ~ITypeInfo() = default;
    virtual void Construct(std::vector<char>& target, const std::vector<char>& source) const = 0;
    virtual void Destroy(std::vector<char>& bytes) const = 0;
    virtual size_t GetSize() const = 0;
    virtual bool AssertType(const std::type_info& type) const = 0;
    virtual ITypeInfo* Clone() const = 0;
};

template <typename T>
class TypeInfo : public ITypeInfo {
public:
    void Construct(std::vector<char>& target, const std::vector<char>& source) const override {
        new (target.data()) T(TreatAs<T>(source));
    }
    void Destroy(std::vector<char>& bytes) const override { TreatAs<T>(bytes).~T(); }
    size_t GetSize() const override { return sizeof(T); }
    bool AssertType(const std::type_info& type) const override { return type == typeid(T); }
    ITypeInfo* Clone() const override { return new TypeInfo<T>; }
};

}  // namespace Detail

// One value of any type with a text form, made from a typed value and read back as that type.
class ObjectHolder {
public:
    template <typename T, typename = std::enable_if_t<!std::is_same_v<T, ObjectHolder>>>
    explicit ObjectHolder(const T& value)
        : bytes_(sizeof(T), 0), type_(new Detail::TypeInfo<T>) {
        Construct<T>(value);
    }
    ObjectHolder(ObjectHolder&& other) noexcept
        : bytes_(std::move(other.bytes_)), type_(other.type_), constructed_(other.constructed_) {
        other.type_ = nullptr;
        other.constructed_ = false;
    }
    ObjectHolder(const ObjectHolder&) = delete;
    ObjectHolder& operator=(const ObjectHolder&) = delete;
    ObjectHolder& operator=(ObjectHolder&&) = delete;
    ~ObjectHolder() {
        Destroy();
        delete type_;
    }

    template <typename T>
    void Construct(const T& value) {
        if (!AssertType<T>()) return;
        Destroy();
        new (bytes_.data()) T(value);
        constructed_ = true;
    }
    template <typename T>
    bool AssertType() const {
        return type_ && type_->AssertType(typeid(T));
    }
    // Only ever asked for the type it holds; another type throws.
    template <typename T>
    T& Get() {
        if (!AssertType<T>() || !constructed_) throw Detail::BadConversion();
        return Detail::TreatAs<T>(bytes_);
    }
    template <typename T>
    const T& Get() const {
        if (!AssertType<T>() || !constructed_) throw Detail::BadConversion();
        return Detail::TreatAs<T>(bytes_);
    }
    void Destroy() {
        if (constructed_ && type_) type_->Destroy(bytes_);
        constructed_ = false;
    }

private:
    std::vector<char> bytes_;
    Detail::ITypeInfo* type_;
    bool constructed_ = false;
};

namespace Detail {

// Converts a held value to text and text to a held value.
class IConversionPolicy {
public:
    virtual ~IConversionPolicy() = default;
    virtual std::wstring ToString(const ObjectHolder& value) const = 0;
    virtual ObjectHolder FromString(const std::wstring& text) const = 0;
    virtual IConversionPolicy* Clone() const = 0;
};

// Types without a text form write nothing and read their default value.
template <typename T>
class UnsupportedTypePolicy : public IConversionPolicy {
public:
    std::wstring ToString(const ObjectHolder&) const override { return std::wstring(); }
    ObjectHolder FromString(const std::wstring&) const override { return ObjectHolder(T{}); }
    IConversionPolicy* Clone() const override { return nullptr; }
};

template <typename T, typename = void>
class ConversionPolicy : public UnsupportedTypePolicy<T> {};

template <>
class ConversionPolicy<bool> : public IConversionPolicy {
public:
    std::wstring ToString(const ObjectHolder& v) const override {
        return v.Get<bool>() ? L"1" : L"0";
    }
    ObjectHolder FromString(const std::wstring& t) const override {
        return ObjectHolder(ReadBool(t));
    }
    IConversionPolicy* Clone() const override { return new ConversionPolicy; }
};

// The stored files hold 32-bit numbers: a long is written and read in 32 bits, and unsigned
// values are written as the signed number of their 32 bits.
template <typename T>
class ConversionPolicy<T, std::enable_if_t<std::is_same_v<T, short> || std::is_same_v<T, int> ||
                                           std::is_same_v<T, long> ||
                                           std::is_same_v<T, unsigned long>>>
    : public IConversionPolicy {
public:
    template <typename Text, bool Signed>
    struct CFromString {
        static T Read(const Text& t) {
            using Stored = std::conditional_t<std::is_same_v<T, short>, short, int32_t>;
            if constexpr (Signed)
                return T(ReadSigned(t, long(std::numeric_limits<Stored>::min()),
                                    long(std::numeric_limits<Stored>::max())));
            else
                return T(ReadUnsigned(t));
        }
    };

    std::wstring ToString(const ObjectHolder& v) const override {
        if constexpr (std::is_signed_v<T>)
            return WriteSigned(long(std::conditional_t<std::is_same_v<T, short>, short, int32_t>(
                v.Get<T>())));
        else
            return WriteUnsigned(v.Get<T>());
    }
    ObjectHolder FromString(const std::wstring& t) const override {
        return ObjectHolder(CFromString<std::wstring, std::is_signed_v<T>>::Read(t));
    }
    IConversionPolicy* Clone() const override { return new ConversionPolicy; }
};

template <>
class ConversionPolicy<std::wstring> : public IConversionPolicy {
public:
    std::wstring ToString(const ObjectHolder& v) const override { return v.Get<std::wstring>(); }
    ObjectHolder FromString(const std::wstring& t) const override { return ObjectHolder(t); }
    IConversionPolicy* Clone() const override { return new ConversionPolicy; }
};

// The core library's strings, through their own conversions to and from wide text.
template <typename T>
class ConversionPolicyString : public IConversionPolicy {
public:
    std::wstring ToString(const ObjectHolder& v) const override {
        return std::wstring(v.Get<T>());
    }
    ObjectHolder FromString(const std::wstring& t) const override { return ObjectHolder(T(t)); }
};

template <>
class ConversionPolicy<TKVDynamicString> : public ConversionPolicyString<TKVDynamicString> {
public:
    IConversionPolicy* Clone() const override { return new ConversionPolicy; }
};

template <>
class ConversionPolicy<TKVStringUTF8> : public ConversionPolicyString<TKVStringUTF8> {
public:
    IConversionPolicy* Clone() const override { return new ConversionPolicy; }
};

template <>
class ConversionPolicy<Vexlo::Lumivar::Framework::TextAlignment> : public IConversionPolicy {
public:
    std::wstring ToString(const ObjectHolder& v) const override {
        return WriteTextAlignment(v.Get<Vexlo::Lumivar::Framework::TextAlignment>());
    }
    ObjectHolder FromString(const std::wstring& t) const override {
        return ObjectHolder(ReadTextAlignment(t));
    }
    IConversionPolicy* Clone() const override { return new ConversionPolicy; }
};

// Each element as "<" its length ">" its text, so that any character may be in an element.
template <typename E>
class ConversionPolicy<std::vector<E>> : public IConversionPolicy {
public:
    std::wstring ToString(const ObjectHolder& v) const override {
        std::wstring text;
        for (const E& e : v.Get<std::vector<E>>()) {
            const std::wstring one = element_.ToString(ObjectHolder(e));
            text += L"<" + length_.ToString(ObjectHolder((unsigned long)one.size())) + L">" + one;
        }
        return text;
    }
    ObjectHolder FromString(const std::wstring& text) const override {
        std::vector<E> list;
        std::wstring rest = text;
        while (!rest.empty()) {
            const unsigned long n = EatSize(&rest);
            // A length past the end takes the rest of the text.
            const size_t take = std::min<size_t>(n, rest.size());
            list.push_back(element_.FromString(rest.substr(0, take)).template Get<E>());
            rest.erase(0, take);
        }
        return ObjectHolder(list);
    }
    IConversionPolicy* Clone() const override { return new ConversionPolicy(*this); }

    // Reads "<" a length ">" from the front of the text and takes it away.
    unsigned long EatSize(std::wstring* text) const {
        if (text->empty() || (*text)[0] != L'<') throw BadConversion();
        const size_t close = text->find(L'>');
        if (close == std::wstring::npos) throw BadConversion();
        const unsigned long n =
            length_.FromString(text->substr(1, close - 1)).template Get<unsigned long>();
        text->erase(0, close + 1);
        return n;
    }

private:
    ConversionPolicy<E> element_;
    ConversionPolicy<unsigned long> length_;
};

template <typename T>
struct TextFormOf {
    static constexpr bool value =
        !std::is_base_of_v<UnsupportedTypePolicy<T>, ConversionPolicy<T>>;
};
template <typename E>
struct TextFormOf<std::vector<E>> : TextFormOf<E> {};

}  // namespace Detail

// Whether values of the type have a text form at all (pictures and formatters have none).
template <typename T>
inline constexpr bool HasTextForm = Detail::TextFormOf<T>::value;

template <typename T>
std::wstring ToString(const T& value) {
    const Detail::ConversionPolicy<T> policy{};
    return policy.ToString(ObjectHolder(value));
}

// Throws Detail::BadConversion for text a bool, a number or a list cannot be read from.
template <typename T>
T FromString(std::wstring text) {
    const Detail::ConversionPolicy<T> policy{};
    return policy.FromString(text).template Get<T>();
}

}  // namespace VxlPref
