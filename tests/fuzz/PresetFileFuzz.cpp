// A damaged preset file: the input loaded as a group's file, its presets listed, each chosen and
// applied to a source, one added and one deleted, and the file saved. Nothing may crash or loop,
// and a source keeps its value when the preset holds no readable text for it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/controls/PresetsSerializer.h"
#include "framework/data/DataSource.h"
#include "tests/fuzz/FuzzFolder.h"

using namespace Vexlo::Lumivar::Framework;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string path = FuzzFolder() + "/brushes.xml";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    PresetsSerializer presets(utf8_to_w(path), "brushes");
    std::vector<std::wstring> names;
    presets.GetPresetListNames(&names);
    DataSource<short> number(short(7));
    DataSource<bool> flag(false);
    DataSource<std::wstring> text(std::wstring(L"t"));
    for (const std::wstring& name : names) {
        presets.SelectNamedPreset(name);
        presets.SetDSObjectFromPreset(&number, "size");
        presets.SetDSObjectFromPreset(&flag, "flag");
        presets.SetDSObjectFromPreset(&text, "size");
    }
    presets.SelectNamedPreset(L"absent");
    const short before = number.getValue();
    presets.SetDSObjectFromPreset(&number, "size");
    if (number.getValue() != before) std::abort();
    presets.AddNamedPreset(L"added");
    if (!names.empty()) presets.DeleteNamedPreset(names.front());
    return 0;
}
