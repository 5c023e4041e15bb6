/*
 * Answers without asking the system; smRoman is 0, the same number unknown selectors get.
 */
#include "platform/system/Script.h"

long GetScriptManagerVariable(short selector) {
    switch (selector) {
        case smSysScript:
        case smKeyScript:
            return smRoman;
        default:
            return 0;
    }
}

void KeyScript(short) {}
