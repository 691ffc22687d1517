#pragma once
// quillaro-lab check: checks the integrity of a lab folder's database file.

#include <iosfwd>
#include <string>

namespace lab {

// Prints "ok" and returns 0 for a sound file; prints what is damaged and returns 1 for a
// damaged one; returns 2 when the folder holds no lab database.
int runCheck(const std::string &root, std::ostream &out, std::ostream &err);

}  // namespace lab

// Command-line entry: check --root DIR
int runCheckCommand(int argc, char **argv);
