#pragma once
// Turns a host name into the address text the transport connects to. A numeric IPv4 or IPv6
// address is taken as it is; a name goes to the resolver and its first answer (IPv4 or IPv6,
// in the resolver's order) is used. On failure the name comes back unchanged, so the transport
// reports it as not an address.

#include <string>

class IPv6Util {
public:
    static std::string GetIpAddressByHostName(const std::string& hostName);
    // Hooks for networks that rewrite addresses; on ours they return their argument.
    static std::string GetTrueIp(const std::string& hostOrHostName) { return hostOrHostName; }
    static std::string FinalUrl(const std::string& url) { return url; }
};
