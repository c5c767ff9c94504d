#pragma once
// Qt makes a HarfBuzz face per font file and thread, on the thread's
// FreeType face, and HarfBuzz checks and indexes a face's layout tables
// (GSUB, GPOS) when it first shapes with it: milliseconds for a CJK face,
// which the window's thread paid again for every file the font warm-up had
// already shaped text in. The program defines hb_face_create_for_tables,
// which Qt calls for these faces (shared_layout_faces.cpp), and hands every
// thread the one HarfBuzz face of the file, made from the file itself;
// HarfBuzz faces may be shared by threads.
//
// A face is shared only where it is the face Qt would make: for a scalable
// face opened from a file through FT_New_Face, the file's own face (no
// variation instance), with the units per em Qt would give it. Qt gives a
// bitmap face the units of its strike instead, so such faces, and any other
// caller's, are made as asked.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <hb.h>

#include <cstddef>

namespace brindle {

class SharedLayoutFaces {
public:
    // FreeType's face opening and closing (prepared_font_faces.cpp) say here
    // which file and face index each open face is of.
    static void note_opened(FT_Face face, const char* file, FT_Long index);
    static void note_closed(FT_Face face);

    // A new reference to the shared HarfBuzz face for `face`, or null when
    // `face` is not one to share (see above) or sharing is off here.
    static hb_face_t* shared_for(FT_Face face);

    // Off, the calling thread's faces are made as asked (tests compare).
    static void set_sharing_on_this_thread(bool on);

    // The shared faces made, and how often one was handed out.
    static std::size_t faces_made();
    static std::size_t hand_outs();
};

} // namespace brindle
