/*
 * Keeps one folder path per kind of dialog in a single shared object and stores them as a compact
 * record in the current resource file. Initialize should run before ReadLocations, because kinds
 * the record does not cover keep their earlier values and two empty kinds are then filled from the
 * program's folder. ReadLocations hands the resource's bytes to Decode, and SaveLocations writes
 * what Encode returns. Dialogs change folders through pointers into the object, so nothing reaches
 * the file until SaveLocations is called.
 */
#include "fileio/documents/RememberedFolders.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

// The record: "MMMM", a 16-bit version and count, then per folder its slot, its byte count and
// its UTF-8 path, all big-endian.
constexpr UInt8 kMagic[4] = {'M', 'M', 'M', 'M'};
constexpr UInt16 kVersion = 1;
// Encode and Decode share this limit, which also keeps each length within its 16-bit field.
constexpr size_t kMostPathBytes = 4096;
// The leading \016 is octal for 14, the length of the name as a Pascal string.
constexpr unsigned char kRecordName[] = "\016Saved SF State";

// The slot each stored kind keeps in the record; -1 for the kinds not stored.
constexpr short kSlotOf[SavedSFState::kKindCount] = {
    -1, 0, 1, 6, 7, 3, 4, 5, -1, -1, -1, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, -1};

// The reverse of the slot table: slot 6 gives kMovies. The test for negative entries must come
// first, since -1 cast to UInt16 is 65535 and would match a record's slot 65535.
SavedSFState::Kind kind_of_slot(UInt16 slot) {
    for (short k = 0; k < SavedSFState::kKindCount; ++k)
        if (kSlotOf[k] >= 0 && UInt16(kSlotOf[k]) == slot) return SavedSFState::Kind(k);
    return SavedSFState::kKindCount;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Well-formed UTF-8 without a zero byte: a path the file system can be asked about.
bool valid_path(const UInt8* p, size_t n) {
    // Only absolute paths are accepted, so an empty one fails too.
    if (n == 0 || p[0] != '/') return false;
    for (size_t i = 0; i < n;) {
        const UInt8 c = p[i];
        size_t more = 0;
        if (c == 0) return false;
        // The lead byte tells how many bytes follow: E2 82 AC is a lead with two more, so i moves
        // on by 3. C0 and C1 could only begin overlong forms, and leads above F4 lie past the end
        // of Unicode.
        if (c < 0x80)
            more = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            more = 1;
        else if ((c & 0xF0) == 0xE0)
            more = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        // Each following byte must have the form 10xxxxxx, and a sequence cut off by the end of
        // the path is refused.
        for (size_t k = 1; k <= more; ++k)
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

UInt16 be16(const UInt8* p) { return UInt16(p[0] << 8 | p[1]); }
void put16(std::vector<UInt8>& out, UInt16 v) {
    out.push_back(UInt8(v >> 8));
    out.push_back(UInt8(v));
}

// The pointer lives inside a function, so it is constructed on first use and not at program start.
std::unique_ptr<SavedSFState>& instance() {
    static std::unique_ptr<SavedSFState> one;
    return one;
}

}  // namespace

SavedSFState* SavedSFState::GetInstance() {
    if (!instance()) instance().reset(new SavedSFState);
    return instance().get();
}

// Pointers from GetInstance or Folder are dead after this; a later GetInstance starts again with
// empty folders.
void SavedSFState::finalize() { instance().reset(); }

std::string* SavedSFState::GetDefaultFolder(short kind) {
    static const Kind kinds[] = {kPapers,     kFriskets,  kBrushLooks, kSessions,  kImagePortfolio,
                                 kGradations, kWeavings, kLightings,  kPatterns, kNozzles};
    // The numbers start at 1, so 1 takes the first table entry. The result points into the object,
    // and writing through it changes the remembered folder.
    return kind >= 1 && kind <= 10 ? Folder(kinds[kind - 1]) : nullptr;
}

namespace {
// Indexed by Kind, so the order must match the enum exactly.
const char* const kKindNames[SavedSFState::kKindCount] = {
    "Lumivar",          "FileOpen",      "FileSaveAs",     "Movies",         "ImageHose",
    "Libraries",        "Friskets",      "Sessions",       "Weavings",       "Gradations",
    "Lightings",        "ColorSets",     "BrushLibrary",   "ColorMixerColors", "ColorMixerPad",
    "CustomPalettes",   "BrushLooks",    "Nozzles",        "ImagePortfolio", "Papers",
    "Patterns",         "KeySets",       "WorkspaceArchives"};
}  // namespace

SavedSFState::Kind SavedSFState::KindNamed(const std::string& name) {
    for (short k = 0; k < kKindCount; ++k)
        if (name == kKindNames[k]) return Kind(k);
    return kKindCount;
}

const char* SavedSFState::KindName(Kind kind) {
    return kind >= 0 && kind < kKindCount ? kKindNames[kind] : "";
}

void SavedSFState::Initialize(const std::string& documents, const std::string& color_sets) {
    // The colour sets are overwritten after this loop; the other order would lose their folder.
    for (std::string& f : folders_) f = documents;
    folders_[kColorSets] = color_sets;
}

std::vector<UInt8> SavedSFState::Encode() const {
    std::vector<UInt8> out(kMagic, kMagic + 4);
    put16(out, kVersion);
    // The kinds are chosen first because the count precedes the entries. Paths that Decode would
    // refuse are left out, since a single bad one would make it reject the whole record. With only
    // "/a" set for kOpen, the record is 14 bytes: 8 of header, slot 0, length 2 and the two
    // characters.
    std::vector<short> stored;
    for (short k = 0; k < kKindCount; ++k)
        if (kSlotOf[k] >= 0 && !folders_[k].empty() && folders_[k].size() <= kMostPathBytes &&
            valid_path(reinterpret_cast<const UInt8*>(folders_[k].data()), folders_[k].size()))
            stored.push_back(k);
    put16(out, UInt16(stored.size() + foreign_.size()));
    for (short k : stored) {
        put16(out, UInt16(kSlotOf[k]));
        put16(out, UInt16(folders_[k].size()));
        out.insert(out.end(), folders_[k].begin(), folders_[k].end());
    }
    for (const auto& [slot, bytes] : foreign_) {
        put16(out, slot);
        put16(out, UInt16(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

bool SavedSFState::Decode(const UInt8* bytes, size_t size) {
    if (!bytes || size < 8 || std::memcmp(bytes, kMagic, 4) != 0 || be16(bytes + 4) != kVersion)
        return false;
    const size_t count = be16(bytes + 6);
    // Everything is read into locals and the members change only after the last check, so a
    // refused record leaves the object as it was.
    std::string read[kKindCount];
    bool seen[kKindCount] = {};
    std::vector<std::pair<UInt16, std::string>> foreign;
    size_t at = 8;
    for (size_t i = 0; i < count; ++i) {
        // The position never passes size, because each step is checked before it is taken; the
        // unsigned subtraction therefore cannot wrap.
        if (size - at < 4) return false;
        const UInt16 slot = be16(bytes + at), length = be16(bytes + at + 2);
        at += 4;
        if (length > kMostPathBytes || size - at < length) return false;
        const Kind kind = kind_of_slot(slot);
        // A slot no kind keeps is a later program's: kept as it is, to be written back.
        if (kind != kKindCount) {
            // A kind that appears twice, or has an empty or malformed path, spoils the whole
            // record.
            if (seen[kind] || !valid_path(bytes + at, length)) return false;
            seen[kind] = true;
            read[kind].assign(reinterpret_cast<const char*>(bytes + at), length);
        } else {
            foreign.emplace_back(slot, std::string(reinterpret_cast<const char*>(bytes + at), length));
        }
        at += length;
    }
    // Bytes left over after the counted entries also mean damage.
    if (at != size) return false;
    foreign_ = std::move(foreign);
    // Every kind the record keeps takes what it holds; the colour sets keep their own folder
    // unless it names one. A folder that is gone leaves its kind not set.
    for (short k = 0; k < kKindCount; ++k) {
        // Kinds without a slot, such as kLumivar, keep their present folder.
        if (kSlotOf[k] < 0 || (k == kColorSets && !seen[k])) continue;
        folders_[k] = seen[k] && is_folder(read[k]) ? read[k] : std::string();
    }
    return true;
}

bool SavedSFState::ReadLocations() {
    bool read = false;
    if (Handle h = Get1Resource(kSavedSFStateType, kSavedSFStateID)) {
        // Decode copies what it needs into strings, so the handle can be let go straight
        // afterwards.
        read = *h && Decode(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)));
        if (read) {
            ReleaseResource(h);
        } else {
            // A damaged record is let go; the next save writes it anew.
            RemoveResource(h);
            // Once removed from the file's map the handle is no longer the resource file's, so it
            // must be disposed of here.
            DisposeHandle(h);
        }
    }
    // Runs even when no record was read. Since kLumivar is never stored, its value comes from
    // Initialize or a direct change.
    if (folders_[kLibraries].empty()) folders_[kLibraries] = folders_[kLumivar];
    if (folders_[kColorMixerColors].empty()) folders_[kColorMixerColors] = folders_[kLumivar];
    return read;
}

bool SavedSFState::SaveLocations() const {
    const std::vector<UInt8> bytes = Encode();
    Handle h = Get1Resource(kSavedSFStateType, kSavedSFStateID);
    const bool added = !h;
    if (!h) {
        h = NewHandle(Size(bytes.size()));
        if (!h) return false;
    } else {
        SetHandleSize(h, Size(bytes.size()));
        // The existing resource may fail to grow; it is then released without being marked as
        // changed.
        if (MemError() != noErr || GetHandleSize(h) != Size(bytes.size())) {
            ReleaseResource(h);
            return false;
        }
    }
    // The handle is dereferenced only after resizing, which may have moved its block.
    std::memcpy(*h, bytes.data(), bytes.size());
    if (added) {
        AddResource(h, kSavedSFStateType, kSavedSFStateID, kRecordName);
        if (ResError() != noErr) {
            // A handle that could not be added still belongs to this function.
            DisposeHandle(h);
            return false;
        }
    } else {
        // Marks the existing resource as changed; without this the new bytes would not be written.
        ChangedResource(h);
    }
    const OSErr err = WriteAndDetachResource(h);
    // The handle is freed whether or not the write succeeded, and the saved error decides the
    // result.
    DisposeHandle(h);
    return err == noErr;
}
