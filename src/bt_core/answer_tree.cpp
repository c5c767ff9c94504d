#include "bt_core/answer_tree.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "Calendar/core/json_depth.h"

namespace brindle::bt {

namespace {

constexpr std::size_t kMaxMsgpackDepth = 64;

[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error("answer is neither JSON nor MessagePack: " + why);
}

// Reads the MessagePack headers in one pass and checks each against the
// bytes that remain; no value is built.
class MsgpackCheck {
public:
    MsgpackCheck(const unsigned char* data, std::size_t size) : data_(data), size_(size) { }

    void run()
    {
        do {
            value();
            while (!open_.empty() && open_.back().left == 0)
                open_.pop_back();
        } while (!open_.empty());
        if (pos_ != size_)
            refuse("bytes after its value");
    }

private:
    struct Open {
        std::uint64_t left; // elements still to come (keys and values of a map)
        bool map;
    };

    std::uint64_t left() const { return size_ - pos_; }

    std::uint64_t take(std::size_t bytes)
    {
        if (left() < bytes)
            refuse("truncated");
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            n = (n << 8) | data_[pos_++];
        return n;
    }

    void skip(std::uint64_t bytes)
    {
        if (left() < bytes)
            refuse("a length beyond the body");
        pos_ += bytes;
    }

    void open(std::uint64_t count, bool map)
    {
        // Every element takes at least one byte.
        if (count > left() || (map && count * 2 > left()))
            refuse("a length beyond the body");
        if (open_.size() >= kMaxMsgpackDepth)
            refuse("nested too deeply");
        if (count > 0)
            open_.push_back({map ? count * 2 : count, map});
    }

    void value()
    {
        const bool is_key = !open_.empty() && open_.back().map && open_.back().left % 2 == 0;
        if (!open_.empty())
            --open_.back().left;
        const unsigned b = static_cast<unsigned>(take(1));
        const bool number = b <= 0x7f || b >= 0xe0 || (b >= 0xca && b <= 0xd3);
        const bool text = (b >= 0xa0 && b <= 0xbf) || (b >= 0xd9 && b <= 0xdb);
        if (is_key && !number && !text)
            refuse("a map key that is neither text nor a number");
        if (b <= 0x7f || b >= 0xe0 || b == 0xc0 || b == 0xc2 || b == 0xc3)
            return;
        if (b >= 0x80 && b <= 0x8f)
            return open(b & 0x0f, true);
        if (b >= 0x90 && b <= 0x9f)
            return open(b & 0x0f, false);
        if (b >= 0xa0 && b <= 0xbf)
            return skip(b & 0x1f);
        switch (b) {
        case 0xc4:
            return skip(take(1));
        case 0xc5:
            return skip(take(2));
        case 0xc6:
            return skip(take(4));
        case 0xca:
            return skip(4);
        case 0xcb:
            return skip(8);
        case 0xcc:
        case 0xd0:
            return skip(1);
        case 0xcd:
        case 0xd1:
            return skip(2);
        case 0xce:
        case 0xd2:
            return skip(4);
        case 0xcf:
        case 0xd3:
            return skip(8);
        case 0xd9:
            return skip(take(1));
        case 0xda:
            return skip(take(2));
        case 0xdb:
            return skip(take(4));
        case 0xdc:
            return open(take(2), false);
        case 0xdd:
            return open(take(4), false);
        case 0xde:
            return open(take(2), true);
        case 0xdf:
            return open(take(4), true);
        default:
            refuse("unsupported value in answer");
        }
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::vector<Open> open_;
};

// JSON events into the MessagePack value tree. Each open list or map
// gathers its elements and moves them into the zone when it closes.
class JsonTreeBuilder {
public:
    using Json = nlohmann::ordered_json;

    explicit JsonTreeBuilder(msgpack::zone& zone) : zone_(zone) { }

    msgpack::object root() const { return root_; }

    bool null() { return put(msgpack::object()); }
    bool boolean(bool value) { return put(msgpack::object(value)); }
    bool number_integer(Json::number_integer_t value) { return put(msgpack::object(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(msgpack::object(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(msgpack::object(value)); }
    bool string(Json::string_t& value) { return put(text(value)); }
    bool binary(Json::binary_t&) { return false; }
    bool key(Json::string_t& value) { return put(text(value)); }
    bool start_object(std::size_t) { return start(true); }
    bool start_array(std::size_t) { return start(false); }
    bool end_object() { return finish(); }
    bool end_array() { return finish(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Open {
        bool map;
        std::vector<msgpack::object> items; // keys and values alternate in a map
    };

    msgpack::object text(const std::string& value)
    {
        msgpack::object out;
        out.type = msgpack::type::STR;
        out.via.str.size = static_cast<std::uint32_t>(value.size());
        char* copy = static_cast<char*>(zone_.allocate_no_align(value.size() + 1));
        std::memcpy(copy, value.data(), value.size());
        out.via.str.ptr = copy;
        return out;
    }

    bool put(const msgpack::object& value)
    {
        if (open_.empty())
            root_ = value;
        else
            open_.back().items.push_back(value);
        return true;
    }

    bool start(bool map)
    {
        if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth))
            return false;
        open_.push_back({map, {}});
        return true;
    }

    bool finish()
    {
        Open done = std::move(open_.back());
        open_.pop_back();
        msgpack::object out;
        if (done.map) {
            const std::size_t n = done.items.size() / 2;
            auto* pairs = static_cast<msgpack::object_kv*>(zone_.allocate_align(sizeof(msgpack::object_kv) * (n + 1)));
            for (std::size_t i = 0; i < n; ++i)
                pairs[i] = {done.items[2 * i], done.items[2 * i + 1]};
            out.type = msgpack::type::MAP;
            out.via.map.size = static_cast<std::uint32_t>(n);
            out.via.map.ptr = pairs;
        } else {
            const std::size_t n = done.items.size();
            auto* items = static_cast<msgpack::object*>(zone_.allocate_align(sizeof(msgpack::object) * (n + 1)));
            std::copy(done.items.begin(), done.items.end(), items);
            out.type = msgpack::type::ARRAY;
            out.via.array.size = static_cast<std::uint32_t>(n);
            out.via.array.ptr = items;
        }
        return put(out);
    }

    msgpack::zone& zone_;
    std::vector<Open> open_;
    msgpack::object root_;
};

} // namespace

void check_msgpack_answer(const char* data, std::size_t size)
{
    MsgpackCheck(reinterpret_cast<const unsigned char*>(data), size).run();
}

AnswerTree decode_answer_tree(const std::string& body)
{
    AnswerTree tree{std::make_unique<msgpack::zone>(), msgpack::object()};
    {
        JsonTreeBuilder builder(*tree.zone);
        bool parsed = false;
        try {
            parsed = nlohmann::ordered_json::sax_parse(body, &builder);
        } catch (const std::exception&) {
            parsed = false;
        }
        if (parsed) {
            tree.root = builder.root();
            return tree;
        }
    }
    return decode_msgpack_tree(body.data(), body.size());
}

AnswerTree decode_msgpack_tree(const char* data, std::size_t size)
{
    check_msgpack_answer(data, size);
    try {
        std::size_t offset = 0;
        msgpack::object_handle handle = msgpack::unpack(data, size, offset);
        return AnswerTree{std::move(handle.zone()), handle.get()};
    } catch (const std::exception& e) {
        refuse(e.what());
    }
}

} // namespace brindle::bt
