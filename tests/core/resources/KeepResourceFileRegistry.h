// The resource files' registry and current chain put back as a test found them: the files it
// registered and closed again are let go, and when it (or the quit it ran) let go of the whole
// registry, the files registered before it, such as the brush resources a test program keeps
// open for the whole process, are registered again at their own index. A file still open keeps
// its index, which its owner goes on resolving.
#pragma once

#include <utility>
#include <vector>

#include "core/resources/KVResourceFile.h"

class KeepResourceFileRegistry {
public:
    KeepResourceFileRegistry() : current_(TKVResourceFile::sCurResFile) {
        for (const TResFileReference* r : TKVResourceFile::sOpenedFiles)
            entries_.emplace_back(r->GetPath(), r->CheckFile());
    }
    ~KeepResourceFileRegistry() {
        auto& registry = TKVResourceFile::sOpenedFiles;
        bool kept = registry.size() >= entries_.size();
        for (size_t i = 0; kept && i < entries_.size(); ++i)
            kept = registry[i]->GetPath() == entries_[i].first;
        if (!kept) {
            for (TResFileReference* r : registry) delete r;
            registry.clear();
            for (const auto& [path, file] : entries_) registry.push_back(new TResFileReference(file, path));
        }
        while (registry.size() > entries_.size() && !registry.back()->CheckFile()) {
            delete registry.back();
            registry.pop_back();
        }
        TKVResourceFile::sCurResFile = current_;
    }
    KeepResourceFileRegistry(const KeepResourceFileRegistry&) = delete;
    KeepResourceFileRegistry& operator=(const KeepResourceFileRegistry&) = delete;

private:
    TKVResourceFile* current_;
    std::vector<std::pair<TKVDynamicString, TKVResourceFile*>> entries_;
};
