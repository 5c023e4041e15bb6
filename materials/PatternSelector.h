// The pattern and nozzle selectors: drop-down lists of the named items of the user library and
// then the application library of their kind, each cell with its 30 x 30 thumbnail, its record
// and the library holding it. A pick makes the item current. The main instance serves the
// palettes, a second one the workspace customisation. Main thread only.
#pragma once

#include "materials/PortfolioFile.h"
#include "palettes/classic/DropDownList.h"

class PortfolioFolder;

class CPortfolioSelector : public CDropDownListControl {
public:
    class CPortCellInfo : public CellInfo {
    public:
        CellInfo* clone() const override;
        attr_pointer where = kNullAttr;
        portfolio_port* port = nullptr;
    };
    CPortfolioSelector(PortfolioFolder& folders, short settings_id, UInt8 kind, short menu_item_offset);
    ~CPortfolioSelector() override;

    // The cells again from both libraries; the selection is chosen (an index past the end: 0).
    void ResetData() override;
    // Appends the cells of the listed, previewed items of one library.
    void ReloadFromPort(portfolio_port* port);
    // The cell's record and library, which becomes the current one; false for no cell or a
    // library that is neither of the kind's.
    bool GetAttrPtr(unsigned long index, attr_pointer& where, portfolio_port** port) const;
    bool GetSelectedAttrPtr(attr_pointer& where) const;
    // The first cell at that record location (the user library's, listed first) is selected.
    void SelectByAttrPtr(const attr_pointer& where);

protected:
    // The custom-palette command for a cell of the library named library; null for no cell.
    template <class Command>
    Vexlo::Lumivar::Commands::CCommand* command_for(unsigned long index, const std::string& library) const;
    PortfolioFolder& folders_;
};

class CPatternSelector : public CPortfolioSelector {
public:
    CPatternSelector();
    static CPatternSelector* getInstance();
    static CPatternSelector* getWorkspaceInstance();
    // The list or the customisation's list when it has been made (null otherwise): nothing is made.
    static CPatternSelector* getExistingInstance(bool workspace);
    static void finalize();
    void OnSelectionChanged() override;
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
    std::string GetWorkspaceClassName() const override { return "patterns"; }
};

class CNozzleSelector : public CPortfolioSelector {
public:
    CNozzleSelector();
    static CNozzleSelector* getInstance();
    static CNozzleSelector* getWorkspaceInstance();
    static CNozzleSelector* getExistingInstance(bool workspace);
    static void finalize();
    void OnSelectionChanged() override;
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
    std::string GetWorkspaceClassName() const override { return "nozzles"; }
};

void set_pattern_by_index(unsigned long index);
void set_nozzle_by_index(unsigned long index);
// Selects the key's cell as a pick would; false for an empty key or no such cell.
bool goto_pattern_by_key(ConstStr255Param key);
bool goto_nozzle_by_key(ConstStr255Param key);
// The list rebuilt keeping the selected item; the workspace copy follows.
void update_pattern_selector();
void update_nozzle_selector();
short patterns_value();
short nozzle_value();

// The ports the library movers ask for, the selectors' reloads and the custom-palette kinds.
void install_pattern_selector_operations();
