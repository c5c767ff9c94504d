#pragma once
// The bytes of a Tickvault answer as one value tree, before its rows are
// read. JSON text is parsed event by event into the same compact tree that
// a MessagePack body unpacks to, so both forms are read by one row reader,
// and no answer ever becomes a tree of JSON objects.
//
// Decoding takes time and memory linear in the answer: a MessagePack header
// that announces more elements or bytes than remain is refused before
// anything is allocated, a map key must be a text or a number, extension
// values are refused, and nesting is bounded (64 levels of MessagePack, the
// JSON limit for text). Every failure is a std::runtime_error.
#include <memory>
#include <string>

#include <msgpack.hpp>

namespace brindle::bt {

struct AnswerTree {
    std::unique_ptr<msgpack::zone> zone; // owns every node and text of `root`
    msgpack::object root;
};

// A JSON body, else a MessagePack body. Throws std::runtime_error for bytes
// that are neither (also for truncated bodies and lengths beyond the body).
AnswerTree decode_answer_tree(const std::string& body);

// A MessagePack body alone; throws like decode_answer_tree.
AnswerTree decode_msgpack_tree(const char* data, std::size_t size);

// Throws std::runtime_error naming the first fault of a MessagePack body:
// a length beyond the bytes left, a key that is no text or number, an
// extension value, nesting past 64 levels, or bytes after the value.
void check_msgpack_answer(const char* data, std::size_t size);

} // namespace brindle::bt
