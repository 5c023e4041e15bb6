/*
 * Turns layout attributes into a choice of formatter plus a private set of limits, and lends those
 * limits to the shared formatter for the length of one call. initializeAttributes only stores
 * texts; create parses them, makes the listener and looks the source up by name. From then on
 * represent, parse, increment and decrement each build a Settings object first, which applies the
 * limits and puts the old ones back when the call ends.
 */
#include "framework/controls/FormatterObject.h"

#include <locale>
#include <sstream>

namespace Vexlo::Lumivar::Framework {

namespace {

// The default source of a word of "format"; built on first use, after the sources exist.
const std::string& formatSourceFor(const std::string& word) {
    static const std::map<std::string, const IDataSource*> sources = {
        {"percent", &gDefaultPercentFormatterDataSource},
        {"log", &gDefaultExpFormatterDataSource},
        {"float", &gDefaultFloatFormatterDataSource},
        {"degrees", &gDefaultDegreeFormatterDataSource},
        {"path", &gDefaultPathFormatterDataSource},
        {"preset", &gDefaultPresetFormatterDataSource},
    };
    auto it = sources.find(word);
    // An empty or unknown word falls back to the string formatter's source, so a control without
    // "format" still gets a source name.
    return (it == sources.end() ? &gDefaultStringFormatterDataSource : it->second)->getName();
}

// Looks up with find, because operator[] would add an empty entry to the caller's map for each
// name asked for.
std::string attribute(std::map<std::string, std::string>& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
}

// A decimal number of the layout; none for a text that does not read as one.
std::optional<float> layoutNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::istringstream in(text);
    // The classic locale keeps the point as decimal separator, so "0.5" reads as 0.5 even where
    // the user's locale writes a comma.
    in.imbue(std::locale::classic());
    float f = 0;
    in >> f;
    if (in.fail()) return std::nullopt;
    return f;
}

}  // namespace

FormatterObject::~FormatterObject() {
    // The listener must leave the source before it is deleted, or the next change of the formatter
    // would call a dead object.
    if (mFormatSource && mListener) mFormatSource->unregisterForChangeNotifications(mListener);
    mFormatSource = nullptr;
    delete mListener;
}

void FormatterObject::initializeAttributes(std::map<std::string, std::string>& attributes) {
    mFormatSourceName = attribute(attributes, "format-source");
    if (mFormatSourceName.empty()) {
        mFormatSourceName = formatSourceFor(attribute(attributes, "format"));
    }
    mMinText = attribute(attributes, "min");
    mMaxText = attribute(attributes, "max");
    mStepText = attribute(attributes, "step");
    mPrecisionText = attribute(attributes, "precision");
}

// The listener has to exist before installFormatSource, which registers only when there is one.
// Minimum, maximum and step set in code before this call are replaced, even by "not set"; an
// earlier precision stays when the layout gives none. A precision of 2.7 is cut to 2.
void FormatterObject::create(IDataListener& owner) {
    if (!mListener) mListener = new FormatterChangeListener(owner);
    mMin = layoutNumber(mMinText);
    mMax = layoutNumber(mMaxText);
    mStep = layoutNumber(mStepText);
    if (auto p = layoutNumber(mPrecisionText)) mPrecision = short(*p);
    installFormatSource(mFormatSourceName);
}

// Unregisters from the old source first, so that a switch leaves no notifications from it. A name
// the registry does not find leaves no source, and represent then returns an empty text.
void FormatterObject::installFormatSource(const std::string& name) {
    if (mFormatSource && mListener) mFormatSource->unregisterForChangeNotifications(mListener);
    mFormatSource = DataSourceRegistry::instance()->find(name);
    if (mFormatSource && mListener) mFormatSource->registerForChangeNotifications(mListener, true);
}

void FormatterObject::setLimits(float min, float max) {
    mMin = min;
    mMax = max;
}

// Puts an object's settings on a shared numeric formatter for one use and gives the formatter
// its own back afterwards, so that what one control set never reaches another.
class FormatterObject::Settings {
public:
    explicit Settings(const FormatterObject& object)
        : mNumeric(object.GetFormatter<INumericalMaskDataFormatter>()),
          mKept(dynamic_cast<MaskedEditDataFormatter*>(mNumeric)) {
        // The formatter's own values are read before the overrides below. With a formatter maximum
        // of 1 and an object maximum of 0.5, the call sees 0.5 and the destructor sets 1 again.
        if (mKept) {
            mMin = mKept->getMin();
            mMax = mKept->getMax();
            mStep = mKept->getStep();
            mPrecision = mKept->getPrecision();
        }
        if (!mNumeric) return;
        if (object.mMin) mNumeric->setMin(*object.mMin);
        if (object.mMax) mNumeric->setMax(*object.mMax);
        if (object.mStep) mNumeric->setStep(*object.mStep);
        if (object.mPrecision) mNumeric->setPrecision(*object.mPrecision);
    }
    // A copy would restore the same formatter a second time, at a moment when another object's
    // settings may be on it.
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    ~Settings() {
        if (!mKept) return;
        mKept->setMin(mMin);
        mKept->setMax(mMax);
        mKept->setStep(mStep);
        mKept->setPrecision(mPrecision);
    }
    INumericalMaskDataFormatter* numeric() const { return mNumeric; }

private:
    // Declared before mKept, since the constructor initialises mKept from it and members are
    // initialised in declaration order.
    INumericalMaskDataFormatter* mNumeric;
    MaskedEditDataFormatter* mKept;
    float mMin = 0, mMax = 0, mStep = 1;
    short mPrecision = 1;
};

std::wstring FormatterObject::represent(const IDataSource* source, IFormatHost* host) {
    // Must stay a named local: it lives until the result has been built, whereas a temporary would
    // restore the formatter before represent ran.
    Settings settings(*this);
    IDataFormatter* formatter = GetFormatter<IDataFormatter>();
    return formatter ? formatter->represent(source, host) : std::wstring();
}

void FormatterObject::parse(const std::wstring& text, IDataSource* source) {
    Settings settings(*this);
    if (IDataFormatter* formatter = GetFormatter<IDataFormatter>()) formatter->parse(text, source);
}

void FormatterObject::increment(IDataSource* source) {
    Settings settings(*this);
    if (INumericalMaskDataFormatter* numeric = settings.numeric()) numeric->increment(source);
}

void FormatterObject::decrement(IDataSource* source) {
    Settings settings(*this);
    if (INumericalMaskDataFormatter* numeric = settings.numeric()) numeric->decrement(source);
}

}  // namespace Vexlo::Lumivar::Framework
