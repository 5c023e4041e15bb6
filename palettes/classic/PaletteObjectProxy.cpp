/*
 * Holds one value in a data source whose type can change, and runs a named classic command when
 * that value changes or a click arrives. The Set methods all go through set<T>, which updates the
 * source or replaces it when the type differs; the Has and Get methods look at the type the source
 * has now. The proxy listens to its own source, but onSourceChanged stays quiet until
 * listenToDataSource has handed the source out.
 */
#include "palettes/classic/PaletteObjectProxy.h"

#include <algorithm>
#include <cstring>

#include "commands/legacy/FunctionDispatcher.h"
#include "core/KVStringUTF8.h"
#include "palettes/classic/ClassicPalettes.h"
#include "platform/events/Events.h"
#include "tools/selector/ToolSelection.h"

namespace Vexlo::Lumivar::Framework {

namespace {

template <typename T>
const DataSource<T>* typed(const IDataSource* source) {
    // Gives null both for no source and for a source of another type. The match is exact: a stored
    // short does not answer as a long.
    return dynamic_cast<const DataSource<T>*>(source);
}

}  // namespace

IPaletteProxy* PaletteObjectProxy::make(const std::string& function, int type) {
    return new PaletteObjectProxy(function, ProxyType(int8_t(type)));
}

PaletteObjectProxy::PaletteObjectProxy() = default;

PaletteObjectProxy::PaletteObjectProxy(const std::string& function, ProxyType type) : mType(type) {
    setFunction(function);
}

PaletteObjectProxy::~PaletteObjectProxy() {
    // Category -1 means the proxy was not registered. Otherwise it leaves the update table first,
    // before its value goes away.
    if (mCategory != -1) update_table_manager(false, mCategory, this);
    // The shared value is the proxy's own; its listeners are let go with it.
    IDataSource* source = mSource;
    mSource = nullptr;
    delete source;
}

void PaletteObjectProxy::setFunction(const std::string& function) {
    // One length byte and at most 255 characters fill the 256-byte mFunction; a name of 300 bytes
    // is cut to 255.
    const size_t n = std::min<size_t>(function.size(), 255);
    mFunction[0] = (unsigned char)n;
    std::memcpy(mFunction + 1, function.data(), n);
}

void PaletteObjectProxy::registerFrameworkObject(short category) {
    mCategory = category;
    update_table_manager(true, category, this);
}

template <typename T>
void PaletteObjectProxy::set(const T& value) {
    // The cast also fails while mSource is null, so the first value stored takes the creating path
    // below.
    if (auto* same = dynamic_cast<DataSource<T>*>(mSource)) {
        same->setValue(value);
        return;
    }
    // Another type: framework objects that listened to the old value lose it.
    IDataSource* old = mSource;
    mSource = nullptr;
    delete old;
    auto* made = new DataSource<T>(value);
    // Assigned before registering, so that a notification sent during registration would already
    // find the new source.
    mSource = made;
    made->registerForChangeNotifications(this, true);
}

void PaletteObjectProxy::SetFixed(long value, bool) { set<long>(value); }
void PaletteObjectProxy::SetShort(short value, bool) { set<short>(value); }
void PaletteObjectProxy::SetBool(bool value, bool) { set<bool>(value); }
void PaletteObjectProxy::SetString(const unsigned char* value, bool) {
    set<TKVStringUTF8>(value ? TKVStringUTF8(value) : TKVStringUTF8());
}

bool PaletteObjectProxy::HasFixed() const { return typed<long>(mSource); }
bool PaletteObjectProxy::HasShort() const { return typed<short>(mSource); }
bool PaletteObjectProxy::HasBool() const { return typed<bool>(mSource); }
bool PaletteObjectProxy::HasString() const { return typed<TKVStringUTF8>(mSource); }

long PaletteObjectProxy::GetFixed() const {
    const auto* s = typed<long>(mSource);
    // Without a long value this is 0, not the base class's -65536; GetShort likewise gives 0
    // instead of -1.
    return s ? s->getValue() : 0;
}
short PaletteObjectProxy::GetShort() const {
    const auto* s = typed<short>(mSource);
    return s ? s->getValue() : 0;
}
bool PaletteObjectProxy::GetBool() const {
    const auto* s = typed<bool>(mSource);
    return s && s->getValue();
}
void PaletteObjectProxy::GetString(unsigned char* out) const {
    if (const auto* s = typed<TKVStringUTF8>(mSource)) s->getValue().ToPPtr(out);
}

IDataSource* PaletteObjectProxy::listenToDataSource(IDataListener* listener) {
    // The declared type matters only while there is no value yet; a source already made by a Set
    // method is handed out whatever its type.
    if (!mSource) switch (mType) {
            case kFixed:
                SetFixed(0, false);
                break;
            case kShort:
                SetShort(0, false);
                break;
            case kBool:
                SetBool(false, false);
                break;
            case kString: {
                const unsigned char empty[1] = {0};
                SetString(empty, false);
                break;
            }
            default:
                return nullptr;
        }
    if (listener) mSource->registerForChangeNotifications(listener, true);
    // Set last, so creating the default value and registering the listener do not run the command.
    mListening = true;
    return mSource;
}

short PaletteObjectProxy::getModifiers() { return short(GetCurrentKeyModifiers()); }

void PaletteObjectProxy::runCommand() { function_dispatcher(mFunction, this, 0, getModifiers()); }

void PaletteObjectProxy::onSourceChanged(const IDataSource*) {
    if (mListening) runCommand();
}

void PaletteObjectProxy::onClick(const IEventSender*, const IEventArguments*) { runCommand(); }

void PaletteObjectProxy::onDoubleClick(const IEventSender*, const IEventArguments*) {
    // A proxy holding a bool or a long, or no value yet, ignores the double click.
    if (HasShort()) {
        tool_double_click(GetShort());
    } else if (HasString()) {
        unsigned char name[256] = {0};
        GetString(name);
        tool_double_click(name);
    }
}

}  // namespace Vexlo::Lumivar::Framework
