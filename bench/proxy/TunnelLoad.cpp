// tunnel_load: loads a proxy with CONNECT tunnels that carry plain HTTP (no
// TLS: the relay is what is measured, not the cipher).
//
//   tunnel_load PROXY_PORT ORIGIN_PORT PATH CONNECTIONS SECONDS reuse|new
//
// Each of CONNECTIONS threads opens a tunnel through 127.0.0.1:PROXY_PORT to
// 127.0.0.1:ORIGIN_PORT and sends "GET PATH" through it, reading each answer by
// its Content-Length. "reuse" keeps the tunnel for the next request (bytes per
// second through an open tunnel); "new" opens a tunnel for every request and
// closes it after the answer (tunnels per second). Prints one line in the form
// of proxyform.lua's: RESULT requests= duration_us= bytes= p50_us= p99_us= errors=
// (latency of one request, tunnel set-up included in "new").

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Totals {
    std::mutex mutex;
    long long requests = 0;
    long long bytes = 0;
    long long errors = 0;
    std::vector<long long> latenciesUs;
};

class Tunnel {
public:
    ~Tunnel() { close(); }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        buffer_.clear();
    }
    bool open() const { return fd_ >= 0; }

    bool connect(int proxyPort, int originPort)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0)
            return false;
        const timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(proxyPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
        const std::string authority = "127.0.0.1:" + std::to_string(originPort);
        if (!sendAll("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n"))
            return false;
        long long ignored = 0;
        const long long head = readHead(ignored);
        if (head < 0 || (buffer_.compare(0, 12, "HTTP/1.0 200") != 0 && buffer_.compare(0, 12, "HTTP/1.1 200") != 0))
            return false;
        buffer_.erase(0, static_cast<size_t>(head));
        return true;
    }

    // One GET through the tunnel; the answer's size in bytes, or -1.
    long long get(const std::string& path, int originPort)
    {
        if (!sendAll("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(originPort) + "\r\n\r\n"))
            return -1;
        long long length = -1;
        const long long head = readHead(length);
        if (head < 0 || length < 0)
            return -1;
        const long long total = head + length;
        while (static_cast<long long>(buffer_.size()) < total) {
            if (!receive())
                return -1;
        }
        buffer_.erase(0, static_cast<size_t>(total));
        return total;
    }

private:
    bool sendAll(const std::string& text)
    {
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    bool receive()
    {
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }
    // The length of the header at the start of the buffer (reading until it is
    // whole), its Content-Length into `length` when it has one; -1 on failure.
    long long readHead(long long& length)
    {
        size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!receive())
                return -1;
        }
        std::string head = buffer_.substr(0, end);
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        const size_t field = head.find("\r\ncontent-length:");
        if (field != std::string::npos)
            length = std::atoll(head.c_str() + field + 17);
        return static_cast<long long>(end + 4);
    }

    int fd_ = -1;
    std::string buffer_;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 7 || (std::strcmp(argv[6], "reuse") != 0 && std::strcmp(argv[6], "new") != 0)) {
        std::fprintf(stderr, "usage: tunnel_load PROXY_PORT ORIGIN_PORT PATH CONNECTIONS SECONDS reuse|new\n");
        return 2;
    }
    const int proxyPort = std::atoi(argv[1]);
    const int originPort = std::atoi(argv[2]);
    const std::string path = argv[3];
    const int connections = std::atoi(argv[4]);
    const int seconds = std::atoi(argv[5]);
    const bool reuse = std::strcmp(argv[6], "reuse") == 0;

    Totals totals;
    std::atomic<bool> stop = false;
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < connections; ++i) {
        workers.emplace_back([&] {
            Tunnel tunnel;
            long long requests = 0, bytes = 0, errors = 0;
            std::vector<long long> latencies;
            while (!stop.load(std::memory_order_relaxed)) {
                const Clock::time_point began = Clock::now();
                if (!tunnel.open() && !tunnel.connect(proxyPort, originPort)) {
                    ++errors;
                    tunnel.close();
                    continue;
                }
                const long long got = tunnel.get(path, originPort);
                if (got < 0) {
                    ++errors;
                    tunnel.close();
                    continue;
                }
                ++requests;
                bytes += got;
                latencies.push_back(
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count());
                if (!reuse)
                    tunnel.close();
            }
            std::lock_guard lock(totals.mutex);
            totals.requests += requests;
            totals.bytes += bytes;
            totals.errors += errors;
            totals.latenciesUs.insert(totals.latenciesUs.end(), latencies.begin(), latencies.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    const long long durationUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    for (std::thread& worker : workers)
        worker.join();
    std::vector<long long>& latencies = totals.latenciesUs;
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
        return latencies.empty() ? 0 : latencies[std::min(latencies.size() - 1, size_t(p * latencies.size()))];
    };
    std::printf("RESULT requests=%lld duration_us=%lld bytes=%lld p50_us=%lld p99_us=%lld errors=%lld\n",
                totals.requests, durationUs, totals.bytes, percentile(0.50), percentile(0.99), totals.errors);
    return 0;
}
