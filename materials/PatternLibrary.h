// The pattern and nozzle libraries come in pairs: the application library in the installation's
// content folder and the user library in the user's, each found by scanning its folder for
// library containers of its kind (a folder without one gets a fresh one). One object stands for
// each folder with its open library; one per kind holds both and knows which of the two was
// looked at last. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "materials/PortfolioFile.h"

// One library folder of one kind, with the library opened in it (closed with the object).
class portfolio_folder {
public:
    ~portfolio_folder();
    portfolio_port* GetCurrentPort() const { return port_; }
    // The open library's file name (Pascal), or null without one.
    const UInt8* GetLibraryName() const { return port_ ? port_->name : nullptr; }
    const std::string& GetFolder() const { return folder_; }
    // The library files of the kind found in the folder, in name order.
    const std::vector<std::string>& GetNames() const { return names_; }

    // Scans the folder for containers of the type; when there is none, creates default_name
    // there (the folder too). Opens file_name when it is among them, else the first. Null when
    // no library could be opened.
    static std::unique_ptr<portfolio_folder> Open(const std::string& folder, OSType type,
                                                  const std::string& default_name, const std::string& file_name);

private:
    std::string folder_;
    std::vector<std::string> names_;
    portfolio_port* port_ = nullptr;
};

// The application and the user folder of one kind; the getters make the folder they read
// current, so the current library is the one looked at last.
class PortfolioFolder {
public:
    void SetApplicationPortfolioFolder(std::unique_ptr<portfolio_folder> folder);
    void SetUserPortfolioFolder(std::unique_ptr<portfolio_folder> folder);
    portfolio_folder* GetApplicationPortfolioFolder();
    portfolio_folder* GetUserPortfolioFolder();
    portfolio_port* GetApplicationPortfolioPort();
    portfolio_port* GetUserPortfolioPort();
    portfolio_port* GetCurrentPortfolioPort() const;
    // The two libraries, the current one left as it is.
    portfolio_port* PeekApplicationPort() const { return app_ ? app_->GetCurrentPort() : nullptr; }
    portfolio_port* PeekUserPort() const { return user_ ? user_->GetCurrentPort() : nullptr; }
    // False, the current folder kept, for a port of neither library.
    bool SetCurrentPortfolioPort(portfolio_port* port);
    void Close();

private:
    std::unique_ptr<portfolio_folder> app_, user_;
    portfolio_folder* current_ = nullptr;
};

PortfolioFolder& pattern_folders();
PortfolioFolder& nozzle_folders();

// Opens the application library of the kind in app_folder and the user library in user_folder
// (made, named like the application library, when the user folder has none) and hands both over,
// the user library current. False, nothing changed, when either cannot be had.
bool open_all_pattern_libraries(const std::string& app_folder, const std::string& user_folder,
                                const std::string& user_file = std::string());
bool open_all_nozzle_libraries(const std::string& app_folder, const std::string& user_folder,
                               const std::string& user_file = std::string());
// The library file at path made the kind's application library; false, nothing changed, when it
// is not a library of the kind that opens.
bool open_pattern_library(const std::string& path);
bool open_nozzle_library(const std::string& path);
// The application library's file name of the kind, as recorded when both were opened.
const std::string& GetPatternLibraryFileName();
const std::string& GetNozzleLibraryFileName();
// Both kinds closed (at quit).
void close_pattern_and_nozzle_libraries();
