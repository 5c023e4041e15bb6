#include "fileio/documents/SavingDocuments.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "color/management/CMDocument.h"
#include "core/Queue.h"
#include "core/files/KVFile.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/TemporaryRasters.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/PathNames.h"
#include "fileio/formats/FlatImageFiles.h"
#include "fileio/formats/PICTFiles.h"
#include "fileio/formats/PNGFiles.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/formats/TIFFFiles.h"
#include "fileio/formats/gif/GIFFormat.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/print/EPSExport.h"
#include "framework/strings/StringTable.h"
#include "platform/core/MacErrors.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/PosixErrors.h"

namespace {

constexpr short kNative = 1, kPNG = 3, kEPS = 10, kJPEG = 9;
constexpr short kGIF = 8;
constexpr short kCannotSaveMessage = 3;
constexpr short kFileLockedMessage = 9;
// The names a save makes beside the document: the temporary infix and the backup suffix.
constexpr short kSavingNamesList = 4001;
constexpr short kTemporaryInfixIndex = 1, kBackupSuffixIndex = 2;
constexpr size_t kLongestTemporaryName = 100;
constexpr int kLastCounter = 999;
constexpr UInt32 kCanSaveAlphaFlag = 0x40;

void message(short index) {
    if (file_kind_services().stop_message) file_kind_services().stop_message(index);
}

// The list's text, or `fallback` when the list is not there: an empty backup suffix would
// name the backup as the file itself.
std::string saving_name(short index, const char* fallback) {
    Str255 text{};
    if (document_services().get_index_string)
        document_services().get_index_string(text, kSavingNamesList, index);
    return text[0] ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string(fallback);
}

// The base name and the extension with its dot; no extension for a name without a dot or
// with its only dot first.
void split_name(const std::string& name, std::string& base, std::string& ext) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        base = name;
        ext.clear();
        return;
    }
    base = name.substr(0, dot);
    ext = name.substr(dot);
}

std::string three_digits(int n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", n);
    return digits;
}

// The reserved temporary file, empty as set_tmp_filename made it, goes; anything else there
// is not this save's.
void remove_reserved(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) unlink(path.c_str());
}

// The Finder information of the file at path, or false.
bool file_info_of(const std::string& path, APIFileInfo& info, TKVFile** keep = nullptr) {
    TKVFile* file = nullptr;
    TKVFile::Create(&file);
    if (!file) return false;
    const bool got = file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false) == 0 &&
                     file->Exists() && file->GetFileInfo(info) == 0;
    if (got && keep) {
        *keep = file;
        return true;
    }
    file->Release();
    return got;
}

// A new version its writer gave no type keeps the type and creator of the file it replaces.
void keep_type(const std::string& old_file, const std::string& new_file) {
    APIFileInfo was, is;
    TKVFile* made = nullptr;
    if (!file_info_of(old_file, was) || was.fType == 0 || !file_info_of(new_file, is, &made)) return;
    if (is.fType == 0) {
        is.fType = was.fType;
        is.fCreator = was.fCreator;
        is.fCreationTime = is.fModificationTime = TKVSystemTime{};
        made->SetFileInfo(is);
    }
    made->Release();
}

}  // namespace

SaveDlgOptions::SaveDlgOptions(canvas* document, const std::string& title_key) {
    title = Vexlo::Lumivar::Framework::String::Table::instance().getString(title_key);
    if (!document) return;
    can_save_alpha = targa_can_save_alpha(document) || (document->flags & kCanSaveAlphaFlag);
    was_changed = bool(document->changed);
    initial.save_type = document->file_type ? document->file_type->GetFileType() : SInt16(-1);
    initial.uncompressed = document->save_option;
    initial.file_name = document->getFileName();
    initial.folder = document->getPathPOSIX();
    const CMDocument* cm = document->getCMDoc();
    initial.embed_profile = cm && cm->embedProfile();
    reply = initial;
    if (cm) {
        profile_name = cm->getCurrentProfile().getName();
        if (cm->doNotColorManage()) reply.embed_profile = false;
    }
}

void SaveDlgOptions::apply(canvas* document, const DlgData& data) {
    if (!document) return;
    if (document->file_type) document->file_type->SetFileType(data.save_type);
    document->save_option = UInt8(data.uncompressed != 0);
    document->setPathPOSIX(data.folder);
    document->setFileName(data.file_name);
    if (CMDocument* cm = document->getCMDoc()) cm->embedProfile() = data.embed_profile;
}

void SaveDlgOptions::applyInitial(canvas* document) const {
    apply(document, initial);
    if (document) document->changed = was_changed;
}

bool targa_can_save_alpha(canvas* document) {
    if (!document || !document->masks.next) return false;
    int count = 0;
    bool valid = false;
    for (queue* q = document->masks.next; q != &document->masks; q = q->next) {
        ++count;
        valid = reinterpret_cast<user_mask*>(q)->pixels.valid();
    }
    return count == 1 && valid;
}

