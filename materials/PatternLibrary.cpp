/*
 * Finds, creates, opens and swaps the pattern and nozzle libraries, with one KindState per kind
 * holding its two folders and the recorded application file name. Opening goes through
 * portfolio_folder::Open, which scans a folder, picks a file and returns an owning object or null.
 * open_both and open_named install a result only once everything they need has opened, so a
 * failure leaves the libraries in use alone. The setters and the folder getters also change which
 * library is current, so the order of calls matters.
 */
#include "materials/PatternLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/files/FileReplacement.h"

namespace fs = std::filesystem;

namespace {

// The container's file type is its first big-endian word; anything shorter is no library.
bool is_library_of(const fs::path& file, OSType type) {
    std::ifstream in(file, std::ios::binary);
    UInt8 b[4] = {};
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    // Each byte is widened to OSType before the shift; promoted to int instead, a first byte of
    // 0x80 or more would land in the sign bit.
    return (OSType(b[0]) << 24 | OSType(b[1]) << 16 | OSType(b[2]) << 8 | OSType(b[3])) == type;
}

// A missing or unreadable folder gives an empty list, and an error midway keeps the names found so
// far. Directory order is unspecified, so the sort is what makes Open's fallback to the first name
// repeatable.
std::vector<std::string> libraries_in(const std::string& folder, OSType type) {
    std::vector<std::string> names;
    std::error_code e;
    for (fs::directory_iterator it(folder, e), end; !e && it != end; it.increment(e)) {
        std::error_code f;
        if (it->is_regular_file(f) && is_library_of(it->path(), type)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file at the path that holds something: a library of another kind, or anything else, is
// never made over. An empty file is what a crash leaves of one being made, and is made again.
bool someone_elses(const std::string& path) {
    std::error_code e;
    // The link itself is looked at here, not its target, so a dangling link counts as present and,
    // being no regular file once followed, is left alone.
    if (!fs::exists(fs::symlink_status(path, e)) || e) return false;
    std::error_code s;
    return !fs::is_regular_file(path, s) || fs::file_size(path, s) != 0 || s;
}

struct KindState {
    PortfolioFolder folders;
    std::string app_file_name;
};

KindState& patterns() {
    static KindState k;
    return k;
}
KindState& nozzles() {
    static KindState k;
    return k;
}

// Only the user folder is given a default name: a missing application library is a failure, while
// a missing user library is created under the application library's name.
bool open_both(KindState& kind, OSType type, const std::string& app_folder, const std::string& user_folder,
               const std::string& user_file) {
    std::unique_ptr<portfolio_folder> app = portfolio_folder::Open(app_folder, type, std::string(), std::string());
    if (!app) return false;
    const std::string app_name(reinterpret_cast<const char*>(app->GetLibraryName() + 1), app->GetLibraryName()[0]);
    std::unique_ptr<portfolio_folder> user = portfolio_folder::Open(user_folder, type, app_name, user_file);
    if (!user) return false;
    // Each setter makes its own folder current, so the user's has to come second for the user
    // library to end up current.
    kind.folders.SetApplicationPortfolioFolder(std::move(app));
    kind.folders.SetUserPortfolioFolder(std::move(user));
    kind.app_file_name = app_name;
    return true;
}

}  // namespace

// Open can abandon a half-built object, so this also runs with port_ null.
portfolio_folder::~portfolio_folder() { close_port_file(port_); }

std::unique_ptr<portfolio_folder> portfolio_folder::Open(const std::string& folder, OSType type,
                                                         const std::string& default_name, const std::string& file_name) {
    if (folder.empty()) return nullptr;
    auto f = std::unique_ptr<portfolio_folder>(new portfolio_folder);
    f->folder_ = folder;
    f->names_ = libraries_in(folder, type);
    // A name that would leave the folder is never made.
    if (f->names_.empty() && !default_name.empty() && fs::path(default_name).filename() == fs::path(default_name) &&
        !someone_elses(folder + "/" + default_name)) {
        // Only a plain name gets here: "a/b" is refused because its filename is "b", and ".."
        // because it is an existing directory. The error code just keeps the call from throwing;
        // create_port_file decides whether a library was made.
        std::error_code e;
        fs::create_directories(folder, e);
        // Made from nothing, it is made again should a crash lose it (an empty file is no
        // library of the folder's).
        FSBeginFreshInstall(folder + "/" + default_name);
        if (create_port_file(folder + "/" + default_name, type)) f->names_.push_back(default_name);
    }
    if (f->names_.empty()) return nullptr;
    std::string chosen = f->names_.front();
    // The wanted name is taken only if the scan listed it, so a file of another kind or outside
    // the folder falls back to the first name.
    if (std::find(f->names_.begin(), f->names_.end(), file_name) != f->names_.end()) chosen = file_name;
    f->port_ = open_port_file(folder + "/" + chosen);
    if (f->port_ && f->port_->header.file_type != type) {
        close_port_file(f->port_);
        // Cleared so that the destructor does not close the same port a second time.
        f->port_ = nullptr;
    }
    if (!f->port_) return nullptr;
    return f;
}

void PortfolioFolder::SetApplicationPortfolioFolder(std::unique_ptr<portfolio_folder> folder) {
    // Assigning app_ destroys the old folder and closes its library, so current_ must not point at
    // it meanwhile.
    if (current_ == app_.get()) current_ = nullptr;
    app_ = std::move(folder);
    // Handing in null leaves no library current, even while the user library is open.
    current_ = app_.get();
}

void PortfolioFolder::SetUserPortfolioFolder(std::unique_ptr<portfolio_folder> folder) {
    if (current_ == user_.get()) current_ = nullptr;
    user_ = std::move(folder);
    current_ = user_.get();
}

// Makes the application folder current even when there is none, which leaves current_ null; the
// port getters below return early instead and keep the current folder.
portfolio_folder* PortfolioFolder::GetApplicationPortfolioFolder() {
    current_ = app_.get();
    return current_;
}

portfolio_folder* PortfolioFolder::GetUserPortfolioFolder() {
    current_ = user_.get();
    return current_;
}

portfolio_port* PortfolioFolder::GetApplicationPortfolioPort() {
    if (!app_) return nullptr;
    current_ = app_.get();
    return app_->GetCurrentPort();
}

portfolio_port* PortfolioFolder::GetUserPortfolioPort() {
    if (!user_) return nullptr;
    current_ = user_.get();
    return user_->GetCurrentPort();
}

portfolio_port* PortfolioFolder::GetCurrentPortfolioPort() const { return current_ ? current_->GetCurrentPort() : nullptr; }

// The port is only compared by address, never read.
bool PortfolioFolder::SetCurrentPortfolioPort(portfolio_port* port) {
    if (!port) return false;
    if (user_ && user_->GetCurrentPort() == port) {
        current_ = user_.get();
        return true;
    }
    if (app_ && app_->GetCurrentPort() == port) {
        current_ = app_.get();
        return true;
    }
    return false;
}

void PortfolioFolder::Close() {
    current_ = nullptr;
    user_.reset();
    app_.reset();
}

PortfolioFolder& pattern_folders() { return patterns().folders; }
PortfolioFolder& nozzle_folders() { return nozzles().folders; }

bool open_all_pattern_libraries(const std::string& app_folder, const std::string& user_folder,
                                const std::string& user_file) {
    return open_both(patterns(), kPortPatterns, app_folder, user_folder, user_file);
}

bool open_all_nozzle_libraries(const std::string& app_folder, const std::string& user_folder,
                               const std::string& user_file) {
    return open_both(nozzles(), kPortNozzles, app_folder, user_folder, user_file);
}

namespace {

// Replaces the application library alone and makes it current; the user library stays open under
// its own name. A bare file name fails, since its parent path is empty and Open refuses an empty
// folder.
bool open_named(KindState& kind, OSType type, const std::string& path) {
    const fs::path p(path);
    const std::string name = p.filename().string();
    if (name.empty()) return false;
    // Only the file chosen: a folder scan would otherwise fall back on another library of it.
    std::unique_ptr<portfolio_folder> f = portfolio_folder::Open(p.parent_path().string(), type, std::string(), name);
    if (!f || std::find(f->GetNames().begin(), f->GetNames().end(), name) == f->GetNames().end()) return false;
    kind.folders.SetApplicationPortfolioFolder(std::move(f));
    kind.app_file_name = name;
    return true;
}

}  // namespace

bool open_pattern_library(const std::string& path) { return open_named(patterns(), kPortPatterns, path); }
bool open_nozzle_library(const std::string& path) { return open_named(nozzles(), kPortNozzles, path); }

// The reference stays valid for the whole run, but its text changes with the next successful open.
// Closing the libraries does not clear it.
const std::string& GetPatternLibraryFileName() { return patterns().app_file_name; }
const std::string& GetNozzleLibraryFileName() { return nozzles().app_file_name; }

void close_pattern_and_nozzle_libraries() {
    patterns().folders.Close();
    nozzles().folders.Close();
}
