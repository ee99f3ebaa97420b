// Measured points (message 36279) from a loopback peer that writes them as
// fast as the socket takes them, to the host's measure callback of
// libMeasureLink (loaded with dlopen on settings that point at the peer),
// against a plain reader thread that receives the same bytes on the same
// loopback and cuts them into lines.
//
// Latency: from just before the peer writes a point to the callback (or to
// the plain reader's line). Rate: points over the time from the first send
// to the last delivery. Each point carries its number in x, so losses count.
// The client's loggers are at WARN (the deployed level).

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "comm/doortalk/MeasuredPoint.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"
#include "platform/win/Registry.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "support/admin/WendrixProductReg.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPoints = 20000;

std::vector<Clock::time_point> g_sent(kPoints), g_got(kPoints);
std::atomic<int> g_count{0};

void onMeasure(double* p, double*, int)
{
    const int i = static_cast<int>(p[0]);
    if (i >= 0 && i < kPoints) g_got[i] = Clock::now();
    ++g_count;
}
std::atomic<bool> g_connected{false};
void onConnection(bool up) { g_connected = up; }

int listener(unsigned short& port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return s;
}

void sendAll(int s, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string wire(const oadi::StPacket& p)
{
    std::string out;
    ows::packetToStream(p, out);
    return out;
}

std::string point(int i)
{
    oadi::StPacket packet(oisa::kMeasuredPointMsgId);
    const double p[3] = {static_cast<double>(i), 20.5, 1500.25}, d[3] = {0, 0.6, 0.8};
    oisa::encodeMeasuredPoint(packet, p, d, static_cast<OAData::ProbeMode>(1));
    return wire(packet);
}

// Reads until `text` has come (or the peer closes).
void readUntil(int s, std::string& seen, const std::string& text)
{
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
}

void stream(int conn)
{
    int one = 1;
    ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (int i = 0; i < kPoints; ++i) {
        const std::string bytes = point(i);
        g_sent[i] = Clock::now();
        sendAll(conn, bytes);
    }
}

struct Figures {
    double medianUs = 0, rate = 0;
    int delivered = 0;
};

Figures figures(int delivered)
{
    Figures f;
    f.delivered = delivered;
    std::vector<double> lat;
    Clock::time_point last = g_sent[0];
    for (int i = 0; i < kPoints; ++i) {
        if (g_got[i] == Clock::time_point{}) continue;
        lat.push_back(std::chrono::duration<double, std::micro>(g_got[i] - g_sent[i]).count());
        last = std::max(last, g_got[i]);
    }
    if (lat.empty()) return f;
    std::nth_element(lat.begin(), lat.begin() + lat.size() / 2, lat.end());
    f.medianUs = lat[lat.size() / 2];
    f.rate = delivered / std::chrono::duration<double>(last - g_sent[0]).count();
    return f;
}

void reset()
{
    std::fill(g_sent.begin(), g_sent.end(), Clock::time_point{});
    std::fill(g_got.begin(), g_got.end(), Clock::time_point{});
    g_count = 0;
}

// The plain reader: a thread that receives the stream and stamps each line.
Figures plainReader()
{
    reset();
    unsigned short port = 0;
    const int l = listener(port);
    std::thread reader([port] {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        std::string buffer;
        char chunk[65536];
        int lines = 0;
        while (lines < kPoints) {
            const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t at = 0, end;
            while ((end = buffer.find(">\r\n", at)) != std::string::npos) {
                const std::size_t comma = buffer.find(',', at);
                const int i = std::atoi(buffer.c_str() + comma + 1);
                if (i >= 0 && i < kPoints) g_got[i] = Clock::now();
                ++lines;
                at = end + 3;
            }
            buffer.erase(0, at);
        }
        g_count = lines;
        ::close(s);
    });
    const int conn = ::accept(l, nullptr, nullptr);
    stream(conn);
    reader.join();
    ::close(conn);
    ::close(l);
    return figures(g_count);
}

}  // namespace

int main()
{
    char templ[] = "/tmp/client-delivery-XXXXXX";
    if (!::mkdtemp(templ)) return 1;
    const std::string dir = templ;
    boost::filesystem::create_directories(dir + "/data/config");
    boost::filesystem::create_directories(dir + "/data/log");
    win::setRegistryStoreRoot(dir + "/registry");
    unsigned short port = 0;
    const int l = listener(port);
    {
        admin::WendrixProductReg reg;
        reg.setModeReadOnly(false);
        reg.setProduct("KorvoViewer");
        reg.setVersion(1, 1);
        reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
        reg.setNature(admin::WendrixProductReg::SOFTWARE);
        reg.setDomain(admin::WendrixProductReg::CONFIG);
        reg.open();
        reg.setValue("Data path", dir + "/data");
        reg.close();
        OisSettings settings;
        settings._sServerAddress = "127.0.0.1";
        settings._nCommPort = port;
        std::ofstream os(dir + "/data/config/configOSP.cfg", std::ios::binary | std::ios::trunc);
        save(os, BINARY_ARCHIVE, &settings);
    }

    const Figures plain = plainReader();

    void* lib = ::dlopen(MEASURELINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 1;
    }
    using SetMeasure = void (*)(void (*)(double*, double*, int));
    using SetConnection = void (*)(void (*)(bool));
    using Open = void (*)(const char*);
    using Init = void (*)(const char*, const char*);
    reinterpret_cast<Init>(::dlsym(lib, "initMeasureLink"))("2", "");
    reinterpret_cast<SetMeasure>(::dlsym(lib, "setMeasureCB"))(&onMeasure);
    reinterpret_cast<SetConnection>(::dlsym(lib, "setConnectionCB"))(&onConnection);
    reset();
    reinterpret_cast<Open>(::dlsym(lib, "openOmbrelConnection"))("bench");
    const int conn = ::accept(l, nullptr, nullptr);
    std::string seen;
    readUntil(conn, seen, ">\r\n");  // the identification
    sendAll(conn, "<17,true,0>\r\n");
    readUntil(conn, seen, "<53>\r\n");
    sendAll(conn, "<58,1,T1,3.00000,false,true>\r\n");
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!g_connected && Clock::now() < until) std::this_thread::yield();
    stream(conn);
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (g_count < kPoints && Clock::now() < end) std::this_thread::yield();
    const Figures host = figures(g_count);
    reinterpret_cast<void (*)()>(::dlsym(lib, "closeOmbrelConnection"))();
    ::close(conn);
    ::close(l);
    boost::filesystem::remove_all(dir);

    std::printf("client delivery, %d points on loopback\n", kPoints);
    std::printf("  plain reader:  median %.1f us, %.0f points/s, %d delivered\n", plain.medianUs,
                plain.rate, plain.delivered);
    std::printf("  measure cb:    median %.1f us, %.0f points/s, %d delivered\n", host.medianUs,
                host.rate, host.delivered);
    std::printf("  latency ratio %.2f (goal <= 4), rate ratio %.2f (goal >= 0.5), lost %d\n",
                plain.medianUs > 0 ? host.medianUs / plain.medianUs : 0.0,
                plain.rate > 0 ? host.rate / plain.rate : 0.0, kPoints - host.delivered);
    return 0;
}
