#pragma once
// The lab's web server: notice board, pop-up notices, product pictures, the item picker and
// the file server's web side, on a thread of its own.

#include <chrono>
#include <memory>
#include <string>

namespace lab {

class Engine;

class WebServer {
public:
    WebServer();
    ~WebServer();   // stops the server
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // `port` 0 takes a free port (see port()). `fileRoot` is the FTP root of the lab.
    // The engine must outlive the server. False with `error` set when the address is taken.
    bool start(const std::string &host, int port, Engine &engine, const std::string &fileRoot,
               std::string *error = nullptr);
    // Before start(): every response leaves this much later, as from a lab across the internet.
    void setReplyDelay(std::chrono::milliseconds delay);
    void stop();
    int port() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace lab
