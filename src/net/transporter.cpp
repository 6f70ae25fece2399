#include "net/transporter.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include <stdexcept>

#include "engine/log/log.h"

namespace {

std::string ErrorText(const std::error_code& error, const std::string& what) {
    return "SocketException (" + std::string(error.category().name()) + " " + std::to_string(error.value()) +
           "): " + error.message() + ", " + what;
}

}  // namespace

Transporter::Transporter(const std::string& host, int port, MessageProcesser processer, ErrorCallBack errorCallBack,
                         TransportOptions options)
    : socket(io_),
      cutter_(closed_, options.frameCap, std::move(processer), [this](std::int32_t length) { FrameRefused(length); }) {
    initClient(host, port, errorCallBack, options.connectTimeout);
}

Transporter::~Transporter() {
    closed_.store(true, std::memory_order_release);
    io_.stop();
    if (ioThread_.joinable()) {
        if (ioThread_.get_id() == std::this_thread::get_id()) {
            engine::Log::Error("Transporter destroyed on its own I/O thread; the thread is left to end by itself");
            ioThread_.detach();
        } else {
            ioThread_.join();
        }
    }
    ShutdownSocket();
}

void Transporter::initClient(const std::string& host, int port, const ErrorCallBack& errorCallBack,
                             std::chrono::milliseconds timeout) {
    std::error_code parseError;
    const asio::ip::address address = asio::ip::make_address(host, parseError);
    if (parseError) {
        closed_.store(true);
        throw std::invalid_argument("An invalid IP address was specified: \"" + host + "\"");
    }
    if (port < 0 || port > 65535) {
        closed_.store(true);
        throw std::invalid_argument("Port " + std::to_string(port) + " is outside 0..65535");
    }
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    peerText_ = (address.is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(port);
    engine::Log::Info(host + " -- " + (address.is_v4() ? "InterNetwork" : "InterNetworkV6"));

    // The connect is asynchronous under the hood so that it can be bounded; the caller still
    // waits for its outcome, here on this thread.
    std::error_code result = asio::error::would_block;
    socket.async_connect(endpoint, [&result](const std::error_code& error) { result = error; });
    io_.run_for(timeout);
    if (result == asio::error::would_block) {
        std::error_code ignored;
        socket.close(ignored);
        io_.run();  // lets the cancelled connect finish
        result = asio::error::timed_out;
    }
    io_.restart();

    if (result) {
        closed_.store(true);
        std::string what = "connecting to " + peerText_;
        if (result == asio::error::timed_out) what += " (no answer within " + std::to_string(timeout.count()) + " ms)";
        if (errorCallBack) errorCallBack(ErrorText(result, what));
        return;
    }
    connected_ = true;
    std::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);  // heartbeats must not wait for Nagle
    socket.non_blocking(true, ignored);                         // the receive loop takes waiting bytes without blocking
}

void Transporter::start() {
    if (Closed() || started_.exchange(true)) return;
    // While the connection is open a read is always outstanding, so the thread runs until the
    // connection ends (or the destructor stops it). The first read is started there too, so
    // that all lending happens on that thread.
    reads_.lend = lend;
    reads_.lentFrameLimit = lentFrameLimit;
    reads_.released = lentReleased;
    cutter_.SetRunHandler(frameRun);
    asio::post(io_, [this] { receive(); });
    ioThread_ = std::thread([this] { io_.run(); });
}

void Transporter::receive() {
    if (Closed()) return;
    if (!reads_.NextWindow()) {
        if (CloseOnce()) ReportLendFault();
        return;
    }
    socket.async_read_some(asio::buffer(stateObject.buffer.data(), stateObject.buffer.size()),
                           [this](const std::error_code& error, std::size_t n) { endReceive(error, n); });
}

void Transporter::Pause() {
    pausedWork_.emplace(io_.get_executor());
    paused_.store(true);
    // The receiver may have made room between the question and the flag, and its resume() then
    // found nothing to resume: asked again, one of the two goes on reading.
    if (!receiverFull() && paused_.exchange(false)) {
        pausedWork_.reset();
        receive();
    }
}

void Transporter::resume() {
    if (!paused_.exchange(false)) return;
    asio::post(io_, [this] {
        pausedWork_.reset();
        receive();
    });
}

