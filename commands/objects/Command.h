// The command objects of custom palettes: a button owns one and runs it through the legacy
// dispatcher. A command is written as text, its class name first, and read back through the
// manager's map from class name to factory, which static registrars fill before any is read.
#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace Vexlo::Lumivar::Commands {

class CCommand {
public:
    virtual ~CCommand() = default;
    // The persisted class name; the root's is empty.
    virtual const char* GetCommandName() const { return ""; }
    virtual void Execute() = 0;
    // Writes the class name and the line end; kinds write their own lines after it.
    virtual void Serialize(std::ostream& out) const;
    virtual bool Deserialize(std::istream&) { return true; }
};

// One line up to the next carriage return, of at most `limit` characters; false at the end of
// the stream, on a longer line (the stream is then failed) or for a line without its end.
bool read_command_line(std::istream& in, std::string& line, size_t limit);

class CCommandMgr {
public:
    using Factory = CCommand* (*)();
    static CCommandMgr* getInstance();
    // Stores the factory under the name, replacing an earlier one.
    void AddCommand(const std::string& className, Factory factory);
    // A new command read from the stream, or none: an unknown class line, an empty line, a
    // failed read or lines that do not parse (a partly read command is deleted).
    CCommand* DeserializeCommand(std::istream& in) const;
    Factory Find(const std::string& className) const;

private:
    static CCommandMgr* m_pCmdMgr;
    std::map<std::string, Factory> m_factories;
};

// One static object per command class registers its factory under its class name.
template <class T>
class CCommandRegistrar {
public:
    CCommandRegistrar() {
        const T probe;
        CCommandMgr::getInstance()->AddCommand(probe.GetCommandName(), &CreateInstance);
    }
    static CCommand* CreateInstance() { return new T; }
};

}  // namespace Vexlo::Lumivar::Commands
