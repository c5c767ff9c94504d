#pragma once
// Qt asks fontconfig the same questions again for every font engine it makes:
// its engines are per thread and per size, and each one repeats the pattern
// substitution and the best-font search of the same family. Both are pure
// functions of the pattern, the configuration and its font sets, so this memo
// keeps their answers process-wide: a search done on a warm-up thread, or for
// an earlier engine, is answered again without the search.
//
// The program defines fontconfig's `FcFontMatch` and `FcConfigSubstitute`
// itself (font_match_memo.cpp) and exports them, so Qt's calls reach the
// process memo, which calls the library's own functions on a miss.
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brindle {

class FontMatchMemo {
public:
    using MatchFunction = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    using SubstituteFunction = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);

    FontMatchMemo(MatchFunction match, SubstituteFunction substitute, std::size_t capacity);
    ~FontMatchMemo();
    FontMatchMemo(const FontMatchMemo&) = delete;
    FontMatchMemo& operator=(const FontMatchMemo&) = delete;

    // As FcFontMatch: a pattern the caller owns and may change, or null with
    // `*result` saying why.
    FcPattern* match(FcConfig* config, FcPattern* pattern, FcResult* result);
    // As FcConfigSubstitute: edits `pattern` in place.
    FcBool substitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind);

    // A face Qt made a font engine of, as its engine set-up question to
    // fontconfig names it (font_engine_questions.h).
    struct EngineFace {
        std::string family;
        std::string file;
        int index = 0;
        bool operator==(const EngineFace&) const = default;
    };
    // The faces of the engine set-up questions answered so far, oldest first,
    // each once.
    std::vector<EngineFace> engine_faces() const;

    std::size_t size() const;
    // How many questions went to fontconfig itself.
    std::size_t searches() const { return searches_; }

    // The memo fontconfig's entry points in this program go through; it lives
    // as long as the process, as fontconfig's callers do.
    static FontMatchMemo& process_memo();
    // fontconfig's own functions, behind the program's definitions.
    static MatchFunction library_match();
    static SubstituteFunction library_substitute();

private:
    // The configuration the answers were given for, and its font sets: an
    // application font added to a set changes the answers without changing
    // the configuration.
    struct Generation {
        FcConfig* config = nullptr;
        FcFontSet* system = nullptr;
        int system_count = 0;
        FcFontSet* application = nullptr;
        int application_count = 0;
        bool operator==(const Generation&) const = default;
    };
    // A question and its answer, as patterns and as flat lists of their
    // values (fontconfig's own reads reach the n-th value in n steps).
    struct Entry;
    static constexpr int kMatchEntry = -1;

    static Generation generation_of(FcConfig* config);
    // Under the lock: forgets every answer of another generation.
    void adopt_locked(const Generation& generation);
    // The known answer to the question, taken out of the lock: an entry
    // forgotten meanwhile lives on while it is used.
    std::shared_ptr<const Entry> find(const Generation& generation, FcChar32 hash, int kind, const FcPattern* request);
    std::shared_ptr<const Entry> find_locked(FcChar32 hash, int kind, const FcPattern* request) const;
    void remember(const Generation& generation, std::shared_ptr<const Entry> entry);

    const MatchFunction library_match_;
    const SubstituteFunction library_substitute_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    Generation generation_;
    std::vector<std::shared_ptr<const Entry>> entries_; // oldest first
    std::atomic<std::size_t> searches_{0};
};

} // namespace brindle
