/*
 * Declares the session that owns one client's socket, its read buffers and its write queue, and
 * keeps itself alive through its own pending callbacks.
 */
#pragma once
// One client of the game-server peer (see game_server.h for what it answers and obeys).

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game_server.h"

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(asio::ip::tcp::socket socket, GameServerOptions options, int number);
    void Start();

private:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        int pauseMs = 0;  // before this chunk is written
    };

    void ReadHeader();
    void ReadRest(std::uint8_t flag, std::int32_t length);
    void Handle(std::int32_t id, int salt, std::uint8_t flag, std::int32_t length, std::vector<std::uint8_t> body);
    void Command(const std::string& text);
    void Answer(std::int32_t id, const std::vector<std::uint8_t>& body);
    void AnswerRaw(std::vector<std::uint8_t> frame);
    void Queue(Chunk chunk);
    void WriteNext();
    void Stream(long remaining, int size);
    void End(bool abortive, const std::string& why);
    void Say(const std::string& text) const;

    asio::ip::tcp::socket socket_;
    // Must stay declared after socket_, whose executor it is constructed with.
    asio::steady_timer timer_;
    GameServerOptions options_;
    int number_;
    int messages_ = 0;
    bool ended_ = false;
    bool noticed_ = false;  // the notice went out
    std::uint8_t header_[5] = {};
    // Id, salt and body of the frame being read, resized for each frame.
    std::vector<std::uint8_t> rest_;
    // The front chunk is the one being paused for or written.
    std::deque<Chunk> writes_;
    bool writing_ = false;
    // Answers still to collect before merged_ is sent; 0 means no merging.
    int mergeLeft_ = 0;
    std::vector<std::uint8_t> merged_;
};
