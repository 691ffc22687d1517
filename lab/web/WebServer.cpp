#include "web/WebServer.h"

#include "web/WebPages.h"
#include "web/WebRouter.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace lab {

namespace {

// New page sets (payment pages, post code search, partner services) go here.
using PageSet = void (*)(WebRouter &, WebSite &);
const PageSet kPageSets[] = {addBoardPages, addImagePages, addFilePages, addPaymentPages, addPostcodePages,
                              addPartnerPages};

// Bounds how long stop() waits for an idle kept-alive connection.
constexpr time_t kKeepAliveSeconds = 1;
// Each connection holds a worker while it is read or written: workers come as connections
// need them, so many slow clients do not keep the others waiting, and leave when idle.
constexpr size_t kMaxWorkers = 256;
constexpr size_t kStandingWorkers = 4;
constexpr std::chrono::seconds kIdleWorkerLife{30};
// A client that sends or takes nothing for this long is dropped.
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 10;
// The lab's forms are small; a larger body is refused (413) without being kept.
constexpr size_t kMaxPayload = 1u << 20;

class GrowingPool : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> job) override
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (m_jobs.size() > m_idle && m_live < kMaxWorkers) {
            try {
                std::thread([this] { work(); }).detach();
                ++m_live;
                return;
            } catch (const std::system_error &) {
                // no thread now: the job waits for a worker that is there
            }
        }
        m_wake.notify_one();
    }

    void shutdown() override
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        m_gone.wait(lock, [this] { return m_live == 0; });
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_jobs.empty()) {
                std::function<void()> job = std::move(m_jobs.front());
                m_jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
                continue;
            }
            if (m_stop)
                break;
            ++m_idle;
            const bool woken = m_wake.wait_for(lock, kIdleWorkerLife, [this] { return m_stop || !m_jobs.empty(); });
            --m_idle;
            if (!woken && m_live > kStandingWorkers)
                break;
        }
        // the last touch of the pool: shutdown() waits for it under the same lock
        --m_live;
        m_gone.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_gone;
    std::deque<std::function<void()>> m_jobs;
    size_t m_live = 0;
    size_t m_idle = 0;
    bool m_stop = false;
};

}  // namespace

struct WebServer::Private {
    std::unique_ptr<WebSite> site;
    WebRouter router;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::chrono::milliseconds replyDelay{0};
};

WebServer::WebServer()
    : d(std::make_unique<Private>())
{
}

WebServer::~WebServer()
{
    stop();
}

bool WebServer::start(const std::string &host, int port, Engine &engine, const std::string &fileRoot,
                      std::string *error)
{
    stop();
    d->site = std::make_unique<WebSite>(WebSite{engine, fileRoot});
    d->router = WebRouter();
    try {
        for (const PageSet addPages : kPageSets)
            addPages(d->router, *d->site);
    } catch (const std::exception &e) {
        if (error)
            *error = e.what();
        return false;
    }

    d->server = std::make_unique<httplib::Server>();
    httplib::Server &server = *d->server;
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.new_task_queue = [] { return new GrowingPool; };
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_write_timeout(kWriteTimeoutSeconds, 0);
    server.set_payload_max_length(kMaxPayload);
    const auto handler = [router = &d->router](const httplib::Request &request, httplib::Response &response) {
        router->dispatch(request, response);
    };
    server.Get(R"([\s\S]*)", handler);
    server.Post(R"([\s\S]*)", handler);
    server.set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr ep) {
        std::string message = "unknown error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            message = e.what();
        } catch (...) {
        }
        web::sendHtml(response, web::htmlPage("500", "<p>" + web::htmlEscape(message) + "</p>\n"), 500);
    });

    if (d->replyDelay.count() > 0) {
        // every response, pages and errors alike, just before it is written
        server.set_post_routing_handler([delay = d->replyDelay](const httplib::Request &, httplib::Response &) {
            std::this_thread::sleep_for(delay);
        });
    }

    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        if (error)
            *error = "cannot listen on " + host + ":" + std::to_string(port);
        d->server.reset();
        return false;
    }
    d->port = bound;
    publishCarrierPages(*d->site, "http://" + host + ":" + std::to_string(bound));
    prepareDemoThumbnails(*d->site);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    d->thread = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    // stop() only ends a server that has entered its accept loop; one stopped before would
    // accept for ever
    while (!server.is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void WebServer::stop()
{
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
    d->port = 0;
}

void WebServer::setReplyDelay(std::chrono::milliseconds delay)
{
    d->replyDelay = delay;
}

int WebServer::port() const
{
    return d->port;
}

}  // namespace lab
