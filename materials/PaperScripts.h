// The paper in scripts: the paper change (library and paper name), the whole paper carried so
// that a script can add it where it is missing, the paper origin and the paper settings, each
// recorded and played through its own handler.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

constexpr short kPaperChangeToken = 8, kPaperBodyToken = 165, kGrainPositionToken = 86;
constexpr short kGrainInvertedParameter = 4;
constexpr short kPaperScaleParameter = 7;
constexpr short kPaperContrastParameter = 124;
constexpr short kPaperBrightnessParameter = 125;
constexpr short kDirectionalGrainParameter = 151;

// The library's file name and the paper's name, to every recording channel or to one; a
// recording kept self-contained gets the paper's whole record before it.
void rec_paper_change(ConstStr255Param library, ConstStr255Param paper);
void rec_paper_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param paper);
void rec_grain_position_change(SInt16 operation, SInt16 row, SInt16 column);
// The current paper and its settings, as a full recording starts from them.
void rec_paper_state_direct(session_channel* channel);

// Where a library of that file name lies, for playing a paper of another library than the
// current one; empty when it is not known.
struct PaperScriptServices {
    std::string (*library_path)(const std::string& file_name) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
};
void install_paper_script_services(const PaperScriptServices* services);

bool proc_paper_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_paper_scripts();
