// A plug-in module for the modal-dialog check: it registers the reading format "Test Dialog"
// and, when it is acquired, shows its own modal dialog with a Cancel button and runs the
// dialog's loop on the program's event pump: events of its dialog go to the dialog, all others
// to the host's modal event processing, and the progress display advances on every turn until
// Cancel is clicked (or the user cancels). It keeps what happened in its log.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginInterface.h"

namespace {

constexpr DialogItemIndex kCancel = 1;
constexpr Rect kBounds{120, 520, 230, 760};
constexpr Rect kCancelRect{70, 150, 90, 220};
constexpr int kMostTurns = 20000;

std::string g_log;
WindowRef g_dialog_window = nullptr;

void note(const std::string& line, bool quiet = false) {
    g_log += line + "\n";
    if (quiet) return;
    std::printf("test dialog: %s\n", line.c_str());
    std::fflush(stdout);
}

AIErr run_dialog(const AIUserSuite* user, const ZVTUserSuite* zvt) {
    DialogRef dialog = NewDialogWithItems(&kBounds, "Test Dialog", movableDBoxProc,
                                          {{kCancelRect, kButtonDialogItem, "Cancel", 0}}, true);
    if (!dialog) return kOutOfMemoryErr;
    g_dialog_window = GetDialogWindow(dialog);
    SelectWindow(g_dialog_window);
    zvt->EnterModalMenuState(1);
    note("dialog open");
    int updates = 0, turn = 0;
    bool cancelled = false;
    for (; turn < kMostTurns && !cancelled; ++turn) {
        EventRecord e{};
        WaitNextEvent(everyEvent, &e, 2, nullptr);
        WindowRef w = nullptr;
        const bool in_dialog = e.what == mouseDown && FindWindow(e.where, &w) == inContent && w == g_dialog_window;
        if (in_dialog) {
            DialogRef hit = nullptr;
            DialogItemIndex item = 0;
            if (DialogSelect(&e, &hit, &item) && item == kCancel) {
                note("Cancel reached the module");
                cancelled = true;
            }
        } else {
            int16_t menu_item = 0;
            int32_t changed = 0;
            zvt->ProcessModalEvent(&e, dialog, &menu_item, &changed);
            // Updates of the program's windows that are no dialogs (the document's among them).
            WindowRef updated = e.what == updateEvt ? reinterpret_cast<WindowRef>(uintptr_t(e.message)) : nullptr;
            if (updated && updated != g_dialog_window && !GetDialogFromWindow(updated)) {
                ++updates;
                note("update of a program window: " + std::to_string(updates), updates > 3);
            }
            if (e.what == keyDown) note("menu key answered: " + std::to_string(menu_item));
            if (e.what == mouseDown) note("click outside the dialog handled");
        }
        user->UpdateProgress(turn % 1000, 1000);
        if (user->Cancel()) {
            note("the user cancelled");
            cancelled = true;
        }
    }
    user->CloseProgress();
    zvt->ExitModalMenuState();
    DisposeDialog(dialog);
    g_dialog_window = nullptr;
    note(cancelled ? "dialog closed" : "dialog ran out of turns");
    return cancelled ? kUserStopErr : kCantErr;
}

AIErr dialog_main(const char* selector, void* message) {
    const std::string s = selector;
    auto* head = static_cast<AIPluginMessage*>(message);
    if (s == ai_selector::kStartup) {
        note(s);
        const void* suite = nullptr;
        if (head->basic->AcquireSuite("AI File Format Suite", 4, &suite) != kNoErr || !suite) return kNoErr;
        const AIPlatformAddFileFormatData data{uint32_t(ai_code("EPSF"))};
        return static_cast<const AIFileFormatSuite*>(suite)->AddFileFormat(head, L"Test Dialog", &data,
                                                                            kFileFormatRead, nullptr);
    }
    if (s == ai_selector::kGoFileFormat) {
        const void* user = nullptr;
        const void* zvt = nullptr;
        if (head->basic->AcquireSuite("AI User Suite", 2, &user) != kNoErr ||
            head->basic->AcquireSuite("AI ZVT User Suite", 1, &zvt) != kNoErr)
            return kNoErr;
        return run_dialog(static_cast<const AIUserSuite*>(user), static_cast<const ZVTUserSuite*>(zvt));
    }
    return kNoErr;
}

AI_Integrated_Plugin registration(dialog_main);

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* test_dialog_log() { return g_log.c_str(); }
extern "C" __attribute__((visibility("default"))) void* test_dialog_window() { return g_dialog_window; }
