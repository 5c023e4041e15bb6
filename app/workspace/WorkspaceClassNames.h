// The class names under which the workspace keeps its settings of brush categories and papers.
#pragma once

#include <string>

class CWSMBrushCategory {
public:
    // "brushcategory", made once, on first use, and kept until exit.
    const std::string& getClassName() const;
};

class CWSMPapers {
public:
    // "papers", made once like the above.
    const std::string& getClassName() const;
};
