#pragma once
// A real HTTP or HTTPS server on 127.0.0.1, on a free port, for the length of a test.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

class LocalHttpServer {
public:
    // Routes are set before the server starts listening. With `certFile`
    // (a PEM file holding the certificate and its key) it speaks HTTPS.
    explicit LocalHttpServer(const std::function<void(httplib::Server&)>& routes, const std::string& certFile = {})
        : server_(certFile.empty() ? std::make_unique<httplib::Server>()
                                   : std::make_unique<httplib::SSLServer>(certFile.c_str(), certFile.c_str())),
          scheme_(certFile.empty() ? "http" : "https") {
        if (!server_->is_valid()) throw std::runtime_error("cannot set up a test HTTPS server with " + certFile);
        routes(*server_);
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a test HTTP server");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    ~LocalHttpServer() {
        // stop() only takes effect once the loop runs.
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_->stop();
        thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string Url(const std::string& path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
};

// A socket bound to a port of 127.0.0.1 that nobody else can take meanwhile.
// listen=false: connections to the port are refused. listen=true: they
// complete but are never accepted or answered.
class RawPort {
public:
    explicit RawPort(bool listen) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || (listen && ::listen(fd_, 4) != 0))
            throw std::runtime_error("cannot open a test socket");
        port_ = ntohs(addr.sin_port);
    }
    ~RawPort() { close(fd_); }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};
