/*
 * Maps Finder types to file extensions and back through one table, keeps a folder in a storable
 * form and shortens names for saving. The lookups by name end in type_from_name, which fills in a
 * type when the caller's is not in the table. put_saved_directory and get_saved_directory are a
 * pair: one stores the volume's name beside the path, the other accepts the path if it still lies
 * on the volume found by that name.
 */
#include "app/files/FileTypes.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <strings.h>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "platform/core/MacErrors.h"
#include "platform/files/Volumes.h"

// Searched from the top, so the first row wins: 'MooV' gives back MOV although the MP4 and M4V
// rows share the type. An empty second extension means there is none. The row with type 0 ends the
// searches and has to stay last.
const FileTypeEntry wp_mac_map[] = {
    {FOUR_CHAR_CODE("RIFF"), "RIF", "RIFF"},
    {FOUR_CHAR_CODE("TIFF"), "TIF", "TIFF"},
    {FOUR_CHAR_CODE("PNGf"), "PNG", ""},
    {FOUR_CHAR_CODE("PCX "), "PCX", ""},
    {FOUR_CHAR_CODE("BMP "), "BMP", ""},
    {FOUR_CHAR_CODE("TPIC"), "TGA", ""},
    {FOUR_CHAR_CODE("GIFf"), "GIF", ""},
    {FOUR_CHAR_CODE("FSPB"), "BRS", ""},
    {FOUR_CHAR_CODE("FSPF"), "FRS", "selections"},
    {FOUR_CHAR_CODE("FSPP"), "PAP", "papers"},
    {FOUR_CHAR_CODE("EPSF"), "EPS", "EPSF"},
    {FOUR_CHAR_CODE("FSSE"), "SSK", ""},
    {FOUR_CHAR_CODE("LWFN"), "PFB", ""},
    {FOUR_CHAR_CODE("FSST"), "SET", ""},
    {FOUR_CHAR_CODE("FSBL"), "BLK", "looks"},
    {FOUR_CHAR_CODE("TEXT"), "TXT", ""},
    {FOUR_CHAR_CODE("EPSI"), "EPI", ""},
    {FOUR_CHAR_CODE("8BAM"), "8BA", ""},
    {FOUR_CHAR_CODE("8BEM"), "8BE", ""},
    {FOUR_CHAR_CODE("8BFM"), "8BF", ""},
    {FOUR_CHAR_CODE("8BPI"), "8BP", ""},
    {FOUR_CHAR_CODE("8EFF"), "EFF", ""},
    {FOUR_CHAR_CODE("8BPS"), "PSD", ""},
    {FOUR_CHAR_CODE("PICD"), "POR", "portfolio"},
    {FOUR_CHAR_CODE("PCST"), "PCS", "colors"},
    {FOUR_CHAR_CODE("FSFS"), "FRM", ""},
    {FOUR_CHAR_CODE("FSGZ"), "GRD", "gradients"},
    {FOUR_CHAR_CODE("FSWZ"), "WEV", "weaves"},
    {FOUR_CHAR_CODE("FSLZ"), "LIT", ""},
    {FOUR_CHAR_CODE("FSIZ"), "IFC", ""},
    {FOUR_CHAR_CODE("AVI "), "AVI", ""},
    {FOUR_CHAR_CODE("JPEG"), "JPG", "JPEG"},
    {FOUR_CHAR_CODE("L4SD"), "SSD", "scripts"},
    {FOUR_CHAR_CODE("PYRA"), "PYR", ""},
    {FOUR_CHAR_CODE("ARTF"), "ART", ""},
    {FOUR_CHAR_CODE("PATL"), "PTL", "patterns"},
    {FOUR_CHAR_CODE("NOZL"), "NZL", "nozzles"},
    {FOUR_CHAR_CODE("rsrc"), "RSR", ""},
    {FOUR_CHAR_CODE("ART5"), "AI", ""},
    {FOUR_CHAR_CODE("ARPI"), "ARP", ""},
    {FOUR_CHAR_CODE("PALF"), "PAL", ""},
    {FOUR_CHAR_CODE("HTML"), "HTM", "HTML"},
    {FOUR_CHAR_CODE("MooV"), "MOV", ""},
    // The other movie files read: a name's extension alone makes them movies.
    {FOUR_CHAR_CODE("MooV"), "MP4", "WEBM"},
    {FOUR_CHAR_CODE("MooV"), "M4V", "MKV"},
    {FOUR_CHAR_CODE("prof"), "ICC", ""},
    {FOUR_CHAR_CODE("prf2"), "ICP", ""},
    {FOUR_CHAR_CODE("prf3"), "ICM", ""},
    {FOUR_CHAR_CODE("prf4"), "CC", ""},
    {FOUR_CHAR_CODE("MSWT"), "MSW", ""},
    {FOUR_CHAR_CODE("SCRT"), "MXS", ""},
    {FOUR_CHAR_CODE("PPRE"), "PRE", "presets"},
    {FOUR_CHAR_CODE("ZKYS"), "ZKY", ""},
    {FOUR_CHAR_CODE("QSR "), "QSRIMAGE", ""},
    {FOUR_CHAR_CODE("PWS "), "PWS", ""},
    {FOUR_CHAR_CODE("PICT"), "PCT", ""},
    {FOUR_CHAR_CODE("SKTP"), "SKTP", "sketchpad"},
    {0, "", ""},
};

