#include "fileio/native/OutputFiles.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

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

namespace {
// Blocks large enough that a write's fixed cost is small against copying its bytes, small enough
// that the first reaches the disk soon; a few in hand so that the thread always has one waiting.
constexpr size_t kBlockBytes = size_t(1) << 20, kBlocks = 4;

// Blocks of streams that have ended, kept for the next one: fresh blocks would be faulted in and
// cleared page by page while the first rows wait, and handed back to the system after. Never
// destroyed, so that a stream ending at exit still finds it.
struct SpareBlocks {
    std::mutex lock;
    std::vector<char*> blocks;
};
SpareBlocks& spare_blocks() {
    static SpareBlocks* spare = new SpareBlocks;
    return *spare;
}

char* take_block() {
    SpareBlocks& spare = spare_blocks();
    {
        std::lock_guard<std::mutex> hold(spare.lock);
        if (!spare.blocks.empty()) {
            char* b = spare.blocks.back();
            spare.blocks.pop_back();
            return b;
        }
    }
    return static_cast<char*>(::operator new(kBlockBytes, std::nothrow));
}

void give_block(char* b) {
    SpareBlocks& spare = spare_blocks();
    {
        std::lock_guard<std::mutex> hold(spare.lock);
        if (spare.blocks.size() < kBlocks) {
            spare.blocks.push_back(b);
            return;
        }
    }
    ::operator delete(b);
}

bool write_all(int fd, const char* bytes, size_t n, long long at) {
    for (size_t done = 0; done < n;) {
        const ssize_t w =
            pwrite(fd, bytes + done, n - done, off_t(at + static_cast<long long>(done)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

// Writes a block at its place and starts it on its way to the disk without waiting for it: the
// commit's flush waits for it and reports any failure of it.
bool write_block(int fd, const char* bytes, size_t n, long long at) {
    if (!write_all(fd, bytes, n, at)) return false;
    sync_file_range(fd, off_t(at), off_t(n), SYNC_FILE_RANGE_WRITE);
    return true;
}
}  // namespace

ReplacementBuffer::ReplacementBuffer(int fd) : fd_(fd) {
    for (size_t i = 0; i < kBlocks; ++i)
        if (char* b = take_block()) owned_.push_back(b);
    free_.assign(owned_.begin(), owned_.end());
    if (!free_.empty()) {
        setp(free_.back(), free_.back() + kBlockBytes);
        free_.pop_back();
    }
}

ReplacementBuffer::~ReplacementBuffer() {
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;  // what is still queued belongs to a file about to be removed
        }
        changed_.notify_all();
        writer_.join();
    }
    for (char* b : owned_) give_block(b);
}

void ReplacementBuffer::write_blocks() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return closing_ || !queued_.empty(); });
        if (closing_) return;
        const Block block = queued_.front();
        queued_.pop_front();
        writing_ = true;
        const bool skip = failed_;
        hold.unlock();
        const bool written = skip || write_block(fd_, block.bytes, block.size, block.at);
        hold.lock();
        writing_ = false;
        failed_ = failed_ || !written;
        free_.push_back(block.bytes);
        changed_.notify_all();
    }
}

bool ReplacementBuffer::settle() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return queued_.empty() && !writing_; });
    return !failed_;
}

bool ReplacementBuffer::start_block(bool full) {
    if (fd_ < 0 || !pbase()) return false;
    const size_t n = size_t(pptr() - pbase());
    if (n && full && !writer_.joinable() && !threadless_) {
        try {
            writer_ = std::thread([this] { write_blocks(); });
        } catch (const std::system_error&) {
            threadless_ = true;  // every block is written here and now
        }
    }
    if (!writer_.joinable()) {
        if (n && !write_block(fd_, pbase(), n, at_)) failed_ = true;
        if (failed_) return false;
        at_ += static_cast<long long>(n);
        setp(pbase(), pbase() + kBlockBytes);
        return true;
    }
    std::unique_lock<std::mutex> hold(lock_);
    if (failed_) return false;
    if (!n) return true;
    queued_.push_back(Block{pbase(), n, at_});
    changed_.notify_all();
    changed_.wait(hold, [this] { return !free_.empty() || failed_; });
    if (failed_) return false;
    at_ += static_cast<long long>(n);
    setp(free_.back(), free_.back() + kBlockBytes);
    free_.pop_back();
    return true;
}

ReplacementBuffer::int_type ReplacementBuffer::overflow(int_type c) {
    if (!start_block(true)) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int ReplacementBuffer::sync() { return start_block(false) && settle() ? 0 : -1; }

ReplacementBuffer::pos_type ReplacementBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                       std::ios_base::openmode which) {
    const long long here = at_ + (pptr() - pbase());
    // Asking where the writer is keeps the block.
    if (dir == std::ios_base::cur && off == 0) return pos_type(off_type(here));
    if (!(which & std::ios_base::out) || sync() != 0) return pos_type(off_type(-1));
    long long to = off;
    if (dir == std::ios_base::cur) {
        to += here;
    } else if (dir == std::ios_base::end) {
        const off_t end = lseek(fd_, 0, SEEK_END);
        if (end < 0) return pos_type(off_type(-1));
        to += end;
    }
    if (to < 0) return pos_type(off_type(-1));
    at_ = to;
    return pos_type(off_type(to));
}

ReplacementBuffer::pos_type ReplacementBuffer::seekpos(pos_type pos,
                                                       std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

OutputFileStream::OutputFileStream(std::unique_ptr<FSFileReplacement> replacement)
    : std::ostream(nullptr), replacement_(std::move(replacement)) {
    if (replacement_ && replacement_->Descriptor() >= 0)
        buffer_.reset(new (std::nothrow) ReplacementBuffer(replacement_->Descriptor()));
    rdbuf(buffer_.get());  // without one the stream is bad from the start
}

OutputFileStream::~OutputFileStream() = default;

bool OutputFileStream::commit() {
    if (!replacement_ || !buffer_) return false;
    flush();
    if (!good()) return false;
    const bool replaced = replacement_->Commit() == noErr;
    replacement_.reset();
    return replaced;
}

bool output_room_for(const std::string& folder, UInt64 needed) {
    UInt64 free_bytes = 0;
    if (!g_free_space(folder, free_bytes) || needed <= free_bytes) return true;
    if (document_services().stop_message_alert)
        document_services().stop_message_alert(kWriteFailureAlert);
    return false;
}

void say_file_not_created(const std::string& path) {
    if (!document_services().show_message) return;
    const size_t slash = path.rfind('/');
    document_services().show_message(
        Vexlo::Lumivar::Framework::String::Table::instance().getString(
            L"Error Messages", L"File could not be created"),
        TKVStringUTF8(slash == std::string::npos ? path : path.substr(slash + 1)));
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
    if (!output_room_for(std::string(folder), needed)) return false;

    auto replacement = std::make_unique<FSFileReplacement>(std::string(path));
    if (replacement->Begin(true) != noErr) {
        say_file_not_created(std::string(path));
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
