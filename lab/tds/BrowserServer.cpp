/*
 * Answers UDP instance-lookup datagrams with the TCP port of a named instance. start resolves the
 * host, binds the first address that accepts a UDP socket, opens a wake pipe and launches a thread
 * running serve. serve polls the socket and the pipe, builds each answer with the static reply and
 * sends it back to the sender. The instance map and the reply delay are read by that thread
 * without locking, so both must be set before start. stop wakes the thread through the pipe, joins
 * it and closes every descriptor.
 */
#include "tds/BrowserServer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lab {

namespace {

// SQL Server Resolution Protocol message types
constexpr char kUnicastInstance = 0x04;   // CLNT_UCAST_INST: type, instance name, NUL
constexpr char kResponse = 0x05;          // SVR_RESP: type, u16 LE length, text

// Uppercases ASCII letters only; other bytes are compared as they are.
std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

BrowserServer::~BrowserServer()
{
    stop();
}

std::string BrowserServer::reply(const std::string &request, const std::map<std::string, uint16_t> &instances)
{
    // Example: the bytes 0x04, "inst1", 0x00 give the name "inst1", which matches an instance key
    // "INST1" because both sides are uppercased.
    if (request.size() < 2 || request[0] != kUnicastInstance)
        return {};
    std::string name = request.substr(1);
    if (const size_t nul = name.find('\0'); nul != std::string::npos)
        name.resize(nul);
    for (const auto &[instance, port] : instances) {
        if (upper(instance) != upper(name))
            continue;
        const std::string text = "ServerName;QUILLARO-LAB;InstanceName;" + instance +
                                 ";IsClustered;No;Version;16.0.4096.0;tcp;" + std::to_string(port) + ";;";
        std::string out;
        out += kResponse;
        // The length goes little-endian in two bytes: a 300-byte text gives 0x2C, then 0x01.
        out += char(text.size() & 0xFF);
        out += char(text.size() >> 8);
        return out + text;
    }
    return {};
}

bool BrowserServer::start(const std::string &host, uint16_t port, std::map<std::string, uint16_t> instances,
                          std::string *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) {
        if (error)
            *error = "cannot resolve " + host;
        return false;
    }
    int fd = -1;
    std::string why = "no address";
    // Stops at the first address that both opens and binds; why keeps the last bind error.
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
            why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0 || ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = "cannot listen on " + host + ":" + service + "/udp: " + why;
        return false;
    }
    m_fd = fd;
    m_instances = std::move(instances);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void BrowserServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is checked before reading, so stop ends the loop even while datagrams are
        // waiting.
        if (fds[1].revents)
            return;
        char buffer[512];
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n <= 0)
            continue;
        const std::string answer = reply(std::string(buffer, size_t(n)), m_instances);
        if (answer.empty())
            continue;
        // The sleep runs on the serving thread, so it also holds back later requests and the join
        // in stop.
        if (m_replyDelay.count() > 0)
            std::this_thread::sleep_for(m_replyDelay);
        ::sendto(m_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLength);
    }
}

uint16_t BrowserServer::port() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
}

void BrowserServer::stop()
{
    // Returns early when never started or already stopped, so the destructor can always call it.
    if (m_fd < 0)
        return;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &wake, 1);
    // Joining before closing keeps the thread from polling descriptors that are already closed.
    m_thread.join();
    ::close(m_fd);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    m_fd = -1;
    m_wakePipe[0] = m_wakePipe[1] = -1;
}

}  // namespace lab
