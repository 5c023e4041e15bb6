// The brush engine's global state record and its binding to the application.
#pragma once

// Only the fields the colour mixer reads so far; the engine grows the rest.
struct BrushEngineState {
    short* absorption_table;       // 256 absorptions indexed by a channel value
    unsigned char* density_table;  // channel values indexed by a summed absorption
};

extern BrushEngineState* pBSR;

// Binds the engine to the application: points pBSR at the engine's record and tells the colour
// mixer where the record keeps its pigment tables. Runs before load_colormix_tables.
void BEInit();
