// Whether a module file may be opened as the program's own code: a plain file (not a link)
// that only its owner, the user running the program, may write.
#pragma once

#include <string>

bool IsTrustedModuleFile(const std::string& path);
