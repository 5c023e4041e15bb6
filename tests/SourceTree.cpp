/*
 * Builds paths as plain text from macros fixed when this code is compiled, without checking that
 * anything exists there.
 */
#include "tests/SourceTree.h"

std::string SourceTreePath(const std::string& relative) {
    return std::string(LUMIVAR_SOURCE_DIR) + "/" + relative;
}

std::string TestDataPath(const std::string& relative) {
    return std::string(LUMIVAR_TEST_DATA_DIR) + "/" + relative;
}

std::string ProgramResourcesPath() { return LUMIVAR_PROGRAM_RESOURCES; }

std::string BuiltInstallationPath(const std::string& relative) {
    // Beside the program's resource file, as the program finds it.
    const std::string resources = LUMIVAR_PROGRAM_RESOURCES;
    // Keeps the last slash, so "/b/app.res" gives "/b/resources/"; with no slash, npos + 1 wraps
    // to 0 and the path is relative.
    return resources.substr(0, resources.rfind('/') + 1) + "resources/" + relative;
}

std::string ResourceCompilerPath() { return LUMIVAR_RESOURCE_COMPILER; }
