// The cloning commands: Clone makes a flattened copy of the current document in a new one and
// makes the current one its clone source; Quick Clone then readies the copy for painting from
// the source by the four quick-clone preferences; Clone Open makes the current document the
// source and opens a file to paint on. Each is recorded and played from scripts.
#pragma once

#include <cstddef>
#include <string>

#include "commands/table/CommandParams.h"
#include "core/KVStringUTF8.h"

class canvas;
class picture;
struct session_channel;
struct token_header;

namespace Vexlo::Lumivar::Tools {

constexpr short kQuickCloneToken = 336, kCloneOpenToken = 56, kCloneToken = 58;
// Bits of the quick-clone preference byte.
constexpr UInt8 kQuickCloneClearImage = 1, kQuickCloneTracingPaper = 2, kQuickCloneSwitchBrush = 4,
                kQuickCloneColor = 8;

void CMDClone(const CMDParams& params);
void CMDCloneOpen(const CMDParams& params);
void CMDQuickClone(const CMDParams& params);

void quick_clone(bool clearImage, bool tracingPaper, bool switchBrush, bool cloneColor);
void do_clone();
// Opens the file at the path (the open dialog asks when null) to paint on from the current
// document.
void clone_open(const TKVStringUTF8* path, bool scripted);
// The document a played name opens: within the script's folder, null for a name with "/" or
// "..", an empty one or no folder.
bool clone_open_path(const std::string& folder, const std::string& name, std::string& out);
bool create_clone(canvas*& clone, canvas*& source);
// The template's "%s" replaced by the name, cut to 31 characters around "..." when longer.
void create_clone_filename(const TKVStringUTF8& name, TKVStringUTF8& out);
void clone_copy_composited(canvas* clone, canvas* source, short block, unsigned long* buffer);
// A scan buffer of block × block pixels, block halved until it can be had; false at none.
bool create_scan_buffer(short& block, unsigned long*& buffer);

void rec_quick_clone();
void rec_clone();
void rec_clone_open(const std::string& name);
bool proc_quick_clone(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_clone(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_clone_open(short mode, session_channel* c, token_header* h, char** text, bool alt);

// What the commands ask of the subsystems above them, installed at start-up.
struct CloneCommandServices {
    UInt8 (*quick_clone_prefs)() = nullptr;
    // The clone name's template (with one "%s") and the copy's progress title.
    TKVStringUTF8 (*clone_name_template)() = nullptr;
    TKVStringUTF8 (*copy_progress_title)() = nullptr;
    void (*stop_alrt)(short id) = nullptr;
    void (*stop_alert)(short index) = nullptr;
    // Opens the file as a document window (asking when null); false when none was opened.
    bool (*open_file)(const TKVStringUTF8* path, bool scripted) = nullptr;
    void (*toggle_tracing_paper)(bool force) = nullptr;
    void (*make_clone_source)(canvas* source) = nullptr;
};
void install_clone_command_services(const CloneCommandServices& services);
void install_clone_command_scripts();

}  // namespace Vexlo::Lumivar::Tools

extern const CommandHook kToolCommandHooks[];
extern const size_t kToolCommandHookCount;
