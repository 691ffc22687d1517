#pragma once
// The lab stand-in as a child process on a loopback address of its own, and the ODBC set-up
// the client finds on a customer's machine: the "SQL Server" driver name bound to FreeTDS.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include "../support/TestOdbcDriver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

namespace labtest {

// The "SQL Server" driver bound to FreeTDS for this process. Must run before the first ODBC call.
inline void useTestOdbcDriverConfig()
{
    useTestOdbcDriver();
}

// A loopback address of this test alone: 127.a.b.c picked at random.
inline QString randomLoopbackHost()
{
    auto *rng = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2.%3").arg(rng->bounded(1, 250)).arg(rng->bounded(1, 250)).arg(rng->bounded(2, 250));
}

// A TCP port on host where nothing listens (bound once by us, then released).
inline int unusedPort(const QString &host)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    ::inet_pton(AF_INET, host.toLatin1().constData(), &addr.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline QString connectionString(const QString &host, int port, const QString &password = QStringLiteral("quillaro-db"))
{
    return QStringLiteral("Driver={SQL Server};Server=%1,%2;Database=quillaro;UID=quillaro;PWD=%3;")
        .arg(host)
        .arg(port)
        .arg(password);
}

// `quillaro-lab serve` in a temporary lab folder; stopped (SIGTERM) when destroyed.
class LabProcess
{
public:
    LabProcess() = default;
    LabProcess(const LabProcess &) = delete;
    LabProcess &operator=(const LabProcess &) = delete;
    ~LabProcess() { stop(); }

    // Starts the lab (with a frozen clock unless `now` is empty) and waits for its "database on HOST:PORT"
    // line, and with "--web-port" among the extra options for its "web on HOST:PORT" line too: the
    // ports are the ones the lab reports, so "--web-port 0" lets it choose one that is free.
    bool start(const QString &now = QStringLiteral("2018-09-03 10:00:00"), std::string *error = nullptr)
    {
        if (!m_keepAddress)
            host = randomLoopbackHost();
        const std::string portText = m_keepAddress ? std::to_string(port) : std::string("0");
        const std::string bin = QUILLARO_LAB_BIN;
        const std::string root = m_root.path().toStdString();
        const std::string hostText = host.toStdString();
        const std::string nowText = now.toStdString();
        int out[2];
        if (::pipe(out) != 0)
            return fail(error, "pipe failed");
        // the lab takes its password from the environment, never from its command line
        ::setenv("QUILLARO_LAB_DB_PASSWORD", "quillaro-db", 1);
        m_pid = ::fork();
        if (m_pid == 0) {
            // a test process that dies must not leave the lab holding ctest's output pipe
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<const char *> args = {bin.c_str(), "serve", "--root", root.c_str(), "--host", hostText.c_str(),
                                              "--db-port", portText.c_str()};
            if (!nowText.empty()) {
                args.push_back("--now");
                args.push_back(nowText.c_str());
            }
            for (const std::string &arg : extraArgs)
                args.push_back(arg.c_str());
            args.push_back(nullptr);
            ::execv(bin.c_str(), const_cast<char *const *>(args.data()));
            std::_Exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
        if (m_pid < 0)
            return fail(error, "fork failed");

        // the lab seeds its database before listening; allow it a generous while
        const std::string marker = "quillaro-lab: database on ";
        std::string &text = m_output;
        text.clear();
        for (int waited = 0; waited < 120000;) {
            pollfd p{m_out, POLLIN, 0};
            const int r = ::poll(&p, 1, 200);
            waited += 200;
            if (r > 0) {
                char buffer[256];
                const ssize_t n = ::read(m_out, buffer, sizeof buffer);
                if (n <= 0)
                    return fail(error, "the lab ended before it listened: " + text);
                text.append(buffer, size_t(n));
                const size_t at = text.find(marker);
                const size_t eol = at == std::string::npos ? at : text.find('\n', at);
                if (eol != std::string::npos) {
                    const std::string address = text.substr(at + marker.size(), eol - at - marker.size());
                    port = std::stoi(address.substr(address.rfind(':') + 1));
                    bool web = false;
                    for (const std::string &arg : extraArgs)
                        web = web || arg == "--web-port";
                    webPort = web ? serverPort("web") : 0;
                    if (web && webPort == 0)
                        return fail(error, "the lab did not report its web address: " + text);
                    return true;
                }
            }
        }
        return fail(error, "the lab did not report its database address: " + text);
    }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (m_out >= 0) {
            ::close(m_out);
            m_out = -1;
        }
    }

    // The port of a server the lab announces after its database ("web", "ftp"): reads on to its
    // "quillaro-lab: <server> on HOST:PORT" line; 0 when the lab does not announce it.
    int serverPort(const std::string &server)
    {
        const std::string marker = "quillaro-lab: " + server + " on ";
        for (int waited = 0; waited < 60000 && m_out >= 0;) {
            const size_t at = m_output.find(marker);
            const size_t eol = at == std::string::npos ? at : m_output.find('\n', at);
            if (eol != std::string::npos)
                return std::stoi(m_output.substr(m_output.rfind(':', eol) + 1, eol - m_output.rfind(':', eol) - 1));
            pollfd p{m_out, POLLIN, 0};
            const int r = ::poll(&p, 1, 200);
            waited += 200;
            if (r > 0) {
                char buffer[256];
                const ssize_t n = ::read(m_out, buffer, sizeof buffer);
                if (n <= 0)
                    return 0;
                m_output.append(buffer, size_t(n));
            }
        }
        return 0;
    }

    // Stops the lab and starts it again on the same address with the same data, as a lab's
    // server restarted overnight.
    bool restart(const QString &now = QStringLiteral("2018-09-03 10:00:00"), std::string *error = nullptr)
    {
        stop();
        m_keepAddress = true;
        const bool started = start(now, error);
        m_keepAddress = false;
        return started;
    }

    // The lab's folder: its database lab.db, and the FTP root in ftp/.
    QString rootPath() const { return m_root.path(); }

    QString connectionString(const QString &password = QStringLiteral("quillaro-db")) const
    {
        return labtest::connectionString(host, port, password);
    }

    QString host;
    int port = 0;
    int webPort = 0;  // when started with "--web-port"
    // More `serve` options, e.g. {"--web-port", "0"}; set before start().
    std::vector<std::string> extraArgs;

private:
    bool fail(std::string *error, const std::string &why)
    {
        if (error)
            *error = why;
        stop();
        return false;
    }

    QTemporaryDir m_root;
    pid_t m_pid = -1;
    bool m_keepAddress = false;
    int m_out = -1;
    std::string m_output;   // what the lab printed so far
};

// The lab a whole test suite shares, for its SetUpTestSuite: the test driver set-up, then the lab
// (frozen at `now`, with more `serve` options). When it does not come up, `lab` stays null and the
// suite fails; each test's SetUp then stops at ASSERT_NE(lab, nullptr).
inline void startSuiteLab(LabProcess *&lab, const QString &now, std::vector<std::string> extraArgs = {})
{
    useTestOdbcDriverConfig();
    lab = new LabProcess;
    lab->extraArgs = std::move(extraArgs);
    std::string error;
    if (!lab->start(now, &error)) {
        delete lab;
        lab = nullptr;
        FAIL() << error;
    }
}

// For TearDownTestSuite: stops the suite's lab.
inline void stopSuiteLab(LabProcess *&lab)
{
    delete lab;
    lab = nullptr;
}

} // namespace labtest
