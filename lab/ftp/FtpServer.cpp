/*
 * Runs the lab's FTP server as a Python child process and keeps the handle to it. start() checks
 * the password and the environment, binds the listening socket in this process, and forks a child
 * that gets that socket on fd 3, a socket pair as stdin and a pipe as stdout. It then sends the
 * password as one line on stdin and waits for a "ready" line on stdout. m_pid, m_childInput and
 * m_port hold the running child. stop() closes stdin, sends SIGTERM, and falls back to SIGKILL, so
 * start() can call it first to replace a running child.
 */
#include "ftp/FtpServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef QUILLARO_LAB_FTP_SCRIPT
// An empty path makes scriptPath skip its source-tree fallback.
#define QUILLARO_LAB_FTP_SCRIPT ""
#endif

namespace fs = std::filesystem;

namespace lab {

namespace {

constexpr const char *kPython = "/usr/bin/python3";
constexpr const char *kScriptName = "lab_ftp_server.py";
constexpr int kChildListenFd = 3;        // where the script expects the listening socket
constexpr int kReadyTimeoutMs = 30000;   // python and pyftpdlib load in well under a second
constexpr int kStopTimeoutMs = 5000;

// Returns false so callers can write "return fail(...)"; `error` may be null.
bool fail(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

std::string lastError() { return std::strerror(errno); }

// A listening TCP socket on host:port (close-on-exec), or -1.
int listenOn(const std::string &host, int port, std::string *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV because the service is always the port number as digits. Port 0 lets the
    // kernel pick a free port.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        fail(error, "cannot resolve " + host + ": " + ::gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    std::string why = "no address";
    // Tries each resolved address in order and keeps the first that both binds and listens. `why`
    // keeps the most recent failure for the message.
    for (addrinfo *a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = lastError();
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 100) == 0)
            break;
        why = lastError();
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        fail(error, "cannot listen on " + host + ":" + service + " for FTP: " + why);
    return fd;
}

// Reads back the port actually bound, which matters when port 0 was asked for. Returns 0 if the
// lookup fails.
int boundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

bool writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal. A short send
        // loops for the rest; EINTR retries.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

enum class Start { Ready, Ended, TimedOut };

// Waits for the child's "ready" line.
Start awaitReady(int fd)
{
    std::string said;
    // `waited` grows by 100 for each poll call, even one that returns early with data. The 30 s
    // budget therefore counts polls, not wall time.
    for (int waited = 0; waited < kReadyTimeoutMs;) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        waited += 100;
        if (r < 0 && errno != EINTR)
            return Start::Ended;
        if (r <= 0)
            continue;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // EOF or a read error means the child closed stdout or died before it was ready.
        if (n <= 0)
            return Start::Ended;
        // Output is collected because "ready\n" may arrive split across reads.
        said.append(buffer, size_t(n));
        if (said.find("ready\n") != std::string::npos)
            return Start::Ready;
    }
    return Start::TimedOut;
}

std::string describeExit(int status)
{
    if (WIFEXITED(status))
        return "it ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "it ended on signal " + std::to_string(WTERMSIG(status));
    return "it did not answer";
}

}  // namespace

FtpServer::~FtpServer()
{
    stop();
}

std::string FtpServer::scriptPath()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = program.parent_path() / kScriptName;
        if (fs::is_regular_file(beside, ec))
            return beside.string();
    }
    const fs::path source = QUILLARO_LAB_FTP_SCRIPT;
    if (!source.empty() && fs::is_regular_file(source, ec))
        return source.string();
    return {};
}

