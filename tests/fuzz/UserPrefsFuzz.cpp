// A damaged "UserPrefs.xml": the input loaded as the preferences store's file and read, written
// and read again as the persistent sources do. Nothing may crash or loop, every operation
// leaves the store's current path empty, a file of another kind is kept
// aside, and a value written is read back from the saved file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/data/DataSourceSerializer.h"
#include "tests/fuzz/FuzzFolder.h"

using Vexlo::Lumivar::Framework::DataSourceSerializer;

namespace {

const wchar_t* const kNames[] = {L"Dialog-Prefs-Update", L"size", L"name", L"list",
                                 L"empty-list", L"x/y", L"]["};

void check(const Vxl::XmlFile& store) {
    if (!store.currentPath().empty()) std::abort();
}

std::string read_all(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string path = FuzzFolder() + "/UserPrefs.xml";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    {
        DataSourceSerializer prefs(utf8_to_w(path));
        Vxl::XmlFile& store = prefs.store();
        for (const wchar_t* name : kNames) {
            bool b = false;
            short s = 0;
            long l = 0;
            unsigned long u = 0;
            std::wstring w;
            TKVStringUTF8 t;
            std::vector<std::wstring> list{L"kept"};
            std::vector<TKVDynamicString> strings;
            prefs.Read(name, b);
            prefs.Read(name, s);
            prefs.Read(name, l);
            prefs.Read(name, u);
            prefs.Read(name, w);
            prefs.Read(name, t);
            prefs.Read(name, list);
            prefs.Read(name, strings);
            check(store);
            prefs.Write(name, s + 1);
            prefs.Write(name, list);
            prefs.Write(name, w);
            check(store);
        }
        bool found = false;
        store.GetSequence<std::wstring>(L"/preferences/datasource/@name", &found);
        store.GetSequence<short>(L"//*", &found);
        store.Delete(L"/preferences/datasource[1]");
        store.Delete(L"/*");
        check(store);
        prefs.Write(L"fuzz-kept", short(7));
    }  // saved, and kept aside when damaged
    // A well-formed file of another kind (its first element not the preferences) was kept
    // aside whole, not written into.
    const std::string input(reinterpret_cast<const char*>(data), size);
    TiXmlDocument parsed;
    parsed.Parse(input.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* root = parsed.Error() || input.find('\0') != std::string::npos ? nullptr : parsed.RootElement();
    if (root && std::strcmp(root->Value(), "preferences") != 0 && read_all(path + ".damaged") != input)
        std::abort();
    // What was written is read back at the next start.
    {
        DataSourceSerializer again(utf8_to_w(path));
        short kept = 0;
        if (!again.Read(L"fuzz-kept", kept) || kept != 7) std::abort();
    }
    std::remove((path + ".damaged").c_str());
    return 0;
}
