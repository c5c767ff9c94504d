#include "platform/font_match_memo.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brindle {
namespace font_match_memo_detail {

// Two questions are the same when they hold the same objects with the same
// values, in the same order and with the same bindings: fontconfig's own
// FcPatternEqual ignores bindings, which weigh in the search.
bool same_question(const FcPattern* a, const FcPattern* b)
{
    FcPatternIter ia;
    FcPatternIter ib;
    FcPatternIterStart(a, &ia);
    FcPatternIterStart(b, &ib);
    bool more_a = FcPatternIterIsValid(a, &ia);
    bool more_b = FcPatternIterIsValid(b, &ib);
    for (; more_a && more_b; more_a = FcPatternIterNext(a, &ia), more_b = FcPatternIterNext(b, &ib)) {
        if (std::strcmp(FcPatternIterGetObject(a, &ia), FcPatternIterGetObject(b, &ib)) != 0)
            return false;
        const int count = FcPatternIterValueCount(a, &ia);
        if (count != FcPatternIterValueCount(b, &ib))
            return false;
        for (int i = 0; i < count; ++i) {
            FcValue va;
            FcValue vb;
            FcValueBinding ba;
            FcValueBinding bb;
            FcPatternIterGetValue(a, &ia, i, &va, &ba);
            FcPatternIterGetValue(b, &ib, i, &vb, &bb);
            if (ba != bb || va.type != vb.type || !FcValueEqual(va, vb))
                return false;
        }
    }
    return more_a == more_b;
}

// Calls `visit(object, value, binding)` for every value of `p`, in order.
// (fontconfig's iterator stays "valid" past the end: only Next tells.)
template <class Visit>
void visit_values(const FcPattern* p, Visit visit)
{
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    for (bool more = FcPatternIterIsValid(p, &it); more; more = FcPatternIterNext(p, &it)) {
        const char* object = FcPatternIterGetObject(p, &it);
        const int count = FcPatternIterValueCount(p, &it);
        for (int i = 0; i < count; ++i) {
            FcValue v;
            FcValueBinding binding;
            FcPatternIterGetValue(p, &it, i, &v, &binding);
            visit(object, v, binding);
        }
    }
}

// fontconfig's public calls add values with a strong or a weak binding only;
// a substituted pattern holding a "same" one could not be written back.
bool can_be_written_back(const FcPattern* p)
{
    bool plain = true;
    visit_values(p, [&plain](const char*, const FcValue&, FcValueBinding binding) {
        plain = plain && binding != FcValueBindingSame;
    });
    return plain;
}

// Makes `target` hold exactly what `source` holds, as a substitution in place
// leaves the caller's pattern.
void write_back(FcPattern* target, const FcPattern* source)
{
    std::vector<const char*> objects;
    visit_values(target, [&objects](const char* object, const FcValue&, FcValueBinding) {
        if (objects.empty() || objects.back() != object)
            objects.push_back(object);
    });
    for (const char* object : objects)
        FcPatternDel(target, object);
    visit_values(source, [target](const char* object, const FcValue& v, FcValueBinding binding) {
        if (binding == FcValueBindingStrong)
            FcPatternAdd(target, object, v, FcTrue);
        else
            FcPatternAddWeak(target, object, v, FcTrue);
    });
}

template <class Fn>
Fn library_function(const char* name)
{
    // The next definition after the program's own is fontconfig's.
    const auto fn = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
    if (!fn) {
        std::fprintf(stderr, "fontconfig lacks %s\n", name);
        std::abort();
    }
    return fn;
}

} // namespace font_match_memo_detail

namespace fmm = font_match_memo_detail;

FontMatchMemo::FontMatchMemo(MatchFunction match, SubstituteFunction substitute, std::size_t capacity)
    : library_match_(match), library_substitute_(substitute), capacity_(capacity)
{
}

FontMatchMemo::~FontMatchMemo()
{
    adopt_locked(Generation{});
}

FcPattern* FontMatchMemo::match(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    const Generation generation = generation_of(config);
    const FcChar32 hash = FcPatternHash(pattern);
    FcPattern* known = nullptr;
    {
        const std::lock_guard lock(mutex_);
        adopt_locked(generation);
        if (const Entry* e = find_locked(hash, kMatchEntry, pattern)) {
            *result = static_cast<FcResult>(e->outcome);
            if (!e->answer)
                return nullptr;
            known = e->answer;
            FcPatternReference(known);
        }
    }
    if (known) {
        // The caller owns what it gets and may change it.
        FcPattern* copy = FcPatternDuplicate(known);
        FcPatternDestroy(known);
        return copy;
    }
    ++searches_;
    FcPattern* answer = library_match_(config, pattern, result);
    // A search that ran out of memory may succeed next time.
    if (answer || *result == FcResultNoMatch)
        remember(generation, hash, kMatchEntry, FcPatternDuplicate(pattern),
                 answer ? FcPatternDuplicate(answer) : nullptr, *result);
    return answer;
}

