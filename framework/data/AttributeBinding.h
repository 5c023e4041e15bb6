// Listeners that tie a field of their owner to a named data source: the field takes the
// source's value on every change, then the owner is called back.
#pragma once

#include <string>

#include "framework/data/DataSource.h"

namespace Vexlo::Lumivar::Framework {

// The tag of an attribute value that names a data source.
inline constexpr const char kDataSourceTag[] = "data-source:";
inline constexpr size_t kDataSourceTagLength = sizeof(kDataSourceTag) - 1;

template <typename Owner>
class ReflectBinding : public IDataListener {
public:
    using Callback = void (Owner::*)(const IDataSource*);

    // False with a null source; otherwise registers and has already called back.
    bool bind(IDataSource* source, Owner* owner, Callback callback) {
        mOwner = owner;
        mCallback = callback;
        if (!source) return false;
        source->registerForChangeNotifications(this, true);
        return true;
    }
    void onSourceChanged(const IDataSource* source) override {
        if (mOwner && mCallback) (mOwner->*mCallback)(source);
    }

protected:
    Owner* mOwner = nullptr;
    Callback mCallback = nullptr;
};

template <typename T, typename Owner>
class AttributeBinding : public ReflectBinding<Owner> {
public:
    using Callback = typename ReflectBinding<Owner>::Callback;

    static bool isTaggedDataSource(const std::string& value) {
        return value.find(kDataSourceTag) != std::string::npos;
    }

    // Keeps the value, tag and all, for a bind to come.
    void setDataSource(const std::string& value) { mName = value; }
    using ReflectBinding<Owner>::setDataSource;
    bool hasDataSource() const { return !mName.empty(); }
    const std::string& getDataSourceName() const { return mName; }

    bool bind(T* target, Owner* owner, Callback callback) {
        return bind(std::string(mName), target, owner, callback);
    }
    // Follows the source the value names ("data-source:" and a name, or a bare name). An
    // unknown name leaves everything as it was, and is not tried again.
    bool bind(const std::string& value, T* target, Owner* owner, Callback callback) {
        mTarget = target;
        const std::string name = isTaggedDataSource(value) && value.size() >= kDataSourceTagLength
                                     ? value.substr(kDataSourceTagLength)
                                     : value;
        IDataSource* source = DataSourceRegistry::instance()->find(name);
        // A source of another value type cannot fill the target: it is not followed.
        if (source && !dynamic_cast<DataSource<T>*>(source)) source = nullptr;
        if (!ReflectBinding<Owner>::bind(source, owner, callback)) return false;
        mName = name;
        return true;
    }

    // The named source when it holds this binding's type, else null.
    IDataSource* getDataSource() override {
        return dynamic_cast<DataSource<T>*>(DataSourceRegistry::instance()->find(mName));
    }
    DataSource<T>* getTypedSource() {
        return dynamic_cast<DataSource<T>*>(DataSourceRegistry::instance()->find(mName));
    }

    void onSourceChanged(const IDataSource* source) override {
        if (mTarget)
            if (auto* typed = dynamic_cast<const DataSource<T>*>(source))
                *mTarget = typed->getValue();
        ReflectBinding<Owner>::onSourceChanged(source);
    }

    // Through the source when there is one (which then tells its listeners, this one too),
    // else straight into the target.
    void update(const T& value) {
        if (hasDataSource()) {
            if (DataSource<T>* s = getTypedSource()) s->setValue(value);
        } else if (mTarget) {
            *mTarget = value;
        }
    }

private:
    T* mTarget = nullptr;
    std::string mName;
};

}  // namespace Vexlo::Lumivar::Framework
