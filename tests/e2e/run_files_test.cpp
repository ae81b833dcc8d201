// The files of `pas86 --run`: a run that fails leaves no EndFil.exe of an earlier run to be started by
// mistake, one that succeeds replaces it, and nothing but a regular file of that name is removed.
#include "../compiler/harness.h"

#include <gtest/gtest.h>

namespace {

const char kOldProgram[] = "MZ an earlier run's program";
const char kGood[] = "PROGRAM p;\r\nBEGIN\r\nWRITE('ok');\r\nEND.\r\n";
const char kBad[] = "PROGRAM p;\r\nBEGIN\r\nWRITE('ok')\r\nEND\r\n";

struct Case {
    const char *name;
    const char *source;
    const char *sourceName; // the name on the command line
    std::vector<std::pair<std::string, std::string>> before;
    int exitCode;
    bool newProgram;  // EndFil.exe holds the program of this run; otherwise there is none
    bool folderStays; // a folder named EndFil.exe is still there
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

const Case kCases[] = {
    {"CompileErrorRemovesTheOldProgram", kBad, "prog.pas", {{"EndFil.exe", kOldProgram}}, 1, false, false},
    {"MissingSourceRemovesTheOldProgram", kGood, "none.pas", {{"EndFil.exe", kOldProgram}}, 1, false, false},
    {"SuccessReplacesTheOldProgram", kGood, "prog.pas", {{"EndFil.exe", kOldProgram}}, 0, true, false},
    {"FolderOfThatNameIsLeftAlone", kBad, "prog.pas", {{"EndFil.exe/", ""}}, 1, false, true},
};

class RunFiles : public testing::TestWithParam<Case> {};

TEST_P(RunFiles, LeaveNoStaleProgram) {
    const Case &c = GetParam();
    RunSetup setup;
    setup.files = c.before;
    CompileResult r = RunPas86({"--run", c.sourceName}, c.source, "", setup);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
    if (c.newProgram) {
        ASSERT_TRUE(r.executable);
        EXPECT_EQ(r.executable->substr(0, 2), "MZ");
        EXPECT_NE(*r.executable, kOldProgram);
    } else {
        EXPECT_FALSE(r.executable);
    }
    bool folder = std::find(r.names.begin(), r.names.end(), "EndFil.exe/") != r.names.end();
    EXPECT_EQ(folder, c.folderStays);
    for (const std::string &name : r.names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, RunFiles, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
