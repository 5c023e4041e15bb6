// Named, observable values: the owner of a piece of state holds a DataSource and assigns to it;
// every listener that registered with it is called back synchronously when the value changes.
// A named source is entered in the data-source registry so that others can find it by name.
#pragma once

#include <set>
#include <string>

namespace Vexlo::Lumivar::Framework {

class IDataListener;
class IDataSourceCollection;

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

class IDataListener {
public:
    IDataListener() = default;
    IDataListener(const IDataListener&) = delete;
    IDataListener& operator=(const IDataListener&) = delete;
    virtual ~IDataListener() {
        if (IDataSource* source = getDataSource()) source->unregisterForChangeNotifications(this);
    }
    virtual void enumDataSources(IDataSourceCollection*) {}
    virtual IDataSource* getDataSource() { return mpDataSource; }
    virtual void setDataSource(IDataSource* source) { mpDataSource = source; }
    virtual void onSourceChanged(const IDataSource* source) = 0;

private:
    IDataSource* mpDataSource = nullptr;
};

// The directory of named sources; sources enter it when they are made and leave it when they
// are finalised.
class DataSourceRegistry {
public:
    static DataSourceRegistry* instance();
    void add(IDataSource* source);
    void remove(IDataSource* source);
    // The source registered under the name, or null.
    IDataSource* find(const std::string& name) const;
};

template <typename T>
class DataSource : public IDataSource {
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

    const std::string& getName() const override { return mName; }
    // Stored values are not kept yet: a persistent source keeps its initial value.
    void initialize() override {}
    void finalize() override {
        if (!mName.empty()) DataSourceRegistry::instance()->remove(this);
        removeNotify();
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
        for (auto it = mListeners.begin(); it != mListeners.end();) {
            IDataListener* l = *it;
            l->onSourceChanged(this);
            it = mListeners.upper_bound(l);  // listeners may come and go meanwhile
        }
    }
    virtual void removeNotify() {
        for (IDataListener* l : mListeners) l->setDataSource(nullptr);
        mListeners.clear();
    }

protected:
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

// Names of the shared sources, usable while static sources are being constructed.
namespace DataSourceNames {
inline constexpr const char kEnableUndoSource[] = "enable-undo";
inline constexpr const char kEnableRedoSource[] = "enable-redo";
}  // namespace DataSourceNames

}  // namespace Vexlo::Lumivar::Framework
