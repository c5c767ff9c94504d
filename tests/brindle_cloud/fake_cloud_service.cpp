#include "fake_cloud_service.h"

#include "cloud_api/cloud_api.h"
#include "support_net/trusted_test_pki.h"

#include <QDateTime>
#include <algorithm>

namespace brindle::test {
namespace {

struct Refusal {
    std::string code;
    int status;
};

long long now_seconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

std::string text_of(const Json& body, const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

testnet::TestReply json_reply(const Json& value, int status = 200)
{
    testnet::TestReply reply = testnet::TestReply::text(dump_json(value, JsonFormat::compact(false)), status,
                                                        status == 200 ? "OK" : "Refused");
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    return reply;
}

} // namespace

FakeCloudService::FakeCloudService()
    : server_(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key)
{
    server_.set_handler([this](const testnet::TestRequest& request) { return handle(request); });
    cloud_api::set_cloud_api_url(url());
}

FakeCloudService::~FakeCloudService()
{
    cloud_api::set_cloud_api_url({});
    server_.stop();
}

void FakeCloudService::fail_action(const std::string& action, const std::string& code, int status)
{
    std::lock_guard<std::mutex> guard(mutex_);
    failures_[action] = {code, status};
}

void FakeCloudService::clear_failures()
{
    std::lock_guard<std::mutex> guard(mutex_);
    failures_.clear();
}

void FakeCloudService::delay_replies(const std::string& action, int ms)
{
    std::lock_guard<std::mutex> guard(mutex_);
    delays_[action] = ms;
}

void FakeCloudService::add_device(const std::string& account, const std::string& key, const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    devices_[account].push_back(Device{key, name, clock_});
}

void FakeCloudService::set_token_lifetime(long long seconds)
{
    std::lock_guard<std::mutex> guard(mutex_);
    token_lifetime_ = seconds;
}

void FakeCloudService::expire_all_tokens()
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& [token, session] : sessions_)
        session.exp = now_seconds() - 1;
}

void FakeCloudService::set_messages(Json rows)
{
    std::lock_guard<std::mutex> guard(mutex_);
    messages_ = std::move(rows);
}

Json FakeCloudService::messages() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return messages_;
}

void FakeCloudService::set_tutorials(Json data)
{
    std::lock_guard<std::mutex> guard(mutex_);
    tutorials_ = std::move(data);
}

void FakeCloudService::set_version_info(Json data)
{
    std::lock_guard<std::mutex> guard(mutex_);
    version_info_ = std::move(data);
}

std::string FakeCloudService::url() const
{
    return server_.url("/qx/cloud.php");
}

std::vector<std::string> FakeCloudService::actions() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return actions_;
}

std::vector<testnet::TestRequest> FakeCloudService::requests() const
{
    return server_.requests();
}

std::string FakeCloudService::stored_payload(const std::string& account, const std::string& module) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const auto acct = store_.find(account);
    if (acct == store_.end())
        return {};
    const auto it = acct->second.find(module);
    return it == acct->second.end() ? std::string() : it->second.payload;
}

bool FakeCloudService::has_account(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return accounts_.count(name) != 0;
}

std::string FakeCloudService::password_of(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = accounts_.find(name);
    return it == accounts_.end() ? std::string() : it->second.password;
}

int FakeCloudService::device_count(const std::string& account) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = devices_.find(account);
    return it == devices_.end() ? 0 : static_cast<int>(it->second.size());
}

testnet::TestReply FakeCloudService::handle(const testnet::TestRequest& request)
{
    const Json body = Json::parse(request.body, nullptr, false);
    if (request.method != "POST" || !body.is_object() || !body.contains("a"))
        return json_reply(Json{{"ok", false}, {"error", "missing"}}, 400);
    const std::string action = text_of(body, "a");
    std::lock_guard<std::mutex> guard(mutex_);
    actions_.push_back(action);
    if (const auto forced = failures_.find(action); forced != failures_.end())
        return json_reply(Json{{"ok", false}, {"error", forced->second.first}}, forced->second.second);
    testnet::TestReply reply;
    try {
        reply = json_reply(Json{{"ok", true}, {"data", dispatch(action, body, request.header("X-QX-Token"))}});
    } catch (const Refusal& refusal) {
        reply = json_reply(Json{{"ok", false}, {"error", refusal.code}}, refusal.status);
    }
    if (const auto delay = delays_.find(action); delay != delays_.end())
        reply.delay_ms = delay->second;
    return reply;
}

std::string FakeCloudService::account_of(const std::string& token) const
{
    if (token.empty())
        throw Refusal{"no_token", 401};
    const auto it = sessions_.find(token);
    if (it == sessions_.end())
        throw Refusal{"bad_token", 401};
    if (it->second.exp <= now_seconds())
        throw Refusal{"expired", 401};
    return it->second.account;
}

