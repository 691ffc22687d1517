/*
 * Runs a TCP listener whose accept thread hands each new connection to its own thread running a
 * TdsConnection. That connection gets a Config built from the server's engine, its password and
 * the databases added before start. Client records live in m_clients under m_mutex. A connection
 * thread closes its socket and marks itself finished under that mutex, and the accept loop joins
 * finished threads before it adds a new one. stop() wakes the accept thread through a pipe, shuts
 * down the sockets still open so their threads return, and joins them all.
 */
#include "tds/TdsServer.h"

#include "engine/Engine.h"
#include "tds/TdsConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lab {

namespace {

constexpr const char *kLoginName = "quillaro";
constexpr const char *kDatabase = "quillaro";

void setError(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
}

}  // namespace

TdsServer::TdsServer() = default;

TdsServer::~TdsServer()
{
    stop();
}

bool TdsServer::start(const std::string &host, uint16_t port, Engine &engine, const std::string &password,
                      std::string *error)
{
    if (isRunning()) {
        setError(error, "already running");
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    // An empty host passes null, so with AI_PASSIVE the wildcard addresses are returned.
    if (const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        setError(error, "cannot resolve " + host + ": " + gai_strerror(rc));
        return false;
    }
    int fd = -1;
    std::string lastError = "no address";
    // Tries each resolved address in turn and keeps the first socket that both binds and listens;
    // lastError reports only the last failure.
    for (addrinfo *a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 64) == 0)
            break;
        lastError = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        setError(error, "cannot listen on " + host + ":" + service + ": " + lastError);
        return false;
    }
    // Reads back the bound address, so a request for port 0 still reports the port the system
    // chose.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &boundLength);
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        setError(error, std::string("pipe: ") + std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_engine = &engine;
    m_password = password;
    m_listenFd = fd;
    // The engine, password and listener are stored before the accept thread starts reading them.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void TdsServer::addDatabase(const std::string &name, const std::string &user, const std::string &password,
                            Engine &engine)
{
    m_others.push_back({&engine, user, password, name});
}

void TdsServer::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any activity on the wake pipe means stop() was called; the loop ends even if a
        // connection is also waiting.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;   // the client gave up already, or descriptors ran out for a moment
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

        // Joins threads that have already ended before adding another, so the list does not keep
        // growing with dead connections.
        reapFinished();
        std::lock_guard lock(m_mutex);
        auto client = std::make_unique<Client>();
        Client *c = client.get();
        c->fd = fd;
        tds::TdsConnection::Config config;
        config.engine = m_engine;
        config.user = kLoginName;
        config.password = m_password;
        config.database = kDatabase;
        config.others = m_others;
        // Session ids cycle through 51 to 30050.
        config.spid = uint16_t(51 + m_connectionCount++ % 30000);
        // The config is copied into the thread. The Client pointer stays valid because the record
        // is freed only after its thread has been joined.
        c->thread = std::thread([this, c, fd, config] {
            tds::TdsConnection(fd, config).run();
            // Closing and marking finished under the mutex keeps stop() from shutting down a
            // descriptor number that has been closed and possibly reused.
            std::lock_guard guard(m_mutex);
            ::close(c->fd);
            c->fd = -1;
            c->finished = true;
        });
        m_clients.push_back(std::move(client));
    }
}

void TdsServer::reapFinished()
{
    std::list<std::unique_ptr<Client>> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            if ((*it)->finished) {
                done.push_back(std::move(*it));
                it = m_clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : done)
        c->thread.join();
}

void TdsServer::stop()
{
    if (m_listenFd < 0)
        return;
    const char wake = 1;
    // One byte on the pipe wakes the poll in acceptLoop.
    [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &wake, 1);
    m_acceptThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    m_wakePipe[0] = m_wakePipe[1] = -1;

    std::list<std::unique_ptr<Client>> clients;
    {
        std::lock_guard lock(m_mutex);
        // Shutting down, rather than closing, unblocks each connection thread's pending read and
        // leaves the descriptor for that thread to close.
        for (auto &c : m_clients)
            if (c->fd >= 0)
                ::shutdown(c->fd, SHUT_RDWR);
        clients.swap(m_clients);
    }
    // Joined after the lock is released, since each thread takes m_mutex before it exits.
    for (auto &c : clients)
        c->thread.join();
}

}  // namespace lab
