// The TSQL collation and the SQL functions translated T-SQL calls.
#include "engine/EngineInternal.h"

namespace lab {

namespace {

// The lab's collation: letter case does not matter (Hangul has none) and trailing
// blanks are ignored, as SQL Server compares text.
int compareTsql(void *, int n1, const void *p1, int n2, const void *p2)
{
    auto *a = static_cast<const unsigned char *>(p1);
    auto *b = static_cast<const unsigned char *>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

}  // namespace

void registerBuiltins(sqlite3 *db, SessionState *state)
{
    (void)state;
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, compareTsql, nullptr);
}

}  // namespace lab
