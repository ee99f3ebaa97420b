// Measured points (message 36279) from a loopback peer to the host's measure
// callback of libMeasureLink (loaded with dlopen on settings that point at
// the peer), against a plain reader thread that receives the same bytes on
// the same loopback and cuts them into lines (TCP_NODELAY on the sender).
// Three runs each: paced at 60 points/s and at 1000 points/s (the latency
// figures: added latency per point, goal at most 2 times the plain reader's),
// then a flood as fast as the socket takes them (throughput only: its
// latency is the depth of the queues).
//
// Latency: from just before the peer writes a point to the callback (or to
// the plain reader's line). Rate: points over the time from the first send
// to the last delivery. Each point carries its number in x, so losses and
// duplicates count. The client's loggers are at WARN (the deployed level).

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

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"
#include "platform/win/Registry.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "support/admin/WendrixProductReg.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPoints = 20000;  // the most of one run

std::vector<Clock::time_point> g_sent(kPoints), g_got(kPoints);
std::atomic<int> g_count{0}, g_duplicates{0};

void stamp(int i)
{
    if (i < 0 || i >= kPoints) return;
    if (g_got[i] != Clock::time_point{}) ++g_duplicates;
    g_got[i] = Clock::now();
}

void onMeasure(double* p, double*, int)
{
    stamp(static_cast<int>(p[0]));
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

struct Run {
    const char* name;
    int points;
    double perSecond;  // 0: as fast as the socket takes them
};
const Run kRuns[] = {{"paced 60/s", benchsmoke::pick(300, 6), 60.0},
                     {"paced 1000/s", benchsmoke::pick(3000, 30), 1000.0},
                     {"flood", benchsmoke::pick(kPoints, 300), 0.0}};

void stream(int conn, const Run& run)
{
    int one = 1;
    ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const auto start = Clock::now();
    for (int i = 0; i < run.points; ++i) {
        const std::string bytes = point(i);
        if (run.perSecond > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(i / run.perSecond)));
        g_sent[i] = Clock::now();
        sendAll(conn, bytes);
    }
}

struct Figures {
    double medianUs = 0, p99Us = 0, rate = 0;
    int delivered = 0, duplicates = 0;
};

Figures figures(const Run& run, int delivered)
{
    Figures f;
    f.delivered = delivered;
    f.duplicates = g_duplicates;
    std::vector<double> lat;
    Clock::time_point last = g_sent[0];
    for (int i = 0; i < run.points; ++i) {
        if (g_got[i] == Clock::time_point{}) continue;
        lat.push_back(std::chrono::duration<double, std::micro>(g_got[i] - g_sent[i]).count());
        last = std::max(last, g_got[i]);
    }
    if (lat.empty()) return f;
    std::sort(lat.begin(), lat.end());
    f.medianUs = lat[lat.size() / 2];
    f.p99Us = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];
    f.rate = delivered / std::chrono::duration<double>(last - g_sent[0]).count();
    return f;
}

void reset()
{
    std::fill(g_sent.begin(), g_sent.end(), Clock::time_point{});
    std::fill(g_got.begin(), g_got.end(), Clock::time_point{});
    g_count = 0;
    g_duplicates = 0;
}

// The plain reader: a thread that receives the stream and stamps each line.
Figures plainReader(const Run& run)
{
    reset();
    unsigned short port = 0;
    const int l = listener(port);
    std::thread reader([port, &run] {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        std::string buffer;
        char chunk[65536];
        int lines = 0;
        while (lines < run.points) {
            const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t at = 0, end;
            while ((end = buffer.find(">\r\n", at)) != std::string::npos) {
                const std::size_t comma = buffer.find(',', at);
                stamp(std::atoi(buffer.c_str() + comma + 1));
                ++lines;
                at = end + 3;
            }
            buffer.erase(0, at);
        }
        g_count = lines;
        ::close(s);
    });
    const int conn = ::accept(l, nullptr, nullptr);
    stream(conn, run);
    reader.join();
    ::close(conn);
    ::close(l);
    return figures(run, g_count);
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

    Figures plain[3], host[3];
    for (int r = 0; r < 3; ++r) plain[r] = plainReader(kRuns[r]);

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
    for (int r = 0; r < 3; ++r) {
        reset();
        stream(conn, kRuns[r]);
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (g_count < kRuns[r].points && Clock::now() < end) std::this_thread::yield();
        host[r] = figures(kRuns[r], g_count);
    }
    reinterpret_cast<void (*)()>(::dlsym(lib, "closeOmbrelConnection"))();
    ::close(conn);
    ::close(l);
    boost::filesystem::remove_all(dir);

    std::printf("client delivery on loopback: the peer's write of a point to the host's measure\n"
                "callback of libMeasureLink, against a plain reader thread cutting the same lines\n");
    for (int r = 0; r < 3; ++r) {
        const Run& run = kRuns[r];
        std::printf("%s, %d points:\n", run.name, run.points);
        for (const auto& [who, f] : {std::pair<const char*, const Figures&>{"plain reader", plain[r]},
                                    std::pair<const char*, const Figures&>{"measure cb  ", host[r]}})
            std::printf("  %s  median %8.1f us, p99 %9.1f us, %9.0f points/s, %d delivered, %d lost, "
                        "%d duplicated\n",
                        who, f.medianUs, f.p99Us, f.rate, f.delivered, run.points - f.delivered + f.duplicates,
                        f.duplicates);
        if (run.perSecond > 0) {
            std::printf("  added latency ratio %.2f (goal <= 2)\n",
                        plain[r].medianUs > 0 ? host[r].medianUs / plain[r].medianUs : 0.0);
            benchgoal::atMost(std::string(run.name) + ": measure cb / plain reader, median latency",
                              plain[r].medianUs > 0 ? host[r].medianUs / plain[r].medianUs : 0.0,
                              2.0, 2);
        } else
            std::printf("  rate ratio %.2f\n", plain[r].rate > 0 ? host[r].rate / plain[r].rate : 0.0);
    }
    return 0;
}
