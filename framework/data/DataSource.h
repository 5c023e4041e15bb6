// Named, observable values: the owner of a piece of state holds a DataSource and assigns to it;
// every listener that registered with it is called back synchronously when the value changes.
// A named source is entered in the data-source registry so that others can find it by name;
// a persistent one reads its value from the preferences when the registry initialises it and
// writes it back when it is finalised.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/data/DataSourceNames.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/data/DataSourceSerializer.h"
#include "framework/data/PreferenceConversions.h"

class NativePicture;

namespace Vexlo::Lumivar::Framework {

class IDataListener;
class IDataSourceCollection;
class IDataFormatter;

class IDataSource {
public:
    virtual ~IDataSource() = default;
    virtual const std::string& getName() const = 0;
    virtual void initialize() = 0;
    virtual void finalize() = 0;
    virtual void registerForChangeNotifications(IDataListener* listener, bool notifyNow) = 0;
    virtual void unregisterForChangeNotifications(IDataListener* listener) = 0;
    virtual void notify() const = 0;
};

// A source whose value has a text form: what checkpoints and presets keep.
class IDataSourceSerializable : public IDataSource {
public:
    // False for a value type without a text form: its text would read back as a null value.
    virtual bool hasTextForm() const = 0;
    virtual void toString(std::wstring& text) = 0;
    // Throws VxlPref::Detail::BadConversion for text the value type cannot be read from.
    virtual void fromString(const std::wstring& text) = 0;
};

// Hands its data sources to a collection (the checkpoints of a dialog).
class IDataSourceCollection {
public:
    virtual ~IDataSourceCollection() = default;
    virtual void processDataSource(IDataSource* source) = 0;
};

class IDataListener {
public:
    IDataListener() = default;
    IDataListener(const IDataListener&) = delete;
    IDataListener& operator=(const IDataListener&) = delete;
    virtual ~IDataListener() {
        if (IDataSource* source = getDataSource()) source->unregisterForChangeNotifications(this);
    }
    virtual void enumDataSources(IDataSourceCollection* collection) {
        if (collection) collection->processDataSource(getDataSource());
    }
    virtual IDataSource* getDataSource() { return mpDataSource; }
    virtual void setDataSource(IDataSource* source) { mpDataSource = source; }
    virtual void onSourceChanged(const IDataSource* source) = 0;

private:
    IDataSource* mpDataSource = nullptr;
};

template <typename T>
class DataSource : public IDataSourceSerializable {
public:
    DataSource(const std::string& name, const T& initial, bool persistent)
        : mPersistent(persistent) {
        construct(name, initial);
    }
    explicit DataSource(const T& initial) { construct(std::string(), initial); }
    DataSource(const DataSource&) = delete;
    ~DataSource() override {
        if (!mFinalized) finalize();
    }

    const T& getValue() const { return mValue; }
    // Only a real change is stored and announced.
    void setValue(const T& value) {
        if (!(value != mValue)) return;
        mValue = value;
        notify();
    }
    DataSource& operator=(const T& value) {
        setValue(value);
        return *this;
    }
    DataSource& operator=(const DataSource& other) {
        setValue(other.mValue);
        return *this;
    }
    operator T() const { return mValue; }
    bool operator==(const T& value) const { return mValue == value; }
    bool operator!=(const T& value) const { return !(mValue == value); }
    // For editing in place, which announces nothing: the editor calls notify() when done.
    T* operator->() { return &mValue; }
    T* address() { return &mValue; }

    bool isPersistent() const { return mPersistent; }
    bool isFinalized() const { return mFinalized; }

    const std::string& getName() const override { return mName; }
    void initialize() override {
        if (!mPersistent || mName.empty() || !VxlPref::HasTextForm<T>) return;
        T stored{};
        // Deduced, so that a list takes the list form.
        if (DataSourceSerializer::Instance(std::wstring())->Read(utf8_to_w(mName), stored))
            setValue(stored);
    }
    void finalize() override {
        if (!mName.empty()) DataSourceRegistry::instance()->remove(this);
        removeNotify();
        if (mPersistent && !mName.empty() && VxlPref::HasTextForm<T>)
            DataSourceSerializer::Instance(std::wstring())->Write(utf8_to_w(mName), mValue);
        mFinalized = true;
    }
    void registerForChangeNotifications(IDataListener* listener, bool notifyNow) override {
        if (!listener) return;
        listener->setDataSource(this);
        mListeners.insert(listener);
        if (notifyNow) listener->onSourceChanged(this);
    }
    void unregisterForChangeNotifications(IDataListener* listener) override {
        if (!listener) return;
        if (listener->getDataSource() == this) listener->setDataSource(nullptr);
        mListeners.erase(listener);
    }
    void notify() const override {
        // The live set: listeners other than the one called may come and go meanwhile.
        for (auto it = mListeners.begin(); it != mListeners.end();) {
            IDataListener* l = *it;
            l->onSourceChanged(this);
            it = mListeners.upper_bound(l);
        }
    }
    bool hasTextForm() const override { return VxlPref::HasTextForm<T>; }
    void toString(std::wstring& text) override { text = VxlPref::ToString<T>(mValue); }
    void fromString(const std::wstring& text) override { setValue(VxlPref::FromString<T>(text)); }
    // Detaches every listener without calling it.
    virtual void removeNotify() {
        for (IDataListener* l : mListeners) l->setDataSource(nullptr);
        mListeners.clear();
    }

protected:
    // Registration comes last, once the source is whole: the registry may call back into it.
    void construct(const std::string& name, const T& initial) {
        mValue = initial;
        if (!name.empty()) {
            mName = name;
            DataSourceRegistry::instance()->add(this);
        }
    }

private:
    T mValue{};
    std::string mName;
    std::set<IDataListener*> mListeners;
    bool mPersistent = false;
    bool mFinalized = false;
};

}  // namespace Vexlo::Lumivar::Framework
