#pragma once
// One client connection of the stand-in's database server: pre-login, login, then SQL
// batches, RPCs, transaction requests and attention, each against its own Session.

#include "engine/Engine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lab::tds {

class TdsReply;

class TdsConnection {
public:
    // A database a login may ask for, with the one account that may use it.
    struct Database {
        Engine *engine = nullptr;
        std::string user;
        std::string password;
        std::string name;
    };

    struct Config {
        Engine *engine = nullptr;
        std::string user;         // the one login the lab accepts
        std::string password;
        std::string database;
        std::vector<Database> others;  // the partner services' databases on the same server
        uint16_t spid = 55;
    };

    TdsConnection(int fd, Config config);
    ~TdsConnection();

    // Serves until the client leaves, the socket is shut down or the client breaks the
    // protocol (then the connection just ends). Never throws.
    void run();

    // Largest request message accepted; a bigger one ends the connection.
    static constexpr size_t kMaxMessage = 16u << 20;

private:
    struct Prepared {
        std::string statement;
        std::string declarations;
    };

    bool readMessage(uint8_t *type, std::vector<uint8_t> *message);
    bool readFully(void *buffer, size_t size);
    void sendMessage(const std::vector<uint8_t> &payload);

    void prelogin();
    bool login(const std::vector<uint8_t> &message);
    void sqlBatch(const std::vector<uint8_t> &message);
    void rpc(const std::vector<uint8_t> &message);
    void transactionRequest(const std::vector<uint8_t> &message);

    void callRpc(const std::string &name, std::vector<Param> &params, TdsReply &reply);
    void callUserProcedure(const std::string &name, std::vector<Param> &params, TdsReply &reply);
    // Runs `statement` with `declarations` ("@P1 int, @P2 varchar(10) output") bound to
    // `values` (from index `firstValue` on); replies as a procedure would. `handle` >= 0:
    // the new sp_prepexec handle, answered as a return value and forgotten on error.
    void executeParameterised(const std::string &statement, const std::string &declarations,
                              std::vector<Param> values, size_t firstValue, TdsReply &reply,
                              int32_t handle = -1);
    bool isUnknownSystemProcedure(const std::string &name) const;

    int m_fd;
    Config m_config;
    std::unique_ptr<Session> m_session;
    bool m_loggedIn = false;
    std::map<int32_t, Prepared> m_prepared;
    int32_t m_nextHandle = 1;
    uint64_t m_transactionId = 0;      // descriptor echoed by the client; 0 = none
    uint64_t m_transactionCounter = 0;
};

}  // namespace lab::tds
