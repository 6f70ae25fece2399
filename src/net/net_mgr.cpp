#include "net/net_mgr.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "net/aes_ecb.h"
#include "net/ipv6_util.h"
#include "net/msg_util.h"
#include "net/net_script_host.h"
#include "net/net_settings.h"

namespace {

// Built once: the names go with every received message.
const std::string kNetModule = "Net";
const std::string kReceiveMsg = "ReceiveMsg";

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void PutBig32(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

std::string Trim(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

NetMgr::~NetMgr() {
    StopHeart();
    std::shared_ptr<Transporter> net;
    {
        std::lock_guard lock(netMutex_);
        net = std::move(Net);
    }
}

void NetMgr::Awake() {
    Rd.Seed(ClockSeed());
    OutKey = NetSettings::OutKey();
}

void NetMgr::Start() {
    InvokeRepeating("CheckHeartOutTime", CheckInterval, CheckInterval, [this] { CheckHeartOutTime(); });
}

void NetMgr::OnApplicationQuit() { Close(); }

void NetMgr::OnDestroy() {
    StopHeart();
    std::shared_ptr<Transporter> net;
    {
        std::lock_guard lock(netMutex_);
        net = std::move(Net);
    }
    if (net) net->close();
    // Released here, on the main thread: that joins the connection's I/O thread, so no callback
    // reaches this manager afterwards.
}

double NetMgr::Now() const {
    // The engine's real clock: monotonic, so a change of the wall clock is never read as
    // silence, and simulated in tests.
    return engine::Engine::Get().RealTime();
}

// --- connection ---------------------------------------------------------------------------

bool NetMgr::Init(const std::string& host, int port) {
    Rd.Seed(ClockSeed());
    // From here on, what the old connection reports is stale: a handler that reconnects must
    // not hear of the connection it just replaced.
    std::uint64_t connection = 0;
    {
        std::lock_guard lock(m_lockObject);
        connection = ++connection_;
        SendErrorInfo.clear();
    }
    std::shared_ptr<Transporter> old;
    {
        std::lock_guard lock(netMutex_);
        old = Net;
    }
    if (old) {
        old->close();
        OffLine_ = true;
    }

    const std::string address = IPv6Util::GetTrueIp(IPv6Util::GetIpAddressByHostName(Trim(host)));
    const TransportOptions options{NetSettings::ConnectTimeout(), NetSettings::FrameCap()};
    std::string connectError;
    std::shared_ptr<Transporter> net;
    auto inbox = std::make_shared<Inbox>();
    try {
        net = std::make_shared<Transporter>(
            address, port, [this, inbox](FrameCutter::Frame& frame) { GetMsg(*inbox, frame); },
            [&connectError](const std::string& errorInfo) { connectError = errorInfo; }, options);
    } catch (const std::exception& e) {
        engine::Log::Error("NetMgr.Init(\"" + host + "\", " + std::to_string(port) + "): " + e.what());
        return false;
    }
    // The mends: the end of the stream and a failed read are reported like a failed send,
    // instead of waiting for the silence rule.
    net->onDisconnect = [this, connection] { SetSendError(connection, "Net connection closed by the server"); };
    net->onReceiveError = [this, connection](const std::string& errorInfo) { SetSendError(connection, errorInfo); };
    net->onReadEnd = [this, inbox] { HandOver(*inbox); };
    // The reads fill areas the received batches keep: small frames are never copied; once all
    // in an area are handled, the reads start over at its front.
    net->lend = [this, inbox](std::span<const std::uint8_t> carry) { return ReceiveMsgs.Lend(inbox->staged, carry); };
    net->lentFrameLimit = ReceivedQueue::kLentFrameLimit;
    net->lentReleased = [inbox] { return inbox->staged.Released(); };
    // A read's frames in one call, each as GetMsg takes it.
    net->frameRun = [this, inbox](FrameCutter::Run& run) {
        while (FrameCutter::Frame* frame = run.Next()) GetMsg(*inbox, *frame);
    };
    // Received messages wait for the main thread within the configured bound: a server faster
    // than the scripts, or a main thread held up, is held back by the network instead of
    // filling the memory; each frame's taking lets the reads go on.
    net->receiverFull = [this, cap = NetSettings::ReceiveCap()] {
        std::lock_guard lock(m_lockObject);
        return ReceiveMsgs.QueuedBytesLocked() >= cap;
    };
    {
        std::lock_guard lock(netMutex_);
        Net = net;
        SendErrorCallBack = [this, connection](const std::string& errorInfo) { SetSendError(connection, errorInfo); };
    }
    old.reset();  // joins the old connection's I/O thread
    net->start();
    // Reported once the new transport is in place, so that a script reconnecting from its
    // handler is not overwritten by this attempt.
    if (!connectError.empty()) SetConnectError(connectError);
    return true;
}

void NetMgr::Close() {
    std::shared_ptr<Transporter> net;
    {
        std::lock_guard lock(netMutex_);
        net = Net;
    }
    if (!net) return;
    net->close();
    OffLine_ = true;
}

TransportState NetMgr::ConnectionState() const {
    std::lock_guard lock(netMutex_);
    return Net ? Net->State() : TransportState::closed;
}

// --- sending ------------------------------------------------------------------------------

std::vector<std::uint8_t> NetMgr::BuildFrame(std::int32_t msgId, std::span<const std::uint8_t> body, int salt,
                                             const std::string& outKey) {
    const std::size_t scrambled = body.empty() ? 0 : AesEcb::PaddedLength(body.size());
    if (!body.empty() && outKey.size() != NetSettings::OutKeyLength) {
        engine::Log::Error("NetMgr: message " + std::to_string(msgId) + " not sent: no valid \"" +
                           NetSettings::kOutKey + "\" to scramble its body with");
        return {};
    }
    if (scrambled > 0x7FFFFFFF - 8) {
        engine::Log::Error("NetMgr: message " + std::to_string(msgId) + " not sent: a body of " +
                           std::to_string(body.size()) + " bytes does not fit a frame");
        return {};
    }
    std::vector<std::uint8_t> frame(scrambled + 11);
    frame[0] = static_cast<std::uint8_t>(0xE0 + scrambled - body.size());
    PutBig32(&frame[1], static_cast<std::uint32_t>(scrambled + 8));
    PutBig32(&frame[5], static_cast<std::uint32_t>(msgId));
    frame[9] = static_cast<std::uint8_t>(salt >> 8);
    frame[10] = static_cast<std::uint8_t>(salt);
    if (!body.empty()) {
        // The key text: the out key and the salt's five digits (each digit on its own, so that
        // they need not wait on one another).
        std::uint8_t key[NetSettings::OutKeyLength + 5];
        std::memcpy(key, outKey.data(), NetSettings::OutKeyLength);
        const auto s = static_cast<unsigned>(salt);
        std::uint8_t* digits = key + NetSettings::OutKeyLength;
        digits[0] = static_cast<std::uint8_t>('0' + s / 10000);
        digits[1] = static_cast<std::uint8_t>('0' + s / 1000 % 10);
        digits[2] = static_cast<std::uint8_t>('0' + s / 100 % 10);
        digits[3] = static_cast<std::uint8_t>('0' + s / 10 % 10);
        digits[4] = static_cast<std::uint8_t>('0' + s % 10);
        if (!AesEcb::EncryptInto(body, key, &frame[11])) return {};
    }
    return frame;
}

std::vector<std::uint8_t> NetMgr::getMsgBuffer(std::int32_t msgId, std::span<const std::uint8_t> body) {
    return BuildFrame(msgId, body, Rd.Next(), OutKey);
}

bool NetMgr::Send(std::int32_t msgId, std::span<const std::uint8_t> body, std::string& error) {
    std::shared_ptr<Transporter> net;
    Transporter::ErrorCallBack onError;
    {
        std::lock_guard lock(netMutex_);
        net = Net;
        onError = SendErrorCallBack;
    }
    if (!net) {
        error = "NetMgr.SendMsg(" + std::to_string(msgId) + ") before Init: there is no connection";
        return false;
    }
    std::vector<std::uint8_t> frame = getMsgBuffer(msgId, body);
    if (frame.empty()) {
        error = "NetMgr.SendMsg(" + std::to_string(msgId) + "): the frame could not be built";
        return false;
    }
    net->send(std::move(frame), std::move(onError));
    return true;
}

bool NetMgr::SendMsg(std::int32_t msgId, std::span<const std::uint8_t> body) {
    std::string error;
    if (Send(msgId, body, error)) return true;
    engine::Log::Error(error);
    return false;
}

// --- heartbeat ----------------------------------------------------------------------------

void NetMgr::StopHeart() {
    // Asks the old thread to stop and waits for it; a stop is seen before each heartbeat and
    // ends the sleep at once, so no heartbeat is cut off halfway and none follows.
    HeartThread = std::jthread();
}

void NetMgr::StartHeart() {
    StopHeart();
    OffLine_ = false;
    HeartThread = std::jthread([this](std::stop_token stop) { HeartLoop(stop); });
}

void NetMgr::HeartLoop(std::stop_token stop) {
    std::mutex sleepMutex;
    std::condition_variable_any sleep;
    while (!stop.stop_requested() && !OffLine_.load()) {
        std::string error;
        bool sent = false;
        try {
            sent = Send(HeartbeatId, {}, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!sent) {
            engine::Log::Info("heartbeat catch error :" + error);
            return;
        }
        std::unique_lock lock(sleepMutex);
        sleep.wait_for(lock, stop, std::chrono::milliseconds(HeartIntervalMs), [] { return false; });
    }
}

// --- receiving ----------------------------------------------------------------------------

void NetMgr::GetMsg(Inbox& inbox, FrameCutter::Frame& frame) { inbox.staged.Add(frame); }

void NetMgr::HandOver(Inbox& inbox) { ReceiveMsgs.HandOver(inbox.staged); }

void NetMgr::ResumeReading() {
    // resume() only flips a flag (and posts the next read when the loop had stopped).
    std::lock_guard lock(netMutex_);
    if (Net) Net->resume();
}

std::size_t NetMgr::PendingMsgCount() const {
    std::lock_guard lock(m_lockObject);
    return ReceiveMsgs.PendingLocked();
}

bool NetMgr::Listened(std::int32_t id) {
    if (!MsgUtil::HasListeners()) return false;
    if (id != listenedId_ || MsgUtil::Changes() != listenedChanges_ || !listenedKnown_) {
        listenedKnown_ = true;
        listenedId_ = id;
        listenedChanges_ = MsgUtil::Changes();
        listeners_ = MsgUtil::Find(std::to_string(id));
    }
    return listeners_ != nullptr;
}

void NetMgr::Deliver(ReceivedBatch& batch) {
    while (batch.next < batch.Size()) {
        const ReceivedMsg& msg = batch[batch.next];
        LastHeartbeatTime_ = Now();
        if (Listened(msg.id)) {
            ++batch.next;
            // The bytes after the id, at most as many as a reader hands out at once; one value
            // for every message, refilled (a listener that keeps the body copies it).
            std::vector<std::uint8_t> large;
            std::span<const std::uint8_t> payload;
            if (msg.large) {
                large = batch.TakeLarge(msg);
                payload = large;
            } else {
                payload = batch.Payload(msg);
            }
            const std::size_t n = std::min<std::size_t>(payload.size() - 4, engine::lua::ByteReader::kMaxRemaining);
            auto* body = std::any_cast<std::vector<std::uint8_t>>(&listenerBody_);
            if (!body) body = &listenerBody_.emplace<std::vector<std::uint8_t>>();
            body->assign(payload.begin() + 4, payload.begin() + 4 + static_cast<std::ptrdiff_t>(n));
            MsgUtil::dispatch(listeners_, listenerBody_);
            if (body->capacity() > ReceivedBatch::kLargePayload) *body = {};
            continue;
        }
        if (msg.large) {
            // A large message's array moves to the reader, positioned past the id; the scripts
            // take it with their reader.
            ++batch.next;
            engine::lua::ByteReader reader(batch.TakeLarge(msg));
            reader.ReadInt();
            NetScriptHost::CallNet(kNetModule, kReceiveMsg, msg.id, reader);
            continue;
        }
        DeliverToScripts(batch);
    }
}

void NetMgr::DeliverToScripts(ReceivedBatch& batch) {
    // A run of small messages for the scripts, from the next one on as long as nothing else
    // comes between: readers over the batch's bytes, read past the id. Whoever keeps one (the
    // Lua host, a callee that moves it away) keeps a copy of its bytes, and the batch goes back
    // to the connection to be filled again. An array made on the I/O thread and freed on this
    // one per message costs far more than the copy.
    // The run's records are this call's own while it lasts (a handler that gets the manager to
    // deliver again starts from an empty buffer).
    std::vector<NetRunMessage> run = std::move(runBuffer_);
    struct GiveBack {
        std::vector<NetRunMessage>& run;
        std::vector<NetRunMessage>& buffer;
        ~GiveBack() {
            if (run.capacity() > buffer.capacity()) buffer = std::move(run);
        }
    } giveBack{run, runBuffer_};
    const std::span<const ReceivedMsg> msgs = batch.Messages().subspan(batch.next);
    const ReceivedBatch::PayloadBases bases = batch.Bases();
    const bool listening = MsgUtil::HasListeners();
    // Only ever grown: a batch of many short runs (listened messages between them) would
    // otherwise clear the rest of the batch's records for each.
    if (run.size() < msgs.size()) run.resize(msgs.size());
    NetRunMessage* out = run.data();
    std::size_t n = 0;
    for (const ReceivedMsg& msg : msgs) {
        if (n > 0 && (msg.large || (listening && Listened(msg.id)))) break;
        const std::span<const std::uint8_t> payload = bases.Of(msg);
        out[n++] = {payload.data(), static_cast<std::uint32_t>(payload.size()), msg.id};
    }
    // The listeners may change during the run (a script adds one): the run then stops after
    // the handler that changed them, and the rest is looked at again.
    std::size_t handled = 0;
    try {
        NetScriptHost::CallNetRun(kNetModule, kReceiveMsg, std::span(run).first(n), 4, handled, &MsgUtil::Changes());
    } catch (...) {
        // The failing message counts as handled (lost), also when nothing was reached.
        batch.next += std::max<std::size_t>(handled, 1);
        throw;
    }
    batch.next += std::max<std::size_t>(handled, 1);  // a host always takes at least one
}

void NetMgr::Update() {
    // Only what arrived before this frame's dispatch: a fast server cannot keep the main thread
    // here, and what arrives meanwhile waits for the next frame.
    {
        std::lock_guard lock(m_lockObject);
        ReceiveMsgs.TakeLocked(dispatching_);
    }
    // A connection stops reading only with messages waiting: a frame that took none has
    // nothing to resume.
    if (!dispatching_.empty()) ResumeReading();
    for (std::size_t b = 0; b < dispatching_.size(); ++b) {
        ReceivedBatch& batch = dispatching_[b];
        std::string failure;
        try {
            Deliver(batch);
            continue;
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        // The message being handled is lost; the rest wait for the next frame, ahead of what
        // arrived meanwhile, and so does the send-error check.
        const std::int32_t id = batch[batch.next - 1].id;
        {
            std::lock_guard lock(m_lockObject);
            ReceiveMsgs.PutBackLocked(dispatching_, batch.next < batch.Size() ? b : b + 1);
            ReceiveMsgs.RecycleLocked(dispatching_);
        }
        dispatching_.clear();
        engine::Log::Error("NetMgr: the handler of message " + std::to_string(id) + " failed: " + failure);
        return;
    }
    std::string error;
    {
        std::lock_guard lock(m_lockObject);
        ReceiveMsgs.RecycleLocked(dispatching_);
        error.swap(SendErrorInfo);
    }
    dispatching_.clear();
    if (!error.empty()) ReConnectNet(error);
}

// --- failures -----------------------------------------------------------------------------

void NetMgr::CheckHeartOutTime() {
    if (!OffLine_.load() && LastHeartbeatTime_ >= 0 && Now() - LastHeartbeatTime_ > OutTimeSeconds)
        ReConnectNet("Net connect out time");
}

void NetMgr::ReConnectNet(const std::string& errorInfo) {
    OffLine_ = true;
    {
        std::lock_guard lock(m_lockObject);
        SendErrorInfo.clear();
    }
    engine::Log::Warning("NetMgr: Net.NetOutTime: " + errorInfo);
    NetScriptHost::CallSaved("Net", "NetOutTime", errorInfo);
}

void NetMgr::SetSendError(std::uint64_t connection, const std::string& errorInfo) {
    std::lock_guard lock(m_lockObject);
    if (connection != connection_) return;
    SendErrorInfo = errorInfo;
}

void NetMgr::SetConnectError(const std::string& errorInfo) {
    engine::Log::Warning("NetMgr: Net.NetConnectError: " + errorInfo);
    NetScriptHost::CallSaved("Net", "NetConnectError", errorInfo);
}

// --- scrambling ---------------------------------------------------------------------------

std::vector<std::uint8_t> NetMgr::Encrypt(std::span<const std::uint8_t> toEncryptArray, const std::string& key) {
    return AesEcb::Encrypt(toEncryptArray, Bytes(key));
}

std::vector<std::uint8_t> NetMgr::Decrypt(std::span<const std::uint8_t> toEncryptArray, const std::string& key) {
    return AesEcb::Decrypt(toEncryptArray, Bytes(key));
}

std::string NetMgr::MixBytes2String(std::span<const std::uint8_t> bytes) {
    const std::string key = NetSettings::MixKey();
    if (key.empty()) return {};
    const std::vector<std::uint8_t> plain = Decrypt(bytes, key);
    std::string text;
    text.reserve(plain.size());
    for (std::uint8_t b : plain)
        if (b != 0) text.push_back(static_cast<char>(b));
    return text;
}

std::vector<std::uint8_t> NetMgr::String2MixBytes(const std::string& str) {
    const std::string key = NetSettings::MixKey();
    if (key.empty()) return {};
    std::vector<std::uint8_t> bytes = Encrypt(Bytes(str), key);
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) line += ',';
        line += std::to_string(bytes[i]);
    }
    engine::Log::Info(line);
    return bytes;
}
