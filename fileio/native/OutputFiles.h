// Opening a document's output file. A writer's bytes go to a file created exclusively beside
// the document's path (platform/files/FileReplacement) with the file type and creator asked
// for, after a check that its volume has room for them; the writer commits the stream when it
// has written everything, which renames the new file over the old one. An existing file is
// never removed first: a failed or abandoned write leaves it as it was and nothing beside it.
#pragma once

#include <future>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/core/MacTypes.h"

class canvas;
class FSFileReplacement;

// Set while opening when a file already at the path had the type and creator asked for: its
// Finder information is carried over to the new file.
extern bool save_finder_info;

constexpr OSType kLumivarCreator = FOUR_CHAR_CODE("DED1");
// The stop alert of a write that cannot be done (here: the volume lacks the room).
constexpr short kWriteFailureAlert = 20;

// The free bytes of the volume that holds a folder; false when they cannot be learnt.
typedef bool (*FreeSpaceProbe)(const std::string& folder, UInt64& free_bytes);
// Null puts back the file system's own answer (statvfs).
void set_free_space_probe(FreeSpaceProbe probe);
// The free bytes through the probe in use.
bool volume_free_space(const std::string& folder, UInt64& free_bytes);

// The output of a writer. Destroyed without a commit, it removes what it wrote.
// The bytes of an output file on their way to it: gathered in large blocks, each written at its
// place in the file while the writer fills the next; a block that starts and ends on the disk's
// block bounds goes straight to the disk, past the page cache, where the file system allows it
// (the commit flushes the file anyway, so caching what was written only costs copying it and,
// later, freeing it).
class ReplacementBuffer : public std::streambuf {
public:
    explicit ReplacementBuffer(int fd);
    ~ReplacementBuffer() override;
    ReplacementBuffer(const ReplacementBuffer&) = delete;
    ReplacementBuffer& operator=(const ReplacementBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    // Starts writing the block filled so far and hands the writer the other one.
    bool start_block();
    // Waits for the block being written; false when its write failed.
    bool settle();
    int fd_;
    char* blocks_[2] = {};
    int filling_ = 0;
    long long at_ = 0;  // where in the file the block being filled begins
    bool direct_ = false;
    bool failed_ = false;
    std::future<bool> writing_;
};

class OutputFileStream : public std::ostream {
public:
    explicit OutputFileStream(std::unique_ptr<FSFileReplacement> replacement);
    ~OutputFileStream() override;
    // Writes everything out and puts the new file in the document's place; false when the
    // stream failed or the file could not be replaced (the old one then stays).
    bool commit();

private:
    std::unique_ptr<FSFileReplacement> replacement_;
    std::unique_ptr<ReplacementBuffer> buffer_;
};

// Checks the room for |expected_size| bytes (stop alert 20 when there is too little), creates
// the new file beside the document's path with the type and creator (a message with the file's
// name when it cannot be made) and hands it out.
bool validate_file(canvas* doc, long expected_size, unsigned long file_type, unsigned long creator,
                   std::unique_ptr<FSFileReplacement>& output);
// validate_file, then the stream over the new file; null when either fails. The caller owns
// the stream.
OutputFileStream* hsave_open(canvas* doc, long expected_size, unsigned long file_type,
                             unsigned long creator);
// Files have no resource forks here: always -1, and the caller goes on without one.
short create_resfile(canvas* doc);
