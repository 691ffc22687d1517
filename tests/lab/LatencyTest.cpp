// A lab across the internet on one machine: every reply of the database, web and file servers
// leaves late, and the database server's count of round trips is the same with or without it.
// Only lower bounds of time are checked: a reply may be later than asked, never earlier.
#include "EngineTestSupport.h"
#include "TdsTestSupport.h"
#include "ftp/FtpServer.h"
#include "tds/BrowserServer.h"
#include "tds/TdsServer.h"
#include "web/WebServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>

using namespace lab;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Every reply is held back at least this long; the tests check only that elapsed time reaches it.
constexpr auto kDelay = 60ms;
constexpr const char *kPassword = "lab-latency";

// The cast truncates to whole milliseconds, so a reading never exceeds the real time and a lower
// bound that passes really holds.
std::chrono::milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class LabLatency : public ::testing::Test {
protected:
    // The odbcinst.ini written here registers the driver name "SQL Server", and ODBCSYSINI points
    // the ODBC manager at it, so connections need no system-wide driver setup; this must happen
    // before any Odbc connects. TearDownTestSuite deletes the engine before the root holding its
    // files.
    static void SetUpTestSuite()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        s_root = new labtest::TempLabRoot;
        std::filesystem::create_directories(s_root->path() + "/odbc");
        std::ofstream(s_root->path() + "/odbc/odbcinst.ini")
            << "[SQL Server]\nDescription=FreeTDS\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n";
        setenv("ODBCSYSINI", (s_root->path() + "/odbc").c_str(), 1);
        s_engine = labtest::openEngine(s_root->path() + "/lab").release();
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_root;
    }

    // Replies and connections one client's work costs on a server with `delay`.
    struct Cost {
        uint64_t replies = 0;
        uint64_t connections = 0;
        bool operator==(const Cost &) const = default;
    };
    // A fresh server per call makes its counters start at zero. The work is fixed: a login, three
    // statements, then a refused login on a second connection. The counts are read before stop.
    static Cost clientWork(std::chrono::milliseconds delay)
    {
        TdsServer server;
        server.setReplyDelay(delay);
        std::string error;
        EXPECT_TRUE(server.start(labtest::kHost, 0, *s_engine, kPassword, &error)) << error;
        {
            labtest::Odbc db;
            auto start = Clock::now();
            EXPECT_TRUE(SQL_SUCCEEDED(db.connect(server.port(), "quillaro", kPassword)));
            // pre-login (after the TCP handshake: twice) and login
            EXPECT_GE(since(start), 3 * delay);
            EXPECT_EQ(server.repliesSent(), 2u);
            for (const char *sql : {"select 1", "select 2 union all select 3", "select 1; select 2"}) {
                start = Clock::now();
                EXPECT_TRUE(SQL_SUCCEEDED(db.exec(sql))) << db.stmtDiag();
                EXPECT_GE(since(start), delay) << sql;
                // Every result set is drained and the cursor closed, or the next exec would find
                // the statement still holding an open cursor.
                while (SQLMoreResults(db.stmt()) == SQL_SUCCESS) {
                }
                db.closeCursor();
            }
            labtest::Odbc refused;
            EXPECT_EQ(refused.connect(server.port(), "quillaro", "wrong"), SQL_ERROR);
        }
        Cost cost{server.repliesSent(), server.connectionsAccepted()};
        server.stop();
        return cost;
    }

    static labtest::TempLabRoot *s_root;
    static Engine *s_engine;
};

labtest::TempLabRoot *LabLatency::s_root = nullptr;
Engine *LabLatency::s_engine = nullptr;

}  // namespace

TEST_F(LabLatency, DatabaseRepliesLeaveLateAndCountTheSame)
{
    const Cost distant = clientWork(kDelay);
    // three statements (one reply each, two result sets or not), two logins of two replies
    EXPECT_EQ(distant.replies, 2u + 3u + 2u);
    EXPECT_EQ(distant.connections, 2u);
    // With no delay the same work must give the same counts, so the delay only slows replies and
    // never adds, merges or drops any; the defaulted == compares both fields.
    EXPECT_EQ(clientWork(0ms), distant);
}

TEST_F(LabLatency, WebFileServerAndBrowserRepliesLeaveLate)
{
    labtest::TempLabRoot files;
    std::filesystem::create_directories(files.path() + "/ftp");

    WebServer web;
    web.setReplyDelay(kDelay);
    std::string error;
    ASSERT_TRUE(web.start(labtest::kHost, 0, *s_engine, files.path() + "/ftp", &error)) << error;
    httplib::Client client(labtest::kHost, web.port());
    // Both a real page and an unknown one must come late; only that a reply arrived is asserted,
    // whatever its status.
    for (const char *target : {"/imageview.asp?imgn=&pW=100&pH=100", "/no-such-page"}) {
        const auto start = Clock::now();
        const httplib::Result page = client.Get(target);
        ASSERT_TRUE(page) << target;
        EXPECT_GE(since(start), kDelay) << target << " " << page->status;
    }
    web.stop();

    FtpServer ftp;
    ftp.setReplyDelay(int(kDelay.count()));
    ASSERT_TRUE(ftp.start(labtest::kHost, 0, files.path() + "/ftp", kPassword, &error)) << error;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(ftp.port()));
    ::inet_pton(AF_INET, labtest::kHost, &address.sin_addr);
    // The greeting is timed from connect. readReply stops at the newline and drops it, so it
    // handles single-line replies only.
    auto start = Clock::now();
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const auto readReply = [&] {
        std::string text;
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            text += c;
        return text;
    };
    EXPECT_EQ(readReply().substr(0, 4), "220 ");
    EXPECT_GE(since(start), kDelay);
    start = Clock::now();
    ASSERT_EQ(::send(fd, "NOOP\r\n", 6, 0), 6);
    EXPECT_EQ(readReply().substr(0, 4), "200 ");
    EXPECT_GE(since(start), kDelay);
    ::close(fd);
    ftp.stop();

    // the SQL Server Browser: which port the named instance listens on
    BrowserServer browser;
    browser.setReplyDelay(kDelay);
    ASSERT_TRUE(browser.start(labtest::kHost, 0, {{"ZENTRA", 1433}}, &error)) << error;
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    // address keeps the host from the file server's connection; only the port changes.
    address.sin_port = htons(browser.port());
    start = Clock::now();
    ASSERT_EQ(::sendto(udp, "\x04ZENTRA\0", 8, 0, reinterpret_cast<sockaddr *>(&address), sizeof address), 8);
    pollfd answer{udp, POLLIN, 0};
    // poll waits at most 5 s, so a datagram that never comes fails the test instead of blocking
    // recv.
    ASSERT_EQ(::poll(&answer, 1, 5000), 1);
    char reply[512];
    EXPECT_GT(::recv(udp, reply, sizeof reply, 0), 3);
    EXPECT_GE(since(start), kDelay);
    ::close(udp);
    browser.stop();
}
