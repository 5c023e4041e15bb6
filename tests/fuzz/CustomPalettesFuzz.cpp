// Hostile custom palettes files and command texts: any input is read or refused without
// touching memory it does not own; what reads is written again and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzFolder.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/commands/CustomPalCommands.h"

using namespace Vexlo::Lumivar::Commands;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes);
        std::unique_ptr<CCommand> command(CCommandMgr::getInstance()->DeserializeCommand(in));
        if (command) {
            std::ostringstream out;
            command->Serialize(out);
            std::istringstream again(out.str());
            std::unique_ptr<CCommand> back(CCommandMgr::getInstance()->DeserializeCommand(again));
            std::ostringstream twice;
            if (back) back->Serialize(twice);
            if (!back || twice.str() != out.str()) std::abort();
        }
    }
    // Without windows: the palettes are read the way start-up reads them.
    const std::string path = FuzzFolder() + "/CustomPalettes.pal";
    {
        std::ofstream file(path, std::ios::binary);
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
    CustomPalettes::LoadCustomPalettes(path.c_str());
    CustomPalettes::DeleteAllPalettes();
    return 0;
}
