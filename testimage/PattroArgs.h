// Command-line values of Pattro's operations.
//
// Every operation takes the process's argument count and the arguments after the program name:
// args[0] is the first word (read, not interpreted) and value k (k = 1, 2, ...) is args[k]. A value
// exists only when argc > k + 1; one that does not exist keeps its default. Each value is taken
// whole from its own argument, so a picture name may hold spaces.
#ifndef PATTROARGS_H
#define PATTROARGS_H

#include <string>
#include <vector>

typedef std::vector<std::string> PattroArgs;

// argv[1] .. argv[argc - 1], each whole.
PattroArgs CollectArgs(int argc, const char* const argv[]);

// True when value k exists by the argument count (and is actually present in args).
bool HasValue(int argc, const PattroArgs& args, int k);

// Sets name to value k when it exists.
void ReadName(int argc, const PattroArgs& args, int k, std::string& name);

// Set value to value k when it exists. A value that exists but is not a whole number (for
// ReadInt) or a finite number (for ReadDouble) gives false and a message on standard error that
// names `what` and the text; value is then left unchanged.
bool ReadInt(int argc, const PattroArgs& args, int k, const char* what, int& value);
bool ReadDouble(int argc, const PattroArgs& args, int k, const char* what, double& value);

#endif