bool FtpServer::start(const std::string &host, int port, const std::string &root, const std::string &password,
                      std::string *error)
{
    stop();
    if (password.empty())
        return fail(error, "the FTP server needs a password for quillaro_client");
    // The three-character string includes the NUL byte. A line break would end the password line
    // early.
    if (password.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return fail(error, "the FTP password may not hold line breaks or NUL");
    const std::string script = scriptPath();
    if (script.empty())
        return fail(error, std::string("cannot find ") + kScriptName + " beside the program or in the source tree");
    if (::access(kPython, X_OK) != 0)
        return fail(error, std::string(kPython) + " is missing (install python3-pyftpdlib)");
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec)
        return fail(error, "cannot create the FTP root " + root + ": " + ec.message());

    const int listener = listenOn(host, port, error);
    if (listener < 0)
        return false;
    // Taken before fork, because the parent closes its copy of the listener right after.
    const int boundTo = boundPort(listener);

    // The child's standard input is a socket so that writing the password to a child that
    // already died fails with EPIPE instead of raising SIGPIPE in the caller.
    int input[2];
    int output[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
        ::close(listener);
        return fail(error, "socketpair: " + lastError());
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(listener);
        ::close(input[0]);
        ::close(input[1]);
        return fail(error, "pipe: " + lastError());
    }

    // Everything the child needs is built before fork: the lab has threads running.
    // The password never goes on the command line (other users can read it there).
    const std::vector<std::string> argText = {kPython, "-I", "-X", "utf8", script, "--root", root};
    std::vector<char *> argv;
    for (const std::string &a : argText)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Saved so the child can tell whether it was reparented before its parent-death signal took
    // effect.
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The lab blocks its stop signals in every thread and ignores SIGPIPE; a child
        // inherits both through exec, so undo them before the parent-death signal is set.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);   // the lab died before the line above
        // Out of the way first: any of them may already sit on 0, 1 or 3.
        const int in = ::fcntl(input[0], F_DUPFD, 10);
        const int out = ::fcntl(output[1], F_DUPFD, 10);
        const int listen = ::fcntl(listener, F_DUPFD, 10);
        if (in < 0 || out < 0 || listen < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0
            || ::dup2(listen, kChildListenFd) < 0)
            ::_exit(126);
        ::close_range(kChildListenFd + 1, ~0U, 0);   // the lab's other sockets and files stay with the lab
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    ::close(listener);   // the child holds it now
    // Both sides close the child's ends first. A failed fork must also close the parent's ends,
    // since no child will use them.
    if (pid < 0) {
        ::close(input[1]);
        ::close(output[0]);
        return fail(error, "fork: " + lastError());
    }
    m_pid = pid;
    m_childInput = input[1];

    const bool sent = writeAll(m_childInput, password + "\n");
    // A failed write means the child is already gone, so it is handled like EOF.
    const Start started = sent ? awaitReady(output[0]) : Start::Ended;
    ::close(output[0]);
    if (started != Start::Ready) {
        std::string why = "it did not start in time";
        if (started == Start::Ended) {
            // it closed its output: it is ending, give it a moment to be reaped
            int status = 0;
            // Polls for up to 5 s in 20 ms steps to report the exit status. Clearing m_pid after
            // reaping keeps stop() from signalling a pid that is no longer ours.
            for (int waited = 0; waited < kStopTimeoutMs; waited += 20) {
                if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    why = describeExit(status);
                    m_pid = -1;
                    break;
                }
                ::usleep(20000);
            }
        }
        // Closes the child's stdin and, if the child is still running, terminates it.
        stop();
        return fail(error, "the FTP server (" + script + ") did not start: " + why);
    }
    // Set only on success; stop() resets it to 0.
    m_port = boundTo;
    return true;
}

void FtpServer::stop()
{
    // Closing stdin comes before the signal; on its own that makes the child end.
    if (m_childInput >= 0) {
        ::close(m_childInput);
        m_childInput = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int waited = 0; waited < kStopTimeoutMs && !ended; waited += 20) {
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            // A waitpid error other than EINTR, such as no such child, also ends the wait.
            ended = r == m_pid || (r < 0 && errno != EINTR);
            if (!ended)
                ::usleep(20000);
        }
        // After 5 s without an exit, SIGKILL and a blocking wait make sure the child is reaped.
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        // With the fields cleared, a second stop() call does nothing.
        m_pid = -1;
    }
    m_port = 0;
}

}  // namespace lab
