// The lab's file server (pyftpdlib in a child process) spoken to over a bare control connection.
#include "ftp/FtpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lab;

namespace {

// The account's password; the first test shows the check is case-sensitive, since the same text
// with a lower-case f is refused.
const std::string kPassword = "tray-Fold-42";

// A directory under the system temp dir that lives as long as the object: made on construction,
// removed with all its contents on destruction, with errors caught in the error_code so the
// destructor cannot throw.
class TempRoot
{
public:
    TempRoot()
    {
        std::random_device random;
        path = fs::temp_directory_path() / ("lab-ftp-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~TempRoot()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Picks a random loopback address so each test's server listens on its own address: the third part
// is random()%250+1, from 1 to 250, and the fourth random()%250+2, from 2 to 251, so draws of 0
// and 0 give 127.0.1.2.
std::string loopbackHost()
{
    std::random_device random;
    return "127.0." + std::to_string(random() % 250 + 1) + "." + std::to_string(random() % 250 + 2);
}

// One control connection; replies are read whole (multi-line replies up to their last line).
class Control
{
public:
    Control(const std::string &host, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Control()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }

    // Lines are read until one whose fourth character is a space after a digit, so "211-Features"
    // goes on and "211 End" ends the reply; a line under four characters, including the empty one
    // recv yields at end of stream, also ends it, so a closed connection cannot loop forever.
    std::string reply()
    {
        std::string all;
        for (;;) {
            const std::string line = readLine();
            all += line;
            if (line.size() < 4 || (line[3] == ' ' && std::isdigit(static_cast<unsigned char>(line[0]))))
                return all;
        }
    }
    // A short send returns an empty string; MSG_NOSIGNAL turns a closed peer into an error instead
    // of SIGPIPE.
    std::string command(const std::string &text)
    {
        const std::string line = text + "\r\n";
        if (::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
            return {};
        return reply();
    }
    // The USER reply is read and dropped; only a PASS reply starting with 230 counts. The greeting
    // must be read first, or each reply would be taken as the answer to the next command.
    bool login(const std::string &password)
    {
        command("USER quillaro_client");
        return command("PASS " + password).rfind("230", 0) == 0;
    }

private:
    // One byte at a time, so nothing past the newline leaves the socket; at end of stream or on
    // error the partial line is returned.
    std::string readLine()
    {
        std::string line;
        char c = 0;
        while (::recv(m_fd, &c, 1, 0) == 1) {
            line += c;
            if (c == '\n')
                break;
        }
        return line;
    }
    int m_fd = -1;
};

// A missing stat file means the process no longer exists. The state letter sits two characters
// after the last ')', found with rfind because the command name in parentheses may itself contain
// ')'.
bool gone(pid_t pid)
{
    // a child of a killed parent is reparented; a zombie waiting for its reaper counts as gone
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Polls every 20 ms; false once the deadline passes with the process still present.
bool goneWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!gone(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Members are destroyed in reverse order, so the server stops before its root directory is
// removed. Port 0 lets the system choose, and port() reports the real one.
class FtpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = loopbackHost();
        std::string error;
        ASSERT_TRUE(server.start(host, 0, (root.path / "ftp").string(), kPassword, &error)) << error;
        ASSERT_GT(server.port(), 0);
    }
    TempRoot root;
    std::string host;
    FtpServer server;
};

}  // namespace

TEST_F(FtpServerTest, OnlyTheAccountPasswordLogsIn)
{
    Control wrong(host, server.port());
    ASSERT_TRUE(wrong.connected());
    EXPECT_EQ(wrong.reply().substr(0, 3), "220");
    EXPECT_FALSE(wrong.login("tray-fold-42"));

    Control right(host, server.port());
    right.reply();
    EXPECT_TRUE(right.login(kPassword));
}

// MKD creates the UTF-8 directory, PWD echoes the original 949 bytes, and FEAT offers no UTF8, so
// a client keeps sending 949.
TEST_F(FtpServerTest, NamesTravelInCodePage949AndAreStoredInUtf8)
{
    Control ftp(host, server.port());
    ftp.reply();
    ASSERT_TRUE(ftp.login(kPassword));
    // "출력똠" in code page 949; 똠 is one of the syllables EUC-KR lacks
    const std::string wire = "\xC3\xE2\xB7\xC2\x8C" "c";
    EXPECT_EQ(ftp.command("MKD " + wire).substr(0, 3), "257");
    EXPECT_TRUE(fs::is_directory(root.path / "ftp" / "출력똠"));
    EXPECT_EQ(ftp.command("CWD " + wire).substr(0, 3), "250");
    EXPECT_EQ(ftp.command("PWD"), "257 \"/" + wire + "\" is the current directory.\r\n");
    EXPECT_EQ(ftp.command("FEAT").find("UTF8"), std::string::npos);
    // not valid code page 949: refused, never stored under a guessed name
    EXPECT_EQ(ftp.command("MKD \xFF\xFF").substr(0, 3), "501");
}

// ".." at the root stays at the root, a symlink leading out is refused with 550, and "../escaped"
// is resolved against the root.
TEST_F(FtpServerTest, NothingOutsideTheRootIsReachable)
{
    fs::create_directories(root.path / "outside");
    fs::create_directory_symlink(root.path / "outside", root.path / "ftp" / "link");
    Control ftp(host, server.port());
    ftp.reply();
    ASSERT_TRUE(ftp.login(kPassword));
    ftp.command("CWD /../../..");
    EXPECT_EQ(ftp.command("PWD").substr(0, 8), "257 \"/\" ");
    EXPECT_EQ(ftp.command("CWD link").substr(0, 3), "550");
    EXPECT_EQ(ftp.command("MKD ../escaped").substr(0, 3), "257");   // made inside the root
    EXPECT_FALSE(fs::exists(root.path / "escaped"));
}

TEST(FtpServerLifetime, TheChildEndsWithStopAndWithAKilledLab)
{
    TempRoot root;
    const std::string host = loopbackHost();
    {
        FtpServer server;
        std::string error;
        ASSERT_TRUE(server.start(host, 0, (root.path / "a").string(), kPassword, &error)) << error;
        const pid_t child = server.pid();
        // gone is checked at once without waiting, so stop() must have ended the child before it
        // returns.
        server.stop();
        EXPECT_TRUE(gone(child));
    }

    // a stand-in for the lab: a process that starts the server and is then killed outright
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The forked process reports the server child's pid, or -1 if start failed, through the pipe,
    // then waits in pause; _exit skips the copied test framework's destructors.
    const pid_t lab = ::fork();
    if (lab == 0) {
        ::close(report[0]);
        FtpServer server;
        pid_t child = -1;
        if (server.start(host, 0, (root.path / "b").string(), kPassword))
            child = server.pid();
        (void)!::write(report[1], &child, sizeof child);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    pid_t child = -1;
    // With the parent's write end closed, read returns 0 if the forked process died before
    // writing, and the size check fails.
    const ssize_t got = ::read(report[0], &child, sizeof child);
    ::close(report[0]);
    ::kill(lab, SIGKILL);
    ::waitpid(lab, nullptr, 0);
    ASSERT_EQ(got, ssize_t(sizeof child));
    ASSERT_GT(child, 0);
    // After SIGKILL nothing in the server's parent runs, so the child has to notice the loss by
    // itself, within ten seconds.
    EXPECT_TRUE(goneWithin(child, std::chrono::seconds(10)));
}

// In a program with few files open the listening socket lands on the descriptor the child
// expects it on; it must still reach the child.
TEST(FtpServerLifetime, StartsWhicheverDescriptorsAreFree)
{
    TempRoot root;
    const std::string host = loopbackHost();
    // The forked program closes every descriptor from 3 up, so the listening socket gets the
    // lowest free number; the exit code carries the result of start back.
    const pid_t program = ::fork();
    if (program == 0) {
        ::close_range(3, ~0U, 0);
        FtpServer server;
        ::_exit(server.start(host, 0, (root.path / "ftp").string(), kPassword) ? 0 : 1);
    }
    int status = -1;
    ::waitpid(program, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
