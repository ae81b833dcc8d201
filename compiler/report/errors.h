// The one way in which the compiler reports an error: a numbered message, a key wait, exit code 1. The
// compiler's lowest layer: the phases above it advance the line counters that the messages print.
#pragma once
#include <cstdint>
#include <string>

// The source line the lexical phase is reading, counted from 1.
extern int SourceLineNo;
// The source line of the token the syntax phase has read (the token file marks the end of every line).
extern uint32_t TokenLineNo;
// True once the syntax phase has begun; errors found by both phases take their line number by it.
extern bool InSyntaxPhase;

// Exit code after a numbered error.
inline constexpr int kErrorExit = 1;

// The numbered errors, named after their messages (errors.cpp): error n prints message n.
enum ErrorNumber : uint8_t {
    kErrorWrongType = 1,
    kErrorProgramMissing,
    kErrorWrongSeparator,
    kErrorSeparatorMissing,
    kErrorWrongProgramName,
    kErrorVarDeclarationMissing,
    kErrorVarSectionMissing,
    kErrorIdentifierMissing,
    kErrorUnclosedLiteral,
    kErrorNameTooLong,
    kErrorUnclosedComment,
    kErrorInvalidCharacter,
    kErrorFileOpen,
    kErrorDuplicateIdentifier,
    kErrorUnknownIdentifier,
    kErrorProgramNameUsed,
    kErrorSeparatorPresent,
    kErrorAssignMissing,
    kErrorWrongSyntax,
    kErrorWrongExpression,
    kErrorThenMissing,
    kErrorIdentifierOrKeywordMissing,
    kErrorBeginMissing,
    kErrorEndMissing,
    kErrorEndOfFileMissing,
    kErrorSemicolonMissing,
    kErrorLoopVariableMissing,
    kErrorToMissing,
    kErrorLimitMissing,
    kErrorDoMissing,
    kErrorIdentifierLiteralOrKeywordMissing,
    kErrorOpenParenMissing,
    kErrorCloseParenMissing,
    kErrorTypeMismatch,
    kErrorOpenBracketMissing,
    kErrorCloseBracketMissing,
    kErrorStringIdentifierMissing,
    kErrorIndexNotIntegerOrByte,
    kErrorLengthNotOfString,
    kErrorCommaMissing,
    kErrorNameTableFull,
    kErrorCodeSegmentFull,
};

// Prints the message of error n with the line number that belongs to it, waits for a key and ends the
// process.
[[noreturn]] void ReportError(ErrorNumber n);

// Where set, called by ReportError before the message: it may tell the error in a form of its own and
// end the process; when it returns, the message follows as usual.
extern void (*ErrorNotice)(ErrorNumber n);

// The line number that the message of error n prints, as the counters stand now; 0 for a message
// without one.
long long ErrorLineNo(ErrorNumber n);

// The text of the message of error n in UTF-8, without its number and its exclamation marks
// ("Неверный тип" for error 1); empty for a number without a message.
std::string ErrorText(ErrorNumber n);
