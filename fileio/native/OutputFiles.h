// Opening a document's output file. A writer's bytes go to a file created exclusively beside
// the document's path (platform/files/FileReplacement) with the file type and creator asked
// for, after a check that its volume has room for them; the writer commits the stream when it
// has written everything, which renames the new file over the old one. An existing file is
// never removed first: a failed or abandoned write leaves it as it was and nothing beside it.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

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
// The bytes of an output file on their way to it: gathered in blocks, which a thread of the
// stream's own writes in order, each at its place in the file, while the caller fills the next;
// each written block is started on its way to the disk at once (through the page cache: writes
// started so keep many requests in flight, where direct writes one at a time left the disk idle
// between them), so the disk is kept busy while the rest is made and the commit's flush finds
// little left to wait for. A file that fits in one block is written on the caller's thread.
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
    struct Block {
        char* bytes;
        size_t size;
        long long at;  // where in the file it goes
    };
    // Hands the block filled so far on (to the thread once one is running or |full|, else
    // writes it here) and starts filling a free one; false once a write failed.
    bool start_block(bool full);
    // Waits until every block handed on is in the file; false when a write failed.
    bool settle();
    // The thread's loop: the blocks handed on, in order.
    void write_blocks();
    int fd_;
    std::vector<char*> owned_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Block> queued_;  // handed on, not yet taken by the thread
    std::vector<char*> free_;
    bool writing_ = false;  // the thread holds a block
    bool closing_ = false;
    bool failed_ = false;
    bool threadless_ = false;  // no thread could be started
    std::thread writer_;
    long long at_ = 0;  // where in the file the block being filled begins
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

// Whether the folder's volume has room for |needed| bytes: stop alert 20 when it has not (a
// volume that cannot say is taken to have room).
bool output_room_for(const std::string& folder, UInt64 needed);
// The message that the file at |path| could not be created, naming it.
void say_file_not_created(const std::string& path);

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
