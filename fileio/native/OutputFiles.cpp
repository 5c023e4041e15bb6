#include "fileio/native/OutputFiles.h"

#include <sys/statvfs.h>

#include "core/files/KVFile.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "framework/strings/StringTable.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/Resources.h"

bool save_finder_info = false;

namespace {

bool statvfs_free_space(const std::string& folder, UInt64& free_bytes) {
    struct statvfs vfs;
    if (statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0) return false;
    free_bytes = UInt64(vfs.f_bavail) * UInt64(vfs.f_frsize);
    return true;
}

FreeSpaceProbe g_free_space = statvfs_free_space;

// A counted file object aimed at a path, released when it goes.
struct FileObject {
    explicit FileObject(const TKVStringUTF8& path) {
        TKVFile::Create(&file);
        if (file) file->SetWithFullPathName(path, false);
    }
    ~FileObject() {
        if (file) file->Release();
    }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    TKVFile* file = nullptr;
};

}  // namespace

bool volume_free_space(const std::string& folder, UInt64& free_bytes) {
    return g_free_space(folder, free_bytes);
}

void set_free_space_probe(FreeSpaceProbe probe) {
    g_free_space = probe ? probe : statvfs_free_space;
}

OutputFileStream::OutputFileStream(std::unique_ptr<FSFileReplacement> replacement)
    : replacement_(std::move(replacement)) {
    if (replacement_)
        open(replacement_->TemporaryPath(), std::ios::out | std::ios::binary | std::ios::trunc);
}

OutputFileStream::~OutputFileStream() = default;

bool OutputFileStream::commit() {
    if (!replacement_ || !is_open()) return false;
    flush();
    const bool written = good();
    close();
    if (!written || fail()) return false;
    const bool replaced = replacement_->Commit() == noErr;
    replacement_.reset();
    return replaced;
}

bool validate_file(canvas* doc, long expected_size, unsigned long file_type, unsigned long creator,
                   std::unique_ptr<FSFileReplacement>& output) {
    save_finder_info = false;
    output.reset();
    if (!doc) return false;
    const TKVStringUTF8 path = doc->getFullPathPOSIX();
    FileObject old(path);
    if (!old.file) return false;
    // The old file stays until the new one replaces it, so the new one needs all its room.
    const UInt64 needed = expected_size < 0 ? UInt64(0) - UInt64(expected_size) : UInt64(expected_size);
    APIFileInfo old_info;
    if (old.file->Exists() && old.file->GetFileInfo(old_info) == 0)
        save_finder_info = old_info.fType == file_type && old_info.fCreator == creator;

    TKVStringUTF8 folder;
    old.file->GetPathName(folder);
    UInt64 free_bytes = 0;
    if (g_free_space(std::string(folder), free_bytes) && needed > free_bytes) {
        if (document_services().stop_message_alert)
            document_services().stop_message_alert(kWriteFailureAlert);
        return false;
    }

    auto replacement = std::make_unique<FSFileReplacement>(std::string(path));
    if (replacement->Begin() != noErr) {
        if (document_services().show_message) {
            TKVStringUTF8 name;
            old.file->GetFileName(name);
            document_services().show_message(
                Vexlo::Lumivar::Framework::String::Table::instance().getString(
                    L"Error Messages", L"File could not be created"),
                name);
        }
        return false;
    }
    FileObject made(TKVStringUTF8(replacement->TemporaryPath()));
    APIFileInfo info;
    if (save_finder_info) {
        info = old_info;
    } else if (!made.file || made.file->GetFileInfo(info) != 0) {
        info = APIFileInfo{};
    }
    // Only the Finder information goes over: the new file keeps its own dates.
    info.fCreationTime = info.fModificationTime = TKVSystemTime{};
    info.fType = UInt32(file_type);
    info.fCreator = UInt32(creator);
    if (made.file) made.file->SetFileInfo(info);
    output = std::move(replacement);
    return true;
}

OutputFileStream* hsave_open(canvas* doc, long expected_size, unsigned long file_type,
                             unsigned long creator) {
    std::unique_ptr<FSFileReplacement> replacement;
    if (!validate_file(doc, expected_size, file_type, creator, replacement)) return nullptr;
    auto* stream = new (std::nothrow) OutputFileStream(std::move(replacement));
    if (stream && !stream->good()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

short create_resfile(canvas*) { return kResFileNotOpened; }
