/*
 * Reads and writes a brush's fields by index, as typed values that can be added, scaled, compared
 * and blended. Each row of kRows, built from the included attribute list, says where a field lies,
 * its type, its bounds and the rule for when it is mutable. ProcessAttribute looks up the row and
 * does both the writing and the reading; the methods after it pass null for whatever they do not
 * want. Values of different types do not mix: a dynamic_cast finds the mismatch and the operation
 * leaves its target unchanged. Values handed out are new heap objects, and EnumeratorPtrValue
 * deletes the one it holds.
 */
#include "BrushLab/creator/BrushAttributeEnumerator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

// Integers round v * f + 0.5 toward zero; out-of-range doubles are held at the 64-bit range
// first, and the result is stored modulo the type's width.
template <typename T>
T wrap(long long v) {
    // Going through the unsigned type makes the cut a plain modulo: 300 becomes 44 as a byte, and
    // 40000 becomes -25536 in 16 bits.
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<unsigned long long>(v)));
}

long long rounded(double v) {
    // Written as a negated test so that NaN lands here too and becomes 0. Converting NaN or a
    // double beyond the 64-bit range to an integer would be undefined.
    if (!(v > -9.0e18)) return v != v ? 0 : -9000000000000000000LL;
    if (v > 9.0e18) return 9000000000000000000LL;
    return static_cast<long long>(v);  // toward zero
}

long long scaled(long long v, float factor) {
    // Because the half is added for either sign, exact halves go upward: 5 at 0.5 gives 3, while
    // -5 at 0.5 gives -2. The product is a float, so integers beyond 24 bits lose their low
    // digits.
    return rounded(double(float(v) * factor) + 0.5);
}

}  // namespace

template <typename T>
void EnumeratorCValue<T>::Add(const EnumeratorValue& other) {
    auto* o = dynamic_cast<const EnumeratorCValue<T>*>(&other);
    if (!o) return;
    // For bools, adding is a logical or. Integers are summed in 64 bits and then wrapped, so a
    // byte of 250 plus 10 gives 4.
    if constexpr (std::is_same_v<T, bool>) mValue = mValue || o->mValue;
    else if constexpr (std::is_floating_point_v<T>) mValue += o->mValue;
    else mValue = wrap<T>(static_cast<long long>(mValue) + o->mValue);
}

template <typename T>
void EnumeratorCValue<T>::Sub(const EnumeratorValue& other) {
    auto* o = dynamic_cast<const EnumeratorCValue<T>*>(&other);
    if (!o) return;
    // For bools, the difference is true when the two differ. A byte of 3 minus 5 wraps to 254.
    if constexpr (std::is_same_v<T, bool>) mValue = mValue != o->mValue;
    else if constexpr (std::is_floating_point_v<T>) mValue -= o->mValue;
    else mValue = wrap<T>(static_cast<long long>(mValue) - o->mValue);
}

template <typename T>
void EnumeratorCValue<T>::Mult(float factor) {
    // A bool counts as 1 or 0: true at 0.5 gives 1 and stays true, true at 0.4 gives 0.9, which is
    // cut to 0.
    if constexpr (std::is_same_v<T, bool>) mValue = scaled(mValue ? 1 : 0, factor) != 0;
    else if constexpr (std::is_floating_point_v<T>) mValue *= factor;
    else mValue = wrap<T>(scaled(mValue, factor));
}

template <typename T>
bool EnumeratorCValue<T>::IsLess(const EnumeratorValue& other) const {
    auto* o = dynamic_cast<const EnumeratorCValue<T>*>(&other);
    return o && mValue < o->mValue;
}