Json FakeCloudService::issue_token(const std::string& account)
{
    const std::string token = "tok-" + std::to_string(next_token_++);
    const long long exp = now_seconds() + token_lifetime_;
    sessions_[token] = Session{account, exp};
    return Json{
        {"member", Json{{"username", account + " (display)"}, {"account", account}}}, {"token", token}, {"exp", exp}};
}

Json FakeCloudService::dispatch(const std::string& action, const Json& body, const std::string& token)
{
    ++clock_;
    if (action == "ping")
        return token.empty() ? Json::object() : Json{{"uid", 42}};
    if (action == "register") {
        const std::string name = text_of(body, "account");
        if (name.empty() || text_of(body, "password").empty())
            throw Refusal{"missing", 400};
        if (accounts_.count(name))
            throw Refusal{"exists", 409};
        accounts_[name] = Account{text_of(body, "password"), text_of(body, "email")};
        return issue_token(name);
    }
    if (action == "login") {
        const auto it = accounts_.find(text_of(body, "account"));
        if (it == accounts_.end())
            throw Refusal{"no_account", 404};
        if (it->second.password != text_of(body, "password"))
            throw Refusal{"bad_credentials", 403};
        return issue_token(it->first);
    }
    if (action == "msg_list")
        return messages_;
    if (action == "tut_list")
        return tutorials_;
    if (action == "ver_latest") {
        if (text_of(body, "product") != "calendar")
            throw Refusal{"missing", 400};
        return version_info_;
    }
    const std::string account = account_of(token);
    if (action == "msg_add") {
        const std::string content = text_of(body, "content");
        if (content.empty())
            throw Refusal{"missing", 400};
        if (!messages_.is_array())
            messages_ = Json::array();
        messages_.push_back(Json{{"account", account},
                                 {"username", account + " (display)"},
                                 {"type", text_of(body, "type")},
                                 {"content", content},
                                 {"created_at", "2024-05-15 12:00:00"}});
        return Json();
    }
    if (action == "me")
        return Json{{"username", account + " (display)"}, {"account", account}};
    if (action == "pwd_change") {
        if (accounts_[account].password != text_of(body, "old"))
            throw Refusal{"bad_old", 403};
        accounts_[account].password = text_of(body, "new");
        return Json();
    }
    auto& devices = devices_[account];
    if (action == "device_reg") {
        const std::string key = text_of(body, "device_key");
        auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.key == key; });
        if (it == devices.end())
            devices.push_back(Device{key, text_of(body, "device_name"), clock_});
        else
            it->seen = clock_;
        return Json{{"count", devices.size()}};
    }
    if (action == "device_list") {
        std::vector<Device> sorted = devices;
        std::sort(sorted.begin(), sorted.end(), [](const Device& a, const Device& b) { return a.seen > b.seen; });
        Json rows = Json::array();
        for (const Device& d : sorted)
            rows.push_back(Json{{"device_key", d.key}, {"device_name", d.name}, {"last_seen", std::to_string(d.seen)}});
        return rows;
    }
    if (action == "device_unbind") {
        if (text_of(body, "key") == text_of(body, "self_key"))
            throw Refusal{"cannot_unbind_current", 400};
        const auto before = devices.size();
        std::erase_if(devices, [&](const Device& d) { return d.key == text_of(body, "key"); });
        return Json{{"deleted", before - devices.size()}};
    }
    if (action == "online_count")
        return Json{{"count", devices.size()}};
    auto& stored = store_[account];
    const std::string module = text_of(body, "module");
    if (action == "sync_put") {
        if (module.empty() || text_of(body, "payload_b64").empty())
            throw Refusal{"missing", 400};
        stored[module] = Stored{text_of(body, "payload_b64"), clock_};
        return Json();
    }
    if (action == "sync_get") {
        const auto it = stored.find(module);
        return it == stored.end() ? Json::object() : Json{{"payload_b64", it->second.payload}};
    }
    if (action == "sync_module_size") {
        const auto it = stored.find(module);
        return Json{{"size", it == stored.end() ? 0 : it->second.payload.size()}};
    }
    if (action == "sync_total") {
        size_t total = 0;
        for (const auto& [name, copy] : stored)
            total += copy.payload.size();
        return Json{{"size", total}};
    }
    if (action == "sync_list") {
        std::vector<std::pair<std::string, Stored>> rows(stored.begin(), stored.end());
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second.payload.size() > b.second.payload.size(); });
        Json out = Json::array();
        for (const auto& [name, copy] : rows)
            out.push_back(Json{{"module", name},
                               {"size", std::to_string(copy.payload.size())},
                               {"updated_at", "2024-05-15 12:00:" + std::to_string(copy.updated % 60)}});
        return out;
    }
    if (action == "sync_del")
        return Json{{"deleted", stored.erase(module)}};
    throw Refusal{"unknown_action", 400};
}

} // namespace brindle::test
