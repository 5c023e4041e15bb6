/*
 * Chooses the starting folder of file dialogs and keeps the folders the user confirmed. At
 * start-up the record in memory gets its defaults and then the stored folders; dialogs read and
 * change that record through one policy object per kind, and at quit it goes back to the settings
 * file. Kinds without a place in the record use the preferences store directly. A remembered
 * folder is tested when it is asked for, not when it is set, and the fallback ends at the
 * documents folder or home.
 */
#include "app/workspace/FileDialogLocations.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "app/contents/ContentsManager.h"
#include "app/workspace/SettingsFile.h"
#include "app/workspace/PlainFileText.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "fileio/documents/RememberedFolders.h"
#include "framework/data/DataSourceSerializer.h"
#include "platform/resources/Resources.h"

namespace {

// True for a link to a folder too, since stat follows links. An empty path, a missing one and a
// plain file all give false.
bool is_folder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A HOME that is unset or not absolute counts as "/", so callers can build absolute paths on the
// result.
std::string home_folder() {
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? std::string(home) : std::string("/");
}

// More than any real "user-dirs.dirs" holds; what lies beyond is not read.
constexpr size_t kMostUserDirsBytes = 64 * 1024;

}  // namespace

std::string ParseDocumentsFolder(const char* text, size_t count, const std::string& home) {
    if (!text) return std::string();
    static constexpr char kKey[] = "XDG_DOCUMENTS_DIR=\"";
    // The terminating zero is left out, so the comparison below covers the name, the equals sign
    // and the opening quote.
    constexpr size_t kKeyLength = sizeof kKey - 1;
    std::string found;
    for (size_t line = 0; line < count;) {
        const char* end = static_cast<const char*>(std::memchr(text + line, '\n', count - line));
        const size_t stop = end ? size_t(end - text) : count;
        // The last line that names the folder counts, as a shell reading the file would have it.
        if (stop - line > kKeyLength && std::memcmp(text + line, kKey, kKeyLength) == 0) {
            std::string value;
            bool closed = false;
            for (size_t i = line + kKeyLength; i < stop; ++i) {
                if (text[i] == '"') {
                    closed = true;
                    break;
                }
                // A backslash makes the next character literal, so an escaped quote does not close
                // the value. The bound keeps the step inside the line.
                if (text[i] == '\\' && i + 1 < stop) ++i;
                // A zero byte ends the value unclosed, so the line is passed over and an earlier
                // result stays.
                if (text[i] == '\0') break;
                value += text[i];
            }
            if (closed) {
                // With home "/home/u", the value "$HOME/Docs" becomes "/home/u/Docs"; with home
                // "/" no second slash is put in. Other variables are not expanded, and such a
                // value fails the absolute path test below.
                if (value.compare(0, 6, "$HOME/") == 0)
                    value = home + (home == "/" ? "" : "/") + value.substr(6);
                else if (value == "$HOME")
                    value = home;
                // A closed value that is not absolute clears what an earlier line gave, because
                // the last line decides even when it is unusable.
                found = !value.empty() && value[0] == '/' ? value : std::string();
            }
        }
        line = stop + 1;
    }
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    // The home folder itself means the folder is turned off.
    return found == home ? std::string() : found;
}

std::string DocumentsFolder() {
    const std::string home = home_folder();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = config && *config == '/' ? std::string(config) : home + "/.config";
    const std::string text = ReadPlainFileText(folder + "/user-dirs.dirs", kMostUserDirsBytes);
    const std::string documents = ParseDocumentsFolder(text.data(), text.size(), home);
    // The configured folder may have been deleted or never made, so it is used only if it exists
    // now. An empty result from the parser takes the same way to home.
    return is_folder(documents) ? documents : home;
}

// The kind's name serves twice: as the tail of the preferences key and to find its place in the
// record. A kind equal to kKindCount has no such place, and get and set then work with the key
// alone.
FileDialogLocation_DefaultsToDocumentFolder::FileDialogLocation_DefaultsToDocumentFolder(
    const std::string& kind)
    : mKey("Lumivar/FileIO/IOLocations/" + kind), mKind(SavedSFState::KindNamed(kind)) {}

namespace {
// Set once start-up read them: only then is there a whole record to write.
bool gFoldersRead = false;
}  // namespace

void read_remembered_folders() {
    // Set even when the file cannot be opened: the defaults filled in next already make a whole
    // record for save_remembered_folders to write.
    gFoldersRead = true;
    SavedSFState& state = *SavedSFState::GetInstance();
    // The defaults have to come first, since the stored record, or the older preferences, are laid
    // over them.
    state.Initialize(DocumentsFolder(), ContentsManager::GetInstance().GetUserFolder());
    short previous = -1;
    const short file = open_settings_file(false, &previous);
    bool read = false;
    if (file != -1) {
        UseResFile(file);
        read = state.ReadLocations();
        close_settings_file(file, previous);
    }
    if (read) return;
    // The folders the preferences remembered before the record was kept are taken over once.
    using Vexlo::Lumivar::Framework::DataSourceSerializer;
    // A stored folder that no longer exists is left out, and that kind keeps its default.
    for (short k = 0; k < SavedSFState::kKindCount; ++k) {
        const SavedSFState::Kind kind = SavedSFState::Kind(k);
        std::wstring stored;
        if (DataSourceSerializer::Instance(std::wstring())
                ->Read(utf8_to_w(std::string("Lumivar/FileIO/IOLocations/") +
                                 SavedSFState::KindName(kind)),
                       stored) &&
            is_folder(w_to_utf8(stored)))
            *state.Folder(kind) = w_to_utf8(stored);
    }
}

