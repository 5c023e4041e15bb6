/*
 * Writes and reads commands as text lines that end in a carriage return. The class name on the
 * first line selects a factory in CCommandMgr's map; the new object then reads its own lines from
 * the same stream. A class's Deserialize therefore has to take exactly the lines its Serialize
 * wrote after the name, or the next command starts in the wrong place.
 */
#include "commands/objects/Command.h"

#include <istream>
#include <memory>
#include <ostream>

namespace Vexlo::Lumivar::Commands {

CCommandMgr* CCommandMgr::m_pCmdMgr = nullptr;

void CCommand::Serialize(std::ostream& out) const { out << GetCommandName() << '\r'; }

bool read_command_line(std::istream& in, std::string& line, size_t limit) {
    line.clear();
    char c;
    while (in.get(c)) {
        if (c == '\r') return true;
        // Tested after the line end, so a line of exactly `limit` characters passes: with 255, the
        // 256th character fails the stream.
        if (line.size() >= limit) {
            in.setstate(std::ios::failbit);
            return false;
        }
        line += c;
    }
    return false;
}

CCommandMgr* CCommandMgr::getInstance() {
    // Kept for the whole run: registrars of other files may use it during static start-up.
    if (!m_pCmdMgr) m_pCmdMgr = new CCommandMgr;
    return m_pCmdMgr;
}

void CCommandMgr::AddCommand(const std::string& className, Factory factory) { m_factories[className] = factory; }

CCommandMgr::Factory CCommandMgr::Find(const std::string& className) const {
    const auto it = m_factories.find(className);
    return it == m_factories.end() ? nullptr : it->second;
}

CCommand* CCommandMgr::DeserializeCommand(std::istream& in) const {
    std::string line;
    if (!read_command_line(in, line, 255)) return nullptr;
    Factory factory = line.empty() ? nullptr : Find(line);
    // Names written with the compiler's "class " prefix are the same classes.
    if (!factory && line.compare(0, 6, "class ") == 0) factory = Find(line.substr(6));
    if (!factory) return nullptr;
    std::unique_ptr<CCommand> command(factory());
    if (!command || !command->Deserialize(in)) return nullptr;
    return command.release();
}

}  // namespace Vexlo::Lumivar::Commands
