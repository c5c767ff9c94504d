#include "platform/font_match_memo.h"

#include "platform/next_definition.h"

#include <algorithm>
#include <cstring>

namespace brindle {
namespace font_match_memo_detail {

// A pattern's values in order, read once: each object's name and where its
// values start, with every value's binding, which weighs in the search
// (fontconfig's FcPatternEqual ignores it). The values point into the
// pattern, which must outlive this.
struct FlatPattern {
    struct Object {
        const char* name;
        int first;
        int count;
    };
    std::vector<Object> objects;
    std::vector<FcValue> values;
    std::vector<FcValueBinding> bindings;
};

FlatPattern flatten(const FcPattern* p)
{
    FlatPattern flat;
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    // (fontconfig's iterator stays "valid" past the end: only Next tells.)
    for (bool more = FcPatternIterIsValid(p, &it); more; more = FcPatternIterNext(p, &it)) {
        const int count = FcPatternIterValueCount(p, &it);
        flat.objects.push_back({FcPatternIterGetObject(p, &it), static_cast<int>(flat.values.size()), count});
        for (int i = 0; i < count; ++i) {
            FcValue v;
            FcValueBinding binding;
            FcPatternIterGetValue(p, &it, i, &v, &binding);
            flat.values.push_back(v);
            flat.bindings.push_back(binding);
        }
    }
    return flat;
}

// Two questions are the same when they hold the same objects with the same
// values, in the same order and with the same bindings.
bool same_question(const FlatPattern& known, const FcPattern* asked)
{
    FcPatternIter it;
    FcPatternIterStart(asked, &it);
    bool more = FcPatternIterIsValid(asked, &it);
    for (const FlatPattern::Object& object : known.objects) {
        if (!more || std::strcmp(object.name, FcPatternIterGetObject(asked, &it)) != 0 ||
            object.count != FcPatternIterValueCount(asked, &it))
            return false;
        for (int i = 0; i < object.count; ++i) {
            FcValue v;
            FcValueBinding binding;
            FcPatternIterGetValue(asked, &it, i, &v, &binding);
            const FcValue& k = known.values[object.first + i];
            if (binding != known.bindings[object.first + i] || v.type != k.type || !FcValueEqual(v, k))
                return false;
        }
        more = FcPatternIterNext(asked, &it);
    }
    return !more;
}

// fontconfig's public calls add values with a strong or a weak binding only;
// a substituted pattern holding a "same" one could not be written back.
bool can_be_written_back(const FlatPattern& p)
{
    for (const FcValueBinding binding : p.bindings) {
        if (binding == FcValueBindingSame)
            return false;
    }
    return true;
}

// Makes `target` hold exactly what `source` holds, as a substitution in place
// leaves the caller's pattern. Each object's values are put in front, last
// first, which keeps their order without walking the list for every one.
void write_back(FcPattern* target, const FlatPattern& source)
{
    std::vector<const char*> objects;
    FcPatternIter it;
    FcPatternIterStart(target, &it);
    for (bool more = FcPatternIterIsValid(target, &it); more; more = FcPatternIterNext(target, &it))
        objects.push_back(FcPatternIterGetObject(target, &it));
    for (const char* object : objects)
        FcPatternDel(target, object);
    for (const FlatPattern::Object& object : source.objects) {
        for (int i = object.first + object.count - 1; i >= object.first; --i) {
            if (source.bindings[i] == FcValueBindingStrong)
                FcPatternAdd(target, object.name, source.values[i], FcFalse);
            else
                FcPatternAddWeak(target, object.name, source.values[i], FcFalse);
        }
    }
}

} // namespace font_match_memo_detail

namespace fmm = font_match_memo_detail;

struct FontMatchMemo::Entry {
    Entry(FcChar32 hash, int kind, FcPattern* request, FcPattern* answer, int outcome)
        : hash(hash), kind(kind), request(request), answer(answer), outcome(outcome),
          request_values(fmm::flatten(request)),
          answer_values(kind != kMatchEntry ? fmm::flatten(answer) : fmm::FlatPattern{})
    {
    }
    ~Entry()
    {
        FcPatternDestroy(request);
        if (answer)
            FcPatternDestroy(answer);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    const FcChar32 hash;
    const int kind;          // the substitution's FcMatchKind, or kMatchEntry
    FcPattern* const request; // the memo's own copy of the question
    FcPattern* const answer;  // the substituted pattern or the match, may be null
    const int outcome;        // FcResult of a match, FcBool of a substitution
    const fmm::FlatPattern request_values;
    const fmm::FlatPattern answer_values; // a substitution's only
};

FontMatchMemo::FontMatchMemo(MatchFunction match, SubstituteFunction substitute, std::size_t capacity)
    : library_match_(match), library_substitute_(substitute), capacity_(capacity)
{
}

FontMatchMemo::~FontMatchMemo()
{
    entries_.clear();
    if (generation_.config)
        FcConfigDestroy(generation_.config);
}

FcPattern* FontMatchMemo::match(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    const Generation generation = generation_of(config);
    const FcChar32 hash = FcPatternHash(pattern);
    if (const std::shared_ptr<const Entry> known = find(generation, hash, kMatchEntry, pattern)) {
        *result = static_cast<FcResult>(known->outcome);
        // The caller owns what it gets and may change it.
        return known->answer ? FcPatternDuplicate(known->answer) : nullptr;
    }
    ++searches_;
    FcPattern* answer = library_match_(config, pattern, result);
    // A search that ran out of memory may succeed next time.
    if (answer || *result == FcResultNoMatch)
        remember(generation, std::make_shared<const Entry>(hash, kMatchEntry, FcPatternDuplicate(pattern),
                                                           answer ? FcPatternDuplicate(answer) : nullptr, *result));
    return answer;
}

FcBool FontMatchMemo::substitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind)
{
    const Generation generation = generation_of(config);
    const FcChar32 hash = FcPatternHash(pattern);
    if (const std::shared_ptr<const Entry> known = find(generation, hash, kind, pattern)) {
        fmm::write_back(pattern, known->answer_values);
        return FcTrue;
    }
    FcPattern* request = FcPatternDuplicate(pattern);
    ++searches_;
    const FcBool done = library_substitute_(config, pattern, kind);
    if (!done) {
        FcPatternDestroy(request);
        return done;
    }
    auto entry = std::make_shared<const Entry>(hash, kind, request, FcPatternDuplicate(pattern), done);
    if (fmm::can_be_written_back(entry->answer_values))
        remember(generation, std::move(entry));
    return done;
}

std::vector<FontMatchMemo::EngineFace> FontMatchMemo::engine_faces() const
{
    std::vector<EngineFace> faces;
    const std::lock_guard lock(mutex_);
    for (const std::shared_ptr<const Entry>& e : entries_) {
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        double pixel_size = 0;
        if (e->kind != FcMatchPattern || FcPatternGetString(e->request, FC_FAMILY, 0, &family) != FcResultMatch
            || FcPatternGetString(e->request, FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetInteger(e->request, FC_INDEX, 0, &index) != FcResultMatch
            || FcPatternGetDouble(e->request, FC_PIXEL_SIZE, 0, &pixel_size) != FcResultMatch)
            continue;
        EngineFace face{reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(file), index};
        if (std::find(faces.begin(), faces.end(), face) == faces.end())
            faces.push_back(std::move(face));
    }
    return faces;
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

std::shared_ptr<const FontMatchMemo::Entry> FontMatchMemo::find(const Generation& generation, FcChar32 hash, int kind,
                                                                const FcPattern* request)
{
    const std::lock_guard lock(mutex_);
    adopt_locked(generation);
    return find_locked(hash, kind, request);
}

std::shared_ptr<const FontMatchMemo::Entry> FontMatchMemo::find_locked(FcChar32 hash, int kind,
                                                                       const FcPattern* request) const
{
    for (const std::shared_ptr<const Entry>& e : entries_) {
        if (e->hash == hash && e->kind == kind && fmm::same_question(e->request_values, request))
            return e;
    }
    return nullptr;
}

void FontMatchMemo::remember(const Generation& generation, std::shared_ptr<const Entry> entry)
{
    const std::lock_guard lock(mutex_);
    // Another thread may have moved the configuration on, or asked the same
    // question at the same time.
    if (!(generation == generation_) || find_locked(entry->hash, entry->kind, entry->request))
        return;
    if (entries_.size() >= capacity_)
        entries_.erase(entries_.begin());
    entries_.push_back(std::move(entry));
}

FontMatchMemo& FontMatchMemo::process_memo()
{
    // Never destroyed: fontconfig may be called while the process exits.
    static FontMatchMemo* const memo = new FontMatchMemo(library_match(), library_substitute(), 128);
    return *memo;
}

FontMatchMemo::MatchFunction FontMatchMemo::library_match()
{
    static const MatchFunction fn = next_definition<MatchFunction>("FcFontMatch");
    return fn;
}

FontMatchMemo::SubstituteFunction FontMatchMemo::library_substitute()
{
    static const SubstituteFunction fn = next_definition<SubstituteFunction>("FcConfigSubstitute");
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
