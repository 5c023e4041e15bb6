/*
 * Looks up a title and prompt for the kind, opens a one-field dialog on the current amount and
 * stores the new one only when run_field_dialog's callback reads a number within range.
 */
#include "app/dialogs/WidenDialog.h"

#include <string>

#include "app/dialogs/FieldDialog.h"
#include "app/dialogs/NumericFields.h"
#include "app/resources/IndexStrings.h"

namespace {

constexpr short kDialog = 124, kTitles = 400, kFirstTitle = 68, kFirstPrompt = 71;
enum : short { kAmount = 3, kPrompt = 5 };

}  // namespace

bool widen_amount_dialog(short kind, long largest, Fixed* amount) {
    if (!amount || kind < 0 || kind > 2 || largest < 1) return false;
    unsigned char title[256] = {0}, prompt[256] = {0};
    // Titles are strings 68 to 70 and prompts 71 to 73, so kind 2 takes 70 and 73.
    GetIndexString(title, kTitles, short(kFirstTitle + kind));
    GetIndexString(prompt, kTitles, short(kFirstPrompt + kind));
    // The shift drops the fraction: 2.5 opens as 2.
    DialogRef d = open_field_dialog(kDialog, title, kAmount, std::to_string(long(*amount >> 16)));
    if (!d) return false;
    SetDialogItemString(d, kPrompt, std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]));
    return run_field_dialog(d, [&] {
        long v = 0;
        if (!GetLongIText(d, kAmount, &v, 1, largest)) return false;
        *amount = Fixed(v << 16);
        return true;
    });
}
