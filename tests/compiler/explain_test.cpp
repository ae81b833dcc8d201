// pas86 --explain: the recorded events of a compile against the files the same compile writes, the
// procedures that read each statement, and the text replay of a small program against its golden form.
#include "harness.h"
#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One event of --explain=json: the fields of its flat object, strings and numbers alike as text.
using Event = std::map<std::string, std::string>;

// Reads a JSON string at `at` (on its opening quote) and leaves `at` after it.
std::string JsonString(const std::string &s, size_t &at) {
    std::string out;
    for (++at; at < s.size() && s[at] != '"'; ++at) {
        if (s[at] != '\\') {
            out += s[at];
            continue;
        }
        const char c = s[++at];
        if (c == 't') {
            out += '\t';
        } else if (c == 'u') {
            out += static_cast<char>(std::strtol(s.substr(at + 1, 4).c_str(), nullptr, 16));
            at += 4;
        } else {
            out += c;
        }
    }
    ++at;
    return out;
}

// The flat objects of the events, which are all this output holds.
Event ParseEvent(const std::string &line) {
    Event e;
    size_t at = 1;
    while (at < line.size() && line[at] == '"') {
        const std::string name = JsonString(line, at);
        ++at; // ':'
        if (line[at] == '"') {
            e[name] = JsonString(line, at);
        } else {
            const size_t end = line.find_first_of(",}", at);
            e[name] = line.substr(at, end - at);
            at = end;
        }
        if (line[at] == ',') ++at;
    }
    return e;
}

struct Explained {
    CompileResult run;
    std::vector<Event> events;
};

// pas86 --explain=json on the source; standard output is taken back to its own bytes (the harness reads
// it as code page 866), UTF-8.
Explained ExplainJson(const std::string &sourceBytes) {
    Explained x;
    x.run = RunPas86({"--explain=json", "prog.pas"}, sourceBytes, "");
    std::istringstream lines(Utf8ToCp866(x.run.console));
    for (std::string line; std::getline(lines, line);) x.events.push_back(ParseEvent(line));
    return x;
}

std::string Int(int n) {
    return std::to_string(n);
}

// Everything the events must agree with: the token file, the listing, the name tables and the
// procedures entered and left, as the compile wrote and did them.
void CheckEvents(const std::string &sourceBytes) {
    const Explained x = ExplainJson(sourceBytes);
    const CompileResult plain = RunPas86({"prog.pas"}, sourceBytes, "");
    ASSERT_EQ(x.run.exitCode, plain.exitCode);
    EXPECT_EQ(x.run.tokens, plain.tokens);
    EXPECT_EQ(x.run.asmText, plain.asmText);
    ASSERT_FALSE(x.events.empty());

    std::string tokenFile, listing;
    std::vector<const Event *> lexemes, read;
    std::map<std::string, int> tableSize;
    std::vector<std::string> stack;
    int emitted = 0;
    bool newEntry = false;
    for (const Event &e : x.events) {
        const std::string &kind = e.at("kind");
        if (kind == "token" && e.at("phase") == "lexical") {
            tokenFile += e.at("code");
            if (e.at("code") != "#") lexemes.push_back(&e);
            // An entry is added for the lexeme whose token comes next, with the token's number.
            if (newEntry) {
                EXPECT_EQ(e.at("code").substr(1), Int(tableSize[e.at("code").substr(0, 1)]));
            }
            newEntry = false;
        } else if (kind == "token") {
            read.push_back(&e);
        } else if (kind == "name") {
            EXPECT_EQ(e.at("number"), Int(++tableSize[e.at("table")]));
            newEntry = true;
        } else if (kind == "enter") {
            stack.push_back(e.at("procedure"));
        } else if (kind == "leave") {
            ASSERT_FALSE(stack.empty());
            EXPECT_EQ(stack.back(), e.at("procedure"));
            stack.pop_back();
        } else if (kind == "emit") {
            EXPECT_EQ(e.at("number"), Int(++emitted));
            listing += Utf8ToCp866(e.at("text")) + "\r\n";
        } else {
            ASSERT_EQ(kind, "error");
            EXPECT_EQ(&e, &x.events.back()) << "the error ends the compile";
        }
    }
    EXPECT_EQ(tokenFile, x.run.tokens.value_or(""));
    EXPECT_EQ(listing, x.run.asmText.value_or(""));
    if (x.run.exitCode == 0) {
        EXPECT_TRUE(stack.empty()) << "every procedure entered is left";
        EXPECT_NE(x.events.back().at("kind"), "error");
    } else {
        EXPECT_EQ(x.events.back().at("kind"), "error");
    }
    // The syntax phase reads back the tokens the lexical phase wrote, in their order.
    ASSERT_LE(read.size(), lexemes.size());
    for (size_t k = 0; k < read.size(); ++k)
        for (const char *field : {"code", "lexeme", "line", "from", "to"})
            EXPECT_EQ(read[k]->at(field), lexemes[k]->at(field)) << "token " << k << " " << field;
}

