/*
 * Fills the registry from the plug-in list and brackets the runs of a registered plug-in.
 * PreparePluginForExecution opens the shared object and the resource file and keeps both in the
 * record, DoPlugIn calls the entry stored there, and ReleasePlugin closes what was opened. The
 * record carries the state from one step to the next, so the steps must come in that order on the
 * same record. The current folder and current resource file belong to the whole process, so the
 * plug-in's are swapped in for a call and the program's put back after it.
 */
#include "plugins/host/PSPluginCalls.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "core/KVErrors.h"
#include "platform/core/MacErrors.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "plugins/host/PSHostProcs.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginModules.h"

bool gFailedHostProc = false;

namespace {

// "/a/b.so" gives "/a", "/b.so" gives "/" and a bare "b.so" gives ".", so the result is never
// empty.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// Empty when the folder cannot be read; DoPlugIn tests for that before it uses the value.
std::string current_folder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

void report(const std::string& text) {
    if (plugin_services().report_error) plugin_services().report_error(text);
}

// The shared object's modification time now, or -1 when it cannot be read.
int64_t modified_now(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    // This must stay the same formula as in read_plugin_file, because preparation compares the two
    // values for equality.
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The fault texts are compared whole, so a fault worded in another way counts as a general failure
// and not as foreign code.
bool is_foreign(const std::string& fault) {
    return fault == "it is not a shared object" || fault == "it is built for another machine" ||
           fault == "it is too short for a shared object";
}

}  // namespace

std::vector<std::string> load_ps_plugins(const std::string& folder,
                                         const std::function<void(const std::string&)>& note,
                                         std::vector<std::string>* left_out) {
    std::vector<std::string> notes;
    const std::vector<std::string> files =
        listed_plugin_files(folder, kPSPluginListName, "plug-in", notes, note, left_out);
    // The program's one host, whose end at exit ends the registry: the list is made first so
    // that it outlives the host.
    ps_plugin_list();
    static TPSPluginHost host;
    // The result is ignored because it is the failure code whatever was registered.
    host.LoadPlugins(files.data(), int(files.size()), 0);
    return notes;
}

int32_t PreparePluginForExecution(sPluginInfo* r, OSType kind, OSType subtype) {
    // A load that fails further down clears valid, so the same record is turned away here on later
    // tries.
    if (!r || !r->valid || !plugin_serves(*r, kind, subtype)) return kKVErrGeneric;
    r->tried = 1;
    ++r->times_prepared;
    gFailedHostProc = false;

    // A plug-in changed since it was registered may no longer be what its list said.
    const int64_t now = modified_now(r->file);
    // A negative time means that the file is gone or unreadable. Nothing has been opened yet, so
    // this way out needs no release.
    if (now < 0 || now != r->modified) {
        report("The plug-in \"" + r->name +
               "\" has changed since it was registered and must be registered again.");
        return ReRegisterPlugin(r);
    }

    if (r->has_fragment) {
        r->working_folder = folder_of(r->file);
        int32_t failure = 0;
        const std::string fault = plugin_file_fault(r->file);
        if (!fault.empty() || r->fragment_offset != 0 || r->fragment_length != 0) {
            // Code of another system, or only a part of a file: nothing this program can load.
            failure = fault.empty() || is_foreign(fault) ? kPSCannotRunHere : kKVErrGeneric;
        } else {
            // RTLD_NOW resolves the functions at load time, so a missing one fails here and not in
            // the middle of a call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries
            // loaded later.
            r->connection = dlopen(r->file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!r->connection) {
                failure = kPSCannotRunHere;
            } else {
                const std::string entry = r->entry_name.empty() ? kPSDefaultEntry : r->entry_name;
                r->main_entry = reinterpret_cast<PSPluginMain>(dlsym(r->connection, entry.c_str()));
                // The shared object is still open after this failure; the release below closes it.
                if (!r->main_entry) failure = kKVErrGeneric;
            }
        }
        if (failure) {
            // The release must come before valid is cleared, because ReleasePlugin closes the
            // handles of valid records only.
            ReleasePlugin(r, subtype, failure);
            r->valid = 0;
            return failure;
        }
    }

    const ResFileRefNum previous = CurResFile();
    FSRef ref{};
    ResFileRefNum file = kResFileNotOpened;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(r->resources.c_str()), &ref, nullptr) ==
        noErr) {
        // Write access is tried first, and a file that refuses it for lack of permission is opened
        // for reading only.
        file = FSOpenResFile(&ref, fsRdWrPerm);
        if (file == kResFileNotOpened && ResError() == permErr)
            file = FSOpenResFile(&ref, fsRdPerm);
    }
    if (file == kResFileNotOpened) {
        ReleasePlugin(r, subtype, ResError() ? ResError() : kKVErrGeneric);
        r->valid = 0;
        UseResFile(previous);
        return kKVErrGeneric;
    }
    r->resource_file = r->current_resource_file = file;
    // Opening made the plug-in's file the current one. The program gets its own back, and DoPlugIn
    // switches again for each call.
    UseResFile(previous);
    r->cancelled = 0;
    return 0;
}

