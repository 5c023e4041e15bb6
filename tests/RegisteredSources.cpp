// The program's own named sources (the default formatters, the settings each library keeps) are
// made once, before main, and enter the source registry then. A test that ends the registry, as
// the program does at quit, takes them out with it: after each test they are entered again, so
// that what the next test finds registered does not hang on which tests ran before it.
#include <gtest/gtest.h>

#include <vector>

#include "framework/data/DataSource.h"
#include "framework/data/DataSourceRegistry.h"

namespace {

using Vexlo::Lumivar::Framework::DataSourceRegistry;
using Vexlo::Lumivar::Framework::IDataSource;

class RegisteredSources : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        made_before_main_ = DataSourceRegistry::instance()->getSources();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        DataSourceRegistry* registry = DataSourceRegistry::instance();
        for (IDataSource* source : made_before_main_)
            if (registry->find(source->getName()) != source) registry->add(source);
    }
    std::vector<IDataSource*> made_before_main_;
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RegisteredSources);
    return true;
}();

}  // namespace
