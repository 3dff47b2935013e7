/*
 * Runs an HTTP server on a thread of its own and records what the client sent. The constructor
 * binds the port, starts the thread and waits until the server runs, so url() can be used at once.
 * The handler and the test's thread share the recorded values and stopping_ under mutex_.
 */
#pragma once

// A version-file server on 127.0.0.1 with an ephemeral port, for tests.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace ovn::test {

class LoopbackServer {
public:
    // Serves `body` with `status` at every path. With `hold` > 0 the reply is
    // held back that long (or until the server is stopped) before it is sent.
    LoopbackServer(std::string body, int status = 200,
                   std::chrono::milliseconds hold = std::chrono::milliseconds(0))
        : body_(std::move(body)), status_(status), hold_(hold) {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Waiting gives up the lock, so the getters and the destructor can go on while a
                // reply is held back.
                std::unique_lock lock(mutex_);
                user_agent_ = req.get_header_value("User-Agent");
                ++requests_;
                if (hold_.count() > 0)
                    released_.wait_for(lock, hold_, [this] { return stopping_; });
            }
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackServer() {
        {
            // Set under the lock so that a handler about to wait cannot miss the wake-up. Held
            // replies are released before stop and join, otherwise the destructor could sit out
            // the whole hold time.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path = "/d/orvane/version.json") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string user_agent() const {
        std::lock_guard lock(mutex_);
        return user_agent_;
    }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    std::string body_;
    int status_;
    std::chrono::milliseconds hold_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::string user_agent_;
    int requests_ = 0;
};

}  // namespace ovn::test
