// The stems of the labels that the statements number: a label is its stem followed by its number. One
// table for the statements that write them and for DataItemName, which renames a variable whose name
// one of them could spell.
#pragma once

enum LabelStem {
    kDivisionStem,  // "noterr": after the check of a division for zero
    kDigitStem,     // "next": the digits and the sign of a number written
    kInputStem,     // "vvod": the keys of a READ
    kInputSkipStem, // "dalshe": the checks of a READ
    kSignStem,      // "@Bz": the sign of a byte operand
    kCompareStem,   // "@@@": the comparison of characters in a READ
};

inline constexpr const char *kLabelStems[] = {"noterr", "next", "vvod", "dalshe", "@Bz", "@@@"};
