/*
 * Starts the lab program's `serve` command as a child process on a random loopback address, reads
 * its stdout through a pipe until it announces the database address, and keeps the announced port.
 * Call start() first: connectionString() builds its text from the host and port that start() fills
 * in. The destructor sends SIGTERM to the child, reaps it, and closes the pipe.
 */
#pragma once
// `quillaro-lab serve` (the database) as its own process on a 127.x.y.z address of its own, as a
// customer's lab would be; stopped when the object ends. QUILLARO_LAB_BIN names the program.

#include <QRandomGenerator>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

using namespace Qt::StringLiterals;

struct Lab
{
    // Stays -1 until the fork, so the destructor signals only a child that was actually forked.
    pid_t pid = -1;
    int out = -1;
    QString host;
    int port = 0;

    bool start(const QString &root)
    {
        auto *rng = QRandomGenerator::global();
        // The octets come from 1..249, with the last from 2..249, so the address is never in
        // 127.0.x.x; for example 127.37.201.5.
        host = u"127.%1.%2.%3"_s.arg(rng->bounded(1, 250)).arg(rng->bounded(1, 250)).arg(rng->bounded(2, 250));
        const std::string bin = QUILLARO_LAB_BIN;
        const std::string rootText = root.toStdString();
        const std::string hostText = host.toStdString();
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        ::setenv("QUILLARO_LAB_DB_PASSWORD", "quillaro-bench", 1);   // never on the lab's command line
        pid = ::fork();
        // In the child, the parent-death signal ends the lab if the benchmark dies first, and
        // stdout becomes the pipe's write end.
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            const char *args[] = {bin.c_str(), "serve", "--root", rootText.c_str(), "--host", hostText.c_str(),
                                  "--db-port", "0", nullptr};
            ::execv(bin.c_str(), const_cast<char *const *>(args));
            // Reached only when execv fails; _Exit skips the exit handlers and stream flushes
            // copied by the fork.
            std::_Exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
        const std::string marker = "quillaro-lab: database on ";
        std::string text;
        // At most 600 polls of 200 ms, so about two minutes at worst. The wait grows by 200 on
        // every pass, including passes that read data.
        for (int waited = 0; waited < 120000; waited += 200) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 200) > 0) {
                char buffer[256];
                const ssize_t n = ::read(out, buffer, sizeof buffer);
                // End of file or a read error means the child closed stdout before it announced
                // the address.
                if (n <= 0)
                    return false;
                text.append(buffer, size_t(n));
                const size_t at = text.find(marker);
                // An end of line counts only after the marker, so a line split over several reads
                // is rebuilt in `text` first.
                const size_t eol = at == std::string::npos ? at : text.find('\n', at);
                if (eol != std::string::npos) {
                    const std::string address = text.substr(at + marker.size(), eol - at - marker.size());
                    port = std::stoi(address.substr(address.rfind(':') + 1));
                    return true;
                }
            }
        }
        return false;
    }
    QString connectionString() const
    {
        return u"Driver={SQL Server};Server=%1,%2;Database=quillaro;UID=quillaro;PWD=quillaro-bench;"_s.arg(host).arg(port);
    }
    ~Lab()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (out >= 0)
            ::close(out);
    }
};

} // namespace bench
