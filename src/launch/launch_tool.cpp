/*
 * Finds the client's IPv4 address and formats byte counts for display. GetClientIp tries the
 * public address first and falls back to the local one. Both look-ups read their target from the
 * package configuration, throw on a failed step and catch within the same function, so the caller
 * gets an empty string instead of an exception. Nothing is kept between calls except the compiled
 * address pattern.
 */
#include "launch/launch_tool.h"

#include "engine/log/log.h"
#include "engine/web/http_client.h"
#include "resload/res_config.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <stdexcept>

namespace {

// A missing key and an empty value count as the same failure. The throw relies on the callers' try
// blocks, so call this only inside one.
std::string Setting(const std::string& key) {
    std::string value;
    if (!ResConfig::TryGetPackageConfigText(key, value) || value.empty())
        throw std::runtime_error("the package configuration has no \"" + key + "\"");
    return value;
}

// Closes the socket on every path out.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::string LaunchTool::GetClientIp() {
    std::string ip = GetPublicIP();
    return ip.empty() ? GetLocalIP() : ip;
}

std::string LaunchTool::GetPublicIP() {
    try {
        const std::string page = Setting(kAddressEchoSetting);
        engine::HttpOptions options;
        // The frame waits for this page: a dead echo service must not hold the start for long.
        options.connectTimeoutMs = 5000;
        options.totalTimeoutMs = 10000;
        const engine::HttpResult result = engine::HttpClient::Get(page, options);
        if (!result.ok) throw std::runtime_error(result.error + " " + page);
        // Compiled on the first call that gets this far, then reused. A page without a match gives
        // "" and no log entry, unlike a failed request.
        static const std::regex kAddress(R"(\d{2,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
        std::smatch match;
        return std::regex_search(result.body, match, kAddress) ? match.str() : std::string();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("获取异常") + e.what());
        return "";
    }
}

std::string LaunchTool::GetLocalIP() {
    try {
        const std::string probe = Setting(kLocalProbeSetting);
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(kLocalProbePort);
        if (const int rc = getaddrinfo(probe.c_str(), port.c_str(), &hints, &found); rc != 0)
            throw std::runtime_error(std::string(gai_strerror(rc)) + ": " + probe);
        // Frees the address list on the throws below as well as on return. Only its first entry is
        // tried.
        std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, freeaddrinfo);
        Socket s;
        s.fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (s.fd < 0) throw std::runtime_error("no UDP socket");
        // Connecting a UDP socket sends nothing; it only picks the route and the local end.
        if (connect(s.fd, found->ai_addr, found->ai_addrlen) != 0) throw std::runtime_error("no route to " + probe);
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            throw std::runtime_error("no local address");
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) throw std::runtime_error("unprintable address");
        return text;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("获取异常") + e.what());
        return "";
    }
}

std::string LaunchTool::LengthToStrMB(std::int64_t length) {
    // The floor keeps small sizes from showing as 0.00MB and also catches negative lengths: 5000
    // bytes is about 0.0048 and becomes 0.01MB, while 5242880 bytes gives 5.00MB.
    const float mb = std::max(0.01f, static_cast<float>(length) / 1048576.0f);
    char text[48];
    std::snprintf(text, sizeof text, "%.2fMB", static_cast<double>(mb));
    return text;
}
