#pragma once
// quillaro-lab check: checks the integrity of a lab folder's database files.

#include <iosfwd>
#include <string>

namespace lab {

// Checks the lab's database and the partners' beside it. Prints "ok" per sound file and what
// is damaged otherwise; returns 0 when all are sound, 1 when one is damaged, 2 when the folder
// holds no lab database.
int runCheck(const std::string &root, std::ostream &out, std::ostream &err);

}  // namespace lab

// Command-line entry: check --root DIR
int runCheckCommand(int argc, char **argv);
