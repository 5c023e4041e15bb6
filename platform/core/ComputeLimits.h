// Limits on what a computation may take of the machine, as a smaller machine would set them
// (SetHeapLimit does the same for memory). The program sets none: each computation sizes its own
// team of workers.
#pragma once

// The team a computation that sizes its own team of workers runs on instead; 0 sets none.
void SetTeamSize(int workers);
// The team set (0: none, each computation sizes its own).
int TeamSizeSet();
