#pragma once
// The stand-in's database server: TDS 7.4 on a TCP address, one thread and one engine
// Session per client connection.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tds/TdsConnection.h"

namespace lab {

class Engine;

class TdsServer {
public:
    TdsServer();
    ~TdsServer();
    TdsServer(const TdsServer &) = delete;
    TdsServer &operator=(const TdsServer &) = delete;

    // Listens on host:port (port 0 = any free port; see port()). `password` is the one
    // accepted for the login "quillaro". The engine must outlive the server.
    bool start(const std::string &host, uint16_t port, Engine &engine, const std::string &password,
               std::string *error = nullptr);
    // Another database on the same server, logged into by name with its own account
    // (the partner services' databases). Call before start(); the engine must outlive the server.
    void addDatabase(const std::string &name, const std::string &user, const std::string &password, Engine &engine);

    // Stops listening, ends every connection and waits for their threads.
    void stop();

    uint16_t port() const { return m_port; }
    bool isRunning() const { return m_listenFd >= 0; }

private:
    struct Client {
        int fd = -1;                  // closed by its own thread, under m_mutex
        std::thread thread;
        bool finished = false;
    };

    void acceptLoop();
    void reapFinished();

    Engine *m_engine = nullptr;
    std::string m_password;
    std::vector<tds::TdsConnection::Database> m_others;
    uint16_t m_port = 0;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::list<std::unique_ptr<Client>> m_clients;
    uint32_t m_connectionCount = 0;
};

}  // namespace lab
