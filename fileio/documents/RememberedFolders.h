// The folder each kind of file's dialogs last used, kept from one run to the next in the
// settings file's 'SVSF' 0 record ("Saved SF State"): full POSIX paths, one per kind, so that
// the next Open or Save dialog of that kind starts there.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/MacTypes.h"

class SavedSFState {
public:
    enum Kind : short {
        kLumivar,
        kOpen,
        kSaveAs,
        kMovies,
        kImageHose,
        kLibraries,
        kFriskets,
        kSessions,
        kWeavings,
        kGradations,
        kLightings,
        kColorSets,
        kBrushLibrary,
        kColorMixerColors,
        kColorMixerPad,
        kCustomPalettes,
        kBrushLooks,
        kNozzles,
        kImagePortfolio,
        kPapers,
        kPatterns,
        kKeySets,
        kWorkspaceArchives,
        kKindCount
    };

    static SavedSFState* GetInstance();
    static void finalize();
    virtual ~SavedSFState() = default;

    // The kind's folder, read and written by the dialogs; empty when none is remembered.
    std::string* Folder(Kind kind) { return &folders_[kind]; }
    std::string* Open() { return Folder(kOpen); }
    std::string* SaveAs() { return Folder(kSaveAs); }
    std::string* Lumivar() { return Folder(kLumivar); }
    std::string* Libraries() { return Folder(kLibraries); }
    std::string* ColorSets() { return Folder(kColorSets); }
    std::string* ColorMixerColors() { return Folder(kColorMixerColors); }
    std::string* Lightings() { return Folder(kLightings); }
    // The library kinds of the library mover: 1 papers, 2 friskets, 3 looks, 4 sessions,
    // 5 portfolio, 6 gradations, 7 weavings, 8 lightings, 9 patterns, 10 nozzles; null else.
    std::string* GetDefaultFolder(short kind);
    // The kind of a dialog location's name ("FileOpen", "Papers" …); kKindCount when none.
    static Kind KindNamed(const std::string& name);
    static const char* KindName(Kind kind);

    // Every kind to the documents folder, the colour sets to their own folder.
    void Initialize(const std::string& documents, const std::string& color_sets);
    // The record of the current resource file over every kind it keeps (a kind it holds no
    // folder for, or a folder that is gone, is not set; the colour sets keep their folder unless
    // it names one); a damaged record is let go and the kinds keep what they had.
    // Afterwards the libraries and mixer colours take the program's folder when not set. True
    // when a sound record was read.
    bool ReadLocations();
    // Writes the record into the current resource file; false when it cannot.
    bool SaveLocations() const;

    // The record's bytes, and reading them: false (nothing changed) for a damaged record.
    std::vector<UInt8> Encode() const;
    bool Decode(const UInt8* bytes, size_t size);

private:
    std::string folders_[kKindCount];
    // The slots of the record no kind here keeps, by slot number, written back as read.
    std::vector<std::pair<UInt16, std::string>> foreign_;
};

constexpr OSType kSavedSFStateType = FOUR_CHAR_CODE("SVSF");
constexpr short kSavedSFStateID = 0;