void DoPlugIn(sPluginInfo* r, int16_t selector, void* block, intptr_t* data, int16_t* result) {
    if (!result) return;
    if (!r || !r->valid || !r->resource_file) {
        *result = 1;
        return;
    }
    const ResFileRefNum previous = CurResFile();
    UseResFile(r->current_resource_file);
    // The plug-in runs in its own working folder; the program's own is back after the call, as
    // its relative paths depend on it.
    const std::string program_folder = current_folder();
    // A folder that can no longer be entered is forgotten, and the call runs in the program's
    // folder.
    if (!r->working_folder.empty() && chdir(r->working_folder.c_str()) != 0)
        r->working_folder.clear();
    *result = 0;
    // The zero stored just before stands as success when the plug-in leaves the result alone.
    if (r->has_fragment && r->connection && r->main_entry)
        r->main_entry(selector, block, data, result);
    else
        *result = 1;
    // Both the resource file and the folder must be read before the program's are restored, or the
    // plug-in's choice would be lost to its next call.
    r->current_resource_file = CurResFile();
    UseResFile(previous);
    const std::string now = current_folder();
    if (!now.empty()) r->working_folder = now;
    if (!program_folder.empty() && chdir(program_folder.c_str()) != 0) {
        // The folder went away during the call; the program's files are found by absolute path.
    }
}

// The handles are reset as they are closed, so a second release closes nothing twice. The record
// stays valid and can be prepared again.
int32_t ReleasePlugin(sPluginInfo* r, OSType, int32_t error) {
    if (!r) return 0;
    if (r->valid) {
        if (r->connection) dlclose(r->connection);
        r->connection = nullptr;
        r->main_entry = nullptr;
        if (r->resource_file) {
            CloseResFile(r->resource_file);
            r->resource_file = 0;
        }
    }
    ProgressMeterCleanup(r);
    ReleaseOwnershipOfProgressMeter(r);
    if (error == 0) ++r->times_succeeded;
    // Format plug-ins show no message here; ps_file_error_text has a wording for them that names
    // the file.
    if ((gFailedHostProc || error == kPSCannotRunHere) && r->kind != kPSFormatKind)
        Display_PSHostErrorMessage(kPSCannotRunHere);
    // A cancelled run reports the cancellation even when an error was passed in.
    return r->cancelled ? kPSHostCancelled : error;
}

std::string ps_host_error_text(int32_t error) {
    return error == kPSCannotRunHere ? "This plug-in cannot run in this program."
                                     : "An error occurred while running plug-in.";
}

void Display_PSHostErrorMessage(int32_t error) { report(ps_host_error_text(error)); }

// For "/pics/a.tif" when opening, the general error text is followed by: The file "a.tif" could
// not be opened.
std::string ps_file_error_text(int32_t error, const std::string& path, bool saving) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return ps_host_error_text(error) + " The file \"" + name + "\" could not be " +
           (saving ? "saved." : "opened.");
}

void Display_PSFileErrorMessage(int32_t error, const std::string& path, bool saving) {
    report(ps_file_error_text(error, path, saving));
}

// The signature that plug-ins of this interface look for in their parameter block.
OSType GetHostSig() { return 0x3842494D; }

int32_t ConvertErrorCodeToPSPIErrorCode(int32_t error) { return error; }