FcBool FontMatchMemo::substitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind)
{
    const Generation generation = generation_of(config);
    const FcChar32 hash = FcPatternHash(pattern);
    FcPattern* known = nullptr;
    {
        const std::lock_guard lock(mutex_);
        adopt_locked(generation);
        if (const Entry* e = find_locked(hash, kind, pattern)) {
            known = e->answer;
            FcPatternReference(known);
        }
    }
    if (known) {
        fmm::write_back(pattern, known);
        FcPatternDestroy(known);
        return FcTrue;
    }
    FcPattern* request = FcPatternDuplicate(pattern);
    ++searches_;
    const FcBool done = library_substitute_(config, pattern, kind);
    if (done && fmm::can_be_written_back(pattern))
        remember(generation, hash, kind, request, FcPatternDuplicate(pattern), done);
    else
        FcPatternDestroy(request);
    return done;
}

std::size_t FontMatchMemo::size() const
{
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

FontMatchMemo::Generation FontMatchMemo::generation_of(FcConfig* config)
{
    Generation g;
    g.config = config ? config : FcConfigGetCurrent();
    g.system = FcConfigGetFonts(g.config, FcSetSystem);
    g.system_count = g.system ? g.system->nfont : 0;
    g.application = FcConfigGetFonts(g.config, FcSetApplication);
    g.application_count = g.application ? g.application->nfont : 0;
    return g;
}

void FontMatchMemo::adopt_locked(const Generation& generation)
{
    if (generation == generation_)
        return;
    for (const Entry& e : entries_) {
        FcPatternDestroy(e.request);
        if (e.answer)
            FcPatternDestroy(e.answer);
    }
    entries_.clear();
    // Holding the configuration keeps its address from naming another one.
    if (generation.config != generation_.config) {
        if (generation.config)
            FcConfigReference(generation.config);
        if (generation_.config)
            FcConfigDestroy(generation_.config);
    }
    generation_ = generation;
}

const FontMatchMemo::Entry* FontMatchMemo::find_locked(FcChar32 hash, int kind, FcPattern* request) const
{
    for (const Entry& e : entries_) {
        if (e.hash == hash && e.kind == kind && fmm::same_question(e.request, request))
            return &e;
    }
    return nullptr;
}

void FontMatchMemo::remember(const Generation& generation, FcChar32 hash, int kind, FcPattern* request,
                             FcPattern* answer, int outcome)
{
    const std::lock_guard lock(mutex_);
    // Another thread may have moved the configuration on, or asked the same
    // question at the same time.
    if (!(generation == generation_) || find_locked(hash, kind, request)) {
        FcPatternDestroy(request);
        if (answer)
            FcPatternDestroy(answer);
        return;
    }
    if (entries_.size() >= capacity_) {
        FcPatternDestroy(entries_.front().request);
        if (entries_.front().answer)
            FcPatternDestroy(entries_.front().answer);
        entries_.erase(entries_.begin());
    }
    entries_.push_back(Entry{hash, kind, request, answer, outcome});
}

FontMatchMemo& FontMatchMemo::process_memo()
{
    // Never destroyed: fontconfig may be called while the process exits.
    static FontMatchMemo* const memo = new FontMatchMemo(library_match(), library_substitute(), 128);
    return *memo;
}

FontMatchMemo::MatchFunction FontMatchMemo::library_match()
{
    static const MatchFunction fn = fmm::library_function<MatchFunction>("FcFontMatch");
    return fn;
}

FontMatchMemo::SubstituteFunction FontMatchMemo::library_substitute()
{
    static const SubstituteFunction fn = fmm::library_function<SubstituteFunction>("FcConfigSubstitute");
    return fn;
}

} // namespace brindle

// The program's definitions of fontconfig's two searches: every caller in the
// process, Qt included, binds to these and reaches the process memo.
extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result)
{
    return brindle::FontMatchMemo::process_memo().match(config, p, result);
}

extern "C" FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind)
{
    return brindle::FontMatchMemo::process_memo().substitute(config, p, kind);
}
