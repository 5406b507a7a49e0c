/*
 * Serves one connection at a time on a background thread: Serve accepts it, reads the request,
 * records it under m_Lock and then acts by m_Mode. The constructor starts the thread only once the
 * socket listens and m_Port is known, so the port needs no lock. Recording comes before the reply,
 * so a client that has its answer will find its request in Requests().
 */
#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testkit {

HttpTestServer::HttpTestServer(const std::string& reply, Mode mode) : m_Reply(reply), m_Mode(mode) {
    m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listen < 0) return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so bind picks a free one and getsockname writes it back into
    // address.
    if (bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_Listen, 8) != 0 ||
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(m_Listen);
        m_Listen = -1;
        return;
    }
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
    m_Stop = true;
    // The thread uses m_Open and m_Listen without a lock, so it must have ended before they are
    // closed. A request still being read can hold this join for about 2 s.
    if (m_Thread.joinable()) m_Thread.join();
    for (int fd : m_Open) close(fd);
    if (m_Listen >= 0) close(m_Listen);
}

std::vector<std::string> HttpTestServer::Requests() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Requests;
}

void HttpTestServer::Serve() {
    while (!m_Stop) {
        pollfd wait = {m_Listen, POLLIN, 0};
        // The 20 ms limit lets the loop look at m_Stop even when no client comes.
        if (poll(&wait, 1, 20) <= 0) continue;
        const int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The request: up to its empty line, the peer's close, or 2 s.
        std::string request;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd in = {fd, POLLIN, 0};
            if (poll(&in, 1, 20) <= 0) continue;
            char buffer[512];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Requests.push_back(request);
        }
        if (m_Mode == Mode::Silent) {
            m_Open.push_back(fd);
            continue;
        }
        if (m_Mode == Mode::Reply) {
            size_t sent = 0;
            while (sent < m_Reply.size()) {
                // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which
                // would end the test process. One send may take only part of the reply, hence the
                // loop.
                const ssize_t wrote = send(fd, m_Reply.data() + sent, m_Reply.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) break;
                sent += static_cast<size_t>(wrote);
            }
        }
        close(fd);
    }
}

}  // namespace testkit
