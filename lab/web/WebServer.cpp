/*
 * Runs the lab's web pages on an httplib server on a thread of its own. start() stops any earlier
 * run, builds a fresh WebSite and WebRouter, and lets each page set in kPageSets register its
 * pages. It then sends every GET and POST, whatever the path, to the router's dispatch. Once the
 * port is bound it publishes the carrier pages with the real base URL and prepares the demo
 * thumbnails, starts the listen thread, and waits until that thread has entered its accept loop or
 * ended. stop() ends the loop, joins the thread and drops the server; the destructor calls it.
 */
#include "web/WebServer.h"

#include "web/WebPages.h"
#include "web/WebRouter.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace lab {

namespace {

// New page sets (payment pages, post code search, partner services) go here.
using PageSet = void (*)(WebRouter &, WebSite &);
// start() calls these in this order, and an exception from any of them makes start() return false
// with the exception's message.
const PageSet kPageSets[] = {addBoardPages, addImagePages, addFilePages, addPaymentPages, addPostcodePages,
                              addPartnerPages};

// Bounds how long stop() waits for an idle kept-alive connection.
constexpr time_t kKeepAliveSeconds = 1;

}  // namespace

struct WebServer::Private {
    std::unique_ptr<WebSite> site;
    WebRouter router;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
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
    // The running handler holds a pointer to d->router, so any earlier server must be ended and
    // joined before the site and router below are replaced.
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
    // Captures the router by address, so the router must stay in place for as long as this server
    // runs.
    const auto handler = [router = &d->router](const httplib::Request &request, httplib::Response &response) {
        router->dispatch(request, response);
    };
    // The pattern matches any path, newlines included, so all routing is left to WebRouter, which
    // answers unknown paths with its 404 page.
    server.Get(R"([\s\S]*)", handler);
    server.Post(R"([\s\S]*)", handler);
    // Whatever a handler throws becomes a 500 page showing the escaped message; throws not derived
    // from std::exception show "unknown error".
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

    // With port 0, bind_to_any_port returns the port it chose; otherwise the asked port is kept on
    // success and -1 stands for failure, so any value <= 0 means nothing is listening.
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
    // Shared with the thread so the wait below also ends when listen_after_bind returns without
    // ever running; without it that wait could spin for ever.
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

int WebServer::port() const
{
    return d->port;
}

}  // namespace lab
