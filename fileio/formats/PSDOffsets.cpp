/*
 * Keeps the lengths and row tables of a file while its data goes out, since they stand before data
 * whose coded size is not yet known. A field gets its place by a first write at the stream's
 * current position, later calls sum in memory, and Store seeks back to overwrite what was placed.
 * Init comes first, then InitLayer for a layer before InitChannel on its channels, and Store once
 * all data is out, on a stream that can seek.
 */
#include "fileio/formats/PSDOffsets.h"

#include <new>
#include <vector>

#include "platform/core/ByteOrder.h"

bool PSD_Offsets_Storage::Init(UInt16 layer_count, std::ostream* stream) {
    layer_count_ = layer_count;
    stream_ = stream;
    offsets_.reset(new (std::nothrow) PSD_Offset_Entry[size_t(kSlots) * layer_count]);
    layers_.reset(new (std::nothrow) PSD_Layer_Entry[layer_count]);
    return offsets_ && layers_;
}

bool PSD_Offsets_Storage::InitLayer(long layer, UInt16 channel_count, UInt16 rows) {
    if (!valid_layer(layer) || !layers_) return false;
    PSD_Layer_Entry& e = layers_[size_t(layer)];
    e.channels.reset(new (std::nothrow) PSD_Channel_Entry[channel_count]);
    if (!e.channels) {
        // A count of zero keeps InitChannel and Store from indexing the missing array.
        e.channel_count = 0;
        return false;
    }
    e.rows = rows;
    e.channel_count = channel_count;
    return true;
}

bool PSD_Offsets_Storage::InitChannel(long layer, long channel, const UInt16* rows, bool) {
    if (!valid_layer(layer) || !layers_ || !stream_) return false;
    PSD_Layer_Entry& l = layers_[size_t(layer)];
    if (channel < 0 || channel >= long(l.channel_count)) return false;
    PSD_Channel_Entry& c = l.channels[size_t(channel)];
    const UInt32 count = rows ? *rows : l.rows;
    c.rows.reset(new (std::nothrow) UInt16[count ? count : 1]());
    if (!c.rows) return false;
    c.count = count;
    // Taken before the zeros go out, so it marks the table's first byte.
    c.position = SInt32(stream_->tellp());
    // The table's contents are written over by Store.
    const std::vector<char> zeros(size_t(count) * 2, 0);
    stream_->write(zeros.data(), std::streamsize(zeros.size()));
    return true;
}

void PSD_Offsets_Storage::AddEntry(PSD_Offset_Entry* entry, SInt32 delta, bool) {
    if (!entry || !stream_) return;
    entry->value += delta;
    // The first call both places the field and writes the sum so far; later calls change memory
    // alone. That first call must therefore come when the stream stands where the field belongs.
    if (entry->position >= 0) return;
    entry->position = SInt32(stream_->tellp());
    UInt8 b[4];
    WriteBigEndian32(b, UInt32(entry->value));
    stream_->write(reinterpret_cast<const char*>(b), 4);
}

bool PSD_Offsets_Storage::AddToMiscEntry(SInt32 delta, bool flag) {
    AddEntry(&misc_, delta, flag);
    return true;
}

bool PSD_Offsets_Storage::AddToRlsEntry(SInt32 delta, bool flag) {
    AddEntry(&rls_, delta, flag);
    return true;
}

bool PSD_Offsets_Storage::AddToLayerEntry(long layer, long slot, SInt32 delta, bool flag) {
    if (!valid_layer(layer) || !offsets_ || slot < 0 || slot >= kSlots) return false;
    AddEntry(&offsets_[size_t(layer) * kSlots + size_t(slot)], delta, flag);
    return true;
}

bool PSD_Offsets_Storage::SetLayerCacheValue(long layer, long channel, long row, UInt16 value) {
    // The channel number doubles as the slot, so a row's length also joins the channel's total.
    // With a slot placed by a delta of 2, rows of 10 and 12 bytes bring it to 24.
    if (!AddToLayerEntry(layer, channel, value)) return false;
    PSD_Layer_Entry& l = layers_[size_t(layer)];
    if (channel >= long(l.channel_count)) return false;
    PSD_Channel_Entry& c = l.channels[size_t(channel)];
    if (!c.rows || row < 0 || row >= long(c.count)) return false;
    c.rows[size_t(row)] = value;
    return true;
}

bool PSD_Offsets_Storage::Store() {
    if (!offsets_ || !stream_) return false;
    std::ostream& out = *stream_;
    // Kept so that writing can go on at the end after the fields are filled in.
    const std::streampos back = out.tellp();
    auto put32 = [&](const PSD_Offset_Entry& e) {
        // A field that was never placed has no room in the file.
        if (e.position < 0) return;
        UInt8 b[4];
        WriteBigEndian32(b, UInt32(e.value));
        out.seekp(e.position);
        out.write(reinterpret_cast<const char*>(b), 4);
    };
    std::vector<UInt8> table;
    for (UInt16 i = 0; i < layer_count_; ++i) {
        const PSD_Layer_Entry& l = layers_[i];
        for (UInt16 c = 0; c < l.channel_count; ++c) {
            const PSD_Channel_Entry& ch = l.channels[c];
            if (ch.position < 0 || !ch.rows) continue;
            table.resize(size_t(ch.count) * 2);
            for (UInt32 r = 0; r < ch.count; ++r) WriteBigEndian16(table.data() + 2 * r, ch.rows[r]);
            out.seekp(ch.position);
            out.write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
        }
        for (int s = 0; s < kSlots; ++s) put32(offsets_[size_t(i) * kSlots + size_t(s)]);
    }
    put32(misc_);
    put32(rls_);
    out.seekp(back);
    return true;
}
