// Whether the program may quit, what it saves when it does, and the order of shut-down.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "commands/table/CommandParams.h"

// What the quit check asks of the subsystems above the shell; each may be null (nothing to
// close, never refuses, nothing to save). Installed at start-up.
struct QuitServices {
    void (*close_welcome_screen)();
    bool (*movie_playing)();
    // Closes every document, offering to save them; false when the user refused.
    bool (*close_all_documents)(bool offer_to_save);
    // Asks about unsaved colour-set changes; false when the user refused.
    bool (*confirm_colour_sets)();
    // What is saved at quit before the quit data, in order.
    void (*save_before_quit_data)();
    // The auto-painting styles.
    void (*save_auto_painting)();
    // The services shut down once the program is quitting, in order.
    void (*shut_down)();
};
void install_quit_services(const QuitServices& services);

// True when the program is quitting (the quit flag is set), false when quitting is refused.
// Callers set can_quit just before calling it.
bool quit_check();
// The window system's request to end the program (a main window closed, the session ending):
// through the quit check; refused, the gate is closed again.
bool application_should_terminate();
// The Quit command's handler row, installed with the other command hooks.
extern const CommandHook kQuitCommandHooks[];
extern const size_t kQuitCommandHookCount;
// False when the user cancels the saving of unsaved colour-set changes.
bool serialize_quit();
// Writes what quitting keeps; a settings folder it could not write into is told as below.
void write_quit_data();
// Tells the user once in the run, with the folder's name, that settings could not be kept
// there (not at all when the folder was named already as one where work was not kept); the
// program goes on. While held, the folders are kept and told together, in one alert,
// when the hold ends: the quit holds them from its first write to the program's end.
void tell_settings_not_kept(const std::string& folder);
void hold_settings_not_kept();
void tell_held_settings_not_kept();
// Ends a resource write batch the quit began; a file not replaced is told as settings not kept.
void end_settings_batch();
// The alert's text: what is wrong in the folder when it can be seen (the folder missing or no
// folder, a folder in the place of the settings file), else to check that the folder can be
// written and has room. Read from the program's own strings.
std::string settings_not_kept_text(const std::string& folder);
// For several folders, each named (its middle cut out where the alert has no room for it).
std::string settings_not_kept_text(const std::vector<std::string>& folders);
// Disposes of what the start-up made for the main loop.
void clean_up();
// Tears the process-wide singletons down in their order; the steps are reported to the start-up
// observer as stage 3.
struct StartUpStep;
std::span<const StartUpStep> finalize_statics_steps();
void finalize_statics();
// The last shut-down step, after the main loop or instead of it.
void finalize_application(bool run_clean_up);
