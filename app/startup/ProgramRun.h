// The program's whole run: the platform, the services every subsystem asks of those above it,
// the two start-up stages, the main loop and shut-down. The shipped program and the running
// checks' program both run through it, each with its own table of options.
#pragma once

#include <span>

using ProgramOptionValues = const char* const*;

// An option: what its values are called (their count is the option's), what it does as the
// usage says it (empty: not shown), whether the dialogs it meets are answered at once (a running
// check has nobody to answer them), what it does just before start-up's steps and once they are
// done, and for a check with a result, whether it passed. "--help" and "-h" print the usage and
// "--version" the version instead of running.
struct ProgramOption {
    const char* name;
    const char* args;
    const char* help;
    bool answered;
    void (*before)(ProgramOptionValues);
    void (*after)(ProgramOptionValues);
    bool (*passed)();
};

// What the usage says of the program as a whole.
struct ProgramUsage {
    const char* program;  // its name on the command line
    const char* summary;  // a line (or several) after the usage line
    // The start-up steps it passes over, by name (see leave_out_start_up_steps); none by default.
    std::span<const char* const> left_out = {};
    // Whether a start hands its files to a program already running with the same settings and
    // ends (the shipped program); every start listens for later ones either way.
    bool hands_documents_over = false;
};

// Runs the program with the command line's options from the table (an argument that is none of
// them is a file to open) and returns the status to end with.
int run_program(int argc, char** argv, std::span<const ProgramOption> options, const ProgramUsage& usage);

// What compositing and drawing ask of the brushes and the effects, installed as start-up does.
void install_composite_model_services();

// Everything start-up opened is closed again; the status given, for ending with it.
int end_program(int status);

// The program sends itself the quit event, which the main loop dispatches to the quit check
// like any other.
void quit_program();