void Transporter::ReportLendFault() {
    const std::string text =
        "Transporter: no memory for the reads from " + peerText_ + " (" + reads_.Fault() + "); connection closed";
    engine::Log::Error(text);
    ShutdownSocket();
    if (onReceiveError) onReceiveError(text);
}

void Transporter::endReceive(const std::error_code& error, std::size_t n) {
    if (Closed()) return;
    // Bytes that are already waiting are read at once, one buffer at a time, before going back
    // to the reactor: a busy stream then costs one system call per read instead of three. The
    // bound keeps writes queued on this thread from waiting behind a long stream.
    std::error_code status = error;
    bool ended = n == 0;  // the stream ended or failed; `status` says which
    for (int reads = 1; n > 0; ++reads) {
        if (!reads_.Cut(n) || Closed() || reads == ReadsPerTurn || !reads_.NextWindow()) break;
        n = socket.read_some(asio::buffer(stateObject.buffer.data(), stateObject.buffer.size()), status);
        if (status == asio::error::would_block || status == asio::error::try_again) break;
        ended = n == 0;
    }
    if (onReadEnd) onReadEnd();
    if (refused_) {
        ReportRefused();
        return;
    }
    if (!reads_.Fault().empty()) {
        if (CloseOnce()) ReportLendFault();
        return;
    }
    if (Closed()) return;
    if (!ended) {
        if (receiverFull && receiverFull()) {
            Pause();
            return;
        }
        receive();
        return;
    }
    if (!CloseOnce()) return;
    ShutdownSocket();
    if (!status || status == asio::error::eof) {
        if (onDisconnect) onDisconnect();
    } else if (onReceiveError) {
        onReceiveError(ErrorText(status, "reading from " + peerText_));
    }
}

void Transporter::send(std::vector<std::uint8_t> buffer, ErrorCallBack callBack) {
    if (Closed()) return;
    asio::post(io_, [this, write = PendingWrite{std::move(buffer), std::move(callBack)}]() mutable {
        QueueWrite(std::move(write));
    });
}

void Transporter::QueueWrite(PendingWrite write) {
    if (Closed()) return;
    writes_.push_back(std::move(write));
    if (writes_.size() == 1) WriteNext();
}

void Transporter::WriteNext() {
    asio::async_write(socket, asio::buffer(writes_.front().bytes),
                      [this](const std::error_code& error, std::size_t) { sendCallback(error); });
}

void Transporter::sendCallback(const std::error_code& error) {
    if (Closed()) {
        writes_.clear();
        return;
    }
    if (error) {
        ErrorCallBack callBack = std::move(writes_.front().callBack);
        writes_.clear();
        if (!CloseOnce()) return;
        ShutdownSocket();
        if (callBack) callBack(ErrorText(error, "writing to " + peerText_));
        return;
    }
    writes_.pop_front();
    if (!writes_.empty()) WriteNext();
}

void Transporter::FrameRefused(std::int32_t length) {
    // The cutter has already closed the state; the report waits until the frames before this
    // one have been passed on.
    refused_ = true;
    refusedLength_ = length;
}

void Transporter::ReportRefused() {
    const std::string range = std::to_string(FrameCutter::MinFrameLength) + ".." + std::to_string(cutter_.FrameCap());
    engine::Log::Error("Transporter: refused a frame of length " + std::to_string(refusedLength_) + " from " +
                       peerText_ + " (allowed " + range + "); connection closed");
    ShutdownSocket();  // so that the peer sees the end too
    if (onReceiveError)
        onReceiveError("Net frame length " + std::to_string(refusedLength_) + " from " + peerText_ + " is outside " +
                       range + "; connection closed");
}

void Transporter::close() {
    closed_.store(true, std::memory_order_release);
    if (!connected_) return;  // never connected: the destructor releases the socket
    // Once started, the socket belongs to the I/O thread.
    if (started_.load()) {
        asio::post(io_, [this] { ShutdownSocket(); });
    } else {
        ShutdownSocket();
    }
}

void Transporter::ShutdownSocket() {
    std::error_code ignored;
    if (socket.is_open()) {
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }
}
