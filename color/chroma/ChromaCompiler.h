// ChromaScript, the program's channel-expression language: a line of elements (channels,
// colours, positions, random sources, constants, named temporaries, operators, punctuation and
// functions) compiled by operator precedence into a short list of vector instructions that the
// evaluator runs over whole rows of pixels. The element catalogue that fills the editor's five
// lists is data: the rows of resource 'CSEL' 16400, their labels string list 13. Main thread
// only: the compiler's tables are process-wide and reused by every compile.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

// One element of a list or of the line; its code alone decides what the compiler does.
struct element {
    UInt8 selected = 0;
    UInt8 list = 0;   // 0 operands, 1 operators and punctuation, 2 functions, 3 constants, 4 temporaries
    SInt16 code = 0;  // 0 ... 90; 91 and above are skipped
    SInt16 value = 0; // a constant's value, 4096 = 1.0
    unsigned char label[32] = {0};  // Pascal string; names a temporary
};

enum : UInt16 { kFirstPicture = 0x8000, kSecondPicture = 0x4000 };

struct channel_operand {
    UInt8 kind = 0;   // 1 ... 44
    UInt8 slot = 0;   // vector slot
    UInt16 flags = 0; // kFirstPicture, kSecondPicture or 0
    SInt16 value = 0; // the constant of kind 15
};

struct channel_operation {
    SInt16 opcode = 0;
    SInt16 argc = 0;  // 0 ... 3
    channel_operand dst;
    channel_operand src[3];
};

enum : short {
    kChromaLabels = 13,     // string list of the element labels
    kChromaErrors = 12,     // string list of the compile and run errors
    kChromaCatalogue = 16400,
    kChromaMaxInstructions = 64,
    kChromaMaxFrames = 32,
    kChromaMaxSlots = 256,
    kChromaFrameValues = 10,
    // Errors of the line.
    kErrTooManyOperands = 4,
    kErrAssignOperands = 5,
    kErrArithmeticOperands = 6,
    kErrCompoundOperands = 7,
    kErrTooManyOperators = 9,
    kErrArgumentCount = 10,
    kErrResultNowhere = 11,
    kErrNotOneValue = 12,
    kErrNoSecondPicture = 13,
    kErrTemporaryUnset = 14,
    // The line is beyond the compiler's fixed sizes.
    kErrTooManyInstructions = 15,
    kErrTooDeep = 16,
    kErrTooManySlots = 17,
    kErrUnmatchedClose = 18,
};

// Opcode flags: bit 0 the result goes into the destination's slot, bit 1 it is stored through
// the destination.
extern const UInt8 chanop_flags[30];
// The label index of each code, 0 for codes no list offers.
extern const UInt8 token_to_index[91];

// A compile error and the index of the element of the line it was raised at (the line's length
// for one found at its end, -1 for one raised by a run).
struct chroma_error {
    short number = 0;
    int element = 0;
};

// How errors reach the user: while the editor is open it draws them under their elements;
// otherwise they become caution alerts (alert 6 with the text as parameter). Installed at
// start-up; null reports nothing.
using chroma_error_reporter = void (*)(short number, int element);
void install_chroma_error_reporter(chroma_error_reporter reporter);
// Reports error n at the element being compiled (or at `element` for run-time errors).
void localerror(short n);
void chroma_run_error(short n);

// Compiles the line. True when no error was reported; the code list then stays valid until the
// next compile. An empty line gives count 0, no code and success.
bool parse2(const std::vector<element>& line, const channel_operation** code, short* count);
// The errors of the last compile (and of the last run), in order.
const std::vector<chroma_error>& chroma_errors();

// The editor's five lists, built from the catalogue rows and labels of the current resources.
struct chroma_lists {
    std::vector<element> list[5];
};
// False when the catalogue resource is missing or damaged (the lists are then empty).
bool init_the_lists(chroma_lists* lists);
void term_the_lists(chroma_lists* lists);
// An element of a code with its value and a label (a C string).
element make_element(SInt16 code, SInt16 value = 0, const char* label = "");
