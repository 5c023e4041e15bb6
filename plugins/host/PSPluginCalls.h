// Loading and calling property-list plug-ins: their list in the program's "plugins" folder, and
// the bracket of every run: prepare (the shared object opened by absolute path, its entry looked
// up, its resource file opened), call (any number of times, the plug-in's working folder and
// current resource file carried from one call to the next) and release.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/host/PSPluginRegistry.h"

// The list, one shared object a line, by the rules of the built-in plug-ins' list.
constexpr const char* kPSPluginListName = "ps-load-order.txt";
// An entry named by no property: the shared object's default.
constexpr const char* kPSDefaultEntry = "plugin_main";

// Plug-in results.
constexpr int16_t kPSUserCancelled = -128;
constexpr int16_t kPSCannotRunHere = -30900;
// Host results.
constexpr int32_t kPSHostNotSupported = int32_t(0x80010006u);
constexpr int32_t kPSHostCancelled = int32_t(0x80010080u);

// Set when a plug-in asked the host something it does not answer; cleared by preparation.
extern bool gFailedHostProc;

// Registers the plug-ins of the folder's list; the notes of the lines left out go to note too,
// and the lines themselves to left_out when given.
std::vector<std::string> load_ps_plugins(const std::string& folder,
                                         const std::function<void(const std::string&)>& note = {},
                                         std::vector<std::string>* left_out = nullptr);

int32_t PreparePluginForExecution(sPluginInfo* record, OSType kind, OSType subtype);
// One call; result 1 when the plug-in is not prepared.
void DoPlugIn(sPluginInfo* record, int16_t selector, void* block, intptr_t* data, int16_t* result);
int32_t ReleasePlugin(sPluginInfo* record, OSType subtype, int32_t error);
// Through the program's error display.
void Display_PSHostErrorMessage(int32_t error);
std::string ps_host_error_text(int32_t error);
// A format module's failed read or write of a file, the file named (by its name alone, the
// folder left out): through the program's error display.
std::string ps_file_error_text(int32_t error, const std::string& path, bool saving);
void Display_PSFileErrorMessage(int32_t error, const std::string& path, bool saving);
OSType GetHostSig();
int32_t ConvertErrorCodeToPSPIErrorCode(int32_t error);