template <typename T>
void EnumeratorCValue<T>::Blend(const EnumeratorValue& a, const EnumeratorValue& b, float t,
                                const EnumeratorValue& lo, const EnumeratorValue& hi) {
    auto* ta = dynamic_cast<const EnumeratorCValue<T>*>(&a);
    auto* tb = dynamic_cast<const EnumeratorCValue<T>*>(&b);
    auto* tlo = dynamic_cast<const EnumeratorCValue<T>*>(&lo);
    auto* thi = dynamic_cast<const EnumeratorCValue<T>*>(&hi);
    // The bounds must be of this type as well as the ends, or nothing is blended.
    if (!ta || !tb || !tlo || !thi) return;
    if constexpr (std::is_same_v<T, bool>) {
        // A bool has nothing between its ends, so it changes from a to b at the halfway point.
        mValue = t >= 0.5f ? tb->mValue : ta->mValue;
    } else if constexpr (std::is_floating_point_v<T>) {
        // The range is widened to take in both ends, so that a blend does not jump when an end
        // lies outside the bounds. With bounds 0 to 1, a at 1.5 and b at 0.5, t = 0 still gives
        // 1.5.
        const T low = std::min({tlo->mValue, ta->mValue, tb->mValue});
        const T high = std::max({thi->mValue, ta->mValue, tb->mValue});
        T v = (tb->mValue - ta->mValue) * t + ta->mValue;
        // NaN can come of infinite ends or of t itself; it would pass both comparisons below, so a
        // is used instead.
        if (v != v) v = ta->mValue;
        mValue = v < low ? low : high < v ? high : v;
    } else {
        // Rounded half away from zero, so that t = 1 lands on b in either direction.
        const double d = double(float(static_cast<long long>(tb->mValue) - ta->mValue) * t);
        // From 10 to 5 at t = 0.5, d is -2.5 and the step is -3, giving 7; from 5 to 10 the step
        // is 3, giving 8.
        const long long step = d < 0 ? -rounded(0.5 - d) : rounded(d + 0.5);
        long long v = static_cast<long long>(ta->mValue) + step;
        const long long low = std::min<long long>({tlo->mValue, ta->mValue, tb->mValue});
        const long long high = std::max<long long>({thi->mValue, ta->mValue, tb->mValue});
        v = v < low ? low : high < v ? high : v;
        // v now lies between values of type T, so the cast cannot change it.
        mValue = static_cast<T>(v);
    }
}

// The member templates are defined only in this source file, so these lines provide them to the
// rest of the program. A further value type needs its own line here.
template class EnumeratorCValue<float>;
template class EnumeratorCValue<std::int32_t>;
template class EnumeratorCValue<std::int16_t>;
template class EnumeratorCValue<std::uint8_t>;
template class EnumeratorCValue<bool>;

// Copies are deep: each holder owns a separate clone, so both destructors can delete.
EnumeratorPtrValue::EnumeratorPtrValue(const EnumeratorPtrValue& other)
    : mValue(other.mValue ? other.mValue->clone() : nullptr) {}

EnumeratorPtrValue& EnumeratorPtrValue::operator=(const EnumeratorPtrValue& other) {
    if (this != &other) Set(other.mValue ? other.mValue->clone() : nullptr);
    return *this;
}

void EnumeratorPtrValue::Set(EnumeratorValue* value) {
    // Setting the pointer already held must do nothing, since the delete below would destroy the
    // value being kept. Any other value becomes this object's own.
    if (value == mValue) return;
    delete mValue;
    mValue = value;
}

EnumeratorValue*& EnumeratorPtrValue::Out() {
    // The old value is freed before the slot is handed out, because a function filling it through
    // the reference overwrites the pointer without deleting. If nothing is stored, the holder
    // stays empty.
    Set(nullptr);
    return mValue;
}

bool EnumeratorPtrValue::operator==(const EnumeratorPtrValue& other) const {
    // Equality is built from IsLess in both directions. An empty holder equals nothing, not even
    // another empty one.
    return mValue && other.mValue && !mValue->IsLess(*other.mValue) && !other.mValue->IsLess(*mValue);
}

bool EnumeratorPtrValue::operator<(const EnumeratorPtrValue& other) const {
    return mValue && other.mValue && mValue->IsLess(*other.mValue);
}

EnumeratorPtrValue EnumeratorPtrValue::operator+(const EnumeratorPtrValue& other) const {
    if (!mValue || !other.mValue) return {};
    // The sum is made in a copy, so neither operand changes; with an empty operand the result is
    // empty.
    EnumeratorPtrValue result(*this);
    result.mValue->Add(*other.mValue);
    return result;
}

EnumeratorPtrValue EnumeratorPtrValue::operator-(const EnumeratorPtrValue& other) const {
    if (!mValue || !other.mValue) return {};
    EnumeratorPtrValue result(*this);
    result.mValue->Sub(*other.mValue);
    return result;
}

EnumeratorPtrValue EnumeratorPtrValue::operator*(float factor) const {
    if (!mValue) return {};
    EnumeratorPtrValue result(*this);
    result.mValue->Mult(factor);
    return result;
}

