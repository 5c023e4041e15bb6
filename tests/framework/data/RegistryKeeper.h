// Tests that finalise the data-source registry (a quit, the shut-down steps) put the sources
// of the process back afterwards, so that later tests in the same process still find the
// static sources by name. The sources finalised stay finalised: nothing stores them again.
#pragma once

#include <vector>

#include "framework/data/DataSource.h"

class DataSourceRegistryKeeper {
public:
    DataSourceRegistryKeeper()
        : sources_(Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->getSources()) {}
    ~DataSourceRegistryKeeper() {
        auto* registry = Vexlo::Lumivar::Framework::DataSourceRegistry::instance();
        for (auto* s : sources_)
            if (!registry->find(s->getName())) registry->add(s);
    }

private:
    std::vector<Vexlo::Lumivar::Framework::IDataSource*> sources_;
};
