#include "platform/shared_layout_faces.h"

#include "platform/next_definition.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brindle {

namespace shared_layout_faces_detail {

struct FaceFile {
    std::string file;
    FT_Long index = 0;
};

struct Faces {
    std::mutex mutex;
    std::unordered_map<FT_Face, FaceFile> open;  // every face FT_New_Face opened
    // Per file and face index; null when the file could not be read.
    std::map<std::pair<std::string, FT_Long>, hb_face_t*> shared;
    std::size_t hand_outs = 0;
};

Faces& faces()
{
    // Never destroyed: Qt's engines hold shared faces until the very end.
    static Faces* const all = new Faces;
    return *all;
}

thread_local bool sharing_off = false;
// Set while this thread makes a shared face: HarfBuzz's own face making
// comes through the program's hb_face_create_for_tables too.
thread_local bool making_shared_face = false;

using CreateForTables = hb_face_t* (*)(hb_reference_table_func_t, void*, hb_destroy_func_t);

CreateForTables library_create_for_tables()
{
    static const CreateForTables fn = next_definition<CreateForTables>("hb_face_create_for_tables");
    return fn;
}

// The face of `file` and `index` made from the file, or null.
hb_face_t* face_of_file(const std::string& file, FT_Long index)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob)
        return nullptr;
    making_shared_face = true;
    hb_face_t* face = hb_face_create(blob, unsigned(index));
    making_shared_face = false;
    hb_blob_destroy(blob);
    hb_face_make_immutable(face);
    return face;
}

// Whether `reference_table` is Qt's table reader: only Qt's callers hand a
// record whose first field is the engine's FreeType face. Finding a
// function's library costs a search through its symbols, so each reader's
// answer is kept.
bool is_qt_table_reader(hb_reference_table_func_t reference_table)
{
    static std::mutex mutex;
    static std::vector<std::pair<hb_reference_table_func_t, bool>> known;
    const std::lock_guard lock(mutex);
    for (const auto& [reader, is_qt] : known)
        if (reader == reference_table)
            return is_qt;
    Dl_info info {};
    const bool is_qt = ::dladdr(reinterpret_cast<const void*>(reference_table), &info) != 0 && info.dli_fname
                       && std::strstr(info.dli_fname, "libQt6Gui") != nullptr;
    known.emplace_back(reference_table, is_qt);
    return is_qt;
}

} // namespace shared_layout_faces_detail

namespace slf = shared_layout_faces_detail;

void SharedLayoutFaces::note_opened(FT_Face face, const char* file, FT_Long index)
{
    if (!face || !file)
        return;
    slf::Faces& all = slf::faces();
    const std::lock_guard lock(all.mutex);
    all.open[face] = {file, index};
}

void SharedLayoutFaces::note_closed(FT_Face face)
{
    slf::Faces& all = slf::faces();
    const std::lock_guard lock(all.mutex);
    all.open.erase(face);
}

hb_face_t* SharedLayoutFaces::shared_for(FT_Face face)
{
    if (slf::sharing_off || slf::making_shared_face)
        return nullptr;
    slf::Faces& all = slf::faces();
    const std::lock_guard lock(all.mutex);
    const auto open = all.open.find(face);
    // The face is open while it is listed: its fixed fields may be read.
    if (open == all.open.end() || open->second.index < 0 || open->second.index > 0xffff || !FT_IS_SCALABLE(face))
        return nullptr;
    const auto key = std::make_pair(open->second.file, open->second.index);
    auto it = all.shared.find(key);
    if (it == all.shared.end())
        it = all.shared.emplace(key, slf::face_of_file(key.first, key.second)).first;
    hb_face_t* shared = it->second;
    if (!shared || hb_face_get_upem(shared) != face->units_per_EM)
        return nullptr;
    ++all.hand_outs;
    return hb_face_reference(shared);
}

void SharedLayoutFaces::set_sharing_on_this_thread(bool on)
{
    slf::sharing_off = !on;
}

std::size_t SharedLayoutFaces::faces_made()
{
    slf::Faces& all = slf::faces();
    const std::lock_guard lock(all.mutex);
    return all.shared.size();
}

std::size_t SharedLayoutFaces::hand_outs()
{
    slf::Faces& all = slf::faces();
    const std::lock_guard lock(all.mutex);
    return all.hand_outs;
}

} // namespace brindle

// The program's definition of HarfBuzz's face making: Qt's engine set-up
// binds to it. Qt's record of the engine's table source is released here
// when the shared face stands in for the face it would have backed.
extern "C" hb_face_t* hb_face_create_for_tables(hb_reference_table_func_t reference_table, void* user_data,
                                                hb_destroy_func_t destroy)
{
    namespace slf = brindle::shared_layout_faces_detail;
    if (user_data && !slf::making_shared_face && slf::is_qt_table_reader(reference_table)) {
        if (hb_face_t* shared = brindle::SharedLayoutFaces::shared_for(*static_cast<FT_Face*>(user_data))) {
            if (destroy)
                destroy(user_data);
            return shared;
        }
    }
    return slf::library_create_for_tables()(reference_table, user_data, destroy);
}
