// The weaving pattern language: a short text such as "1-8 -> 400" expands to a string of
// symbols of an alphabet installed beforehand. Runs step through a cyclic window of positions
// 1 to 8 of the alphabet. A scanner, an operator-precedence parser and an expander; no I/O.
// Every failure has its message number (items of string list 1); notes 434 to 442 are
// warnings whose truncated result is kept.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// The threading and treadling alphabet: "." is position 0, "1" to "9" 1 to 9, "0" 10, "A" 11.
extern const char kShaftAlphabet[];

// Message numbers of the language.
enum PatternMessage : short {
    kPatNoFrame = 416, kPatEmpty = 417, kPatManyOperands = 418, kPatNoOperand = 419,
    kPatNoLeftWhenReduced = 420, kPatEmptyParens = 421, kPatManyInParens = 422,
    kPatNoFrameAtEnd = 423, kPatUnclosed = 424, kPatEqualDash = 425, kPatBlockCount = 426,
    kPatRepeatNotNumber = 427, kPatRepeatRange = 428, kPatCountNotNumber = 429,
    kPatStringSpace = 430, kPatBracketCount = 431, kPatBracketNoCount = 432,
    kPatBracketChar = 433,
    // Warnings: the result was cut at the length limit.
    kPatBlockLong = 434, kPatTemplateLong = 435, kPatRepeatLong = 436, kPatPalindromeLong = 437,
    kPatReverseLong = 438, kPatRotateLong = 439, kPatUpLong = 440, kPatDownLong = 441,
    kPatInterleaveLong = 442,
    kPatSurplusClose = 447, kPatNoLeftOperand = 454,
    // Limits of the scanner and parser, and operands an operator cannot work on.
    kPatTokenSpace = 455, kPatFrameSpace = 456, kPatWordLong = 457, kPatBracketLong = 458,
    kPatPboxPosition = 459, kPatEmptyOperand = 460, kPatShortPalindrome = 461,
    // A character the language does not know (the character is in `bad_char`).
    kPatUnknownChar = 1,
};

constexpr int kPatMaxResult = 1020;  // characters of any intermediate or final result
constexpr int kPatMaxWord = 255;
constexpr int kPatTokenLimit = 500, kPatFrameLimit = 250, kPatStringSpaceBytes = 10000;

struct PatternOutcome {
    bool ok = false;
    std::string text;           // the expansion (ok only)
    short error = 0;            // the failing message number
    char bad_char = 0;          // with kPatUnknownChar
    std::vector<short> notes;   // warnings raised on the way
};

// Installs the alphabet (position to character, character to position; an upper-case letter
// also maps its lower-case twin). Positions past 255 are ignored.
void sequence_definition(const char* alphabet);
// Resets the per-expansion spaces; every expansion starts with it and sequence_definition.
void initpats();

// Expands text over the installed alphabet.
PatternOutcome expand_pattern(const char* text);

// Errors and notes of the expansions made while alerts are on go here: the context string
// number (item of string list 1), the message number, and for kPatUnknownChar the character.
using PatternAlert = void (*)(short context, short message, char bad_char);
void install_pattern_alert(PatternAlert alert);
// A new NUL-terminated block (NewPtr) with the expansion, or null on any error; silent.
char* getpat(const char* text);
// getpat with each error and note shown through the installed alert under the context.
char* getpat_with_alerts(const char* text, short context);

// Each character replaced by its position minus 1 (a character at position 0, or not in the
// alphabet, becomes 255).
void string_to_index(UInt8* buffer, long length);
// A position of the installed alphabet (0 for characters outside it).
int pattern_position(UInt8 c);
