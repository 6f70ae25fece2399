/*
 * Accepts clients one after another on the io_context and starts a numbered Session for each.
 */
#include "game_server.h"

#include "session.h"

GameServer::GameServer(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint, GameServerOptions options)
    : acceptor_(io, endpoint), options_(std::move(options)) {
    Accept();
}

void GameServer::Accept() {
    acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
        if (!error) std::make_shared<Session>(std::move(socket), options_, nextClient_++)->Start();
        // One failed accept does not end the listening; operation_aborted means the acceptor was
        // closed or cancelled.
        if (error != asio::error::operation_aborted) Accept();
    });
}
