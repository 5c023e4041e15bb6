// Shared by the file and resource tests: file objects on paths, and whole-file reads and writes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "core/files/KVFile.h"

inline TKVCountedPtr<TKVFile> FileAt(const std::string& path, bool isDirectory = false) {
    TKVCountedPtr<TKVFile> f;
    TKVFile::Create(&f);
    f->SetWithFullPathName(TKVStringUTF8(path), isDirectory);
    return f;
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Text(const TKVStringUTF8& s) { return std::string(s); }