bool save_remembered_folders() {
    // Quitting before start-up reached the folders counts as success and leaves the stored record
    // untouched.
    if (!gFoldersRead) return true;
    short previous = -1;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    UseResFile(file);
    const bool saved = SavedSFState::GetInstance()->SaveLocations();
    close_settings_file(file, previous);
    return saved;
}

// Tries the record, then for Save As the Open folder, then the preferences, and last the documents
// folder. Each candidate has to exist as a folder now, so one on a volume that is away is skipped
// but not forgotten.
std::wstring FileDialogLocation_DefaultsToDocumentFolder::get() {
    using Vexlo::Lumivar::Framework::DataSourceSerializer;
    if (mKind != SavedSFState::kKindCount) {
        const std::string& remembered = *SavedSFState::GetInstance()->Folder(mKind);
        if (is_folder(remembered)) return utf8_to_w(remembered);
        // The Save dialog starts where the last Open did when no Save As was made.
        if (mKind == SavedSFState::kSaveAs) {
            const std::string& opened = *SavedSFState::GetInstance()->Open();
            if (is_folder(opened)) return utf8_to_w(opened);
        }
    }
    // A folder the preferences remember from before the folders had their record.
    std::wstring stored;
    if (DataSourceSerializer::Instance(std::wstring())->Read(utf8_to_w(mKey), stored) &&
        !stored.empty() && is_folder(w_to_utf8(stored)))
        return stored;
    return utf8_to_w(DocumentsFolder());
}

void FileDialogLocation_DefaultsToDocumentFolder::set(const std::wstring& path) {
    using Vexlo::Lumivar::Framework::DataSourceSerializer;
    // Kinds outside the record are written to the preferences at once. The others change in memory
    // here and reach the settings file when save_remembered_folders runs.
    if (mKind == SavedSFState::kKindCount) {
        DataSourceSerializer::Instance(std::wstring())->Write(utf8_to_w(mKey), path);
        return;
    }
    *SavedSFState::GetInstance()->Folder(mKind) = w_to_utf8(path);
}

std::wstring FileDialogLocation_SupportFolder::get() {
    return utf8_to_w(ContentsManager::GetInstance().GetUserFolder());
}

namespace FileLocationMgr {
namespace {

// The map owns the policies through pointers and never drops one, so a returned reference stays
// good while later kinds are added. Asking again for the same kind gives the same object.
IFileDialogLocations& remembering(const char* kind) {
    static std::map<std::string, std::unique_ptr<FileDialogLocation_DefaultsToDocumentFolder>>
        policies;
    auto& policy = policies[kind];
    if (!policy) policy = std::make_unique<FileDialogLocation_DefaultsToDocumentFolder>(kind);
    return *policy;
}

}  // namespace

IFileDialogLocations& ColorSets() {
    static FileDialogLocation_SupportFolder policy;
    return policy;
}
IFileDialogLocations& Libraries() { return remembering("Libraries"); }
IFileDialogLocations& KeySets() { return remembering("KeySets"); }
IFileDialogLocations& BrushLibrary() { return remembering("BrushLibrary"); }
IFileDialogLocations& FileOpen() { return remembering("FileOpen"); }
IFileDialogLocations& FileSaveAs() { return remembering("FileSaveAs"); }
IFileDialogLocations& Movies() { return remembering("Movies"); }
IFileDialogLocations& ImageHose() { return remembering("ImageHose"); }
IFileDialogLocations& ColorMixerColors() { return remembering("ColorMixerColors"); }
IFileDialogLocations& ColorMixerPad() { return remembering("ColorMixerPad"); }
IFileDialogLocations& WorkspaceArchives() { return remembering("WorkspaceArchives"); }
IFileDialogLocations& BrushLooks() { return GetDefaultFolder(3); }
IFileDialogLocations& Sessions() { return GetDefaultFolder(4); }

// Numbers start at 1 and the table at 0, so 3 takes the entry at index 2, "BrushLooks". The range
// test comes before the table is indexed.
IFileDialogLocations& GetDefaultFolder(int kind) {
    static const char* const kKinds[] = {"Papers",  "Friskets", "BrushLooks", "Sessions",
                                         "ImagePortfolio", "Gradations", "Weavings",
                                         "Lightings", "Patterns", "Nozzles"};
    return remembering(kind >= 1 && kind <= 10 ? kKinds[kind - 1] : kKinds[0]);
}

}  // namespace FileLocationMgr
