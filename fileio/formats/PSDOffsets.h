// The lengths a layered '8BPS' file puts before data that is coded as it is written: where each
// such field lies, a placeholder written there, the value summed while the data goes out, and
// every value written back in place at the end.
#pragma once

#include <memory>
#include <ostream>

#include "platform/core/MacTypes.h"

class PSD_Offsets_Storage {
public:
    struct PSD_Offset_Entry {
        SInt32 position = -1;
        SInt32 value = 0;
    };
    struct PSD_Channel_Entry {
        SInt32 position = -1;
        UInt32 count = 0;
        std::unique_ptr<UInt16[]> rows;
    };
    struct PSD_Layer_Entry {
        UInt16 rows = 0;
        UInt16 channel_count = 0;
        std::unique_ptr<PSD_Channel_Entry[]> channels;
    };
    static constexpr int kSlots = 6;

    bool Init(UInt16 layer_count, std::ostream* stream);
    bool InitLayer(long layer, UInt16 channel_count, UInt16 rows);
    // rows: the table's row count, or null for the layer's default.
    bool InitChannel(long layer, long channel, const UInt16* rows, bool swap);
    bool AddToMiscEntry(SInt32 delta, bool flag = false);
    bool AddToRlsEntry(SInt32 delta, bool flag = false);
    bool AddToLayerEntry(long layer, long slot, SInt32 delta, bool flag = false);
    bool SetLayerCacheValue(long layer, long channel, long row, UInt16 value);
    void AddEntry(PSD_Offset_Entry* entry, SInt32 delta, bool flag = false);
    bool Store();

    long CurLayer() const { return current_layer_; }
    void NextLayer() { ++current_layer_; }
    void CurLayerReset() { current_layer_ = 0; }
    long CurChannel() const { return current_channel_; }
    void NextChannel() { ++current_channel_; }
    void CurChannelReset() { current_channel_ = -1; }

    const PSD_Offset_Entry& misc() const { return misc_; }
    const PSD_Offset_Entry& layer_info() const { return rls_; }
    const PSD_Offset_Entry* layer_offsets() const { return offsets_.get(); }

private:
    bool valid_layer(long layer) const { return layer >= 0 && layer < long(layer_count_); }
    PSD_Offset_Entry misc_, rls_;
    std::unique_ptr<PSD_Offset_Entry[]> offsets_;
    std::unique_ptr<PSD_Layer_Entry[]> layers_;
    std::ostream* stream_ = nullptr;
    UInt16 layer_count_ = 0;
    long current_layer_ = -1, current_channel_ = -1;
};
