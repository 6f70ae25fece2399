/*
 * Looks a host up in two steps: text that parses as an address needs no lookup, and anything else
 * goes through a blocking resolve on the calling thread.
 */
#include "net/ipv6_util.h"

#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>

#include "engine/log/log.h"

std::string IPv6Util::GetIpAddressByHostName(const std::string& hostName) {
    std::string result = hostName;
    std::error_code error;
    const asio::ip::address numeric = asio::ip::make_address(hostName, error);
    if (!error) {
        result = numeric.to_string();
    } else {
        asio::io_context io;
        asio::ip::tcp::resolver resolver(io);
        // The empty service name asks for no port, and errors come back in error instead of as an
        // exception.
        const auto answers = resolver.resolve(hostName, "", error);
        if (!error && answers.begin() != answers.end()) {
            result = answers.begin()->endpoint().address().to_string();
        } else {
            const std::string message = error ? error.message() : "the resolver gave no address";
            engine::Log::Error("==GetIpAddressByHostName err==" + message);
        }
    }
    engine::Log::Error("==GetIpAddressByHostName ip==" + result);
    return result;
}
