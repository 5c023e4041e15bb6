// The folder and file-name parts of a POSIX path.
#pragma once

#include "core/KVStringUTF8.h"

// Everything up to and including the last "/"; empty when there is none.
inline TKVStringUTF8 GetPathFromPathName(const TKVStringUTF8& path) {
    const std::string s(path);
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? TKVStringUTF8() : TKVStringUTF8(s.substr(0, slash + 1));
}

// Everything after the last "/"; the whole path when there is none.
inline TKVStringUTF8 GetFileNameFromPathName(const TKVStringUTF8& path) {
    const std::string s(path);
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? path : TKVStringUTF8(s.substr(slash + 1));
}
