#include "notepad/notepad_fixture.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/key_seal.h"
#include "notepad/note_record.h"
#include "support/held_line_disk.h"

#include <QFile>
#include <functional>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

namespace brindle {
namespace {

using test::NotepadFixture;

std::vector<qint64> ids_of(const Json& notes)
{
    std::vector<qint64> out;
    for (const Json& n : notes)
        out.push_back(note_id(n).value_or(-1));
    return out;
}

TEST(NotepadStoreRealBox, NotesOnDiskAreUnreadableWithoutTheKeyAndSurviveARestart)
{
    test::TempDataDir data;
    QTemporaryDir home;
    cloud::set_seal_master_key_path_override(home.filePath(QStringLiteral("seal.key")));
    cloud::reset_crypto_box();
    cloud::load_cloud_module();
    {
        NotepadManager store;
        ASSERT_TRUE(store.reload());
        ASSERT_TRUE(store.add_note(QStringLiteral("银行卡"), QStringLiteral("密码提示：生日倒序")));
    }
    const QByteArray bytes = test::read_bytes(notepad_file());
    EXPECT_FALSE(bytes.contains(QStringLiteral("银行卡").toUtf8()));
    EXPECT_FALSE(bytes.contains("title"));
    EXPECT_TRUE(bytes.startsWith("gAAAAA")); // a Fernet token

    NotepadManager restarted; // a new process with the same keys
    ASSERT_TRUE(restarted.reload());
    ASSERT_EQ(restarted.notes().size(), 1u);
    EXPECT_EQ(note_text(restarted.notes()[0], "content"), QStringLiteral("密码提示：生日倒序"));

    // Another machine's keys cannot open the file, and it stays untouched.
    test::FakeCryptoBox other;
    {
        test::ScopedCryptoBox installed(other);
        NotepadManager foreign;
        EXPECT_FALSE(foreign.reload());
        EXPECT_EQ(*foreign.load_error(),
                  QStringLiteral("本地记事本无法用当前账号解密：\n该数据可能由其他云端账号加密，或文件已损坏。"));
        EXPECT_FALSE(foreign.add_note(QStringLiteral("x"), QStringLiteral("y")));
        EXPECT_EQ(test::read_bytes(notepad_file()), bytes);
    }
    cloud::reset_crypto_box();
    cloud::set_seal_master_key_path_override(QString());
}

// Clearing a notebook that the keys in use cannot open keeps it; with the
// key that made it back in place, that copy holds every note again.
TEST(NotepadStoreRealBox, ClearingKeepsTheOldFileAndItsKeyOpensItAgain)
{
    test::TempDataDir data;
    QTemporaryDir home;
    cloud::set_seal_master_key_path_override(home.filePath(QStringLiteral("seal.key")));
    cloud::reset_crypto_box();
    cloud::load_cloud_module();
    cloud::crypto_box().bind_account_key(QStringLiteral("alice"), QStringLiteral("password1"));
    {
        NotepadManager store;
        ASSERT_TRUE(store.reload());
        ASSERT_TRUE(store.add_note(QStringLiteral("银行卡"), QStringLiteral("生日倒序")));
        ASSERT_TRUE(store.add_note(QStringLiteral("快递"), QStringLiteral("柜号 1234")));
    }
    const QByteArray notes_file = test::read_bytes(notepad_file());
    const QByteArray account_key_file = test::read_bytes(data.file(QStringLiteral(".cloud_dk")));

    // A damaged account key file: the next start cannot open the notes.
    test::write_bytes(data.file(QStringLiteral(".cloud_dk")), QByteArray(104, '\x01'));
    cloud::reset_crypto_box();
    NotepadManager store;
    ASSERT_FALSE(store.reload());
    EXPECT_EQ(notepad_disk_unreadable_cause(),
              QStringLiteral("账号密钥文件 .cloud_dk 已损坏，当前账号的密钥没有载入。"));
    const NotepadTakeOver cleared = store.take_over();
    ASSERT_EQ(cleared.err, std::nullopt);
    EXPECT_EQ(test::read_bytes(cleared.kept_copy), notes_file);
    EXPECT_TRUE(store.notes().empty());
    EXPECT_NE(test::read_bytes(notepad_file()), notes_file);

    // The original key back, the kept copy back as notepad.json.
    test::write_bytes(data.file(QStringLiteral(".cloud_dk")), account_key_file);
    cloud::reset_crypto_box();
    ASSERT_TRUE(QFile::remove(notepad_file()));
    ASSERT_TRUE(QFile::copy(cleared.kept_copy, notepad_file()));
    NotepadManager restored;
    ASSERT_TRUE(restored.reload());
    ASSERT_EQ(restored.notes().size(), 2u);
    EXPECT_EQ(note_text(restored.notes()[0], "content"), QStringLiteral("生日倒序"));
    EXPECT_EQ(note_text(restored.notes()[1], "title"), QStringLiteral("快递"));
    cloud::reset_crypto_box();
    cloud::set_seal_master_key_path_override(QString());
}

TEST_F(NotepadFixture, TakeOverWithoutACopyChangesNothing)
{
    test::write_bytes(notepad_file(), "someone else's notes");
    NotepadManager store(
        notepad_disk_read,
        [this](const Json& notes) {
            ++writes_;
            return notepad_disk_write(notes);
        },
        [] {
            return NotepadKeptCopy{QString(), QStringLiteral("无法另存原记事本文件（磁盘空间不足），记事本没有清空。")};
        });
    ASSERT_FALSE(store.reload());
    const NotepadTakeOver cleared = store.take_over();
    EXPECT_EQ(cleared.err, QStringLiteral("无法另存原记事本文件（磁盘空间不足），记事本没有清空。"));
    EXPECT_EQ(writes_, 0);
    EXPECT_TRUE(store.load_error()) << "still locked";
    EXPECT_EQ(test::read_bytes(notepad_file()), QByteArray("someone else's notes"));
}

// Each failed write names its own cause and says whether it may lie with
// the login or the encryption; a refusal without a write names the refusal.
TEST_F(NotepadFixture, SaveErrorTellsWhyTheLastWriteFailed)
{
    auto store = store_holding(R"([{"id": 1, "title": "a"}, {"id": 2, "locked": true}])");
    fail_writes_ = true;
    EXPECT_FALSE(store.delete_note(1));
    EXPECT_EQ(store.save_error(), QStringLiteral("保存记事本失败：磁盘已满"));
    EXPECT_FALSE(store.save_error_may_be_cipher());
    const struct {
        std::function<bool()> write;
        const char* why;
    } refusals[] = {
        {[&] { return store.update_note(2, parse(R"({"title": "x"})")); },
         "该记事已被加密，这里的修改没有保存；请解密后再编辑。"},
        {[&] { return store.update_note(9, parse(R"({"title": "x"})")); },
         "该记事已不在记事本中（已被删除），这里的修改没有保存。"},
        {[&] { return store.delete_note(9); }, "该记事已不在记事本中（已被删除），这里的修改没有保存。"},
        {[&] { return store.lock_note(2, QStringLiteral("pw")); }, "该记事已经加密。"},
        {[&] { return store.cancel_lock(1, QStringLiteral("pw")); }, "该记事没有加密。"},
    };
    for (const auto& r : refusals) {
        EXPECT_FALSE(r.write());
        EXPECT_EQ(store.save_error(), QString::fromUtf8(r.why));
        EXPECT_FALSE(store.save_error_may_be_cipher()) << r.why;
    }
    EXPECT_FALSE(store.add_note(QStringLiteral("b"), {}));
    EXPECT_EQ(store.save_error(), QStringLiteral("保存记事本失败：磁盘已满"));
    fail_writes_ = false;
    EXPECT_TRUE(store.update_note(1, parse(R"({"title": "b"})")));
    EXPECT_EQ(store.save_error(), std::nullopt);

    // The encryption box without a key: the cause may be the login.
    const auto device_key = box_.device_key_;
    box_.device_key_.reset();
    EXPECT_FALSE(store.update_note(1, parse(R"({"title": "c"})")));
    EXPECT_EQ(store.save_error(), QStringLiteral("保存记事本失败：加密密钥不可用，请重新登录后再试。"));
    EXPECT_TRUE(store.save_error_may_be_cipher());
    box_.device_key_ = device_key;

    test::write_bytes(notepad_file(), "not a token");
    ASSERT_FALSE(store.reload());
    EXPECT_FALSE(store.delete_note(1));
    EXPECT_EQ(store.save_error(), store.load_error()) << "a locked store names its load error";
    EXPECT_TRUE(store.save_error_may_be_cipher()) << "no key of this account opens it";
}

TEST_F(NotepadFixture, MissingOrBlankFileLoadsEmpty)
{
    auto store = make_store();
    EXPECT_TRUE(store.reload());
    EXPECT_TRUE(store.notes().empty());
    test::write_bytes(notepad_file(), " \r\n ");
    EXPECT_TRUE(store.reload());
    EXPECT_TRUE(store.notes().empty());
    EXPECT_EQ(writes_, 0);
}

TEST_F(NotepadFixture, LegacyPlainFileIsRewrittenEncrypted)
{
    test::write_bytes(notepad_file(), R"([{"id": 1, "title": "旧", "content": "明文"}])");
    auto store = make_store();
    ASSERT_TRUE(store.reload());
    EXPECT_EQ(writes_, 1);
    EXPECT_FALSE(test::read_bytes(notepad_file()).startsWith("["));
    EXPECT_EQ(notepad_disk_read().err, std::nullopt);

    // Without the box the plain file stays and still loads.
    test::write_bytes(notepad_file(), R"([{"id": 1, "title": "旧"}])");
    box_.library_present_ = false;
    ASSERT_TRUE(store.reload());
    EXPECT_TRUE(test::read_bytes(notepad_file()).startsWith("[{"));
}

TEST_F(NotepadFixture, FailedLoadRefusesEveryWriteUntilTakeOver)
{
    auto store = store_holding(R"([{"id": 4, "title": "kept"}])");
    test::write_bytes(notepad_file(), R"({"not": "a list"})");
    EXPECT_FALSE(store.reload());
    ASSERT_TRUE(store.load_error());
    EXPECT_EQ(store.notes().size(), 1u); // what was loaded before stays
    EXPECT_FALSE(store.add_note(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(store.add_notes_bulk({{QStringLiteral("a"), QStringLiteral("b"), {}}}), 0);
    EXPECT_FALSE(store.update_note(4, parse(R"({"title": "x"})")));
    EXPECT_FALSE(store.delete_note(4));
    EXPECT_FALSE(store.save());
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(test::read_bytes(notepad_file()), QByteArray(R"({"not": "a list"})"));

    const NotepadTakeOver cleared = store.take_over();
    EXPECT_EQ(cleared.err, std::nullopt);
    EXPECT_EQ(test::read_bytes(cleared.kept_copy), QByteArray(R"({"not": "a list"})"));
    EXPECT_TRUE(store.notes().empty());
    EXPECT_FALSE(store.load_error());
    const auto reread = notepad_disk_read();
    ASSERT_TRUE(reread.notes);
    EXPECT_TRUE(reread.notes->empty());
    EXPECT_EQ(reread.err, std::nullopt);
    EXPECT_TRUE(store.add_note(QStringLiteral("a"), QStringLiteral("b")));
}

TEST_F(NotepadFixture, LoadedIdsAreCompletedAndUnique)
{
    const struct {
        const char* file;
        std::vector<qint64> ids;
    } cases[] = {
        {R"([{"t": 1}, {"id": 5}, {"t": 2}])", {1, 5, 6}},
        {R"([{"id": 3}, {"t": 1}, {"id": 2}])", {3, 4, 2}},
        {R"([{"t": 1}, {"id": 1}])", {2, 1}},
        {R"([{"id": 2}, {"id": 2}, {"t": 1}])", {2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::write_bytes(notepad_file(), c.file);
        auto store = make_store();
        ASSERT_TRUE(store.reload());
        EXPECT_EQ(ids_of(store.notes()), c.ids);
    }
}

TEST_F(NotepadFixture, AddAssignsLargestPlusOneAndRollsBackOnFailure)
{
    auto store = make_store();
    ASSERT_TRUE(store.reload());
    const auto first = store.add_note(QStringLiteral("t"), QStringLiteral("c"));
    ASSERT_TRUE(first);
    EXPECT_EQ(note_id(*first), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(note_text(*first, "created"))
                    .hasMatch());
    store = store_holding(R"([{"id": 2}, {"id": 7}, {"id": 4}])");
    EXPECT_EQ(note_id(*store.add_note({}, {})), 8);
    EXPECT_TRUE(store.delete_note(8));
    EXPECT_EQ(note_id(*store.add_note({}, {})), 8);

    fail_writes_ = true;
    const Json before = store.notes();
    EXPECT_FALSE(store.add_note(QStringLiteral("x"), {}));
    EXPECT_EQ(store.notes(), before);
}

// On a disk that holds every write, a note saved goes on at once: the
// encrypted file is written off the asking thread and the saves land in the
// order asked. A failure of the disk is told when the write ends, and the
// list goes back to what the file holds.
TEST_F(NotepadFixture, ASaveLeavesTheThreadAndADiskFailureIsToldWhenItEnds)
{
    auto store = make_store();
    ASSERT_TRUE(store.reload());
    {
        test::HeldLineDisk disk;
        for (const char* title : {"一", "二", "三"})
            ASSERT_TRUE(store.add_note(QString::fromUtf8(title), QStringLiteral("c")));
        EXPECT_EQ(store.notes().size(), 3u);
        EXPECT_EQ(disk.written_on_this_thread(), 0);
        EXPECT_FALSE(QFile::exists(notepad_file())) << "the disk holds every write";
    }
    auto again = make_store();
    ASSERT_TRUE(again.reload());
    EXPECT_EQ(again.notes(), store.notes());

    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? ENOSPC : 0; });
    ASSERT_TRUE(store.add_note(QStringLiteral("四"), QStringLiteral("c")));
    std::optional<bool> written;
    store.when_written([&](bool ok) { written = ok; });
    EXPECT_FALSE(written.has_value()) << "the write is still on its way";
    ASSERT_TRUE(wait_for_all_queued_writes(30000));
    _set_atomic_write_fault({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 30000));
    EXPECT_FALSE(*written);
    EXPECT_EQ(store.save_error(),
              QStringLiteral("保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。"));
    EXPECT_EQ(store.notes(), again.notes());
    ASSERT_TRUE(again.reload());
    EXPECT_EQ(again.notes().size(), 3u);
}

TEST_F(NotepadFixture, BulkAddSkipsEmptyItemsAndSavesOnce)
{
    auto store = store_holding(R"([{"id": 1}, {"id": 2}])");
    const QString t = QStringLiteral("2020-01-01 08:00:00");
    EXPECT_EQ(store.add_notes_bulk(
                  {{QStringLiteral("A"), QStringLiteral("X"), {}}, {{}, {}, t}, {{}, QStringLiteral("Y"), t}}),
              2);
    EXPECT_EQ(writes_, 1);
    ASSERT_EQ(store.notes().size(), 4u);
    EXPECT_EQ(note_id(store.notes()[2]), 3);
    EXPECT_NE(note_text(store.notes()[2], "created"), t);
    EXPECT_EQ(note_id(store.notes()[3]), 4);
    EXPECT_EQ(note_text(store.notes()[3], "title"), QString());
    EXPECT_EQ(note_text(store.notes()[3], "created"), t);
    // Fields in the order every note is written.
    EXPECT_EQ(store.notes()[3].dump(),
              parse(R"({"id": 4, "title": "", "content": "Y", "created": "2020-01-01 08:00:00"})").dump());

    EXPECT_EQ(store.add_notes_bulk({{{}, {}, t}}), 0);
    EXPECT_EQ(writes_, 1);
    fail_writes_ = true;
    const Json before = store.notes();
    EXPECT_EQ(store.add_notes_bulk({{QStringLiteral("a"), {}, {}}, {QStringLiteral("b"), {}, {}}}), 0);
    EXPECT_EQ(store.notes(), before);
    // What the failed save undid is handed over once, for the caller to free.
    const Json dropped = store.take_dropped();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(note_text(dropped[1], "title"), QStringLiteral("b"));
    EXPECT_TRUE(store.take_dropped().is_null());
}

TEST_F(NotepadFixture, UpdateAndDeleteRestoreTheRecordWhenTheSaveFails)
{
    auto store =
        store_holding(R"([{"id": 1, "title": "a", "x": [1]}, {"id": 2, "title": "b"}, {"id": 3, "locked": true}])");
    EXPECT_FALSE(store.update_note(9, parse(R"({"title": "z"})")));
    EXPECT_FALSE(store.update_note(3, parse(R"({"content": "plain"})")));
    EXPECT_EQ(writes_, 0);

    fail_writes_ = true;
    const Json before = store.notes();
    EXPECT_FALSE(store.update_note(1, parse(R"({"title": "new", "added": 1})")));
    EXPECT_FALSE(store.delete_note(1));
    EXPECT_EQ(store.notes(), before);
    EXPECT_EQ(store.notes()[0].dump(), before[0].dump()); // field order too

    fail_writes_ = false;
    EXPECT_TRUE(store.update_note(2, parse(R"({"title": "B", "content": "c"})")));
    EXPECT_EQ(store.notes()[1].dump(), R"({"id":2,"title":"B","content":"c"})");
    EXPECT_TRUE(store.delete_note(1));
    EXPECT_EQ(ids_of(store.notes()), (std::vector<qint64>{2, 3}));
    NotepadManager reloaded;
    ASSERT_TRUE(reloaded.reload());
    EXPECT_EQ(reloaded.notes(), store.notes());
}

// While a worker copies the list (for an export) every write is refused with
// its own text, and none reaches the disk.
TEST_F(NotepadFixture, WritesWaitForACopyOfTheList)
{
    auto store = store_holding(R"([{"id": 1, "title": "a"}])");
    const auto lent = store.lend_for_copy();
    EXPECT_TRUE(store.list_in_use());
    EXPECT_FALSE(store.update_note(1, parse(R"({"title": "b"})")));
    ASSERT_TRUE(store.save_error());
    EXPECT_TRUE(store.save_error()->startsWith(QStringLiteral("记事本正在准备导出")))
        << store.save_error()->toStdString();
    EXPECT_FALSE(store.save_error_may_be_cipher());
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(*lent, parse(R"([{"id": 1, "title": "a"}])"));
    store.end_copy();
    EXPECT_TRUE(store.update_note(1, parse(R"({"title": "b"})")));
    EXPECT_EQ(writes_, 1);
}

// Several notes go with one save; a failed one puts each back in its place.
TEST_F(NotepadFixture, DeletingSeveralNotesSavesOnceAndRestoresTheirPlaces)
{
    auto store = store_holding(R"([{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}])");
    fail_writes_ = true;
    const Json before = store.notes();
    EXPECT_EQ(store.delete_notes({4, 1, 5}), 0);
    EXPECT_EQ(store.notes(), before);
    EXPECT_EQ(writes_, 1);

    fail_writes_ = false;
    EXPECT_EQ(store.delete_notes({9}), 0); // none of them left: nothing to save
    ASSERT_TRUE(store.save_error());
    EXPECT_TRUE(store.save_error()->startsWith(QStringLiteral("该记事已不在记事本中")));
    EXPECT_EQ(store.delete_notes({4, 9, 1, 5}), 3);
    EXPECT_EQ(writes_, 2);
    EXPECT_EQ(ids_of(store.notes()), (std::vector<qint64>{2, 3}));
    NotepadManager reloaded;
    ASSERT_TRUE(reloaded.reload());
    EXPECT_EQ(reloaded.notes(), store.notes());
}

} // namespace
} // namespace brindle
