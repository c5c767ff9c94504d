// Names as the file system holds them: any bytes, any depth. The build, the
// verification and a result's path keep every name byte for byte, below
// folders whose paths are longer than PATH_MAX too.
#include "Calendar/core/live_threads.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "search/file_build_thread.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_test_support.h"
#include "search/index_verify_thread.h"
#include "support/signal_counter.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <QUrl>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindle;
using brindle::test::IndexFixture;

namespace {

// QString::fromUtf16 would take a leading U+FEFF or U+FFFE for a byte-order mark.
QString units(const std::u16string& s)
{
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

TEST(FsNameCodec, EveryByteStringHasOneSpellingAndComesBack)
{
    const struct {
        QByteArray bytes;
        std::u16string spelled;
    } cases[] = {
        {"plain.txt", u"plain.txt"},
        {"\xEF\xBB\xBF"
         "bom",
         u"\uFEFFbom"},
        {"a\xEF\xBF\xBF"
         "b",
         u"a\uFFFFb"},
        {"\xEF\xBF\xBE", u"\uFFFE"},
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u4E2D\U0001F600"},
        {"bad\xFF", u"bad\uF7FF"},
        {"\xC3\x28", u"\uF7C3("},
        {"\x80", u"\uF780"},
        {"\xC0\xAF", u"\uF7C0\uF7AF"},                     // an overlong "/"
        {"\xED\xA0\x80", u"\uF7ED\uF7A0\uF780"},           // a surrogate
        {"\xF4\x90\x80\x80", u"\uF7F4\uF790\uF780\uF780"}, // past U+10FFFF
        {"\xE4\xB8", u"\uF7E4\uF7B8"},                     // cut short
        {"\xEF\x9E\x80", u"\uF7EF\uF79E\uF780"},           // an escape character itself
    };
    for (const auto& c : cases) {
        const QString decoded = fs_decode(c.bytes.constData(), std::size_t(c.bytes.size()));
        EXPECT_EQ(decoded, units(c.spelled)) << c.bytes.toHex().constData();
        EXPECT_EQ(fs_encode(decoded), c.bytes) << c.bytes.toHex().constData();
        // The spelling survives the trip through UTF-8 text (a stored name).
        const QByteArray utf8 = decoded.toUtf8();
        EXPECT_EQ(utf8_text_keeping_bom(utf8.constData(), utf8.size()).mid(c.bytes.startsWith("\xEF\xBB\xBF") ? 1 : 0),
                  decoded.mid(c.bytes.startsWith("\xEF\xBB\xBF") ? 1 : 0));
        const QUrl url = fs_local_file_url(QStringLiteral("/t/") + decoded);
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.toEncoded()), "file:///t/" + c.bytes);
    }
    EXPECT_EQ(utf8_text_keeping_bom("\xEF\xBB\xBF\xEF\xBB\xBFx", 7), units(u"\uFEFF\uFEFFx"));
}

// Makes `rel` (a path of raw bytes, '/'-separated, the last part a file
// unless it ends in '/') below the folder `fd`, folder by folder.
void make_raw(int fd, const QByteArray& rel)
{
    const QList<QByteArray> parts = rel.split('/');
    int dir = ::dup(fd);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (part.isEmpty())
            break;
        if (i + 1 == parts.size()) {
            const int f = ::openat(dir, part.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(f, 0) << part.toHex().constData();
            ASSERT_EQ(::write(f, part.constData(), size_t(part.size())), part.size());
            ::close(f);
            break;
        }
        ::mkdirat(dir, part.constData(), 0755);
        const int next = ::openat(dir, part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0) << part.toHex().constData();
        ::close(dir);
        dir = next;
    }
    ::close(dir);
}

