/*
 * Reads and writes an IKVFile through one buffer, a window on the file. fWindowOffset is the file
 * offset of its first byte, fValid the number of usable bytes and fPosition the next one. write()
 * marks a changed span that flush() puts back, and loading another window flushes first. With no
 * buffer, calls go straight to the file. File references are stored relative to the stream's own
 * path, and a context object keeps what is needed to open the stream again.
 */
#include "core/files/KVfstream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/KVMemory.h"

namespace {

// What a reference may hold and still be read back whole.
constexpr size_t kMaxFileRef = TKViostream::kMaxQuotedString - 1;

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

bool IsRefSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

TKVfstream::TKVfstream(IKVFile* file, int permission, unsigned long bufferSize, bool* created) {
    // kKeepPermission leaves the permissions that the caller set on the file.
    if (file && permission != kKeepPermission)
        file->SetPermissions(IKVFile::EFilePermission(permission));
    Init(file, bufferSize, created);
}

TKVfstream::TKVfstream(const char* path, int permission, unsigned long bufferSize, bool* created) {
    Init(path, permission, bufferSize, created);
}

TKVfstream::~TKVfstream() {
    // close() does not flush, so changed bytes must be written back while the file is still open.
    if (fMode & kModeWrite) flush();
    close();
    KVfree(fBuffer);
}

KVErr TKVfstream::Init(const char* path, int permission, unsigned long bufferSize, bool* created) {
    if (created) *created = false;
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    if (!file) {
        fState |= failbit;
        return kKVErrMemory;
    }
    std::string p = path ? path : "";
    if (p.size() > 1023) p.resize(1023);
    file->SetWithFullPathName(TKVStringUTF8(p), false);
    file->SetPermissions(IKVFile::EFilePermission(permission));
    return Init(static_cast<IKVFile*>(file), bufferSize, created);
}

// Opens the file and sets up an empty window. A missing file is created when writing is allowed
// and kModeMustExist is not set. Failures show both in the result and in failbit.
KVErr TKVfstream::Init(IKVFile* file, unsigned long bufferSize, bool* created) {
    bool made = false;
    KVErr err = kKVNoErr;
    if (!file) err = kKVErrMemory;
    // A first call adopts the file object; a later one points the object already held at the new
    // file. Init(path) drops its own reference on return, so fFile has to hold one itself.
    if (!err && !fFile) fFile = file;
    if (!err && fFile != file) err = fFile->SetWithFile(*file);
    if (!err) {
        IKVFile::EFilePermission perm;
        fFile->GetPermissions(perm);
        fMode = UInt8(perm);
        fFileSize = 0;
        fDirty = fLoaded = false;
        err = fFile->Open();
        if (err == kKVErrNotFound) {
            if ((fMode & kModeWrite) && !(fMode & kModeMustExist)) {
                err = fFile->CreateOnDisk();
                if (!err) {
                    made = true;
                    err = fFile->Open();
                }
            }
        }
    }
    if (!err) {
        // Reading keeps the contents, also together with writing. Writing alone empties the file.
        if (fMode & kModeRead) {
            unsigned long size = 0;
            err = fFile->GetSize(size);
            fFileSize = UInt32(size);
        } else if (fMode & kModeWrite) {
            err = fFile->SetEOF(0);
        }
    }
    if (!err && bufferSize > 0) {
        UInt32 size = bufferSize > 0x7FFFFFFF ? 0x7FFFFFFF : UInt32(bufferSize);
        while (size > 0 && !(fBuffer = static_cast<char*>(KVmalloc(size)))) size /= 2;
        // Null only after halving has brought the size down to 0; a smaller buffer than asked for
        // is accepted.
        if (!fBuffer) err = kKVErrMemory;
        fCapacity = size;
        // Nothing is read yet: fLoaded is still false, and the first read() fills the window.
        // Until then a seek within it just moves fPosition.
        fValid = std::min(fFileSize, fCapacity);
    }
    fPosition = fWindowOffset = 0;
    if (err) {
        // Created is reported only if the whole setup succeeded, even when the file was made on
        // disk.
        made = false;
        fState |= failbit;
    }
    if (created) *created = made;
    return err;
}

void TKVfstream::flush() {
    if (!fBuffer || !(fMode & kModeWrite) || !fFile || !fDirty) return;
    // Only what was written goes back: bytes of the window never read stay off the file.
    if (fDirtyTo > fDirtyFrom) {
        // With the window at 4096 and bytes 10 to 20 changed, ten bytes go to offset 4106.
        if (fFile->Seek(SInt64(fWindowOffset) + fDirtyFrom, IKVFile::kSeekFromStart) ||
            fFile->Write(fBuffer + fDirtyFrom, fDirtyTo - fDirtyFrom, nullptr))
            fState |= failbit;
    }
    // Cleared after a failed write too, so the span is not tried again; failbit is the sign of the
    // loss.
    fDirty = false;
    fDirtyFrom = fDirtyTo = 0;
}

void TKVfstream::close() {
    if (fFile) fFile->Close();
}

// One span covers all writes since the last flush, with its end exclusive: 10 to 20 and then 50 to
// 60 leave 10 to 60.
void TKVfstream::MarkDirty(UInt32 from, UInt32 to) {
    if (!fDirty) {
        fDirtyFrom = from;
        fDirtyTo = to;
    } else {
        fDirtyFrom = std::min(fDirtyFrom, from);
        fDirtyTo = std::max(fDirtyTo, to);
    }
    fDirty = true;
}

SInt64 TKVfstream::tell() {
    if (fBuffer) return SInt64(fWindowOffset) + fPosition;
    unsigned long pos = 0;
    if (fFile) fFile->GetPosition(pos);
    return SInt64(pos);
}

long TKVfstream::append(long n) {
    fFileSize += UInt32(n);
    return n;
}

void TKVfstream::synch() {
    unsigned long size = 0;
    if (fFile) fFile->GetSize(size);
    fFileSize = UInt32(size);
    // Unwritten bytes are dropped here, since LoadBuffer would otherwise flush them. Call flush()
    // first to keep them. The stream ends up at the end of the file.
    fDirty = false;
    fDirtyFrom = fDirtyTo = 0;
    LoadBuffer(fFileSize);
}

KVErr TKVfstream::SetInfo(long creator, long fileType) {
    if (!fFile) return kKVErrBadFileRef;
    APIFileInfo info;
    // The record is read first so that its other fields survive.
    KVErr err = fFile->GetFileInfo(info);
    if (err) return err;
    info.fCreator = UInt32(creator);
    info.fType = UInt32(fileType);
    return fFile->SetFileInfo(info);
}

void TKVfstream::DumpBuffer() {
    flush();
    // Must follow flush(), which still needs the old offset. The new, empty window starts right
    // after the old valid bytes.
    fWindowOffset += fValid;
    fPosition = fValid = 0;
    fDirty = false;
}

void TKVfstream::LoadBuffer(SInt64 p) {
    if (fDirty) DumpBuffer();
    if (p < 0 || p > 0xFFFFFFFFll) {
        fState |= failbit;
        return;
    }
    fWindowOffset = UInt32(p);
    fPosition = 0;
    fLoaded = true;
    // For a file of 10000 bytes and a window of 4096, p = 8192 leaves 1808 valid bytes. At or past
    // the end the window is empty but stands at p, ready for writing.
    fValid = p < fFileSize ? std::min(fCapacity, UInt32(fFileSize - p)) : 0;
    if (!fValid) return;
    unsigned long done = 0;
    if (fFile->Seek(p, IKVFile::kSeekFromStart)) {
        fValid = 0;
        fState |= eofbit;
        return;
    }
    fFile->Read(fBuffer, fValid, &done);
    fValid = UInt32(done);
}

void TKVfstream::LoadNextBuffer() {
    if (fDirty) DumpBuffer();
    // After DumpBuffer fValid is 0, so the window is not moved twice.
    fWindowOffset += fValid;
    fPosition = 0;
    fValid = fWindowOffset < fFileSize ? std::min(fCapacity, fFileSize - fWindowOffset) : 0;
    if (!fValid || fFile->Seek(fWindowOffset, IKVFile::kSeekFromStart)) {
        fValid = 0;
        fState |= failbit;
        return;
    }
    unsigned long done = 0;
    fFile->Read(fBuffer, fValid, &done);
    fValid = UInt32(done);
    fLoaded = true;
}

// Steps back so that fPosition lands on the byte just before the old window. With a capacity of
// 4096, a window at 8192 moves to 4096 with position 4095, and one at 100 moves to 0 with position
// 99.
void TKVfstream::LoadPrevBuffer() {
    if (fDirty) DumpBuffer();
    const UInt32 old = fWindowOffset;
    if (old < fCapacity) {
        fWindowOffset = 0;
        fValid = std::min(fCapacity, fFileSize);
        fPosition = old ? old - 1 : 0;
    } else {
        fWindowOffset = old - fCapacity;
        fValid = fCapacity;
        fPosition = fCapacity - 1;
    }
    unsigned long done = 0;
    if (fFile->Seek(fWindowOffset, IKVFile::kSeekFromStart)) {
        fState |= failbit;
        return;
    }
    fFile->Read(fBuffer, fValid, &done);
    fValid = UInt32(done);
    // A short read pulls the position back to the last byte that arrived.
    if (fPosition >= fValid && fValid) fPosition = fValid - 1;
    fLoaded = true;
}

void TKVfstream::read(void* buffer, unsigned long count) {
    if (!(fMode & kModeRead) || !fFile) {
        fState |= failbit;
        return;
    }
    fState = 0;
    fLastCount = 0;
    if (!fBuffer) {
        unsigned long done = 0;
        KVErr err = fFile->Read(buffer, count, &done);
        fLastCount = done;
        if (err == kKVErrEOF)
            fState |= eofbit;
        else if (err)
            fState |= failbit;
        return;
    }
    // The offset is worked out before LoadBuffer flushes, because flushing through DumpBuffer
    // moves the window.
    if (!fLoaded) LoadBuffer(SInt64(fWindowOffset) + fPosition);
    char* out = static_cast<char*>(buffer);
    unsigned long done = 0;
    while (done < count && good()) {
        if (fPosition >= fValid) {
            if (SInt64(fWindowOffset) + fValid >= fFileSize) {
                fState |= eofbit;
                break;
            }
            LoadNextBuffer();
            continue;
        }
        UInt32 n = UInt32(std::min<unsigned long>(count - done, fValid - fPosition));
        std::memcpy(out + done, fBuffer + fPosition, n);
        fPosition += n;
        done += n;
    }
    // Any short count sets eofbit, also after a failed load; fLastCount tells how much arrived.
    if (done < count) fState |= eofbit;
    fLastCount = done;
}

void TKVfstream::write(const void* buffer, unsigned long count) {
    if (!(fMode & kModeWrite) || !fFile) {
        fState |= failbit;
        return;
    }
    fState = 0;
    if (!fBuffer) {
        if (fFile->Write(buffer, count, nullptr)) fState |= failbit;
        unsigned long pos = 0;
        fFile->GetPosition(pos);
        fFileSize = std::max(fFileSize, UInt32(pos));
        return;
    }
    const char* in = static_cast<const char*>(buffer);
    while (count > 0) {
        if (fPosition >= fCapacity) {
            // DumpBuffer advances by fValid. In a new file fValid is still 0 when the first 4096
            // bytes fill the window, so without this the next block would land on the same offset.
            fValid = std::max(fValid, fPosition);
            DumpBuffer();
            if (!good()) return;
        }
        UInt32 n = UInt32(std::min<unsigned long>(count, fCapacity - fPosition));
        std::memcpy(fBuffer + fPosition, in, n);
        MarkDirty(fPosition, fPosition + n);
        fPosition += n;
        in += n;
        count -= n;
    }
    // Lets a later seek or read within the window reach the bytes just written.
    fValid = std::max(fValid, fPosition);
    fFileSize = std::max(fFileSize, fWindowOffset + fPosition);
}

// With a buffer, c replaces the previous byte in the window but is not marked as changed, so
// putback alone does not send it to the file. Without one, the file just steps back and c is not
// used.
void TKVfstream::putback(char c) {
    if (!(fMode & kModeRead) || !fFile) {
        fState |= failbit;
        return;
    }
    if (!fBuffer) {
        if (fFile->Seek(-1, IKVFile::kSeekFromCurrent)) fState |= failbit;
        return;
    }
    if (fPosition > 0) {
        fBuffer[--fPosition] = c;
    } else if (fWindowOffset == 0) {
        fState |= failbit;
    } else {
        LoadPrevBuffer();
        if (good()) fBuffer[fPosition] = c;
    }
}

void TKVfstream::seek(SInt64 offset, seek_dir dir) {
    fState = 0;
    if (!fFile) {
        fState |= failbit;
        return;
    }
    if (!fBuffer) {
        IKVFile::EFileSeekType how;
        switch (dir) {
            case beg:
                how = IKVFile::kSeekFromStart;
                break;
            case cur:
                how = IKVFile::kSeekFromCurrent;
                break;
            case end:
                how = IKVFile::kSeekFromEnd;
                // Callers count back from the end with a positive offset, while the file expects a
                // negative one.
                offset = -offset;
                break;
            default:
                return;
        }
        if (fFile->Seek(offset, how)) fState |= failbit;
        unsigned long pos = 0;
        fFile->GetPosition(pos);
        if (pos == fFileSize) fState |= eofbit;
        return;
    }
    SInt64 target;
    switch (dir) {
        case beg:
            target = offset - fWindowOffset;
            break;
        case cur:
            target = SInt64(fPosition) + offset;
            break;
        case end:
            // Like the other targets, relative to the window: 10 from the end of 1000 bytes with
            // the window at 512 gives 478.
            target = SInt64(fFileSize) - offset - fWindowOffset;
            break;
        default:
            target = 0;
            break;
    }
    const SInt64 absolute = SInt64(fWindowOffset) + target;
    if (absolute < 0) {
        fState |= failbit;
        return;
    }
    // Within the valid bytes only the position moves. Equal to fValid is allowed, and the next
    // read then loads what follows. Anything else, 0 included, goes through LoadBuffer.
    if (target > 0 && target <= SInt64(fValid))
        fPosition = UInt32(target);
    else
        LoadBuffer(absolute);
    if (absolute >= SInt64(fFileSize)) fState |= eofbit;
}

// Writes path relative to the stream's own file. From /a/b/c.doc, /a/x/y.png shares /a/, one
// folder must be left, and the result is ::x:y.png: one colon per folder left, plus the separator
// itself. A path with no shared separator is written whole.
void TKVfstream::writeFileRef(const char* path) {
    TKVStringUTF8 own;
    if (fFile) fFile->GetFileFullPathName(own);
    const std::string mine = std::string(own);
    const std::string p = path ? path : "";
    size_t common = 0;
    while (common < p.size() && common < mine.size() && SameLetter(p[common], mine[common]))
        ++common;
    size_t lastSep = std::string::npos;
    for (size_t i = 0; i < common; ++i)
        if (p[i] == '/') lastSep = i;
    std::string ref;
    if (lastSep == std::string::npos) {
        ref = p;
    } else {
        const size_t up = size_t(std::count(mine.begin() + long(lastSep) + 1, mine.end(), '/'));
        ref.assign(up, ':');
        for (size_t i = lastSep; i < p.size(); ++i) ref += IsRefSeparator(p[i]) ? ':' : p[i];
    }
    // Refused rather than cut, as readFileRef rejects longer ones.
    if (ref.size() > kMaxFileRef) {
        fState |= failbit;
        return;
    }
    writeQuotedString(ref.c_str());
}

// Turns a reference back into a full path. The buffer is emptied first, so a failure leaves an
// empty string in it.
void TKVfstream::readFileRef(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    char ref[kMaxQuotedString + 1];
    readQuotedString(ref, sizeof ref);
    if (fail()) return;
    const size_t length = std::strlen(ref);
    // A full buffer may have lost its end: such a reference is not trusted.
    std::string out;
    bool bad = length > kMaxFileRef;
    if (!bad && ref[0] != ':') {
        out = ref;
    } else if (!bad) {
        size_t colons = 0;
        while (ref[colons] == ':') ++colons;
        TKVStringUTF8 own;
        if (fFile) fFile->GetFileFullPathName(own);
        const std::string mine = std::string(own);
        const long separators = long(std::count(mine.begin(), mine.end(), '/'));
        // The first colon stands for the separator and each further one goes up a folder. For
        // ::x:y.png in /a/b/c.doc, 3 separators less 1 keep 2, giving /a/ and then /a/x/y.png. The
        // count is signed because a reference may climb past the root.
        const long keep = separators - long(colons - 1);
        if (keep < 1) {
            bad = true;
        } else {
            long seen = 0;
            size_t cut = 0;
            for (size_t i = 0; i < mine.size(); ++i)
                if (mine[i] == '/' && ++seen == keep) {
                    cut = i + 1;
                    break;
                }
            out = mine.substr(0, cut);
            for (const char* c = ref + colons; *c; ++c) out += IsRefSeparator(*c) ? '/' : *c;
        }
    }
    // The terminator needs a byte too; a path that does not fit fails instead of being cut.
    if (bad || out.size() + 1 > size) {
        fState |= failbit;
        return;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
}

TKViostreamContext* TKVfstream::GetContext() {
    TKVStringUTF8 full;
    if (fFile) fFile->GetFileFullPathName(full);
    return new TKVfstreamContext(std::string(full).c_str(), fMode, fCapacity, UInt32(tell()));
}

TKVfstreamContext::TKVfstreamContext(const char* path, UInt32 mode, UInt32 bufferSize,
                                     UInt32 position)
    : fMode(mode), fBufferSize(bufferSize), fPosition(position) {
    const size_t n = std::strlen(path) + 1;
    fPath = static_cast<char*>(KVmalloc(UInt32(n)));
    // If memory ran out fPath stays null, which CreateStream and Change allow for.
    if (fPath) std::memcpy(fPath, path, n);
}

TKVfstreamContext::~TKVfstreamContext() { KVfree(fPath); }

TKViostream* TKVfstreamContext::CreateStream() {
    TKVfstream* s = new TKVfstream(fPath ? fPath : "", int(fMode), fBufferSize);
    // Opening starts at offset 0, so the saved position is restored afterwards. The caller owns
    // the stream.
    s->seekg(fPosition, TKViostream::beg);
    return s;
}

// Kind 1 replaces the path if it equals from; kind 2, with a null from, replaces the mode with the
// UInt32 that to points at.
void TKVfstreamContext::Change(const char* from, const void* to, short kind) {
    if (kind == 1 && from && to && fPath && Rstrcmp(from, fPath) == 0) {
        const char* t = static_cast<const char*>(to);
        const size_t n = std::strlen(t) + 1;
        char* copy = static_cast<char*>(KVmalloc(UInt32(n)));
        if (!copy) return;
        std::memcpy(copy, t, n);
        // Freed only once the copy exists, so a failed allocation keeps the old path.
        KVfree(fPath);
        fPath = copy;
    } else if (kind == 2 && !from && to) {
        std::memcpy(&fMode, to, sizeof fMode);
    }
}
