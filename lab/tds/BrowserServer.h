#pragma once
// The SQL Server Browser of the stand-in: answers, on UDP, which TCP port a named instance
// listens on. A connection string without a port ("Server=host\INSTANCE;") finds its server
// this way.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace lab {

class BrowserServer {
public:
    static constexpr uint16_t kDefaultPort = 1434;

    BrowserServer() = default;
    ~BrowserServer();
    BrowserServer(const BrowserServer &) = delete;
    BrowserServer &operator=(const BrowserServer &) = delete;

    // `instances`: instance name (compared without regard to case) -> TCP port.
    bool start(const std::string &host, uint16_t port, std::map<std::string, uint16_t> instances,
               std::string *error = nullptr);
    void stop();
    // The UDP port it answers on (the one chosen when started with 0).
    uint16_t port() const;
    // Every answer leaves this much late, as from a lab across the internet. Before start().
    void setReplyDelay(std::chrono::milliseconds delay) { m_replyDelay = delay; }

    // The reply to one request datagram; empty when it is not answered.
    static std::string reply(const std::string &request, const std::map<std::string, uint16_t> &instances);

private:
    void serve();

    std::map<std::string, uint16_t> m_instances;
    std::chrono::milliseconds m_replyDelay{0};
    int m_fd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
};

}  // namespace lab
