#include "platform/prepared_font_faces.h"

#include FT_DRIVER_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H

#include "platform/next_definition.h"
#include "platform/shared_layout_faces.h"

#include <algorithm>
#include <cstring>

namespace brindle {

namespace prepared_font_faces_detail {

template <class T>
bool same_property(FT_Library a, FT_Library b, const char* module, const char* name)
{
    T in_a {};
    T in_b {};
    const FT_Error read_a = FT_Property_Get(a, module, name, &in_a);
    const FT_Error read_b = FT_Property_Get(b, module, name, &in_b);
    return read_a == read_b && (read_a != FT_Err_Ok || in_a == in_b);
}

// The driver settings that change how a face's glyphs come out.
bool same_driver_settings(FT_Library a, FT_Library b)
{
    return same_property<FT_Bool>(a, b, "cff", "no-stem-darkening")
           && same_property<FT_UInt>(a, b, "cff", "hinting-engine")
           && same_property<FT_UInt>(a, b, "truetype", "interpreter-version");
}

// The auto-hinter, which hints TrueType faces at the usual slight hinting,
// sorts a face's whole character map into scripts when it first hints one
// of its glyphs: a millisecond and more for a large face, and the same work
// whichever thread does it. Done here, the taker's first glyph finds it done.
void warm_autohinter(FT_Face face)
{
    const char* format = FT_Get_Font_Format(face);
    if (!FT_IS_SCALABLE(face) || !format || std::strcmp(format, "TrueType") != 0)
        return;
    const FT_UInt glyph = FT_Get_Char_Index(face, 'a');
    if (glyph == 0 || FT_Set_Pixel_Sizes(face, 0, 16) != FT_Err_Ok)
        return;
    FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
}

// Whether this thread's own openings are noted for a second face.
thread_local bool notes_faces = false;

} // namespace prepared_font_faces_detail

namespace pff = prepared_font_faces_detail;

PreparedFontFaces::PreparedFontFaces() = default;

PreparedFontFaces::~PreparedFontFaces()
{
    release_unclaimed();
    // A face still taken keeps the library it belongs to.
    if (library_ && faces_out_ == 0)
        FT_Done_FreeType(library_);
}

void PreparedFontFaces::prepare(const std::string& file, int index)
{
    FT_Library library = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (!library_) {
            if (FT_Init_FreeType(&library_) != FT_Err_Ok) {
                library_ = nullptr;
                return;
            }
            // As Qt sets up its own libraries: CFF stems darkened.
            FT_Bool no_darkening = false;
            FT_Property_Set(library_, "cff", "no-stem-darkening", &no_darkening);
        }
        // Each file's face is prepared once: a second taker opens its own.
        const std::pair<std::string, int> key{file, index};
        if (std::find(prepared_once_.begin(), prepared_once_.end(), key) != prepared_once_.end())
            return;
        prepared_once_.push_back(key);
        faces_.push_back({file, index, nullptr});
        library = library_;
    }
    FT_Face face = nullptr;
    {
        const std::lock_guard lock(library_mutex_);
        if (library_new_face()(library, file.c_str(), index, &face) != FT_Err_Ok)
            face = nullptr;
    }
    // Nobody else sees the face before it is listed below.
    if (face)
        pff::warm_autohinter(face);
    {
        const std::lock_guard lock(mutex_);
        const auto it = find_locked(file.c_str(), index);
        if (face)
            it->face = face;
        else
            faces_.erase(it);
    }
    opened_.notify_all();
}

void PreparedFontFaces::note_faces_opened_on_this_thread()
{
    pff::notes_faces = true;
}

bool PreparedFontFaces::notes_this_thread()
{
    return pff::notes_faces;
}

void PreparedFontFaces::note_opened(const char* file, FT_Long index)
{
    if (!file)
        return;
    const std::lock_guard lock(mutex_);
    noted_.emplace_back(file, int(index));
}

void PreparedFontFaces::prepare_noted()
{
    std::vector<std::pair<std::string, int>> noted;
    {
        const std::lock_guard lock(mutex_);
        noted.swap(noted_);
    }
    for (const auto& [file, index] : noted)
        prepare(file, index);
}

std::vector<PreparedFontFaces::Prepared>::iterator PreparedFontFaces::find_locked(const char* file, FT_Long index)
{
    return std::find_if(faces_.begin(), faces_.end(),
                        [&](const Prepared& p) { return p.file == file && p.index == index; });
}

FT_Face PreparedFontFaces::take(FT_Library asker, const char* file, FT_Long index)
{
    if (!file || !asker)
        return nullptr;
    std::unique_lock lock(mutex_);
    auto it = find_locked(file, index);
    // A face being opened is nearer than one opened anew.
    while (it != faces_.end() && !it->face) {
        opened_.wait(lock);
        it = find_locked(file, index);
    }
    if (it == faces_.end() || !pff::same_driver_settings(asker, library_))
        return nullptr;
    FT_Face face = it->face;
    faces_.erase(it);
    ++faces_out_;
    return face;
}

bool PreparedFontFaces::close_if_own(FT_Face face)
{
    {
        const std::lock_guard lock(mutex_);
        if (!library_ || !face || !face->glyph || face->glyph->library != library_)
            return false;
        --faces_out_;
    }
    const std::lock_guard lock(library_mutex_);
    library_done_face()(face);
    return true;
}

void PreparedFontFaces::release_unclaimed()
{
    std::vector<FT_Face> unclaimed;
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] {
            return std::none_of(faces_.begin(), faces_.end(), [](const Prepared& p) { return !p.face; });
        });
        for (const Prepared& p : faces_)
            unclaimed.push_back(p.face);
        faces_.clear();
    }
    const std::lock_guard lock(library_mutex_);
    for (FT_Face face : unclaimed)
        library_done_face()(face);
}

std::size_t PreparedFontFaces::waiting() const
{
    const std::lock_guard lock(mutex_);
    return faces_.size();
}

PreparedFontFaces& PreparedFontFaces::process_faces()
{
    // Never destroyed: the faces it handed out live as long as their takers.
    static PreparedFontFaces* const faces = new PreparedFontFaces;
    return *faces;
}

PreparedFontFaces::NewFace PreparedFontFaces::library_new_face()
{
    static const NewFace fn = next_definition<NewFace>("FT_New_Face");
    return fn;
}

PreparedFontFaces::DoneFace PreparedFontFaces::library_done_face()
{
    static const DoneFace fn = next_definition<DoneFace>("FT_Done_Face");
    return fn;
}

} // namespace brindle

// The program's definitions of FreeType's face opening and closing: every
// caller in the process, Qt included, binds to these.
extern "C" FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* aface)
{
    if (FT_Face face = brindle::PreparedFontFaces::process_faces().take(library, path, index)) {
        *aface = face;
        brindle::SharedLayoutFaces::note_opened(face, path, index);
        return FT_Err_Ok;
    }
    const FT_Error error = brindle::PreparedFontFaces::library_new_face()(library, path, index, aface);
    if (error != FT_Err_Ok)
        return error;
    brindle::SharedLayoutFaces::note_opened(*aface, path, index);
    if (brindle::PreparedFontFaces::notes_this_thread())
        brindle::PreparedFontFaces::process_faces().note_opened(path, index);
    return error;
}

extern "C" FT_Error FT_Done_Face(FT_Face face)
{
    brindle::SharedLayoutFaces::note_closed(face);
    if (brindle::PreparedFontFaces::process_faces().close_if_own(face))
        return FT_Err_Ok;
    return brindle::PreparedFontFaces::library_done_face()(face);
}
