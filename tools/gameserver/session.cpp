/*
 * Reads length-prefixed frames from one TCP client, decrypts their bodies and either echoes them
 * or obeys them as control text. Reading is a loop of callbacks, ReadHeader to ReadRest to Handle
 * and back, while outgoing bytes pass through a queue that WriteNext empties one chunk at a time.
 * Pending callbacks hold a shared_ptr to the session, so a shared_ptr must own it before Start is
 * called. End sets ended_, which the callbacks test first, so nothing is read or written after
 * closing.
 */
#include "session.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "net/aes_ecb.h"

namespace {

// Widening to unsigned first keeps the shift by 24 out of the sign bit. Bytes 00 00 00 28 give 40;
// a length with its top bit set comes out negative and is refused.
std::int32_t Big32(const std::uint8_t* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Outgoing frames carry no flag or salt and are not encrypted. The length counts itself and the
// id, so a 16-byte body is announced as 24.
std::vector<std::uint8_t> ServerFrame(std::int32_t id, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> frame;
    frame.reserve(body.size() + 8);
    PutBig32(frame, static_cast<std::uint32_t>(body.size() + 8));
    PutBig32(frame, static_cast<std::uint32_t>(id));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

constexpr int kSplitPauseMs = 20;

}  // namespace

Session::Session(asio::ip::tcp::socket socket, GameServerOptions options, int number)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), options_(std::move(options)), number_(number) {
    // Reads the member, because the parameter has already been moved from.
    mergeLeft_ = options_.merge;
}

void Session::Say(const std::string& text) const {
    std::fprintf(stderr, "client %d: %s\n", number_, text.c_str());
    std::fflush(stderr);
}

void Session::Start() {
    std::error_code ignored;
    // With Nagle's algorithm off, the small pieces of a split frame are not held back to be
    // joined.
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    Say("connected");
    ReadHeader();
}

void Session::ReadHeader() {
    asio::async_read(
        socket_, asio::buffer(header_), [self = shared_from_this()](const std::error_code& error, std::size_t) {
            if (self->ended_) return;
            if (error) {
                self->End(false, error == asio::error::eof ? "the client ended the stream" : error.message());
                return;
            }
            const std::uint8_t flag = self->header_[0];
            const std::int32_t length = Big32(self->header_ + 1);
            // The high half must be E; the low half is the padding count, 0 to 15, that Handle
            // relies on.
            if ((flag & 0xF0) != 0xE0) {
                self->End(false, "bad flag byte " + std::to_string(flag));
                return;
            }
            // The length covers itself, the id and the body, but not the flag or salt: 40 means a
            // 32-byte body, two AES blocks. Testing for less than 8 first keeps the subtractions
            // from going negative.
            if (length < 8 || (length - 8) % 16 != 0 || length - 8 > self->options_.frameCap) {
                self->End(false, "bad length field " + std::to_string(length));
                return;
            }
            self->ReadRest(flag, length);
        });
}

void Session::ReadRest(std::uint8_t flag, std::int32_t length) {
    // For length 40 this is 38 bytes: 4 of id, 2 of salt and 32 of body.
    rest_.resize(static_cast<std::size_t>(length - 8) + 6);  // id, salt, body
    asio::async_read(socket_, asio::buffer(rest_),
                     [self = shared_from_this(), flag, length](const std::error_code& error, std::size_t) {
                         if (self->ended_) return;
                         if (error) {
                             self->End(false, "the stream ended inside a frame: " + error.message());
                             return;
                         }
                         const std::int32_t id = Big32(self->rest_.data());
                         const int salt = (self->rest_[4] << 8) | self->rest_[5];
                         std::vector<std::uint8_t> body(self->rest_.begin() + 6, self->rest_.end());
                         self->Handle(id, salt, flag, length, std::move(body));
                         // The next read starts only after Handle returns, so messages are handled
                         // in order and header_ and rest_ serve one read at a time.
                         if (!self->ended_) self->ReadHeader();
                     });
}

void Session::Handle(std::int32_t id, int salt, std::uint8_t flag, std::int32_t length,
                     std::vector<std::uint8_t> scrambled) {
    const int pad = flag - 0xE0;
    std::vector<std::uint8_t> body;
    if (!scrambled.empty()) {
        // This range gives the salt five decimal digits, so the key built below has a constant
        // length. A message without a body skips the check, as its salt is only logged.
        if (salt < 10000 || salt > 65534) {
            End(false, "salt " + std::to_string(salt) + " outside 10000..65534");
            return;
        }
        const std::string key = options_.outKey + std::to_string(salt);
        body = AesEcb::Decrypt(scrambled, std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
        // Comparing sizes first keeps end() - pad inside the buffer, since a body has at least 16
        // bytes and pad is at most 15. Flag 0xE5 on 32 bytes demands 5 trailing zeros and leaves
        // 27 bytes.
        if (body.size() != scrambled.size() ||
            !std::all_of(body.end() - pad, body.end(), [](std::uint8_t b) { return b == 0; })) {
            End(false, "the body of message " + std::to_string(id) + " does not unscramble with the out key");
            return;
        }
        body.resize(body.size() - static_cast<std::size_t>(pad));
    } else if (pad != 0) {
        End(false, "flag " + std::to_string(flag) + " on a message without a body");
        return;
    }
    ++messages_;
    Say("id " + std::to_string(id) + " salt " + std::to_string(salt) + " flag " + std::to_string(flag) + " length " +
        std::to_string(length) + " body " + std::to_string(body.size()) + " bytes");

    // Sends a bare four-byte length with nothing behind it, ahead of the answer to the first
    // message.
    if (options_.oversize > 0 && messages_ == 1) {
        std::vector<std::uint8_t> prefix;
        PutBig32(prefix, static_cast<std::uint32_t>(options_.oversize));
        AnswerRaw(std::move(prefix));
    }
    if (id == GameServer::ControlId) {
        Command(std::string(body.begin(), body.end()));
    } else if (id == GameServer::HeartbeatId) {
        Answer(GameServer::HeartbeatId, {});
    } else {
        // Any other id is echoed with its decrypted body under the same id.
        Answer(id, body);
        if (!noticed_ && !options_.notice.empty()) {
            noticed_ = true;
            Answer(GameServer::NoticeId, std::vector<std::uint8_t>(options_.notice.begin(), options_.notice.end()));
        }
    }
    // Runs after the answer was queued; chunks still waiting in the queue are dropped with the
    // connection.
    if (options_.closeAfter > 0 && messages_ >= options_.closeAfter && !ended_)
        End(false, "closing after " + std::to_string(messages_) + " messages");
}

// The first word picks the command and the rest are its arguments. options_ is this session's own
// copy, so a command affects this client alone.
void Session::Command(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    Say("control \"" + text + "\"");
    if (word == "silent") {
        options_.silent = true;
    } else if (word == "talk") {
        options_.silent = false;
    } else if (word == "close" || word == "reset") {
        End(word == "reset", "told to " + word);
    } else if (word == "split") {
        options_.split = true;
    } else if (word == "whole") {
        options_.split = false;
    } else if (word == "merge") {
        in >> mergeLeft_;
        // A new count starts from nothing, dropping answers still held by an earlier merge.
        merged_.clear();
    } else if (word == "frame") {
        long long length = 0;
        in >> length;
        std::vector<std::uint8_t> frame;
        PutBig32(frame, static_cast<std::uint32_t>(length));
        // The prefix may promise more than follows: "frame 20" sends 16 filler bytes, "frame 1000"
        // only 64, and "frame 2" none.
        const long long filler = std::clamp(length - 4, 0LL, 64LL);
        frame.insert(frame.end(), static_cast<std::size_t>(filler), 0x5A);
        AnswerRaw(std::move(frame));
    } else if (word == "big") {
        int size = 0;
        in >> size;
        std::vector<std::uint8_t> body(static_cast<std::size_t>(std::max(size, 0)));
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i % 251);
        Answer(GameServer::BigId, body);
    } else if (word == "stream") {
        long count = 0;
        int size = 0;
        in >> count >> size;
        Stream(count, std::max(size, 0));
    } else {
        Say("unknown control command \"" + text + "\"");
    }
}

// Silent mode stops answers here, so raw frames and streams still go out.
void Session::Answer(std::int32_t id, const std::vector<std::uint8_t>& body) {
    if (options_.silent) return;
    AnswerRaw(ServerFrame(id, body));
}

void Session::AnswerRaw(std::vector<std::uint8_t> frame) {
    if (ended_) return;
    // Merging takes precedence over splitting. With a count of 3, two answers are held and the
    // third sends all of them as one chunk, after which answers flow normally.
    if (mergeLeft_ > 0) {
        merged_.insert(merged_.end(), frame.begin(), frame.end());
        if (--mergeLeft_ == 0) {
            Queue({std::move(merged_), 0});
            merged_.clear();
        }
        return;
    }
    // Cuts inside the length prefix and again after it: a 12-byte frame goes out as 1, 3 and 8
    // bytes, with a pause before the second and third.
    if (options_.split && frame.size() > 4) {
        Queue({{frame.begin(), frame.begin() + 1}, 0});
        Queue({{frame.begin() + 1, frame.begin() + 4}, kSplitPauseMs});
        Queue({{frame.begin() + 4, frame.end()}, kSplitPauseMs});
        return;
    }
    Queue({std::move(frame), 0});
}

// Goes straight to Queue, past silent, merge and split. A count of 3000 becomes batches of 1024,
// 1024 and 952 frames.
void Session::Stream(long remaining, int size) {
    // In batches, so that a long stream neither sits whole in memory nor starves the reads.
    constexpr long kBatch = 1024;
    const std::vector<std::uint8_t> one = ServerFrame(GameServer::StreamId, std::vector<std::uint8_t>(size, 0x33));
    std::vector<std::uint8_t> batch;
    const long n = std::min(remaining, kBatch);
    batch.reserve(one.size() * static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) batch.insert(batch.end(), one.begin(), one.end());
    Queue({std::move(batch), 0});
    if (remaining > n) {
        asio::post(socket_.get_executor(), [self = shared_from_this(), rest = remaining - n, size] {
            if (!self->ended_) self->Stream(rest, size);
        });
    }
}

void Session::Queue(Chunk chunk) {
    if (ended_ || chunk.bytes.empty()) return;
    writes_.push_back(std::move(chunk));
    // Two overlapping async_write calls on one socket could mix their bytes, so a running writer
    // is left to pick the chunk up itself.
    if (!writing_) WriteNext();
}

// The front chunk stays in writes_ until its write completes, because asio::buffer only refers to
// its bytes; push_back on a deque does not move existing elements. writing_ stays true through the
// pause as well, so Queue cannot start a second writer.
void Session::WriteNext() {
    if (ended_ || writes_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    auto write = [self = shared_from_this()] {
        asio::async_write(self->socket_, asio::buffer(self->writes_.front().bytes),
                          [self](const std::error_code& error, std::size_t) {
                              if (self->ended_) return;
                              if (error) {
                                  self->End(false, "write failed: " + error.message());
                                  return;
                              }
                              self->writes_.pop_front();
                              self->WriteNext();
                          });
    };
    if (writes_.front().pauseMs > 0) {
        timer_.expires_after(std::chrono::milliseconds(writes_.front().pauseMs));
        timer_.async_wait([self = shared_from_this(), write](const std::error_code& error) {
            if (!error && !self->ended_) write();
        });
    } else {
        write();
    }
}

void Session::End(bool abortive, const std::string& why) {
    if (ended_) return;
    // Set before closing, so cancelled callbacks return quietly and only the first reason is
    // reported.
    ended_ = true;
    Say("closed: " + why);
    std::error_code ignored;
    timer_.cancel();
    if (abortive) {
        // A linger time of zero makes close send a reset and discard unsent data.
        socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    } else {
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    }
    // Closing cancels the outstanding operations; once their handlers have run and released their
    // pointers, the session can be destroyed.
    socket_.close(ignored);
}