void shortenFileName(TKVStringUTF8& name, unsigned long max) {
    const std::string s(name.StrGet());
    // A name is UTF-8: counted and cut in characters, never inside one.
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if ((UInt8(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    const size_t n = starts.size();
    if (max <= 3 || n <= max) return;
    const size_t k = (max - 3) / 2, head = max - 3 - k;
    name = s.substr(0, starts[head]) + "..." + s.substr(k ? starts[n - k] : s.size());
}

std::string backup_file_name(const std::string& file_name) {
    std::string base, ext;
    split_name(file_name, base, ext);
    return base + saving_name(kBackupSuffixIndex, " backup") + ext;
}

void remove_leftover_temporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return;
    FSRemoveStaleReplacements(path);
    const std::string folder = path.substr(0, slash + 1);
    std::string base, ext;
    split_name(path.substr(slash + 1), base, ext);
    const std::string prefix = base + saving_name(kTemporaryInfixIndex, " temp");
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> reserved;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 3 && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + long(prefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            reserved.push_back(folder + name);
    }
    closedir(dir);
    for (const std::string& name : reserved) {
        FSRemoveStaleReplacements(name);
        remove_reserved(name);
    }
}

short set_tmp_filename(canvas* doc) {
    const TKVStringUTF8 original = doc->getFileName();
    doc->setOriginalFileName(original);
    const std::string infix = saving_name(kTemporaryInfixIndex, " temp");
    const std::string folder(doc->getPathPOSIX().StrGet());
    std::string base, ext;
    split_name(std::string(original.StrGet()), base, ext);
    const std::string extension = ext.empty() ? ext : ext.substr(1);
    for (int n = 1; n <= kLastCounter; ++n) {
        TKVStringUTF8 candidate((base + infix + three_digits(n)).c_str());
        if (candidate.Length() > kLongestTemporaryName)
            shortenFileName(candidate, extension.size() + kLongestTemporaryName + 1);
        // Made here, exclusively, the name is this save's: no file already there is touched.
        const std::string path = folder + candidate.StrGet();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            const OSErr err = OSErrFromErrno(errno);
            doc->setFileName(original);
            return err ? err : OSErr(ioErr);
        }
        close(fd);
        doc->setFileName(candidate);
        return noErr;
    }
    doc->setFileName(original);
    return ioErr;
}

short backup_oldfile_rename_tmpfile(canvas* doc, const TKVStringUTF8& name, bool keep_backup) {
    const std::string temporary(doc->getFullPathPOSIX().StrGet());
    doc->setFileName(name);
    doc->setOriginalFileName(TKVStringUTF8());
    const std::string target(doc->getFullPathPOSIX().StrGet());
    // A writer that said it succeeded but left nothing, or nothing in it, has not: the old
    // file is all there is.
    struct stat st;
    if (lstat(temporary.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        remove_reserved(temporary);
        return ioErr;
    }
    const short save_type = doc->file_type ? doc->file_type->GetFileType() : SInt16(-1);
    struct stat old;
    if (keep_backup && save_type != kEPS && stat(target.c_str(), &old) == 0) {
        const std::string folder(doc->getPathPOSIX().StrGet());
        std::string base, ext;
        split_name(backup_file_name(std::string(name.StrGet())), base, ext);
        // A backup that cannot be replaced (a folder of that name, say) gives way to a
        // numbered one.
        OSErr err = FSKeepBackup(target, folder + base + ext);
        for (int n = 1; err && n <= kLastCounter; ++n)
            err = FSKeepBackup(target, folder + base + "_" + three_digits(n) + ext);
        if (err) return err;
    }
    keep_type(target, temporary);
    return FSRenameOver(temporary, target);
}

namespace {

constexpr short kPSD = 4;

// Whether the user goes on with a save that loses what its type cannot hold: the layers of a
// flat kind (a PNG with alpha keeps one visible layer), or the mosaic of any kind but native.
bool confirmed(canvas* doc, short save_type, short save_alpha) {
    const auto ask = file_kind_services().ask;
    if (!ask) return true;
    if (save_type != kNative && save_type != kPSD && doc->children.next && !emptyqueue(&doc->children)) {
        int visible = 0;
        CruiserIterator it(&doc->children, true, true);
        while (cruiser* c = it.next_item()) visible += !c->IsHidden();
        const char* key = save_type != kPNG || save_alpha == 0 ? "Str#|1_336"
                          : visible > 1                        ? "Str#|400_245"
                                                               : nullptr;
        if (key && ask(key) != 1) return false;
    }
    return save_type == kNative || !doc->mosaic_tiles.next || emptyqueue(&doc->mosaic_tiles) ||
           ask("Str#|1_542") == 1;
}

// While a save writes, the document names the file its name leads to through symbolic links:
// the new version is made beside the file it replaces, on that file's own file system (a
// rename cannot cross to another), and the backup lies beside it too. The link's name comes
// back afterwards, whatever the save's outcome.
class SavedBesideTarget {
public:
    explicit SavedBesideTarget(canvas* doc) : doc_(doc), named_(doc->getFullPathPOSIX()) {
        const std::string named(named_.StrGet());
        const std::string file = FSFollowLinks(named);
        if (file == named) return;
        doc->setFullPathPOSIX(TKVStringUTF8(file.c_str()));
        moved_ = true;
    }
    ~SavedBesideTarget() {
        if (moved_) doc_->setFullPathPOSIX(named_);
    }
    SavedBesideTarget(const SavedBesideTarget&) = delete;
    SavedBesideTarget& operator=(const SavedBesideTarget&) = delete;

private:
    canvas* doc_;
    TKVStringUTF8 named_;
    bool moved_ = false;
};

}  // namespace

namespace {

constexpr short kTIFF = 2, kBMP = 5, kPCX = 6, kTarga = 7, kPICT = 11;

bool written_by_format(short save_type) {
    return save_type == kPSD || save_type == kTIFF || save_type == kPNG || save_type == kBMP ||
           save_type == kPCX || save_type == kTarga || save_type == kPICT;
}

// The TIFF, PNG, BMP, PCX, Targa and PICT writers: 0 written, 1 failed (after the writer's alert). A
// Targa file carries the name the document is saved under.
short write_by_format(canvas* doc, short save_type, short save_alpha, bool with_resources,
                      const TKVStringUTF8& name) {
    bool failed = true;
    switch (save_type) {
        case kPSD: return create_PhotoShop(doc, save_alpha, with_resources, true);
        case kTIFF: failed = create_TIFF(doc, save_alpha != 0, with_resources); break;
        case kPNG: failed = create_PNG(doc, save_alpha != 0, with_resources); break;
        case kPICT: failed = save_PICT(doc, with_resources); break;
        case kBMP: failed = create_Bitmap(doc, with_resources); break;
        case kPCX: failed = save_PCX(doc, with_resources); break;
        default: failed = create_Targa(doc, save_alpha != 0, with_resources, std::string(name.StrGet())); break;
    }
    return failed ? 1 : 0;
}

}  // namespace

short write_out_file(canvas* doc, short save_alpha, bool with_resources, bool keep_backup,
                     bool interactive) {
    if (!doc) return -1;
    const short save_type = doc->file_type ? doc->file_type->GetFileType() : SInt16(-1);
    if (with_resources && interactive && !confirmed(doc, save_type, save_alpha)) return -2;
    const bool written_here = save_type == kNative || save_type == kJPEG || save_type == kGIF ||
                              save_type == kEPS || written_by_format(save_type) ||
                              is_extra_save_type(save_type);
    if (!written_here) {
        message(kCannotSaveMessage);
        return -1;
    }
    if (document_services().set_cursor) document_services().set_cursor(4);
    const SavedBesideTarget beside(doc);
    const TKVStringUTF8 name = doc->getFileName();
    const std::string final_path(doc->getFullPathPOSIX().StrGet());
    // A file its owner may not write is not replaced: the rename would put the new version in
    // its place all the same. The caller offers another name.
    struct stat existing_file;
    FSRef existing;
    if (stat(final_path.c_str(), &existing_file) == 0 &&
        FSPathMakeRef(reinterpret_cast<const UInt8*>(final_path.c_str()), &existing, nullptr) == noErr &&
        FSIsFileReadOnly(existing)) {
        message(kFileLockedMessage);
        return -1;
    }
    remove_leftover_temporaries(final_path);
    if (set_tmp_filename(doc) != noErr) {
        message(kCannotSaveMessage);
        return -1;
    }
    // Every kind but the native one is written as pixels: its shapes lie there as temporary
    // rasters while the writer runs.
    struct TemporaryShapes {
        canvas* doc;
        explicit TemporaryShapes(canvas* d) : doc(d) {
            if (doc) rasterize_all_shapes_temporary(doc, false);
        }
        ~TemporaryShapes() {
            if (doc) release_all_shapes_temporary(doc);
        }
    } const shapes(save_type == kNative ? nullptr : doc);
    // A JPEG, GIF, EPS or extra format's save asks its options (and may be cancelled: 3) only
    // when it is the user's own.
    const short result =
        save_type == kNative ? save_data(doc, with_resources)
        : save_type == kJPEG ? create_JPEG(doc, interactive && with_resources, name)
        : save_type == kGIF  ? short(create_GIF(doc, interactive && with_resources, name))
        // The plates are named for the main file's own name, not its temporary one.
        : save_type == kEPS ? create_EPS(doc, std::string(doc->getFullPathPOSIX().StrGet()),
                                         final_path, interactive && with_resources)
        : save_type >= kFirstExtraSaveType
            ? extra_format_provider()->save(size_t(save_type - kFirstExtraSaveType), doc,
                                            std::string(doc->getFullPathPOSIX().StrGet()),
                                            interactive && with_resources)
            : write_by_format(doc, save_type, save_alpha, with_resources, name);
    if (result != 0) {
        remove_reserved(std::string(doc->getFullPathPOSIX().StrGet()));
        doc->setFileName(name);
        doc->setOriginalFileName(TKVStringUTF8());
        return result;
    }
    const std::string temporary(doc->getFullPathPOSIX().StrGet());
    if (backup_oldfile_rename_tmpfile(doc, name, keep_backup) != noErr) {
        // The document still holds what was written; nothing of this save stays beside it.
        unlink(temporary.c_str());
        message(kCannotSaveMessage);
        return -1;
    }
    return 0;
}
