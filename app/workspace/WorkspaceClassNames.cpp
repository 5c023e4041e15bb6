/*
 * Returns references to heap strings that are never deleted, so code running during exit can still
 * read them.
 */
#include "app/workspace/WorkspaceClassNames.h"

const std::string& CWSMBrushCategory::getClassName() const {
    static const std::string* name = new std::string("brushcategory");
    return *name;
}

const std::string& CWSMPapers::getClassName() const {
    static const std::string* name = new std::string("papers");
    return *name;
}
