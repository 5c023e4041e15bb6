/*
 * Decides whether the application may quit and runs its closing work in a fixed order. A request
 * sets can_quit and calls quit_check, which puts the question to the installed services one after
 * another; a refusal returns before the steps that follow it. were_done records that the closing
 * work has been done, so a later call skips it. finalize_application then releases what is left.
 */
#include "app/shell/QuitCheck.h"

#include "app/shell/AppleEventHandlers.h"
#include "app/shell/MainLoop.h"
#include "app/shell/PreferenceRecords.h"
#include "app/shell/StringSubstitution.h"
#include "brushes/library/CurrentBrush.h"
#include "core/resources/KVResourceFile.h"
#include "document/undo/UndoStore.h"
#include "editing/shapes/ShapeDefaults.h"
#include "effects/generative/Mosaic.h"
#include "platform/ae/AppleEvents.h"
#include "platform/resources/Resources.h"

namespace {
QuitServices gServices{};
}  // namespace

void install_quit_services(const QuitServices& services) { gServices = services; }

bool quit_check() {
    if (!can_quit) return false;
    if (gServices.close_welcome_screen) gServices.close_welcome_screen();
    if (!were_done) {
        if (gServices.movie_playing && gServices.movie_playing()) return false;
        if (doing_mosaic) return false;
        // Documents close before serialize_quit and shut_down, so a refusal here leaves the
        // preferences unwritten and the services running.
        if (gServices.close_all_documents && !gServices.close_all_documents(true)) return false;
        if (!serialize_quit()) return false;
        if (gServices.save_auto_painting) gServices.save_auto_painting();
        if (gServices.shut_down) gServices.shut_down();
        TKVResourceFile::ShutDown();
        were_done = 1;
    }
    gDoneLumivar = 1;
    return true;
}

bool application_should_terminate() {
    // Permission is lent for this one question: after a refusal it is withdrawn, and a later
    // quit_check returns false at once.
    can_quit = 1;
    if (quit_check()) return true;
    can_quit = 0;
    return false;
}

namespace {
void CMDQuit(const CMDParams&) {
    can_quit = 1;
    quit_check();
}
}  // namespace

const CommandHook kQuitCommandHooks[] = {{"CMDQuit", CMDQuit, nullptr}};
const size_t kQuitCommandHookCount = 1;

bool serialize_quit() {
    // A service that was not installed counts as consent. A refusal comes before anything is
    // written.
    if (gServices.confirm_colour_sets && !gServices.confirm_colour_sets()) return false;
    if (gServices.save_before_quit_data) gServices.save_before_quit_data();
    write_quit_data();
    return true;
}

void write_quit_data() {
    // The undo levels not written is no reason to lose the preferences and the brush.
    write_undo_max_level(UInt8(max_undo_vector & 0xFF));
    write_prefs_records();
    save_MRUB();
}

void clean_up() { clean_up_shape_defaults(); }

void finalize_application(bool run_clean_up) {
    // With run_clean_up set, clean_up_shape_defaults runs twice in this function, so it must stay
    // harmless when repeated.
    if (run_clean_up) clean_up();
    RemoveAppleEventHandlers();
    CStringSubstitution::shutdown();
    AEFlushQueuedEvents();
    // The default shape goes here too when the main loop never ran.
    clean_up_shape_defaults();
    free_mosaic_allocation();
    TKVResourceFile::ShutDown();
    CloseAllResFiles();
}
