// The workspace dialogs: New Workspace (dialog 123), which asks for a new workspace's name and
// the workspace it copies, and Customize Workspace (dialog 122): the workspace pop-up that
// switches at once, adding, deleting, Import and Export, the current workspace's element tree,
// the children of the chosen element (shown or hidden by their boxes, reordered by dragging),
// its preview and its name.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

struct popup_record;
class CWSMElement;

// Whether New Workspace's OK takes the typed name: one that names a folder, is not the no-base
// entry and names no workspace yet.
bool IsNewWorkspaceNameAcceptable(const std::string& name, const std::string& noBase,
                                  const std::vector<std::string>& existing);
// Fills a workspace pop-up with the workspace names (after the no-base entry when asked for) and
// selects selectName, else the first entry. Names show as they are, meta-characters and all.
bool RebuildWorkspaceSelector(popup_record* popup, bool withNoBase, const std::string& selectName);

class CAddWorkspaceDlg {
public:
    explicit CAddWorkspaceDlg(const std::string& base);
    // 0 accepted, -128 cancelled, -109 when the dialog cannot be made. A typed name that cannot
    // name a folder is told and the dialog stays.
    short DoDialog(bool modalMenus);
    const std::string& GetNewWorkspaceName() const { return fNewName; }
    // Empty when the no-base entry is chosen.
    std::string GetBaseWorkspace() const { return fBaseName == fNoBaseLabel ? std::string() : fBaseName; }

private:
    std::string fNewName;
    std::string fBaseName;
    std::string fNoBaseLabel;
};

// The children an element shows in the Customize dialog's list, made ready first (a brush
// library's categories, a category's variants, the libraries of the brushes); `parentKey` is
// the key of the element's parent (a category's library).
std::vector<CWSMElement*> CustomizeViewableChildren(CWSMElement* element, const std::string& parentKey);
// The Customize dialog's tree: every element below the root in pre-order with its depth.
struct CustomizeTreeEntry {
    CWSMElement* element;
    bool container;
    unsigned parent;  // 0 at the top
    short depth;
};
std::vector<CustomizeTreeEntry> CustomizeTreeEntries(CWSMElement* root);

// The open Customize dialog (null when none), for the running checks: the row of the tree
// element of that class and key, brought into view, and the rows of the children list with
// their keys; rectangles local to the dialog's window, false when not shown. The tree's row is
// brought into view by opening the containers above it.
DialogRef CustomizeDialogShown();
bool CustomizeTreeRow(const std::string& className, const std::string& key, Rect* row);
// Whether the tree lists that element's row now (its containers all open), without opening any.
bool CustomizeTreeRowListed(const std::string& className, const std::string& key);
std::vector<std::string> CustomizeListKeys();
bool CustomizeListRow(const std::string& key, Rect* row);