namespace {

enum class Kind : char { FLOAT, LONG, SHORT, UCHAR, BOOL };

// Locates one attribute in the bytes of a BrushDefinition. A BOOL row names a bit inside a flag
// word, so several rows can share an offset; the other kinds take the whole field.
struct Row {
    Kind kind;
    size_t offset;
    size_t size;   // bytes of the field
    UInt32 bit;    // 0: the whole field
    double min, max;
    bool enumeration;
    BLMutability rule;
};

// Each row's field must have the width its type reads and writes.
template <Kind K, typename F>
constexpr bool fits(UInt32 bit) {
    if constexpr (K == Kind::FLOAT) return std::is_same_v<F, float>;
    else if constexpr (K == Kind::LONG) return std::is_integral_v<F> && sizeof(F) == 4;
    else if constexpr (K == Kind::SHORT) return std::is_integral_v<F> && sizeof(F) == 2;
    else if constexpr (K == Kind::UCHAR) return std::is_integral_v<F> && sizeof(F) == 1;
    else return std::is_integral_v<F> && std::is_unsigned_v<F> && bit != 0;
}

#define ATTR(kind, field, bit, lo, hi, enumeration, rule)                                          \
    {Kind::kind, offsetof(BrushDefinition, field), sizeof(BrushDefinition::field), UInt32(bit), lo, hi, \
     enumeration, BLMutability::rule},
// A row's position is the attribute index the public methods take, so reordering the list changes
// what an index means.
const Row kRows[] = {
#include "resources/brushes/enumerator-attributes.txt"
};
#undef ATTR
// ProcessAttribute checks its index against this constant, so the table must have exactly that
// many rows.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kEnumeratorAttributeRows);

// The same list is expanded a second time, now into compile-time checks; a row whose field has the
// wrong width stops the build with the field's name.
#define ATTR(kind, field, bit, lo, hi, enumeration, rule)                                          \
    static_assert(fits<Kind::kind, decltype(BrushDefinition::field)>(bit), #field);
#include "resources/brushes/enumerator-attributes.txt"
#undef ATTR

// The answer depends on the brush as it is now, so it can change when another field does: once
// stroke_type is 3, every row under K is fixed. A rule without a case gives false.
bool is_mutable(const BrushDefinition& b, BLMutability rule) {
    switch (rule) {
        case BLMutability::A: return true;
        case BLMutability::B: return b.uses_grain();
        case BLMutability::C: return b.dab_type != 1 && !b.is_computed_bristle_brush();
        case BLMutability::D: return !b.is_palette_knife();
        case BLMutability::E: return b.dab_type != 1 && !b.is_computed_brush() && b.stroke_type != 3;
        case BLMutability::F: return !b.is_computed_brush() || b.is_liquid_ink_bristle_brush();
        case BLMutability::G: return b.uses_angle_variance();
        case BLMutability::H: return b.dab_type == 2;
        case BLMutability::I: return (b.z_drawing_mask & 2) != 0;
        case BLMutability::J: return b.uses_resat();
        case BLMutability::K: return b.stroke_type != 3;
        case BLMutability::L: return b.uses_airbrush_controls();
        case BLMutability::M: return b.stroke_type == 2 && !b.is_computed_brush();
        case BLMutability::N: return b.stroke_type == 1 || b.stroke_type == 2;
        case BLMutability::O: return b.uses_jitter();
        case BLMutability::P: return b.clone_sample != 0;
        case BLMutability::Q: return b.is_liquid_ink_brush();
        case BLMutability::R: return b.wet || b.is_water_color_brush();
        case BLMutability::S:
            return (b.color_variability_type == 0 || b.color_variability_type == 1) && b.stroke_type != 3;
        case BLMutability::T: return b.is_digital_oil_brush();
        case BLMutability::U: return b.use_deformable_media();
    }
    return false;
}

template <typename T>
T read_field(const BrushDefinition& b, const Row& row) {
    T v;
    // Copying bytes avoids reading the field through a pointer of another type, which the language
    // does not allow in general. T must have the field's width.
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&b) + row.offset, sizeof v);
    return v;
}

template <typename T>
void write_field(BrushDefinition& b, const Row& row, T v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&b) + row.offset, &v, sizeof v);
}

// Widens the flag word to 32 bits without sign, so one mask test serves fields of each size.
UInt32 read_word(const BrushDefinition& b, const Row& row) {
    switch (row.size) {
        case 1: return read_field<UInt8>(b, row);
        case 2: return read_field<UInt16>(b, row);
        default: return read_field<UInt32>(b, row);
    }
}

void write_word(BrushDefinition& b, const Row& row, UInt32 v) {
    switch (row.size) {
        case 1: write_field(b, row, UInt8(v)); break;
        case 2: write_field(b, row, UInt16(v)); break;
        default: write_field(b, row, v); break;
    }
}

