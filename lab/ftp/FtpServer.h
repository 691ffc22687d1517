#pragma once
// The lab's file server: pyftpdlib (lab_ftp_server.py, run by /usr/bin/python3) in a child
// process. The lab binds the listening socket itself and hands it down, so the port is known
// at once and a taken port is the lab's own error. The child ends with the lab: when stop()
// runs, when the lab ends, and when the lab is killed (parent-death signal, and the end of the
// socket that carried the password).

#include <string>
#include <sys/types.h>

namespace lab {

class FtpServer {
public:
    FtpServer() = default;
    ~FtpServer();   // stops the child
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    // Serves `root` (created when missing) to the account quillaro_client with `password` on
    // host:port; port 0 takes a free port (see port()). Waits until the child accepts.
    // Must be called from a thread that lives as long as the server (the parent-death signal
    // follows the thread that started the child). False with `error` set on any failure.
    bool start(const std::string &host, int port, const std::string &root, const std::string &password,
               std::string *error = nullptr);
    void stop();
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }   // the child's, -1 when stopped

    // Where the script is: beside the program (the build copies it there), else in the source tree.
    static std::string scriptPath();

private:
    pid_t m_pid = -1;
    int m_childInput = -1;   // our end of the child's standard input (a socket); closing it stops the child
    int m_port = 0;
};

}  // namespace lab