// Every path below `root` as find prints it, in bytes, relative, sorted.
QList<QByteArray> find_paths(const QString& root)
{
    QProcess p;
    p.start(QStringLiteral("find"),
            {root, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-print0")});
    p.waitForFinished(60000);
    QList<QByteArray> out;
    const QByteArray prefix = fs_encode(root) + '/';
    for (const QByteArray& line : p.readAllStandardOutput().split('\0'))
        if (!line.isEmpty())
            out.append(line.mid(prefix.size()));
    std::sort(out.begin(), out.end());
    return out;
}

// Every stored entry of `root`, its path in bytes, relative, sorted.
QList<QByteArray> stored_paths(FileIndexStore& store, const QString& root, QStringList* full_paths = nullptr)
{
    QList<QByteArray> out;
    IndexConn c = store.read_conn(root);
    SqliteQuery q = c->query(QStringLiteral("SELECT d.path, f.name FROM files f JOIN dirs d ON f.dir=d.id "
                                            "JOIN roots r ON r.id=f.root_id WHERE r.root=?"),
                             {FileIndexStore::_key(root)});
    const QByteArray prefix = fs_encode(root) + '/';
    while (q.next()) {
        const QString full = PathPolicy::current().join_dir_name(q.text(0), q.text(1));
        if (full_paths)
            full_paths->append(full);
        out.append(fs_encode(full).mid(prefix.size()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(IndexFixture, AWalkOfAwkwardNamesDeeperThanPathMaxListsWhatFindLists)
{
    const QString root = tree_path();
    const int top = ::open(fs_encode(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    const QList<QByteArray> names = {
        "\xEF\xBB\xBF"
        "starts-with-bom.txt",
        "holds-\xEF\xBF\xBF-ffff.txt",
        "\xEF\xBF\xBE",
        "bad\xFF"
        ".txt",
        "\xC3\x28"
        "half",
        "\x80"
        "lone",
        "\xEF\x9E\x80"
        "escape-itself",
        "line\nbreak",
        "back\\slash",
        "x",
    };
    for (const QByteArray& n : names) {
        make_raw(top, n);
        make_raw(top, "folder-" + n + "/" + n);
    }
    // Eighteen folders of 240 bytes: about 4,350 bytes, past PATH_MAX.
    QByteArray deep;
    for (int level = 0; level < 18; ++level)
        deep += QByteArray(236, 'd') + QByteArray::number(1000 + level) + '/';
    ASSERT_GT(deep.size(), PATH_MAX);
    make_raw(top,
             deep
                 + "\xEF\xBB\xBF"
                   "deep\xFF"
                   ".txt");
    make_raw(top, deep + "below/" + "bad\xFE");
    ::close(top);

    FileBuildThread b(store_.get(), {root}, {}, {}, true);
    start_thread(&b);
    b.wait();
    const QList<QByteArray> expected = find_paths(root);
    ASSERT_EQ(expected.size(), 2 * 10 + 10 + 18 + 3);
    QStringList full_paths;
    EXPECT_EQ(stored_paths(*store_, root, &full_paths), expected);

    // Each result's path opens the entry it names.
    for (const QString& full : full_paths) {
        const QByteArray bytes = fs_encode(full);
        const qsizetype cut = bytes.lastIndexOf('/');
        const int dir = open_dir_any_length(bytes.left(cut));
        ASSERT_GE(dir, 0) << bytes.toHex().constData();
        struct stat st { };
        EXPECT_EQ(::fstatat(dir, bytes.mid(cut + 1).constData(), &st, AT_SYMLINK_NOFOLLOW), 0)
            << bytes.toHex().constData();
        ::close(dir);
    }

    // The verifier reads the same names back: nothing to change, nothing lost.
    IndexVerifyThread v(store_.get());
    test::SignalCounter spy(&v, &IndexVerifyThread::verify_finished);
    v.submit(store_.get(), {root}, {}, {}, true);
    ASSERT_TRUE(spy.wait_for(1, 20000));
    EXPECT_EQ(spy.at(0).value(0).toInt() + spy.at(0).value(1).toInt() + spy.at(0).value(2).toInt(), 0);
    v.stop();
    EXPECT_EQ(stored_paths(*store_, root), expected);
    // A listing far down finds the folder as stored.
    const DirSyncResult synced =
        store_->refresh_dir(root, full_paths.filter(QStringLiteral("below")).first().section('/', 0, -2));
    EXPECT_EQ(synced.added + synced.removed + synced.changed, 0);
    // The change monitor follows the same folders: a file made far down
    // with an awkward name reaches the index.
    {
        FsUsnMonitorThread mon(
            root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
        std::atomic<int> batches{0};
        QObject::connect(
            &mon, &FsUsnMonitorThread::usn_results, &mon, [&batches] { ++batches; }, Qt::DirectConnection);
        start_thread(&mon);
        const int top_fd = ::open(fs_encode(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QDeadlineTimer deadline(10000);
        // One probe file written again until a change is reported: the watches are in place.
        while (batches.load() == 0 && !deadline.hasExpired()) {
            make_raw(top_fd, "probe");
            QThread::msleep(20);
        }
        ASSERT_GT(batches.load(), 0);
        make_raw(top_fd, deep + "below/" + "live\xEF\xBB\xBF\xFF");
        ::close(top_fd);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored_paths(*store_, root) == find_paths(root); }, 10000))
            << "the change far down did not reach the index";
        mon.cancel();
        mon.wait();
    }
    // QTemporaryDir removes neither what lies past PATH_MAX nor names that
    // are not UTF-8; rm removes both.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), root});
}

} // namespace
