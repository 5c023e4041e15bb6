/*
 * Maps names to sources it does not own; named sources enter themselves when constructed and leave
 * when finalised. Callbacks run inside add and initialize and may re-enter the registry, which
 * decides the order of steps there. After finalize the next instance() starts an empty,
 * uninitialised registry.
 */
#include "framework/data/DataSourceRegistry.h"

#include "framework/data/DataSource.h"
#include "framework/data/DataSourceSerializer.h"

namespace Vexlo::Lumivar::Framework {

// Constant-initialised, so that the first static source of any unit finds it null.
DataSourceRegistry* DataSourceRegistry::mpInstance = nullptr;

DataSourceRegistry* DataSourceRegistry::instance() {
    if (!mpInstance) mpInstance = new DataSourceRegistry;
    return mpInstance;
}

void DataSourceRegistry::add(IDataSource* source) {
    if (!source) return;
    const std::string name = source->getName();
    if (!name.empty()) {
        mSources[name] = source;
        auto waiting = mWaitingListeners.find(name);
        if (waiting != mWaitingListeners.end()) {
            IDataListener* listener = waiting->second;
            // Unparked before the call below, which runs the listener at once: it may park itself
            // again or add another source of this name.
            mWaitingListeners.erase(waiting);
            source->registerForChangeNotifications(listener, true);
        }
    }
    // With an initial 1 and a stored 5, a listener handed over above hears 1, then 5.
    if (mInitialized) source->initialize();
}

void DataSourceRegistry::remove(IDataSource* source) {
    if (!source) return;
    const std::string name = source->getName();
    if (name.empty()) return;
    auto it = mSources.find(name);
    // If B replaced A under one name, finalising A must not take out B.
    if (it != mSources.end() && it->second == source) mSources.erase(it);
}

IDataSource* DataSourceRegistry::find(const std::string& name) const {
    auto it = mSources.find(name);
    return it == mSources.end() ? nullptr : it->second;
}

std::vector<IDataSource*> DataSourceRegistry::getSources() const {
    std::vector<IDataSource*> sources;
    for (const auto& [name, source] : mSources) sources.push_back(source);
    return sources;
}

void DataSourceRegistry::wait(const std::string& name, IDataListener* listener) {
    // The listener is neither registered nor called here, so callers look the name up first.
    if (mSources.count(name)) return;
    mWaitingListeners[name] = listener;
}

void DataSourceRegistry::initialize() {
    // A source initialised may make or finalise others: walk by name, not by a held position.
    std::string last;
    bool first = true;
    for (;;) {
        // With "a" and "c" entered, if "a" removes itself and adds "b", the walk still goes on to
        // "b".
        auto it = first ? mSources.begin() : mSources.upper_bound(last);
        if (it == mSources.end()) break;
        first = false;
        last = it->first;
        it->second->initialize();
    }
    mInitialized = true;
}

bool DataSourceRegistry::finalize() {
    for (auto it = mSources.begin(); it != mSources.end();) {
        IDataSource* source = it->second;
        ++it;  // the source takes its own entry out
        source->finalize();
    }
    // Must follow the loop: finalised sources only put their values into the serializers' stores,
    // and this writes the files.
    const bool saved = DataSourceSerializer::FinalizeInstances();
    // Not cleared earlier, because each source finalised above reaches this registry through
    // instance().
    if (mpInstance == this) mpInstance = nullptr;
    delete this;
    return saved;
}

}  // namespace Vexlo::Lumivar::Framework
