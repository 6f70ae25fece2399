#pragma once
// NetMgr: the scripts' way to the game server. Opens the connection (Transporter), turns an id
// and a body into a request frame with a salted, scrambled body, sends a heartbeat every 5 s
// from a thread of its own, reports 30 s without any received message, and hands each received
// message to its in-process listener (MsgUtil) or else to the scripts ("Net.ReceiveMsg"), once
// per frame on the main thread. Failures reach the scripts as "Net.NetConnectError" (connect)
// and "Net.NetOutTime" (a send or the connection failed, or silence). It never reconnects by
// itself: the scripts call Init and StartHeart again when they choose.
//
// Request frame: [flag 1][L + 8, 4][id 4][salt 2][scrambled body L], big-endian; the flag is
// 0xE0 plus the zero bytes padding added; the body key is the setting netOutKey followed by the
// salt's five digits (see net_settings.h).
//
// The scripts are reached through NetScriptHost (the Lua host's network and saved call forms).
//
// Threads: scripts, dispatch, the silence check, Init and Close run on the main thread; the
// heartbeat thread only sends; the transport's I/O thread queues received frames and send
// failures. The queue and the pending send error are guarded by m_lockObject, which no thread
// holds while a handler runs, so neither the I/O thread nor a handler that reconnects ever
// waits on the other. Received messages cross in batches, a read's worth at a time
// (received_batch.h), and a run of messages for the scripts enters Lua in one call.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/luabind/byte_reader.h"
#include "lua/net_run_message.h"
#include "net/msg_util.h"
#include "net/received_batch.h"
#include "net/salt_random.h"
#include "net/transport_state.h"
#include "net/transporter.h"
#include "util/singleton.h"

class NetMgr : public Singleton<NetMgr> {
public:
    static constexpr std::int32_t HeartbeatId = 10010003;
    static constexpr int HeartIntervalMs = 5000;
    static constexpr double OutTimeSeconds = 30;
    static constexpr float CheckInterval = 2;

    // --- exposed to the scripts --------------------------------------------------------------
    // Connects (synchronously, bounded by netConnectTimeout) to `host`, a name or an address.
    // A connect failure is reported through Net.NetConnectError and still returns true; false
    // (logged) when `host` is neither an address nor resolvable, or the port is out of range:
    // the script binding raises that to the calling script.
    bool Init(const std::string& host, int port);
    // False (logged) before the first Init: the binding raises that to the calling script.
    // After Close or a failed connect nothing is sent and nothing is reported.
    bool SendMsg(std::int32_t msgId, std::span<const std::uint8_t> body = {});
    void Close();
    void StartHeart();

    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> toEncryptArray, const std::string& key);
    static std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> toEncryptArray, const std::string& key);
    static std::string MixBytes2String(std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> String2MixBytes(const std::string& str);

    // --- frames ------------------------------------------------------------------------------
    // The request frame for `msgId` with a fresh salt; empty (logged) when the body cannot be
    // scrambled (no valid netOutKey).
    std::vector<std::uint8_t> getMsgBuffer(std::int32_t msgId, std::span<const std::uint8_t> body);
    static std::vector<std::uint8_t> BuildFrame(std::int32_t msgId, std::span<const std::uint8_t> body, int salt,
                                                const std::string& outKey);

    // --- state, for the debug views and tests ------------------------------------------------
    bool OffLine() const { return OffLine_.load(); }
    double LastHeartbeatTime() const { return LastHeartbeatTime_; }
    TransportState ConnectionState() const;
    std::size_t PendingMsgCount() const;

    ~NetMgr() override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // What one connection's I/O thread has received since its last hand-over; only that
    // thread touches it, and it joins ReceiveMsgs once per read.
    struct Inbox {
        ReceivedBatch staged;
    };

    bool Send(std::int32_t msgId, std::span<const std::uint8_t> body, std::string& error);
    void HeartLoop(std::stop_token stop);
    void GetMsg(Inbox& inbox, FrameCutter::Frame& frame);
    void HandOver(Inbox& inbox);
    // The queue was taken: a connection that stopped reading for its bound reads on.
    void ResumeReading();
    // Delivers the batch's messages from batch.next on, in order; a handler's failure leaves
    // batch.next just past the failing message and goes on up.
    void Deliver(ReceivedBatch& batch);
    // The run of messages from batch.next on (the first is neither large nor listened to) up
    // to the first large or listened one, to the scripts in one call; batch.next follows what
    // was handled.
    void DeliverToScripts(ReceivedBatch& batch);
    // Whether messages of this id go to an in-process listener.
    bool Listened(std::int32_t id);
    void CheckHeartOutTime();
    void ReConnectNet(const std::string& errorInfo);
    // `connection`: the Init that made the transport reporting it; an error of a connection
    // that was replaced since is stale and dropped.
    void SetSendError(std::uint64_t connection, const std::string& errorInfo);
    void SetConnectError(const std::string& errorInfo);
    void StopHeart();
    double Now() const;

    static inline std::mutex m_lockObject;  // guards ReceiveMsgs and SendErrorInfo
    // Received batches, oldest first. Handled batches go back to it as spares, so that in a
    // steady stream neither thread allocates for the messages.
    ReceivedQueue ReceiveMsgs{m_lockObject};
    std::vector<ReceivedBatch> dispatching_;  // main thread only
    // The records of the runs of messages handed to the scripts at once, kept between runs
    // (main thread only).
    std::vector<NetRunMessage> runBuffer_;
    // The listeners of the last id asked about, good while MsgUtil::Changes() stays: listeners
    // change rarely, ids repeat.
    std::int32_t listenedId_ = 0;
    std::uint32_t listenedChanges_ = 0;
    bool listenedKnown_ = false;
    MsgUtil::Listeners listeners_ = nullptr;
    // The body handed to listeners, one value rewritten per message.
    std::any listenerBody_;
    std::string SendErrorInfo;
    // Which connection is current, counted by Init; guarded by m_lockObject.
    std::uint64_t connection_ = 0;

    Transporter::ErrorCallBack SendErrorCallBack;  // the current connection's; guarded by netMutex_
    std::string OutKey;
    std::atomic<bool> OffLine_{false};
    double LastHeartbeatTime_ = -1;

    SaltRandom Rd;

    mutable std::mutex netMutex_;  // guards the pointer; the transport is safe to use from any thread
    std::shared_ptr<Transporter> Net;
    std::jthread HeartThread;  // last: stopped first when the manager goes
};
