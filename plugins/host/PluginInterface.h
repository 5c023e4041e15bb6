// What a plug-in sees of the host: the message head every call carries, the basic suite that
// hands out the other suites, the error codes, the selectors, the registration object a
// built-in plug-in constructs, and the host calls a plug-in may make. Plug-in modules include
// this header and link nothing of the program's: the host's symbols come from the program that
// loads them.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t AIErr;

// The two calls of the basic suite, in this order.
typedef AIErr (*AIAcquireSuiteProc)(const char* name, int32_t version, const void** suite);
typedef AIErr (*AIReleaseSuiteProc)(const void* suite);
struct AIBasicSuite {
    AIAcquireSuiteProc AcquireSuite;
    AIReleaseSuiteProc ReleaseSuite;
};

// The head of every message: three pointer-sized words. A plug-in keeps its globals by writing
// them into the second word; the host hands them back in every later message.
struct AIPluginMessage {
    void* plugin_ref;
    void* globals;
    const AIBasicSuite* basic;
};

typedef AIErr (*AIPluginMain)(const char* selector, void* message);

// The dynamic-layer message: the head, the layer (none for a menu hit), then the words of the
// selector; cleared to zero before it is filled.
struct PFloaterMessage {
    AIPluginMessage d;
    void* layer;
    void* words[4];
};

// "AI File Format Suite": registration of reading and writing entries; the other calls accept
// anything and answer 0.
enum : int32_t {
    kFileFormatRead = 1,
    kFileFormatWrite = 2,
    kFileFormatNoMenu = 4,  // with reading: no Acquire item
};
struct AIPlatformAddFileFormatData {
    uint32_t type;  // the format's file type
};
typedef AIErr (*AIAddFileFormatProc)(void* plugin_ref, const wchar_t* name,
                                      const AIPlatformAddFileFormatData* data, int32_t options,
                                      void** format);
typedef AIErr (*AIFileFormatAnyProc)(...);
struct AIFileFormatSuite {
    AIAddFileFormatProc AddFileFormat;
    AIFileFormatAnyProc GetFileFormatName, GetFileFormatOptions, SetFileFormatOptions,
        GetFileFormatPlugin, CountFileFormats, GetNthFileFormat;
};
struct AIMacFileFormatSuite {
    AIFileFormatAnyProc GetFileFormatTitle, SetFileFormatTitle, GetFileFormatType,
        SetFileFormatType;
};

}  // extern "C"

constexpr AIErr ai_code(const char (&s)[5]) {
    return AIErr((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                 (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

constexpr AIErr kNoErr = 0;
constexpr AIErr kNameErr = ai_code("NAM?");       // no entry point, or the plug-in failed to load
constexpr AIErr kBadParameterErr = ai_code("PARM");
constexpr AIErr kSuiteNotFoundErr = ai_code("STE?");
constexpr AIErr kUserStopErr = ai_code("STOP");   // the user stopped; never reported
constexpr AIErr kNoDocumentErr = ai_code("DOC?");
constexpr AIErr kBrushInitErr = ai_code("INIT");

namespace ai_selector {
constexpr const char* kStartup = "AI Startup Plug-in";
constexpr const char* kReload = "AI Reload Plug-in";
constexpr const char* kUnload = "AI Unload Plug-in";
constexpr const char* kLock = "AI Lock Plug-in";
constexpr const char* kUnlock = "AI Unlock Plug-in";
constexpr const char* kAbout = "AI About Plug-in";
constexpr const char* kGetFilterParameters = "AI Get Filter Parameters";
constexpr const char* kGoFilter = "AI Go Filter";
constexpr const char* kGetFileFormatParameters = "AI Get File Format Parameters";
constexpr const char* kGoFileFormat = "AI Go File Format";
constexpr const char* kFloaterMenuHit = "Plugin Floater Menu Hit";
}  // namespace ai_selector

// Entry kinds, the kind word of an instance.
enum : short {
    kEntryAcquire = 2,
    kEntryExport = 3,
    kEntryReadNoMenu = 4,
    kEntryFloater = 6,
    kEntryBrush = 7,
    kEntryOutputPreview = 8,
};

// One per built-in plug-in, constructed as a static object of the plug-in: it enters the entry
// point into the host's registry, which exists before the first of them whatever the order of
// static construction. The host starts them in registry order.
class AI_Integrated_Plugin {
public:
    explicit AI_Integrated_Plugin(AIPluginMain entry);
    virtual ~AI_Integrated_Plugin();
    AI_Integrated_Plugin(const AI_Integrated_Plugin&) = delete;
    AI_Integrated_Plugin& operator=(const AI_Integrated_Plugin&) = delete;

    // Starts every registered plug-in, in registry order.
    static void AddInternalPlugins();
    // Starts this one: a record, the start-up call, and the record dropped again when the
    // plug-in registered nothing.
    void Add();
    AIPluginMain entry() const { return fEntry; }

private:
    AIPluginMain fEntry;
};

// Registers one entry of the plug-in being started. Dynamic-layer kinds and brushes need an
// identifier (a Pascal string); name and submenu are zero-terminated wide strings.
void add_AIplugin(short pluginID, int32_t pluginType, short kind, const wchar_t* submenu,
                  const wchar_t* name, const unsigned char* identifier, short role,
                  uint32_t fileType, void* pluginRef, int32_t options);
