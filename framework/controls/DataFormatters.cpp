/*
 * Turns values held in data sources into text and back, steps them up and down, and says which
 * characters may be typed. Numbers are kept in a DataSource<long> as fixed point, 65536 to the
 * unit; a source of another kind reads as 0 and is not written. On the way back a parsed number is
 * held to the formatter's range and then to what a long can hold. The path formatter differs in
 * keeping the full path between represent and parse.
 */
#include "framework/controls/DataFormatters.h"

#include <cmath>
#include <cwchar>
#include <limits>
#include <sstream>

#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/strings/StringTable.h"

namespace Vexlo::Lumivar::Framework {

// The formatters are defined ahead of the data sources that point to them, so within this file
// they are constructed first and destroyed last.
FloatDataFormatter gDefaultFloatFormatter;
PathDataFormatter gDefaultPathFormatter;
StringDataFormatter gDefaultStringFormatter;
ExpDataFormatter gDefaultExpFormatter;
PercentDataFormatter gDefaultPercentFormatter;
DegreeDataFormatter gDefaultDegreeFormatter;
PresetDataFormatter gDefaultPresetFormatter;

DataSource<IDataFormatter*> gDefaultFloatFormatterDataSource("Default Float Formatter Source",
                                                             &gDefaultFloatFormatter, false);
DataSource<IDataFormatter*> gDefaultPathFormatterDataSource("Default Path Formatter Source",
                                                            &gDefaultPathFormatter, false);
DataSource<IDataFormatter*> gDefaultStringFormatterDataSource("Default String Formatter Source",
                                                              &gDefaultStringFormatter, false);
DataSource<IDataFormatter*> gDefaultExpFormatterDataSource("Default Exp Formatter Source",
                                                           &gDefaultExpFormatter, false);
DataSource<IDataFormatter*> gDefaultPercentFormatterDataSource("Default Percent Formatter Source",
                                                               &gDefaultPercentFormatter, false);
DataSource<IDataFormatter*> gDefaultDegreeFormatterDataSource("Default Degree Formatter Source",
                                                              &gDefaultDegreeFormatter, false);
DataSource<IDataFormatter*> gDefaultPresetFormatterDataSource("Default Preset Formatter Source",
                                                              &gDefaultPresetFormatter, false);

namespace {

using NumberSource = DataSource<long>;

// A dynamic_cast of a null pointer gives null, so the callers' one test covers both a missing
// source and one of another type.
const NumberSource* numberOf(const IDataSource* source) {
    return dynamic_cast<const NumberSource*>(source);
}
NumberSource* numberOf(IDataSource* source) { return dynamic_cast<NumberSource*>(source); }

// The stored value as a number (0 for a source that holds no number).
double valueOf(const IDataSource* source) {
    // 98304 reads as 1.5.
    const NumberSource* n = numberOf(source);
    return n ? double(n->getValue()) / 65536.0 : 0.0;
}

// wcschr also finds the terminating zero, so a zero character has to be ruled out first.
bool oneOf(wchar_t c, const wchar_t* set) { return c != 0 && std::wcschr(set, c) != nullptr; }

// A float read from the start of the text in the locale; 0 when none can be read. A number
// beyond a float reads as infinity (the stream gives the largest float and fails).
float readFloat(const std::wstring& text, const std::locale& locale) {
    std::wistringstream in(text);
    in.imbue(locale);
    float f = 0;
    in >> f;
    // The sign survives an overflow: "-1e99" becomes minus infinity, which a clamp then brings to
    // the minimum.
    if (!in.fail()) return f;
    return f == 0 ? 0.0f : std::copysign(HUGE_VALF, f);
}

std::wstring writeFixed(double number, int digits, const std::locale& locale) {
    std::wostringstream out;
    out.imbue(locale);
    out.setf(std::ios::fixed, std::ios::floatfield);
    // A negative count of digits is taken as none.
    out.precision(digits < 0 ? 0 : digits);
    out << number;
    return out.str();
}

// The characters no file name may hold.
constexpr const wchar_t kNotInNames[] = L"'\"\\/*?<>|";

}  // namespace

// Ranges of any size reach the store: what no long holds is held at its ends.
long storedLong(double x) {
    // NaN has to go first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(x)) return 0;
    // The test is >= because the largest 64-bit long rounds up to 2^63 as a double; with > that
    // value would get through to a cast that cannot hold it.
    if (x >= double(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    if (x <= double(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
    return long(x);
}

// Only rounds and saturates; multiplying by 65536 is left to the caller.
long toFixed(double x) { return storedLong(x + 0.5); }

// The minimum is applied last and wins if the two cross.
double MaskedEditDataFormatter::clamp(double n) const {
    return std::max(double(mMin), std::min(double(mMax), n));
}

void MaskedEditDataFormatter::increment(IDataSource* source) const {
    // The step is in units, not in stored fractions. From 9.5 with a step of 1 and a maximum of 10
    // the result is 10.
    if (NumberSource* n = numberOf(source))
        *n = toFixed(std::min(valueOf(n) + double(mStep), double(mMax)) * 65536.0);
}

void MaskedEditDataFormatter::decrement(IDataSource* source) const {
    if (NumberSource* n = numberOf(source))
        *n = toFixed(std::max(valueOf(n) - double(mStep), double(mMin)) * 65536.0);
}

// Both marks are let through, since the user's locale decides which one is the decimal. Characters
// are judged singly, so their order is left to parse.
bool FloatDataFormatter::inputFilter(wchar_t c) const { return oneOf(c, L"-1234567890.,"); }

void FloatDataFormatter::increment(IDataSource* source) const {
    NumberSource* n = numberOf(source);
    if (!n) return;
    // The store holds mScale times the shown number, while step and maximum are in shown units.
    // With a scale of 2, a stored 3.0 shows as 1.5; a step of 0.5 makes it 2.0, stored as 4.0.
    const double next = std::min(valueOf(n) / double(mScale) + double(mStep), double(mMax));
    *n = storedLong(double(mScale) * double(toFixed(next * 65536.0)));
}

void FloatDataFormatter::decrement(IDataSource* source) const {
    NumberSource* n = numberOf(source);
    if (!n) return;
    const double next = std::max(valueOf(n) / double(mScale) - double(mStep), double(mMin));
    *n = storedLong(double(mScale) * double(toFixed(next * 65536.0)));
}

std::wstring FloatDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    return writeFixed(valueOf(source) / double(mScale), mPrecision, user_number_locale());
}

void FloatDataFormatter::parse(const std::wstring& text, IDataSource* source) {
    NumberSource* n = numberOf(source);
    if (!n) return;
    // The range applies to the number as typed, before scaling. Text without a number counts as 0
    // and is stored as such, held to the range, rather than leaving the old value.
    const float number = float(clamp(readFloat(text, user_number_locale())));
    *n = storedLong(double(float(toFixed(double(number) * 65536.0)) * mScale));
}

bool UnsignedIntererDataFormatter::inputFilter(wchar_t c) const {
    return oneOf(c, L"1234567890");
}

bool ExpDataFormatter::inputFilter(wchar_t c) const { return oneOf(c, L"-1234567890.,"); }

std::wstring ExpDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    // The source holds a natural logarithm, so a stored 0 shows as 1.
    const double shown = std::exp(valueOf(source));
    // Beyond a double the stream would write "inf": no number is shown then.
    if (!std::isfinite(shown)) return std::wstring();
    return writeFixed(shown, mPrecision, user_number_locale());
}

void ExpDataFormatter::parse(const std::wstring& text, IDataSource* source) {
    NumberSource* n = numberOf(source);
    if (!n) return;
    // The text is read twice, once with the point and once with the comma as the decimal mark, and
    // the reading of larger magnitude wins. "1,234.5" gives 1234.5 the first way and 1.2345 the
    // second, so 1234.5 is taken.
    std::wstring stopped = text, commaed = text;
    if (stopped.find(L'.') != std::wstring::npos) std::erase(stopped, L',');
    if (commaed.find(L',') != std::wstring::npos) std::erase(commaed, L'.');
    const float first = readFloat(stopped, number_locale(L'.'));
    const float second = readFloat(commaed, number_locale(L','));
    const float number = std::fabs(second) > std::fabs(first) ? second : first;
    if (!std::isfinite(number)) return;
    // A negative number has no logarithm and leaves the source as it was. The NaN must be caught
    // before clamp, whose comparisons would turn it into a limit.
    const double logarithm = std::log(double(number));
    if (std::isnan(logarithm)) return;
    // log 0 is minus infinity, which the range clamps to the minimum.
    const double stored = clamp(float(logarithm));
    if (!std::isfinite(stored)) return;
    *n = toFixed(stored * 65536.0);
}

bool PercentDataFormatter::inputFilter(wchar_t c) const { return oneOf(c, L"-1234567890%"); }

// Adding a half before the cut rounds to the nearest percent: 0.256 gives 26.
std::wstring PercentDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    return std::to_wstring(storedLong(valueOf(source) * 100.0 + 0.5)) +
           String::Table::instance().getString(L"NTS_General", L"Percent");
}

void PercentDataFormatter::parse(const std::wstring& text, IDataSource* source) {
    NumberSource* n = numberOf(source);
    if (!n) return;
    // Reading stops at the percent sign. "50%" becomes 0.50005 and is stored as 32771, which shows
    // as 50 again.
    const float fraction = (readFloat(text, std::locale::classic()) + 0.005f) / 100.0f;
    *n = toFixed(clamp(fraction) * 65536.0);
}

bool DegreeDataFormatter::inputFilter(wchar_t c) const { return oneOf(c, L"1234567890"); }

// The source holds radians, shown as whole degrees: pi gives 180.
std::wstring DegreeDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    return writeFixed(radians_to_degrees(float(valueOf(source))), 0, std::locale::classic()) +
           String::Table::instance().getString(L"General", L"Degrees");
}

void DegreeDataFormatter::parse(const std::wstring& text, IDataSource* source) {
    NumberSource* n = numberOf(source);
    if (!n) return;
    const float radians = degrees_to_radians(readFloat(text, std::locale::classic()));
    *n = toFixed(clamp(radians) * 65536.0);
}

bool PathDataFormatter::inputFilter(wchar_t c) const { return !oneOf(c, kNotInNames); }

// Keeps the whole path in mPath for parse before shortening anything for display.
std::wstring PathDataFormatter::represent(const IDataSource* source, IFormatHost* host) {
    if (auto* wide = dynamic_cast<const DataSource<std::wstring>*>(source))
        mPath = wide->getValue();
    else if (auto* narrow = dynamic_cast<const DataSource<TKVStringUTF8>*>(source))
        mPath = std::wstring(narrow->getValue());
    std::wstring text = localized_path(mPath);
    auto* pathHost = dynamic_cast<IPathDataFormatterHost*>(host);
    if (!pathHost || !pathHost->shouldClipPath()) return text;
    bool clipped = false;
    // A host that takes not even one character gets the empty text.
    while (!text.empty() && !pathHost->validateStringLength(text)) {
        // Characters go from the front, so the end of the path, with the file name, stays visible.
        text.erase(0, 1);
        clipped = true;
    }
    // The dots replace three characters, so the length just accepted does not grow: "s/a/b.txt"
    // becomes ".../b.txt". A remainder of three characters or fewer goes without dots.
    if (clipped && text.size() > 3) text.replace(0, 3, L"...");
    return text;
}

// The text is ignored, since a localized or clipped one could not give the path back. What is
// written is the path this formatter last represented, so represent has to come first.
void PathDataFormatter::parse(const std::wstring&, IDataSource* source) {
    if (auto* wide = dynamic_cast<DataSource<std::wstring>*>(source))
        *wide = mPath;
    else if (auto* narrow = dynamic_cast<DataSource<TKVStringUTF8>*>(source))
        *narrow = TKVStringUTF8(mPath);
}

std::wstring StringDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    if (auto* wide = dynamic_cast<const DataSource<std::wstring>*>(source))
        return wide->getValue();
    if (auto* narrow = dynamic_cast<const DataSource<TKVStringUTF8>*>(source))
        return std::wstring(narrow->getValue());
    return std::wstring();
}

// A source that holds neither kind of string is left alone.
void StringDataFormatter::parse(const std::wstring& text, IDataSource* source) {
    if (auto* wide = dynamic_cast<DataSource<std::wstring>*>(source))
        *wide = text;
    else if (auto* narrow = dynamic_cast<DataSource<TKVStringUTF8>*>(source))
        *narrow = TKVStringUTF8(text);
}

// Refuses what a path refuses, and parentheses and the ampersand too.
bool PresetDataFormatter::inputFilter(wchar_t c) const {
    return !oneOf(c, kNotInNames) && !oneOf(c, L"()&");
}

}  // namespace Vexlo::Lumivar::Framework
