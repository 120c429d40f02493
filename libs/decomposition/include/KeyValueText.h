// The "key = value" text of the record of a run and of the equalizer's settings files: one entry
// a line, the key and the value trimmed of spaces, tabs and carriage returns; blank lines and
// lines whose first character (after the trimming) is # are comments.
#ifndef DECOMPOSITION_KEY_VALUE_TEXT_H
#define DECOMPOSITION_KEY_VALUE_TEXT_H

#include <string>
#include <vector>

struct KeyValueLine {
  int Number = 0;        // the line's number in the text, the first line 1
  bool HasSign = false;  // false for a line without "=": Key holds the whole trimmed line
  std::string Key;
  std::string Value;
};

// Every line of text that is not a comment, in order; a UTF-8 byte-order mark at the start of
// the text is skipped.
std::vector<KeyValueLine> KeyValueLines(const std::string& text);

// The text without the spaces, tabs and carriage returns at either end.
std::string TrimSpaces(const std::string& text);

// A value as a key = value line can carry it: as it is when it has no control character, no
// space or tab at either end and does not start with a double quote; otherwise in double quotes
// with \\, \", \n, \r, \t and \xHH for the other control characters, so that a name with a
// newline cannot forge a line of its own.
std::string QuotedValue(const std::string& value);
// The value QuotedValue was given, for a value it quoted; any other value as it is.
std::string UnquotedValue(const std::string& value);

#endif  // DECOMPOSITION_KEY_VALUE_TEXT_H
