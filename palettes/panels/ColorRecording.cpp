/*
 * Writes colour changes as script tokens, a header followed by the colour as one long. Current and
 * background changes also set their bit in changed_mask; paper changes do not.
 */
#include "palettes/panels/ColorRecording.h"

#include "brushes/library/CurrentBrush.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kColorToken = 7;
constexpr UInt32 kPrimaryChanged = 1, kSecondaryChanged = 2;

void write(session_channel* channel, short primary, UInt32 rgb) {
    const token_writer out{channel};
    const token_header h{kColorToken, SInt16(primary ? 1 : 0), 12};
    out.put(&h, sizeof h, kElementHeader);
    out.s32(SInt32(rgb));
    changed_mask |= primary ? kPrimaryChanged : kSecondaryChanged;
}

}  // namespace

void rec_color_change(short primary, UInt32 rgb) { write(nullptr, primary, rgb); }

void rec_color_change_direct(session_channel* channel, short primary, UInt32 rgb) {
    // A null channel stands for every recording channel in write, so it is turned away here.
    if (channel) write(channel, primary, rgb);
}

void rec_set_paper_color(UInt32 rgb) {
    const token_writer out{nullptr};
    const token_header h{294, 0, 12};
    out.put(&h, sizeof h, kElementHeader);
    out.s32(SInt32(rgb));
}
