// The program-wide directory of named data sources. Sources enter it when they are made and
// leave it when they are finalised; a listener may wait for a name that has no source yet. It
// also takes the persistent sources through start-up (initialize) and quitting (finalize).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Vexlo::Lumivar::Framework {

class IDataSource;
class IDataListener;

class DataSourceRegistry {
public:
    // Made on first use, which may come while static sources are constructed.
    static DataSourceRegistry* instance();

    // Enters a named source, replacing one of the same name; hands it a listener waiting for
    // its name; initialises it at once once the registry is initialised.
    void add(IDataSource* source);
    // Takes the source's name out, when that name is the source's own.
    void remove(IDataSource* source);
    // The source registered under the name, or null.
    IDataSource* find(const std::string& name) const;
    // Parks the listener until a source of that name is added, replacing one parked for the
    // same name; nothing when such a source is there already. The listener must outlive it.
    void wait(const std::string& name, IDataListener* listener);
    // Initialises every source registered so far, and from then on each as it registers.
    void initialize();
    // Finalises every source (the persistent ones store their values), ends the preference
    // serializers and ends the registry itself. False when a preferences file could not be
    // written (it keeps its previous contents).
    bool finalize();

    bool isInitialized() const { return mInitialized; }
    // The registered sources, in name order.
    std::vector<IDataSource*> getSources() const;

private:
    DataSourceRegistry() = default;

    static DataSourceRegistry* mpInstance;
    std::map<std::string, IDataSource*> mSources;
    std::map<std::string, IDataListener*> mWaitingListeners;
    bool mInitialized = false;
};

}  // namespace Vexlo::Lumivar::Framework
