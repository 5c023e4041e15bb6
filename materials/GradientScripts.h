// Gradients in scripts: the gradient change (library and gradient name, token 107), the whole
// gradient carried so that a script can recreate it (token 166), the capture (token 120) and
// the gradient options (type, order, angle and spirality, token 121), each with its five modes
// and recorders; and the guarantee that a library holds a gradient a played script names.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

constexpr short kGradationToken = 107, kGradationBodyToken = 166, kCaptureGradationToken = 120,
                kGradationOptionsToken = 121;
constexpr short kScriptLibraryFailedAlert = 340, kScriptGradientMissingAlert = 341;

// What playback asks of the program above, installed at start-up; null entries decline.
struct GradientScriptServices {
    // The user's copy of the default gradient library; empty when it cannot be had.
    std::string (*default_library)() = nullptr;
    // The default file names of the settings and presets files (kept for old scripts).
    std::string (*settings_file_name)() = nullptr;
    std::string (*presets_file_name)() = nullptr;
    // The current key of a legacy gradient name; empty when it is none.
    std::string (*legacy_key)(const std::string& name) = nullptr;
    // Stop alert with ^0 and ^1 set.
    void (*stop_alert_params)(short alert, const std::string& first, const std::string& second) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
};
void install_gradient_script_services(const GradientScriptServices* services);

// The library-name translations of scripts, in place.
void Preprocess_ramp_library(unsigned char* name);
void Mac2Common_ramp_library(unsigned char* name);
void Common2Mac_ramp_library(unsigned char* name);
// A library name a script may carry: one path component, no "/" or NUL, not starting with ".".
bool plain_library_name(ConstStr255Param name);
bool is_legacy_gradation(unsigned char* name);
bool pre_ver7_script_playing(const void* state);

// Makes sure the library (the default one, the current one or a file of that name beside the
// current library) holds a gradient of the name; unless quiet, data (a record in memory order,
// checked first) is added under the name with an id of 1024 or more, the library made when it is
// missing. False when it does not hold one afterwards.
bool assure_gradation(bool quiet, ConstStr255Param library, unsigned char* name, Handle data);

void rec_gradation_change(ConstStr255Param library, ConstStr255Param name);
void rec_gradation_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name);
void rec_capture_gradation(ConstStr255Param name);
void rec_gradation_options();
void rec_gradation_options_direct(session_channel* channel);
// The current gradient and its options, as a full recording starts from them.
void rec_gradation_state_direct(session_channel* channel);

bool proc_gradation_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_gradation_body(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_capture_gradation(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_gradation_options(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_gradient_scripts();
