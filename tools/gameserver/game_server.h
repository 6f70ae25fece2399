#pragma once
// The game-server peer: accepts clients, cuts their request frames
// ([flag][L + 8][id][salt][body L]), unscrambles each body with the out key and the salt,
// answers each heartbeat with a heartbeat frame, and echoes every other message back as a
// server frame ([length][id][body]). A client frame that does not parse ends that client.
//
// Behaviour can be changed per connection by a control message (id ControlId, the body a
// command text) or for every connection from the command line:
//   silent | talk          stop / resume answering (the connection stays open)
//   close | reset          end the connection (reset: abortively, the client reads an error)
//   split | whole          write each answer in three pieces (1 byte, 3 bytes, the rest) with
//                          a pause between them / in one write again
//   merge N                collect the next N answers and write them in one write
//   frame LEN              write a frame prefix announcing LEN bytes and up to 64 filler bytes
//   big N                  answer with a frame of id BigId and an N-byte body
//   stream N SIZE          write N frames of id StreamId with SIZE-byte bodies
//
// With a notice (--notice TEXT) the server also pushes, unasked, a frame of id NoticeId with
// the text as its body once it has answered a client's first message (heartbeats and control
// messages aside) (what a game's server
// sends as its news of the day after a login).

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>
#include <string>

struct GameServerOptions {
    std::string outKey;
    bool silent = false;
    bool split = false;
    int merge = 0;
    int closeAfter = 0;         // close a connection after this many messages; 0 = never
    std::int64_t oversize = 0;  // answer the first message with a prefix of this length; 0 = no
    std::int32_t frameCap = 16 * 1024 * 1024;
    std::string notice;  // pushed after the first answer; empty = none
};

class GameServer {
public:
    static constexpr std::int32_t HeartbeatId = 10010003;
    static constexpr std::int32_t ControlId = 10019999;
    static constexpr std::int32_t BigId = 10019998;
    static constexpr std::int32_t StreamId = 10019997;
    static constexpr std::int32_t NoticeId = 10019996;

    GameServer(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint, GameServerOptions options);
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

private:
    void Accept();

    asio::ip::tcp::acceptor acceptor_;
    GameServerOptions options_;
    int nextClient_ = 1;
};
