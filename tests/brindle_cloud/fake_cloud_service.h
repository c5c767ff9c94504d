#pragma once
// A local stand-in for the cloud service: HTTPS on 127.0.0.1 with the test
// CA, speaking the JSON action protocol with accounts, tokens, devices and
// one stored copy per account and data set, all in memory.
#include "Calendar/core/json_io.h"
#include "support_net/test_http_server.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace brindle::test {

class FakeCloudService {
public:
    FakeCloudService();  // starts serving and aims the cloud client at itself
    ~FakeCloudService(); // restores the client's endpoint

    // The next calls of `action` fail with this error code and HTTP status.
    void fail_action(const std::string& action, const std::string& code, int status = 200);
    void clear_failures();
    // Replies to `action` are computed on arrival but sent this much later.
    void delay_replies(const std::string& action, int ms);
    // Binds one more device to `account`, as another machine's login would.
    void add_device(const std::string& account, const std::string& key, const std::string& name);
    // Tokens issued from now on expire this many seconds after issue.
    void set_token_lifetime(long long seconds);
    void expire_all_tokens();

    // The message board as "msg_list" returns it; "msg_add" appends to it.
    void set_messages(Json rows);
    Json messages() const;
    // The data of "tut_list" and of "ver_latest" (any JSON value, so that
    // malformed replies can be scripted).
    void set_tutorials(Json data);
    void set_version_info(Json data);

    std::string url() const;                  // the action endpoint
    std::vector<std::string> actions() const; // in arrival order
    std::vector<testnet::TestRequest> requests() const;
    std::string stored_payload(const std::string& account, const std::string& module) const;
    bool has_account(const std::string& name) const;
    std::string password_of(const std::string& name) const;
    int device_count(const std::string& account) const;

private:
    struct Account {
        std::string password;
        std::string email;
    };
    struct Device {
        std::string key;
        std::string name;
        long long seen = 0;
    };
    struct Stored {
        std::string payload;
        long long updated = 0;
    };
    struct Session {
        std::string account;
        long long exp = 0;
    };

    testnet::TestReply handle(const testnet::TestRequest& request);
    Json dispatch(const std::string& action, const Json& body, const std::string& token);
    std::string account_of(const std::string& token) const; // throws the refusal
    Json issue_token(const std::string& account);

    testnet::TestHttpServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, Session> sessions_;
    std::map<std::string, std::vector<Device>> devices_;
    std::map<std::string, std::map<std::string, Stored>> store_;
    std::map<std::string, std::pair<std::string, int>> failures_;
    std::map<std::string, int> delays_;
    std::vector<std::string> actions_;
    Json messages_ = Json::array();
    Json tutorials_;
    Json version_info_;
    long long token_lifetime_ = 3600;
    int next_token_ = 1;
    long long clock_ = 1700000000;
};

} // namespace brindle::test
