#include "tests/SourceTree.h"

std::string SourceTreePath(const std::string& relative) {
    return std::string(LUMIVAR_SOURCE_DIR) + "/" + relative;
}

std::string TestDataPath(const std::string& relative) {
    return std::string(LUMIVAR_TEST_DATA_DIR) + "/" + relative;
}

std::string ProgramResourcesPath() { return LUMIVAR_PROGRAM_RESOURCES; }

std::string ResourceCompilerPath() { return LUMIVAR_RESOURCE_COMPILER; }