namespace {

const FileTypeEntry* entry_of(OSType type) {
    for (const FileTypeEntry* e = wp_mac_map; e->type; ++e)
        if (e->type == type) return e;
    return nullptr;
}

void type_from_name(const char* name, size_t length, OSType* type) {
    // A type the table knows is kept, whatever the extension says. When nothing matches, *type
    // stays as the caller set it.
    if (!type || entry_of(*type) || length < 3) return;
    const char* dot = static_cast<const char*>(memrchr(name, '.', length));
    if (!dot) return;
    // The length after the last dot: in photo.TIFF the dot is at 5, so 10 - 6 = 4, and TIFF
    // matches its row with case ignored. A name ending in a dot gives 0 and is passed over.
    const size_t n = length - size_t(dot + 1 - name);
    if (n == 0 || n > 58) return;
    const std::string ext(dot + 1, n);
    for (const FileTypeEntry* e = wp_mac_map; e->type; ++e) {
        if (strcasecmp(ext.c_str(), e->ext) == 0 || (e->ext2[0] && strcasecmp(ext.c_str(), e->ext2) == 0)) {
            *type = e->type;
            return;
        }
    }
}

}  // namespace

void GetFileTypeFromExt(const unsigned char* name, OSType* type) {
    if (name) type_from_name(reinterpret_cast<const char*>(name + 1), name[0], type);
}

void GetFileTypeFromExt(const TKVStringUTF8& name, OSType* type) {
    Str255 p;
    if (!name.ToPPtr(p)) {
        // A name too long for a Pascal string is cut to its first 255 bytes.
        const char* s = name.StrGet();
        const size_t n = std::min<size_t>(std::strlen(s), 255);
        std::memcpy(p + 1, s, n);
        p[0] = UInt8(n);
    }
    GetFileTypeFromExt(p, type);
}

void GetFileTypeFromExt(const FSRef* ref, OSType* type) {
    if (!ref) return;
    // Cut to the last path component, so that a dot in a folder name is not taken for an
    // extension: /v1.2/readme yields readme, which has none.
    const char* slash = std::strrchr(ref->path, '/');
    GetFileTypeFromExt(TKVStringUTF8(slash ? slash + 1 : ref->path), type);
}

// Null for a type the table lacks, but an empty string for a known type without a second
// extension.
const char* GetExtFromFileType(OSType type, bool second) {
    const FileTypeEntry* e = entry_of(type);
    if (!e) return nullptr;
    return second ? e->ext2 : e->ext;
}

