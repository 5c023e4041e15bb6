// ChromaScript in the program: the evaluator's colours, grain, angles and separations, its
// errors as alerts, the commands' line source and movie loop, and the two operations the
// command rows call.
#pragma once

void install_chroma_script_host();
