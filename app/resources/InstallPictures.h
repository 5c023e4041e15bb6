// The program's own small pictures, PNG files of its installation folder.
#pragma once

#include <string>

#include "platform/cg/CGContext.h"

// The picture of that name in the installation folder, the caller's to release; null when it is
// missing, not a PNG file or larger than such a picture is (1 MB).
CGImageRef install_folder_picture(const std::string& name);
