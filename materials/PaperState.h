// Each paper's remembered settings (inverted, scale, contrast, brightness), kept in the paper
// library as a 16-byte 'PDTA' record named after the paper, and making a paper current with its
// own settings. Main thread only.
#pragma once

#include <map>
#include <string>

#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"

constexpr OSType kPaperStateType = FOUR_CHAR_CODE("PDTA");
constexpr Size kPaperStateSize = 16;

struct grain_state {
    UInt32 inverted = 0;
    Fixed scale = 0x10000;
    Fixed contrast = 0x10000;
    Fixed brightness = 0x8000;
    bool operator==(const grain_state&) const = default;
};

class GrainStateArchiver {
public:
    static GrainStateArchiver& Instance();
    // Writes the archive into the library it came from, when it holds settings other than those
    // read, and forgets it (exit, library change).
    static void finalize();
    // The current paper's settings, under its name.
    void Save();
    // The paper's remembered settings; a paper not known yet gets the defaults.
    grain_state Get(const std::string& name);
    // Reads the records of the library file; those not of 16 bytes are skipped.
    void Read(short file);
    // Writes every record, ids 0, 1, 2 ..., into the file; false when the file cannot take them.
    bool Write(short file) const;
    const std::map<std::string, grain_state>& states() const { return states_; }
    // Whether a paper's settings differ from those read (a paper read without any, from the
    // defaults).
    bool changed() const;

private:
    std::map<std::string, grain_state> states_, read_;
    short file_ = -1;
};

// Makes the named paper of the current library current: the settings of the paper being left
// are kept, those of the new one put back, the texture loaded and shown, the palettes told and,
// with record, the change recorded. False (the name still taken) when the paper cannot be loaded.
bool select_paper(ConstStr255Param name, bool record = true);
// Pushes the current paper's name, size and settings to the palettes.
void init_paper_textures();
// "current-texture-preview": the name of the current paper, announced at every selection. A
// UTF-8 string, the selection type of the framework's picture lists, which pick papers by it.
Vexlo::Lumivar::Framework::DataSource<TKVStringUTF8>& current_texture_source();
void update_paper_tracker(ConstStr255Param name);
