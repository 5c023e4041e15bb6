// Progress as a run reports it, installed over the document services a fixture set: every
// fraction kept in order, and a stop asked at the report numbered stop_at (from 0; -1 none).
#pragma once

#include <vector>

#include "document/DocumentServices.h"

struct ProgressRecord {
    static inline std::vector<float> fractions;
    static inline int stop_at = -1;
    static void install() {
        fractions.clear();
        stop_at = -1;
        DocumentServices s = document_services();
        s.wk_fraction = [](float f) {
            fractions.push_back(f);
            return int(fractions.size()) - 1 == stop_at;
        };
        install_document_services(&s);
    }
};
