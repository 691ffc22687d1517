#pragma once
// The ODBC set-up the client finds on a customer's machine, for tests and benchmarks: the driver
// name "SQL Server" bound to FreeTDS's driver in an odbcinst.ini of the process's own, so that
// nothing depends on the machine's /etc/odbcinst.ini. Plain C++: the lab's tests use it too.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

namespace labtest {

// FreeTDS's ODBC driver where Debian puts it on the machines we build on; empty when none is found.
inline std::string freeTdsDriverPath()
{
    for (const char *candidate : {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
                                  "/usr/lib/odbc/libtdsodbc.so", "/usr/lib64/libtdsodbc.so"}) {
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec))
            return candidate;
    }
    return {};
}

// Points unixODBC at a folder of its own holding the odbcinst.ini. The folder goes and ODBCSYSINI
// gets its earlier value back when the object ends.
class TestOdbcDriver
{
public:
    TestOdbcDriver()
    {
        if (const char *before = std::getenv("ODBCSYSINI"))
            m_before = before;
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillaro-odbc-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        m_dir = pattern;
        const std::string driver = freeTdsDriverPath();
        std::ofstream(m_dir + "/odbcinst.ini") << "[SQL Server]\nDescription=FreeTDS\nDriver="
                                               << (driver.empty() ? "libtdsodbc.so" : driver) << "\n";
        ::setenv("ODBCSYSINI", m_dir.c_str(), 1);
        m_ok = !driver.empty();
    }
    ~TestOdbcDriver()
    {
        if (m_before)
            ::setenv("ODBCSYSINI", m_before->c_str(), 1);
        else
            ::unsetenv("ODBCSYSINI");
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    TestOdbcDriver(const TestOdbcDriver &) = delete;
    TestOdbcDriver &operator=(const TestOdbcDriver &) = delete;

    bool ok() const { return m_ok; }

private:
    std::optional<std::string> m_before;
    std::string m_dir;
    bool m_ok = false;
};

// The process's one set-up, made at the first call and undone when the process ends. Must run
// before the first ODBC call. False when FreeTDS's driver is not installed.
inline bool useTestOdbcDriver()
{
    static TestOdbcDriver driver;
    return driver.ok();
}

// Sets the C library's locale for the life of the object and puts the earlier one back.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char *locale)
    {
        if (const char *before = std::setlocale(LC_ALL, nullptr))
            m_before = before;
        std::setlocale(LC_ALL, locale);
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    std::string m_before = "C";
};

} // namespace labtest
