#pragma once
// FreeType parses a font file's tables when it opens a face, a couple of
// milliseconds for a CJK face. Qt keeps its FreeType data per thread, so the
// window's thread opens again every face a warm-up thread has opened for its
// own text. Faces opened here ahead, in a FreeType library of the program's
// own, are handed to the first FT_New_Face that asks for the same file and
// face: the program defines FT_New_Face and FT_Done_Face itself
// (prepared_font_faces.cpp) and exports them, as it does fontconfig's
// searches (font_match_memo.h).
//
// A face is used by one thread at a time: the one that took it. FreeType
// lets faces of one library serve several threads as long as opening and
// closing them is serialised, which the collection's lock does. A face is
// handed only to a library whose drivers are set as this one's, so the text
// it draws is the same as that of a face the asker opened itself.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

class PreparedFontFaces {
public:
    PreparedFontFaces();
    ~PreparedFontFaces();
    PreparedFontFaces(const PreparedFontFaces&) = delete;
    PreparedFontFaces& operator=(const PreparedFontFaces&) = delete;

    // Opens face `index` of `file` for a later FT_New_Face; nothing when it
    // waits already or cannot be opened.
    void prepare(const std::string& file, int index);
    // From now on the faces this thread opens through FT_New_Face are noted,
    // so that `prepare_noted` opens a second one of each for another thread.
    static void note_faces_opened_on_this_thread();
    // Prepares a face of every file and face index noted so far, once each.
    // Called outside the caller's font work (Qt opens faces under its font
    // lock, which the window's thread may be waiting for).
    void prepare_noted();
    // The waiting face of `file` and `index`, taken out, when `asker` is set
    // up as this collection's library; else null.
    FT_Face take(FT_Library asker, const char* file, FT_Long index);
    // Closes `face` when it is one of this collection's and says so.
    bool close_if_own(FT_Face face);
    // Closes the faces nobody took.
    void release_unclaimed();
    std::size_t waiting() const;

    // Notes a face opened on a noting thread (see above).
    void note_opened(const char* file, FT_Long index);
    static bool notes_this_thread();

    // The collection FreeType's entry points in this program go through.
    static PreparedFontFaces& process_faces();

    using NewFace = FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*);
    using DoneFace = FT_Error (*)(FT_Face);
    static NewFace library_new_face();
    static DoneFace library_done_face();

private:
    struct Prepared {
        std::string file;
        int index = 0;
        FT_Face face = nullptr;  // null while it is being opened
    };

    // Under the lock: the entry of `file` and `index`, or the end.
    std::vector<Prepared>::iterator find_locked(const char* file, FT_Long index);

    // Guards the lists below; a face being opened is waited for under it.
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    // Serialises opening and closing faces of the collection's library.
    std::mutex library_mutex_;
    FT_Library library_ = nullptr;
    // Faces taken and not yet closed here: the library outlives them.
    int faces_out_ = 0;
    std::vector<Prepared> faces_;
    std::vector<std::pair<std::string, int>> noted_;
    std::vector<std::pair<std::string, int>> prepared_once_;
};

} // namespace brindle
