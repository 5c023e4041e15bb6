// The text of a small file of settings kept beside the user's content.
#pragma once

#include <cstddef>
#include <string>

// At most `most` bytes of the plain file at path; empty when it cannot be read or is no plain
// file (a pipe put in its place is never waited on). With noLinks a link is not followed.
std::string ReadPlainFileText(const std::string& path, size_t most, bool noLinks = false);
