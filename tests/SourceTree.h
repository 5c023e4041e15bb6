// Files of the checkout and the build tree the tests read. Only SourceTree.cpp knows where they
// are, so that every other test object is the same wherever the checkout is cloned.
#pragma once

#include <string>

// `relative` below the checkout, e.g. "resources/brushes".
std::string SourceTreePath(const std::string& relative);
// `relative` below tests/data.
std::string TestDataPath(const std::string& relative);
// The program's compiled resource file and the compiler that made it, in the build tree.
std::string ProgramResourcesPath();
// `relative` below the build tree's installation folder, e.g. "weaves/Lumivar Weaves" (the
// libraries the build compiles).
std::string BuiltInstallationPath(const std::string& relative);
std::string ResourceCompilerPath();
