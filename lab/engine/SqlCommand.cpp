// quillaro-lab sql: runs T-SQL from standard input against a lab folder.
#include "engine/Engine.h"

int runSqlCommand(int, char **)
{
    return 2;
}