template <typename T>
void write_typed(BrushDefinition& b, const Row& row, const EnumeratorValue* value) {
    // A value of another type than the row's leaves the brush untouched.
    if (!dynamic_cast<const EnumeratorCValue<T>*>(value)) return;
    T v{};
    EnumeratorCValue_Get(value, v);
    if constexpr (std::is_same_v<T, bool>) {
        const UInt32 word = read_word(b, row);
        // Only the row's bit changes and its neighbours are kept: clearing bit 2 in a word of 10
        // leaves 8.
        write_word(b, row, v ? word | row.bit : word & ~row.bit);
    } else {
        write_field(b, row, v);
    }
}

template <typename T>
EnumeratorValue* make(T v) {
    // Gives null when memory runs out instead of throwing, so a caller has to be ready for a null
    // value.
    return new (std::nothrow) EnumeratorCValue<T>(v);
}

EnumeratorValue* current(const BrushDefinition& b, const Row& row) {
    switch (row.kind) {
        case Kind::FLOAT: return make(read_field<float>(b, row));
        case Kind::LONG: return make(read_field<std::int32_t>(b, row));
        case Kind::SHORT: return make(read_field<std::int16_t>(b, row));
        case Kind::UCHAR: return make(read_field<std::uint8_t>(b, row));
        // The comparison turns the masked word into a bool, which is what makes this an
        // EnumeratorCValue<bool> and not an integer.
        case Kind::BOOL: return make((read_word(b, row) & row.bit) != 0);
    }
    return nullptr;
}

// A bound as the row's type holds it (a float attribute's bounds are 32-bit floats).
EnumeratorValue* bound(const Row& row, double v) {
    // The types match those of current() kind by kind; otherwise Blend would reject the bounds.
    switch (row.kind) {
        case Kind::FLOAT: return make(float(v));
        case Kind::LONG: return make(std::int32_t(v));
        case Kind::SHORT: return make(std::int16_t(v));
        case Kind::UCHAR: return make(std::uint8_t(v));
        case Kind::BOOL: return make(v != 0);
    }
    return nullptr;
}

}  // namespace

void Enumerator::ProcessAttribute(int index, bool* isMutable, bool* enumeration, EnumeratorValue** min,
                                  EnumeratorValue** max, EnumeratorValue** value,
                                  const EnumeratorValue* newValue) {
    // A bad index leaves the outputs as the caller set them.
    if (index < 0 || index >= kEnumeratorAttributeRows) return;
    const Row& row = kRows[index];
    // The write goes first, so the rule and value reported below are those of the changed brush.
    // It neither consults the rule nor holds the value to min and max, which is left to the
    // caller.
    if (newValue) {
        switch (row.kind) {
            case Kind::FLOAT: write_typed<float>(mBrush, row, newValue); break;
            case Kind::LONG: write_typed<std::int32_t>(mBrush, row, newValue); break;
            case Kind::SHORT: write_typed<std::int16_t>(mBrush, row, newValue); break;
            case Kind::UCHAR: write_typed<std::uint8_t>(mBrush, row, newValue); break;
            case Kind::BOOL: write_typed<bool>(mBrush, row, newValue); break;
        }
    }
    if (isMutable) *isMutable = is_mutable(mBrush, row.rule);
    if (enumeration) *enumeration = row.enumeration;
    // Each output is a fresh object the caller must delete; a pointer already in the slot is
    // simply overwritten.
    if (value) *value = current(mBrush, row);
    if (min) *min = bound(row, row.min);
    if (max) *max = bound(row, row.max);
}

void Enumerator::GetAttribute(int index, EnumeratorValue*& value) {
    ProcessAttribute(index, nullptr, nullptr, nullptr, nullptr, &value, nullptr);
}

void Enumerator::SetAttribute(int index, const EnumeratorValue* value) {
    ProcessAttribute(index, nullptr, nullptr, nullptr, nullptr, nullptr, value);
}

void Enumerator::GetAttributeMinMax(int index, EnumeratorValue*& min, EnumeratorValue*& max) {
    ProcessAttribute(index, nullptr, nullptr, &min, &max, nullptr, nullptr);
}

bool Enumerator::IsAttributeEnumeration(int index) {
    // Stands as the answer for an index outside the table, which ProcessAttribute ignores.
    bool answer = false;
    ProcessAttribute(index, nullptr, &answer, nullptr, nullptr, nullptr, nullptr);
    return answer;
}

bool Enumerator::IsAttributeMutable(int index) {
    // An index outside the table therefore counts as not mutable.
    bool answer = false;
    ProcessAttribute(index, &answer, nullptr, nullptr, nullptr, nullptr, nullptr);
    return answer;
}
