// quillaro-lab: the lab stand-in's command line.
#include <cstdio>
#include <cstring>

int runSqlCommand(int argc, char **argv);    // cli/SqlCommand.cpp
int runServeCommand(int argc, char **argv);  // cli/ServeCommand.cpp
int runCheckCommand(int argc, char **argv);  // cli/CheckCommand.cpp

// Dispatches on the first word and passes the rest with the subcommand in the argv[0] position, so
// each command parses its own flags from index 1. Any other word, or none, prints the usage for
// all three commands and exits with 2.
int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "sql") == 0)
        return runSqlCommand(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "serve") == 0)
        return runServeCommand(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "check") == 0)
        return runCheckCommand(argc - 1, argv + 1);
    std::fprintf(stderr,
                 "usage: quillaro-lab sql --root DIR [--now 'yyyy-mm-dd hh:mi:ss']\n"
                 "       quillaro-lab serve --root DIR [--host H] [--db-port P] [--web-port P] [--ftp-port P]\n"
                 "       quillaro-lab check --root DIR\n");
    return 2;
}
