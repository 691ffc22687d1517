// quillaro-lab: the lab stand-in's command line.
#include <cstdio>
#include <cstring>

int runSqlCommand(int argc, char **argv);    // engine/SqlCommand.cpp
int runServeCommand(int argc, char **argv);  // tds/ServeCommand.cpp

int main(int argc, char **argv)
{
    // The first argument picks the subcommand; the arguments are passed on starting at the
    // subcommand's name, so each subcommand sees that name as its argv[0].
    if (argc >= 2 && std::strcmp(argv[1], "sql") == 0)
        return runSqlCommand(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "serve") == 0)
        return runServeCommand(argc - 1, argv + 1);
    std::fprintf(stderr,
                 "usage: quillaro-lab sql --root DIR [--now 'yyyy-mm-dd hh:mi:ss']\n"
                 "       quillaro-lab serve --root DIR [--host H] [--db-port P] [--db-password S] [--web-port P]\n"
                 "                          [--ftp-port P [--ftp-password S]]\n");
    // Exit status 2, after the usage text on stderr, when the subcommand is missing or unknown.
    return 2;
}
