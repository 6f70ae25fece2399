// The networking classes for scripts: NetMgr (a component type), MsgUtil, IPv6Util.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/luabind/component_class.h"
#include "net/ipv6_util.h"
#include "net/msg_util.h"
#include "net/net_mgr.h"

// Describes three networking classes to the script binding layer from one callback held by a
// namespace-scope registrar. Calls whose C++ form suits a script are bound by address; the others
// go through small lambdas that turn a false result into an exception, a script function into a
// delegate, or pick one form of an overloaded name.
TORVANE_REGISTER_FILE();

namespace {

using Bytes = std::vector<std::uint8_t>;

// A failure the scripts must see as an error of their own call (the details are in the log).
void Require(bool ok, const std::string& what) {
    // `what` is the name the script called, so a failed connect reads "NetMgr.Init failed (see the
    // log)". The bool ends here: the bound methods return nothing to the script.
    if (!ok) throw std::runtime_error(what + " failed (see the log)");
}

const engine::Registrar kRegistration([] {
    using engine::lua::Class;
    using engine::lua::LuaFunction;

    // SendMsg is registered once per argument list: SendMsg(7) sends an id alone, SendMsg(7,
    // bytes) an id with a body. Close and StartHeart bypass Require.
    engine::ComponentClass<NetMgr>("NetMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &NetMgr::Instance)
        .Method("Init",
                [](NetMgr& m, const std::string& host, int port) { Require(m.Init(host, port), "NetMgr.Init"); })
        .Method("SendMsg", [](NetMgr& m, int msgId) { Require(m.SendMsg(msgId), "NetMgr.SendMsg"); })
        .Method("SendMsg",
                [](NetMgr& m, int msgId, const Bytes& body) { Require(m.SendMsg(msgId, body), "NetMgr.SendMsg"); })
        .Method("Close", &NetMgr::Close)
        .Method("StartHeart", &NetMgr::StartHeart)
        .Function("Encrypt", [](const Bytes& data, const std::string& key) { return NetMgr::Encrypt(data, key); })
        .Function("Decrypt", [](const Bytes& data, const std::string& key) { return NetMgr::Decrypt(data, key); })
        .Function("MixBytes2String", [](const Bytes& bytes) { return NetMgr::MixBytes2String(bytes); })
        .Function("String2MixBytes", &NetMgr::String2MixBytes)
        .Property("OffLine", &NetMgr::OffLine);

    Class<MsgUtil>("MsgUtil")
        .Function("addEventListener",
                  [](const std::string& type, const LuaFunction& fn) {
                      // No callback, no listener; -1 is no listener's key.
                      if (!fn) return -1;
                      // The lambda's return type is deduced, so this key must be an int like the
                      // -1 above.
                      return MsgUtil::addEventListener(type, funcDelegate::FromScript(fn));
                  })
        .Function("removeEventListener",
                  [](const std::string& type, int key) { MsgUtil::removeEventListener(type, key); })
        .Function("removeEventListener",
                  [](const std::string& type, const LuaFunction& fn) {
                      // This converts the function a second time, so finding the listener rests on
                      // both conversions giving delegates that compare equal.
                      MsgUtil::removeEventListener(type, funcDelegate::FromScript(fn));
                  })
        .Function("removeEventListener", [](const std::string& type) { MsgUtil::removeEventListener(type); })
        .Function("removeAllEventListener", &MsgUtil::removeAllEventListener)
        .Function("dispatch", [](const std::string& type, const std::any& bc) { MsgUtil::dispatch(type, bc); })
        .Function("IsAddListener", &MsgUtil::IsAddListener);

    // Binding by address needs each name to have a single overload; a second one would make it
    // ambiguous and call for a lambda.
    Class<IPv6Util>("IPv6Util")
        .Function("GetIpAddressByHostName", &IPv6Util::GetIpAddressByHostName)
        .Function("GetTrueIp", &IPv6Util::GetTrueIp)
        .Function("FinalUrl", &IPv6Util::FinalUrl);
});

}  // namespace