TEST(Explain, EventsOfEveryExampleAreItsFiles) {
    for (const auto &entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() != ".pas") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        CheckEvents(std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

// Programs that end with an error: in each phase, and past the code segment with the listing cut.
struct ErrorCase {
    const char *name;
    std::string source;
    const char *error;
};

std::string LongProgram() {
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "WRITE(A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A);\n";
    return "PROGRAM p; VAR A : INTEGER;\nBEGIN\n" + body + "END.\n";
}

TEST(Explain, EventsOfProgramsWithErrorsEndWithTheError) {
    const ErrorCase cases[] = {
        {"unclosed literal", "PROGRAM p;\nVAR s : STRING;\nBEGIN\ns := 'abc;\nEND.\n", "9"},
        {"unknown identifier", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN\nb := 1;\nEND.\n", "15"},
        {"THEN missing", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN\nIF a = 1 BEGIN a := 2; END;\nEND.\n", "21"},
        {"nested expression", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN\na := (a + ;\nEND.\n", "19"},
        {"past the code segment", LongProgram(), "42"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        CheckEvents(DosText(c.source));
        const Explained x = ExplainJson(DosText(c.source));
        EXPECT_EQ(x.run.exitCode, 1);
        EXPECT_EQ(x.events.back().at("number"), c.error);
    }
}

// A statement alone on line 5: the procedure that must be active while each of its tokens after the
// first is read (the first one is read before, and tells which statement follows).
// A program whose body is `statement` alone, on line 5, with variables of each kind to use.
std::string ProgramOfOneStatement(const char *statement) {
    return std::string("PROGRAM p;\nVAR a : INTEGER; e : ARRAY[3] OF INTEGER; c : CHAR;\n"
                       "s, t : STRING;\nBEGIN\n") +
           statement + "\nEND.\n";
}

struct StatementCase {
    const char *statement;
    const char *procedure;
    const char *entered; // a procedure that the statement's code is built by, entered on the way
};

TEST(Explain, EachStatementIsReadByItsProcedure) {
    const StatementCase cases[] = {
        {"IF a = 1 THEN BEGIN a := 2; END;", "CompileIf", "CompileConditionOperand"},
        {"IF a < 1 THEN BEGIN WRITE(a); END; ELSE BEGIN a := 1; END;", "CompileIf", "CompileWrite"},
        {"FOR a := 1 TO 3 DO BEGIN WRITE(a); END;", "CompileFor", "CompileWrite"},
        {"READ(a);", "CompileRead", "CompileRead"},
        {"WRITE('x', a);", "CompileWrite", "CompileLiteralItem"},
        {"WRITELN;", "CompileWrite", "CompileWrite"},
        {"a := a + 2 * a;", "CompileNumericAssignment", "CompileTerm"},
        {"a := a - (a / 2);", "CompileNumericAssignment", "CompileParenthesised"},
        {"e[1] := a;", "CompileNumericAssignment", "CompileExpression"},
        {"s := 'abc';", "CompileCharStringAssignment", "CompileSource"},
        {"c := s[1];", "CompileCharStringAssignment", "CompileSource"},
        {"DEL(s, 1, 2);", "CompileDel", "CompileNumericArgument"},
        {"INS(s, t, 1);", "CompileIns", "ReadStringArgument"},
        {"COPY(s, t, 1, 2);", "CompileCopy", "ReadStringArgument"},
        {"CLEAR;", "CompileClear", "CompileClear"},
        {"PRESS;", "CompilePress", "CompilePress"},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.statement);
        const Explained x = ExplainJson(DosText(ProgramOfOneStatement(c.statement)));
        ASSERT_EQ(x.run.exitCode, 0) << x.run.console;
        std::vector<std::string> stack;
        int tokensOfLine = 0;
        bool entered = false;
        for (const Event &e : x.events) {
            if (e.at("kind") == "enter" && tokensOfLine > 0)
                entered = entered || e.at("procedure") == c.entered;
            if (e.at("kind") == "enter") stack.push_back(e.at("procedure"));
            if (e.at("kind") == "leave") stack.pop_back();
            if (e.at("kind") != "token" || e.at("phase") != "syntax" || e.at("line") != "5") continue;
            if (tokensOfLine++ == 0) continue; // read before the statement is told by it
            EXPECT_NE(std::find(stack.begin(), stack.end(), c.procedure), stack.end())
                << "token " << e.at("lexeme") << " read outside " << c.procedure;
        }
        EXPECT_GT(tokensOfLine, 1);
        EXPECT_TRUE(entered) << c.entered;
    }
}

// An assignment alone on line 5: the procedures entered and left from its first token until the token
// after it, written as NAME( ... ) without their common stem "Compile". The operands of expressions are
// most of a program's tokens, and each of them passes through procedures of its own.
struct NestingCase {
    const char *statement;
    const char *nesting;
};

TEST(Explain, OperandsAreReadInTheirProcedures) {
    const NestingCase cases[] = {
        {"a := 2;",
         "Statement(IdentifierStatement(NumericAssignment(RightSide(Expression(Term(Operand(Number()))))"},
        {"a := -a;", "Statement(IdentifierStatement(NumericAssignment(RightSide(Expression(Term(Operand("
                     "PlainVariable()ClosingMinus()))))"},
        {"e[a] := 1;",
         "Statement(IdentifierStatement(NumericAssignment(Operand(ArrayElement(Expression(Term("
         "Operand(PlainVariable()ClosingMinus())))))RightSide(Expression(Term(Operand(Number()))))"},
        {"a := a * 3 / 2 // 1 - LENGTH(s) + (a);",
         "Statement(IdentifierStatement(NumericAssignment(RightSide(Expression(Term(Operand(PlainVariable()"
         "ClosingMinus())Operand(Number())Division(Operand(Number()))Division(Operand(Number())))Term("
         "Operand("
         "Length()ClosingMinus()))Term(Operand(Parenthesised(Expression(Term(Operand(PlainVariable()"
         "ClosingMinus()))))ClosingMinus()))))"},
    };
    for (const NestingCase &c : cases) {
        SCOPED_TRACE(c.statement);
        const Explained x = ExplainJson(DosText(ProgramOfOneStatement(c.statement)));
        ASSERT_EQ(x.run.exitCode, 0) << x.run.console;
        std::string nesting;
        bool reading = false;
        for (const Event &e : x.events) {
            if (e.at("kind") == "token" && e.at("phase") == "syntax") {
                if (e.at("line") == "6") break;
                reading = reading || e.at("line") == "5";
            }
            if (!reading) continue;
            if (e.at("kind") == "enter")
                nesting += e.at("procedure").substr(std::string("Compile").size()) + "(";
            if (e.at("kind") == "leave") nesting += ")";
        }
        EXPECT_EQ(nesting, c.nesting);
    }
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char kSmallProgram[] =
    "PROGRAM p;\nVAR a : INTEGER;\nBEGIN\na := 2;\nIF a = 2 THEN BEGIN WRITE(a); END;\nEND.\n";

// The text replay of a small program, as a UTF-8 terminal shows it.
TEST(Explain, TextReplayOfASmallProgram) {
    const CompileResult r = RunPas86({"--explain", "prog.pas"}, DosText(kSmallProgram), "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.console, ReadFile(fs::path(TEST_DATA_DIR) / "explain.txt"));
}

// After an error the replay ends with it, and its message follows, as a compile prints it.
TEST(Explain, TextReplayEndsWithTheErrorAndItsMessage) {
    const CompileResult r =
        RunPas86({"--explain", "prog.pas"},
                 DosText("PROGRAM p;\nVAR a : INTEGER;\nBEGIN\nIF a = 1 a := 2;\nEND.\n"), "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.console.ends_with("    Ошибка 21, строка 4\nОшибка 21 ! THEN отсутствует ! 4\n"))
        << r.console;
}

} // namespace
