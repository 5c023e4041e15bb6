// Progress as a run reports it, installed over the document services a fixture set: every
// fraction kept in order, and a stop asked at the first report of stop_from or more (a team
// makes a varying number of reports, but each reaches every fraction in turn).
#pragma once

#include <vector>

#include "document/DocumentServices.h"

struct ProgressRecord {
    static inline std::vector<float> fractions;
    static inline float stop_from = 2;
    static void install() {
        fractions.clear();
        stop_from = 2;
        DocumentServices s = document_services();
        s.wk_fraction = [](float f) {
            fractions.push_back(f);
            return f >= stop_from;
        };
        install_document_services(&s);
    }
};
