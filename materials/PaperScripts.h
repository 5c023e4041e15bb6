// The paper in scripts: the paper change (library and paper name) and the paper settings, each
// recorded and played through its own handler.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

constexpr short kPaperChangeToken = 8;
constexpr short kGrainInvertedParameter = 4;
constexpr short kPaperScaleParameter = 7;
constexpr short kPaperContrastParameter = 124;
constexpr short kPaperBrightnessParameter = 125;
constexpr short kDirectionalGrainParameter = 151;

// The library's file name and the paper's name, to every recording channel or to one.
void rec_paper_change(ConstStr255Param library, ConstStr255Param paper);
void rec_paper_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param paper);
// The current paper and its settings, as a full recording starts from them.
void rec_paper_state_direct(session_channel* channel);

// Where a library of that file name lies, for playing a paper of another library than the
// current one; empty when it is not known.
struct PaperScriptServices {
    std::string (*library_path)(const std::string& file_name) = nullptr;
};
void install_paper_script_services(const PaperScriptServices* services);

bool proc_paper_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_paper_scripts();
