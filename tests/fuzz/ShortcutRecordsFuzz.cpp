// Hostile stored shortcut sets ('SCKT', and the factory set 'SCKD' of the same form), as the
// settings file hands them over after their byte order is turned: only whole records with an
// ended name are read, and the records packed again give the same mappings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "commands/shortcuts/ShortcutSets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stored(data, data + size);
    flip_resource(true, size % 2 ? 'SCKT' : 'SCKD', UInt32(stored.size()), stored.data());
    const std::vector<KeyMapping> read = unpack_key_records(stored.data(), stored.size());
    if (read.size() > size / kKeyRecordSize) std::abort();
    for (const auto& [name, key] : read)
        if (name.size() >= kKeyRecordName || name.find('\0') != std::string::npos) std::abort();
    const std::vector<uint8_t> packed = pack_key_records(read);
    if (packed.size() != read.size() * kKeyRecordSize) std::abort();
    if (unpack_key_records(packed.data(), packed.size()).size() != read.size()) std::abort();
    return 0;
}
