#include "platform/fs_name_codec.h"
#include "schedule_mode/course_files.h"
#include "schedule_mode/schedule_file.h"
#include "support/scratch_dir.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindle;
using namespace brindle::schedule_mode;

namespace {

QStringList natural_sorted(QStringList names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return natural_less(_sort_name(a), _sort_name(b)); });
    return names;
}

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Creates the file `path` by its bytes (fs_encode), and its folders.
void write_raw(const QString& path)
{
    const QByteArray bytes = fs_encode(path);
    for (qsizetype at = bytes.indexOf('/', 1); at > 0; at = bytes.indexOf('/', at + 1))
        ::mkdir(bytes.left(at).constData(), 0755);
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << bytes.toHex().constData();
    ::close(fd);
}

} // namespace

TEST(NaturalOrder, CaseNumbersAndText)
{
    EXPECT_EQ(natural_sorted({"lesson2.mp3", "Lesson10.mp3", "Lesson1.mp3"}),
              (QStringList{"Lesson1.mp3", "lesson2.mp3", "Lesson10.mp3"}));
    EXPECT_EQ(natural_sorted({"a.mp3", "a1.mp3", "a10.mp3", "a2.mp3", "ab.mp3"}),
              (QStringList{"a1.mp3", "a2.mp3", "a10.mp3", "a.mp3", "ab.mp3"}));
    EXPECT_EQ(natural_sorted({"第１２课", "第3课", "第二课", "第一课", "第三课"}),
              (QStringList{"第3课", "第１２课", "第一课", "第三课", "第二课"}));
    EXPECT_EQ(natural_sorted({"01.mp3", "1.mp3"}), (QStringList{"01.mp3", "1.mp3"}));
    EXPECT_EQ(natural_sorted({"1.mp3", "01.mp3"}), (QStringList{"1.mp3", "01.mp3"}));
    EXPECT_EQ(natural_sorted({"x123456789012345678901234567890", "x99999999999999999999999999999"}),
              (QStringList{"x99999999999999999999999999999", "x123456789012345678901234567890"}));
    EXPECT_EQ(_sort_name("").size(), 1u);
    EXPECT_EQ(_sort_name("12a").size(), 3u);
}

TEST(CourseFiles, WalkOrderExtensionsAndFolderLinks)
{
    test::ScratchDir root;
    for (const char* rel : {"root.mp3", "a/x.mp3", "a1/y.mp3", "a/b/z.mp3", "2/q.mp3", "10/q.mp3", "x.MP3", ".mp3",
                            "notes.txt", "①/w.mkv", "outside/o.mp4"})
        touch(root.filePath(QString::fromUtf8(rel)));
    ASSERT_TRUE(QFile::link(root.filePath("outside"), root.filePath("a/linked")));
    ASSERT_TRUE(QFile::link(root.filePath("root.mp3"), root.filePath("a/alias.mp3")));
    EXPECT_EQ(scan_course_files(root.path()),
              (QStringList{"root.mp3", "x.MP3", "2/q.mp3", "10/q.mp3", "a/alias.mp3", "a/x.mp3", "a1/y.mp3",
                           "a/b/z.mp3", "outside/o.mp4", "①/w.mkv"}));
    EXPECT_TRUE(scan_course_files("").isEmpty());
    EXPECT_TRUE(scan_course_files(root.filePath("root.mp3")).isEmpty());
    EXPECT_TRUE(scan_course_files(root.filePath("missing")).isEmpty());
}

// Names as the disk holds them: not ASCII, with spaces and quotes, and bytes
// that are not UTF-8, in a folder whose own name is not ASCII.
TEST(CourseFiles, EveryNameTheDiskHoldsIsListedWhole)
{
    test::ScratchDir root;
    const QString folder = root.filePath(QStringLiteral("课程 'a'"));
    const QString not_utf8 = fs_decode("bad\xff.wav");
    const QStringList names{QStringLiteral("01_第一课.wav"), QStringLiteral("02 \"引号\" 'x'.mp3"), not_utf8};
    QDir().mkpath(folder);
    for (const QString& name : names)
        write_raw(folder + QLatin1Char('/') + name);
    write_raw(folder + QLatin1Char('/') + fs_decode("sub\xfe/03.mp3"));
    EXPECT_EQ(scan_course_files(folder), names + QStringList(fs_decode("sub\xfe/03.mp3")));

    test::TempDataDir data;
    QDir().mkpath(music_dir());
    for (const QString& name : names)
        write_raw(QDir(music_dir()).filePath(name));
    EXPECT_EQ(list_music_files(), names);
}

TEST(CourseFiles, MusicFolderLists)
{
    test::TempDataDir data;
    EXPECT_TRUE(list_music_files().isEmpty());
    for (const char* name : {"bell2.mp3", "Bell10.wav", "bell1.MP3", "readme.txt", "chime.ogg", "clip.mp4"})
        touch(QDir(music_dir()).filePath(name));
    QDir().mkpath(QDir(music_dir()).filePath("folder.mp3/inner.mp3"));
    EXPECT_EQ(list_music_files(), (QStringList{"bell1.MP3", "bell2.mp3", "Bell10.wav", "chime.ogg", "folder.mp3"}));
}

TEST(PlayModes, ConstraintsLoopEndAndNextGroup)
{
    EXPECT_FALSE(mode_constraints("顺序播放").days_ok);
    EXPECT_FALSE(mode_constraints("顺序播放").count_ok);
    EXPECT_EQ(mode_constraints("顺序播放").hint, "循环天数 / 循环次数不可用");
    EXPECT_TRUE(mode_constraints("单曲循环").count_ok);
    EXPECT_EQ(mode_constraints("单曲循环").hint, "循环天数、循环次数至少设置 1 个；都设置时达到任一项即结束循环");
    for (const char* other : {"多曲循环", "", "x"}) {
        EXPECT_TRUE(mode_constraints(other).days_ok);
        EXPECT_FALSE(mode_constraints(other).count_ok);
        EXPECT_EQ(mode_constraints(other).hint, "一天内顺序循环播放列表；播放次数不可用");
    }

    const Json row = Json{{"loop_days", 3}, {"loop_count", "5"}};
    EXPECT_FALSE(loop_finished(row, 2, 4));
    EXPECT_TRUE(loop_finished(row, 3, 0));
    EXPECT_TRUE(loop_finished(row, 0, 5));
    EXPECT_FALSE(loop_finished(Json{{"loop_days", 0}, {"loop_count", nullptr}}, 100, 100));
    EXPECT_FALSE(loop_finished(Json{{"loop_days", -2}}, 100, 100));

    const QStringList files{"a/01.mp3", "a/02.mp3", "b/01.mp3"};
    EXPECT_EQ(next_group_start_after_progress(files, "b/01.mp3", ""), 1);
    EXPECT_EQ(next_group_start_after_progress(files, "zz.mp3", "a/02.mp3"), 2);
    EXPECT_EQ(next_group_start_after_progress(files, "a/02.mp3", ""), 2);
    EXPECT_EQ(next_group_start_after_progress(files, "", "b/01.mp3"), 1);
    EXPECT_EQ(next_group_start_after_progress(files, "", ""), 0);
    EXPECT_EQ(next_group_start_after_progress({}, "a/01.mp3", ""), 0);
    EXPECT_EQ(next_group_start_after_progress({"a/01.mp3", "a/02.mp3"}, "a/02.mp3", ""), 0);
}
