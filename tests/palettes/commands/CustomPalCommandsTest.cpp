// Command objects as text: the registry builds each kind by its class name, the lines read
// back as written, and damaged or oversized lines are refused.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "palettes/commands/CustomPalCommands.h"

using namespace Vexlo::Lumivar::Commands;

namespace {

std::unique_ptr<CCommand> read(const std::string& text) {
    std::istringstream in(text);
    return std::unique_ptr<CCommand>(CCommandMgr::getInstance()->DeserializeCommand(in));
}

const std::string kPaper = "Vexlo::Lumivar::Commands::CCmdSetPaper";

TEST(CustomPalCommands, EveryKindRoundTripsThroughItsClassName) {
    CCmdSetBrush brush("Lumivar Brushes", "Pencils", "2B Pencil", "2B Pencil");
    brush.column = 2;
    brush.row = 0;
    brush.width = 1;
    CCmdMenuCmd menu("All", "All", "MenuSelect|All");
    CCmdSetPaper paper("Papers", "Basic Paper", "Basic Paper");
    CCmdDoScript script("Scripts", "Grid", "Grid");
    for (const CCustomPalCommand* c : std::initializer_list<const CCustomPalCommand*>{&brush, &menu, &paper, &script}) {
        std::ostringstream out;
        c->Serialize(out);
        std::unique_ptr<CCommand> back = read(out.str());
        ASSERT_TRUE(back) << out.str();
        EXPECT_STREQ(back->GetCommandName(), c->GetCommandName());
        std::ostringstream again;
        back->Serialize(again);
        EXPECT_EQ(again.str(), out.str());
    }
    std::ostringstream out;
    brush.Serialize(out);
    EXPECT_EQ(out.str(), "Vexlo::Lumivar::Commands::CCmdSetBrush\rNo Icon\rPencils\r2B Pencil\r2*0*1\rLumivar Brushes\r2B Pencil\r");
}

TEST(CustomPalCommands, ReadingRefusesWhatDoesNotParse) {
    // The compiler's "class " prefix names the same class.
    EXPECT_TRUE(read("class " + kPaper + "\rNo Icon\rkey\rkey\r0*0*1\rlib\r"));
    // A 100-character name is cut to 63; a 300-character one makes the command unreadable.
    std::unique_ptr<CCommand> cut = read(kPaper + "\rNo Icon\r" + std::string(100, 'n') + "\rkey\r0*0*1\rlib\r");
    ASSERT_TRUE(cut);
    EXPECT_EQ(static_cast<CCustomPalCommand*>(cut.get())->GetName().size(), 63u);
    const std::string bad[] = {
        kPaper + "\rNo Icon\r" + std::string(300, 'n') + "\rkey\r0*0*1\rlib\r",
        kPaper + "\rNo Icon\rkey\rkey\r0*1\rlib\r",        // two numbers in the position line
        kPaper + "\rHas Icon\r999\r0\r2\r0\r2\r",          // a picture that does not hold
        kPaper + "\rNo Icon\rkey\rkey\r0*0*1\r",           // no library line
        "\r",                                              // the empty line that ends a list
        "Vexlo::Lumivar::Commands::CCustomPalCommand\r",   // never persisted by itself
        kPaper,                                            // no line end
    };
    for (const std::string& text : bad) EXPECT_FALSE(read(text)) << text.substr(0, 60);
}

TEST(CustomPalCommands, TextsLongerThanTheirFieldsAreRefused) {
    EXPECT_TRUE(CCmdMenuCmd("All", "All", "MenuSelect|All").fits());
    EXPECT_FALSE(CCmdMenuCmd(std::string(64, 'a'), "All", "MenuSelect|All").fits());
    EXPECT_FALSE(CCmdMenuCmd("All", std::string(256, 'a'), "MenuSelect|All").fits());
    EXPECT_FALSE(CCmdMenuCmd("All", "All", std::string(64, 'c')).fits());
    EXPECT_FALSE(CCmdSetBrush("lib", "cat", "shown", std::string(256, 'v')).fits());
}

TEST(CustomPalCommands, AMaterialWithoutItsLibraryOperationsRefusesQuietly) {
    CCmdSetWeave weave("Weaves", "Tartan", "Tartan");
    weave.Execute();
    EXPECT_EQ(weave.GetIcon(), nullptr);
}

}  // namespace
