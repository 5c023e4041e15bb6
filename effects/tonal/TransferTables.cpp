#include "effects/tonal/TransferTables.h"

#include "LumivarRIPLib/Source/TileToView.h"
#include "document/DocumentServices.h"

bool unity_transfer = true;

bool setup_transfer_tables() { return RIP_setup_transfer_tables(); }

void set_unity_transfer() {
    RIP_setup_transfer_tables();
    bool identity = true;
    for (int table = 0; table < 4 && identity; ++table)
        for (int i = 0; i < 256 && identity; ++i)
            identity = transfer_table_red[table * 256 + i] == i;
    unity_transfer = identity;
}

void reset_transfer_tables() {
    RIP_setup_transfer_tables();
    for (int table = 0; table < 4; ++table)
        for (int i = 0; i < 256; ++i)
            transfer_table_red[table * 256 + i] = static_cast<unsigned char>(i);
    unity_transfer = true;
}

bool wk_fraction(int fraction, bool allow_abort) {
    // Compared unsigned: a negative fraction is as far as one can go.
    const UInt32 u = UInt32(fraction);
    const UInt32 limited = u >= 65535u ? 65535u : u;
    const bool stop = document_services().wk_fraction &&
                      document_services().wk_fraction(float(limited) / 65535.0f);
    return allow_abort && stop;
}

void install_effects_composite_services(CompositeServices& s) {
    s.unity_transfer = [] { return unity_transfer; };
}
