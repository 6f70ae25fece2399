#pragma once
// One TCP connection to the game server. Connects synchronously to a numeric IPv4 or IPv6
// address (bounded by a time-out), writes each buffer handed to send() whole and in order, and
// cuts the incoming stream into frames (see frame_cutter.h), handing each to the processor.
// Knows nothing of message ids, scrambling or heartbeats. One Transporter, one connection: to
// connect again, close this one and make a new one.
//
// Threads: the connection runs on an I/O thread of its own, started by start(). The processor,
// lend, onReadEnd, onDisconnect and onReceiveError run there, and so does every send failure
// callback (also for a write that fails at completion). send() and close() may be called from any thread; the
// socket itself is only ever touched by one thread at a time (the constructor's, then the I/O
// thread's, then the destructor's). The destructor stops and joins the I/O thread, so it must
// not run on that thread.
//
// Every fault ends the connection once: a failed connect, the peer ending the stream, a read or
// a write failing, a refused frame length, or memory for the reads not lent all leave the state
// closed and are reported by one callback; later sends are dropped without a report.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/frame_cutter.h"
#include "net/read_space.h"
#include "net/state_object.h"
#include "net/transport_state.h"

struct TransportOptions {
    std::chrono::milliseconds connectTimeout{10000};
    std::int32_t frameCap = FrameCutter::DefaultFrameCap;
};

class Transporter {
public:
    static constexpr int HeadLength = FrameCutter::HeadLength;
    // Bytes already waiting are read at once, one buffer at a time, up to this many reads
    // before the receive loop goes back to the reactor (and onReadEnd runs).
    static constexpr int ReadsPerTurn = 64;

    // Each frame is seen for the call only (see FrameCutter::Frame): copy or take what is kept.
    using MessageProcesser = FrameCutter::FrameHandler;
    using ErrorCallBack = std::function<void(const std::string& errorText)>;

    // Connects before returning. `host` must be a numeric address text: anything else throws
    // std::invalid_argument and nothing is reported through errorCallBack. A connect that fails
    // or times out leaves the transport closed and calls errorCallBack with the error text.
    Transporter(const std::string& host, int port, MessageProcesser processer, ErrorCallBack errorCallBack,
                TransportOptions options = {});
    ~Transporter();
    Transporter(const Transporter&) = delete;
    Transporter& operator=(const Transporter&) = delete;

    // Begins the receive loop on the I/O thread. Does nothing when closed.
    void start();
    // Queues `buffer` to be written whole after every buffer sent before it. Does nothing when
    // closed. A write that fails calls `callBack` with the error text.
    void send(std::vector<std::uint8_t> buffer, ErrorCallBack callBack);
    // Ends the connection: the socket is shut down both ways and closed, ignoring errors.
    void close();
    // Any thread: the receiver has made room (see receiverFull); a receive loop that stopped
    // for it reads on. Does nothing when it did not stop.
    void resume();

    TransportState State() const { return cutter_.State(); }

    // Set before start(). onDisconnect: the peer ended the stream. onReceiveError: a read
    // failed, or a frame length was refused. onReadEnd: the frames of one read have all been
    // handed to the processor (and nothing more comes before the next read), so a receiver
    // may pass them on in bulk; it runs before any fault of that read is reported.
    std::function<void()> onDisconnect;
    ErrorCallBack onReceiveError;
    std::function<void()> onReadEnd;

    // Optional, set before start(): memory lent by the receiver for the reads to fill, so that
    // frames are seen where they were read and none spanning reads is copied (read_space.h; the
    // reads stay reads of at most StateObject::BufferSize bytes). Called on the I/O thread when
    // the memory lent last runs out. Frames longer than lentFrameLimit are assembled as without
    // lending (Frame::Take hands their array over); every frame up to it is seen in lent memory.
    // A lend that throws or returns too little ends the connection (onReceiveError).
    ReadSpace::Lend lend;
    int lentFrameLimit = 0;
    // Optional, set before start(): the frames seen where a read put them go through it, a read's
    // worth in one call (frame_cutter.h's Run); the processor gets the others.
    FrameCutter::RunHandler frameRun;
    // Optional, with lend: whether the receiver holds on to nothing of the memory lent last
    // (asked on the I/O thread before a read); the reads then start over at its front.
    std::function<bool()> lentReleased;
    // Optional, set before start(): whether the receiver holds as much as it takes (asked on the
    // I/O thread after each read turn's onReadEnd). While it does, nothing more is read: what the
    // peer sends waits in the network, and TCP's flow control holds the peer back, until
    // resume().
    std::function<bool()> receiverFull;

private:
    struct PendingWrite {
        std::vector<std::uint8_t> bytes;
        ErrorCallBack callBack;
    };

    void initClient(const std::string& host, int port, const ErrorCallBack& errorCallBack,
                    std::chrono::milliseconds timeout);
    void receive();
    void endReceive(const std::error_code& error, std::size_t n);
    void ReportLendFault();
    // I/O thread: the receive loop stops until resume(), unless the receiver made room meanwhile.
    void Pause();
    void QueueWrite(PendingWrite write);
    void WriteNext();
    void sendCallback(const std::error_code& error);
    void FrameRefused(std::int32_t length);
    void ReportRefused();
    // Marks the transport closed; true for the caller that closed it first.
    bool CloseOnce() { return !closed_.exchange(true, std::memory_order_acq_rel); }
    bool Closed() const { return closed_.load(std::memory_order_acquire); }
    void ShutdownSocket();

    asio::io_context io_{1};  // one thread runs it; other threads only post to it
    asio::ip::tcp::socket socket;
    std::string peerText_;
    // Set once, never cleared; with the cutter's phase it makes up the transport state.
    std::atomic<bool> closed_{false};
    bool connected_ = false;
    std::int32_t refusedLength_ = 0;  // I/O thread: a refused length not yet reported
    bool refused_ = false;
    std::atomic<bool> started_{false};
    // Set while the receive loop waits for resume(); the guard keeps the I/O thread's run going
    // with no read outstanding (I/O thread only).
    std::atomic<bool> paused_{false};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> pausedWork_;
    StateObject stateObject;
    FrameCutter cutter_;
    ReadSpace reads_{stateObject, cutter_};  // I/O thread
    std::deque<PendingWrite> writes_;        // I/O thread only; the front is being written
    std::thread ioThread_;
};
