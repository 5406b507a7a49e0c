#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

// A loopback HTTP server for the network tests: it listens on 127.0.0.1 at
// a port of the host's choice, reads each connection's request up to its
// empty line, records it, and then answers as its mode says. Stops and
// joins its thread in the destructor.
class HttpTestServer {
public:
    enum class Mode {
        Reply,              // sends the reply text and closes
        CloseWithoutReply,  // closes at once
        Silent,             // keeps the connection open without a word
    };

    explicit HttpTestServer(const std::string& reply, Mode mode = Mode::Reply);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Ok() const { return m_Listen >= 0; }
    uint16_t Port() const { return m_Port; }
    // The requests received so far, one per connection.
    std::vector<std::string> Requests();

private:
    void Serve();

    std::string m_Reply;
    Mode m_Mode;
    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Lock;
    std::vector<std::string> m_Requests;
    std::vector<int> m_Open;
    std::thread m_Thread;
};

}  // namespace testkit
