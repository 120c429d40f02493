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

// Every line of text that is not a comment, in order.
std::vector<KeyValueLine> KeyValueLines(const std::string& text);

// The text without the spaces, tabs and carriage returns at either end.
std::string TrimSpaces(const std::string& text);

#endif  // DECOMPOSITION_KEY_VALUE_TEXT_H