// The folder ID, 0 for no folder and an error code all come back in the same long. *saved is
// cleared first, so an early return leaves an empty volume name, which get_saved_directory reads
// as nothing stored.
long put_saved_directory(const SFDirectory* dir, SavedDirectory* saved) {
    *saved = SavedDirectory{};
    if (!dir || dir->negVRefNum == 0) return 0;
    Str255 name{};
    HVolumeParam pb{};
    pb.ioNamePtr = name;
    pb.ioVRefNum = FSVolumeRefNum(-dir->negVRefNum);
    const OSErr err = PBHGetVInfoSync(&pb);
    if (err != noErr) return err;
    // The name and ":" must fit the stored 31 characters; a longer one is not stored.
    if (name[0] + 1 > 31) return bdNamErr;
    std::memcpy(saved->volumeName + 1, name + 1, name[0]);
    // Work, 4 characters, is stored as Work: with length byte 5; the colon marks it as a volume
    // name for the later lookup.
    saved->volumeName[name[0] + 1] = ':';
    saved->volumeName[0] = UInt8(name[0] + 1);
    saved->dirID = dir->dirID;
    std::memcpy(saved->path, dir->path, sizeof saved->path);
    saved->path[sizeof saved->path - 1] = 0;
    return dir->dirID;
}

// Nothing stored gives noErr and an empty folder. A failure leaves *dir empty too, since it is
// filled after the last check.
OSErr get_saved_directory(SFDirectory* dir, const SavedDirectory* saved) {
    *dir = SFDirectory{};
    if (!saved || saved->volumeName[0] == 0) return noErr;
    Str255 name;
    std::memcpy(name, saved->volumeName, size_t(saved->volumeName[0]) + 1);
    HVolumeParam pb{};
    pb.ioNamePtr = name;
    pb.ioVolIndex = -1;
    OSErr err = PBHGetVInfoSync(&pb);
    if (err != noErr) return err;
    // The folder must still exist on that volume.
    struct stat st;
    if (saved->path[0] == 0 || stat(saved->path, &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
    FSVolumeRefNum vol = 0;
    if ((err = FSVolumeOfPath(saved->path, &vol)) != noErr) return err;
    // The same path can now lead to a different volume from the one named; such a folder is
    // refused.
    if (vol != pb.ioVRefNum) return nsvErr;
    dir->negVRefNum = SInt16(-pb.ioVRefNum);
    dir->dirID = SInt32(st.st_ino);
    std::memcpy(dir->path, saved->path, sizeof dir->path);
    dir->path[sizeof dir->path - 1] = 0;
    return noErr;
}

void remember_directory(SFDirectory* dir, const FSSpec& spec) {
    if (!dir) return;
    // Stored negated, as put_saved_directory expects when it turns the number back.
    dir->negVRefNum = SInt16(-spec.vRefNum);
    dir->dirID = spec.parID;
    std::strncpy(dir->path, spec.parentPath, sizeof dir->path - 1);
    // strncpy writes no terminator when the path fills the space.
    dir->path[sizeof dir->path - 1] = 0;
}

std::string limit_save_name(const std::string& name) {
    // Counted in characters: the system text is UTF-8, where one character is never split.
    const std::wstring w = utf8_to_w(name);
    // An empty result from a name that is not empty means the conversion failed; the name goes
    // back unchanged.
    if (w.empty() && !name.empty()) return name;
    const size_t limit = 31;
    if (w.size() <= limit) return name;
    const size_t dot = w.rfind(L'.');
    const size_t cut = w.size() - limit;
    // An extension longer than the limit itself cannot be kept: the name's start is.
    if (dot == std::wstring::npos || dot < 18 || cut > dot) return w_to_utf8(w.substr(0, limit));
    // The stem loses its last characters: with 40 characters and the dot at 35, cut is 9, and 26
    // characters plus the 5 of .tiff make 31.
    return w_to_utf8(w.substr(0, dot - cut) + w.substr(dot));
}
