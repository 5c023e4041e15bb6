// An index-based view of the tunable attributes of one brush variant, for code that reads,
// compares, blends and writes them without knowing their types (the transposer and the
// randomizer). The rows are resources/brushes/enumerator-attributes.txt. The enumerator never
// refuses a write and never clamps: ranges and mutability are information for its callers.
#pragma once

#include <cstdint>

#include "brushes/BrushDefinition.h"

// One attribute's value. Arithmetic combines values of one attribute only; an operand of
// another type changes nothing.
class EnumeratorValue {
public:
    virtual ~EnumeratorValue() = default;
    virtual EnumeratorValue* clone() const = 0;
    virtual void Add(const EnumeratorValue& other) = 0;
    virtual void Sub(const EnumeratorValue& other) = 0;
    virtual void Mult(float factor) = 0;
    virtual bool IsLess(const EnumeratorValue& other) const = 0;
    // this = a + (b - a) * t, the difference taken in a signed wider type (so an unsigned
    // attribute blended downwards does not wrap), then limited to lo..hi widened to take in a
    // and b (a variant's own value outside its range survives t = 0 and t = 1). A flag takes b
    // from t = 0.5 on.
    virtual void Blend(const EnumeratorValue& a, const EnumeratorValue& b, float t,
                       const EnumeratorValue& lo, const EnumeratorValue& hi) = 0;
};

// The value types: float, 32-bit and 16-bit signed, 8-bit unsigned (all modular on + and -,
// rounding v * f + 0.5 toward zero on Mult) and flags (Add: or; Sub: differs; Mult: non-zero).
template <typename T>
class EnumeratorCValue final : public EnumeratorValue {
public:
    explicit EnumeratorCValue(T value) : mValue(value) {}
    T value() const { return mValue; }
    EnumeratorValue* clone() const override { return new EnumeratorCValue(mValue); }
    void Add(const EnumeratorValue& other) override;
    void Sub(const EnumeratorValue& other) override;
    void Mult(float factor) override;
    bool IsLess(const EnumeratorValue& other) const override;
    void Blend(const EnumeratorValue& a, const EnumeratorValue& b, float t, const EnumeratorValue& lo,
               const EnumeratorValue& hi) override;

private:
    T mValue;
};

extern template class EnumeratorCValue<float>;
extern template class EnumeratorCValue<std::int32_t>;
extern template class EnumeratorCValue<std::int16_t>;
extern template class EnumeratorCValue<std::uint8_t>;
extern template class EnumeratorCValue<bool>;

template <typename T>
EnumeratorValue* EnumeratorCValue_Create(T value) {
    return new EnumeratorCValue<T>(value);
}
// Copies the value out when value holds exactly a T; otherwise out stays as it is.
template <typename T>
void EnumeratorCValue_Get(const EnumeratorValue* value, T& out) {
    if (auto* typed = dynamic_cast<const EnumeratorCValue<T>*>(value)) out = typed->value();
}

// An owning handle of one value (possibly none); copies clone.
class EnumeratorPtrValue {
public:
    EnumeratorPtrValue() = default;
    explicit EnumeratorPtrValue(EnumeratorValue* value) : mValue(value) {}
    EnumeratorPtrValue(const EnumeratorPtrValue& other);
    EnumeratorPtrValue& operator=(const EnumeratorPtrValue& other);
    ~EnumeratorPtrValue() { delete mValue; }

    EnumeratorValue* Get() const { return mValue; }
    void Set(EnumeratorValue* value);
    // Out-parameter for the enumerator's getters: empties the handle first.
    EnumeratorValue*& Out();

    // Empty operands give an empty result and compare false.
    bool operator==(const EnumeratorPtrValue& other) const;
    bool operator!=(const EnumeratorPtrValue& other) const { return !(*this == other); }
    bool operator<(const EnumeratorPtrValue& other) const;
    EnumeratorPtrValue operator+(const EnumeratorPtrValue& other) const;
    EnumeratorPtrValue operator-(const EnumeratorPtrValue& other) const;
    EnumeratorPtrValue operator*(float factor) const;

private:
    EnumeratorValue* mValue = nullptr;
};

// When an attribute has an effect for a variant in its current state (the last column of the
// rows).
enum class BLMutability : char { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U };

constexpr int kEnumeratorAttributeRows = 68;
constexpr int kEnumeratorCountedAttributes = 59;

class Enumerator {
public:
    static constexpr int sAttributeCount = kEnumeratorCountedAttributes;

    // The variant is not owned and must outlive the enumerator.
    explicit Enumerator(BrushDefinition& brush) : mBrush(brush) {}

    // 59: the rows past it answer direct queries but a walk from 0 never reaches them.
    int GetAttributeCount() const { return sAttributeCount; }
    // The outputs are new values the caller deletes. An index outside 0..67 touches nothing
    // and the two questions answer false.
    void GetAttribute(int index, EnumeratorValue*& value);
    // A value of another type than the row's, or none, writes nothing.
    void SetAttribute(int index, const EnumeratorValue* value);
    void GetAttributeMinMax(int index, EnumeratorValue*& min, EnumeratorValue*& max);
    bool IsAttributeEnumeration(int index);
    bool IsAttributeMutable(int index);
    // Serves every non-null argument: the write first, then the reports (on the variant as
    // written).
    void ProcessAttribute(int index, bool* isMutable, bool* enumeration, EnumeratorValue** min,
                          EnumeratorValue** max, EnumeratorValue** value, const EnumeratorValue* newValue);

private:
    BrushDefinition& mBrush;
};
