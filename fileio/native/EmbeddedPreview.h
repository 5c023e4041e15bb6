// A native file's preview for the file browser, read without opening the document: the
// thumbnail stored among the first block's records. Files here have no resource forks, so the
// stored thumbnail is the only preview. And the adapter through which the native-file framework
// reads a file with the program's own stream.
#pragma once

#include <fstream>
#include <iosfwd>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"
#include "platform/frameworks/KestrioHeaders.h"

// The stored thumbnail found by scanning the block's records from the header's resource
// section to the block's end (or the stream's): a new handle of its rectangle and pixels in
// memory order, or null. A record of total 0 or less ends the scan; a thumbnail whose
// rectangle asks for more pixels than the record holds is refused.
Handle getEmbeddedThumbnail(std::istream& in, const RIFF_Header* header);
// The picture of a thumbnail: {0, 0, height, width} and its pixels, or null when the
// thumbnail's rectangle does not fit its data.
void PixMapToPicHandle(Handle thumbnail, Handle* out);
// The preview a file's resource fork would hold: there are none here, and out is left as given.
void read_preview(const FSSpec& file, Handle& out);
// Reads the first block's header from the stream's start and gives its stored thumbnail, else
// the resource-fork preview; out is null when there is none.
void read_RIFF_preview(std::istream& in, const FSSpec& file, Handle& out);

// The framework's stream over a file stream the adapter does not own.
class CRiffDataStream final : public IDataStream {
public:
    explicit CRiffDataStream(std::fstream& stream) : stream_(stream) {}
    int read(void* buffer, int count) override;
    int write(const void* buffer, int count) override;
    void seek(int offset, std::ios::seekdir direction) override;
    long long tellg() override;
    bool fail() override;
    void clear() override;
    void release() override;

private:
    std::fstream& stream_;
};

// The height and width of a native file's first block; left as they were when the file holds
// no readable block.
void read_RIFF_size(std::fstream& file, short& height, short& width);
