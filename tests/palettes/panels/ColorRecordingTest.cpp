// Colour changes recorded into scripts.
#include <gtest/gtest.h>

#include "brushes/library/CurrentBrush.h"
#include "palettes/panels/ColorRecording.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

TEST(ColorRecording, TheColourTokenReachesTheRecordingChannels) {
    session_channel* all = token_start(0, 1);
    session_channel* one = token_start(0, 1);
    ASSERT_TRUE(all && one);
    // Only this channel takes the broadcast from rec_color_change; the other has no such flag and
    // gets just the colour addressed to it.
    all->flags |= kChannelReceivesBroadcast;
    changed_mask = 0;
    rec_color_change(1, 0x00123456);
    rec_color_change_direct(one, 0, 0x00ABCDEF);
    rec_color_change_direct(nullptr, 0, 0);
    EXPECT_EQ(changed_mask, 3u);
    changed_mask = 0;
    // Big-endian fields: the fourth byte is the call's primary or background argument, the 12
    // equals the whole token's length, and the colour comes last.
    const UInt8 primary[] = {0, 7, 0, 1, 0, 0, 0, 12, 0x00, 0x12, 0x34, 0x56};
    const UInt8 background[] = {0, 7, 0, 0, 0, 0, 0, 12, 0x00, 0xAB, 0xCD, 0xEF};
    // Capacity less room is the bytes written, so 12 means exactly one token; a second would make
    // 24.
    ASSERT_EQ(all->capacity - all->room, 12);
    ASSERT_EQ(one->capacity - one->room, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(reinterpret_cast<UInt8*>(*all->buffer)[i], primary[i]) << i;
        EXPECT_EQ(reinterpret_cast<UInt8*>(*one->buffer)[i], background[i]) << i;
    }
    kill_all_sessions();
}

}  // namespace
