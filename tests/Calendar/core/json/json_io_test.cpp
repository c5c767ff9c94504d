#include "Calendar/core/atomic_file.h"
#include "Calendar/core/json_depth.h"
#include "Calendar/core/json_io.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::TempDataDir;

namespace {

// Golden bytes made with an independent writer: Python's json module with
// indent 2 and CR LF line ends; compact forms with and without ensure_ascii.
struct GoldenCase {
    const char* name;
    const char* source;
    const char* file_form;
    const char* compact_form;
    const char* ascii_form;
};

const GoldenCase kGolden[] = {
    {"empty_array", "\x5b\x5d", "\x5b\x5d", "\x5b\x5d", "\x5b\x5d"},
    {"one_member", "\x7b\x22\x61\x22\x3a\x20\x31\x7d", "\x7b\x0d\x0a\x20\x20\x22\x61\x22\x3a\x20\x31\x0d\x0a\x7d",
     "\x7b\x22\x61\x22\x3a\x20\x31\x7d", "\x7b\x22\x61\x22\x3a\x20\x31\x7d"},
    {"nested_empties",
     "\x7b\x22\x78\x22\x3a\x20\x7b\x7d\x2c\x20\x22\x79\x22\x3a\x20\x5b\x5d\x2c\x20\x22\x7a\x22\x3a\x20\x5b\x7b\x7d\x2c"
     "\x20\x5b\x5d\x2c\x20\x7b\x22\x6b\x22\x3a\x20\x5b\x5d\x7d\x5d\x7d",
     "\x7b\x0d\x0a\x20\x20\x22\x78\x22\x3a\x20\x7b\x7d\x2c\x0d\x0a\x20\x20\x22\x79\x22\x3a\x20\x5b\x5d\x2c\x0d\x0a\x20"
     "\x20\x22\x7a\x22\x3a\x20\x5b\x0d\x0a\x20\x20\x20\x20\x7b\x7d\x2c\x0d\x0a\x20\x20\x20\x20\x5b\x5d\x2c\x0d\x0a\x20"
     "\x20\x20\x20\x7b\x0d\x0a\x20\x20\x20\x20\x20\x20\x22\x6b\x22\x3a\x20\x5b\x5d\x0d\x0a\x20\x20\x20\x20\x7d\x0d\x0a"
     "\x20\x20\x5d\x0d\x0a\x7d",
     "\x7b\x22\x78\x22\x3a\x20\x7b\x7d\x2c\x20\x22\x79\x22\x3a\x20\x5b\x5d\x2c\x20\x22\x7a\x22\x3a\x20\x5b\x7b\x7d\x2c"
     "\x20\x5b\x5d\x2c\x20\x7b\x22\x6b\x22\x3a\x20\x5b\x5d\x7d\x5d\x7d",
     "\x7b\x22\x78\x22\x3a\x20\x7b\x7d\x2c\x20\x22\x79\x22\x3a\x20\x5b\x5d\x2c\x20\x22\x7a\x22\x3a\x20\x5b\x7b\x7d\x2c"
     "\x20\x5b\x5d\x2c\x20\x7b\x22\x6b\x22\x3a\x20\x5b\x5d\x7d\x5d\x7d"},
    {"floats",
     "\x7b\x22\x6f\x6e\x65\x22\x3a\x20\x31\x2e\x30\x2c\x20\x22\x62\x69\x67\x22\x3a\x20\x31\x65\x2b\x31\x36\x2c\x20\x22"
     "\x73\x6d\x61\x6c\x6c\x22\x3a\x20\x31\x2e\x35\x65\x2d\x30\x37\x2c\x20\x22\x68\x61\x6c\x66\x22\x3a\x20\x30\x2e\x35"
     "\x2c\x20\x22\x6e\x65\x67\x22\x3a\x20\x2d\x32\x2e\x32\x35\x2c\x20\x22\x69\x6e\x74\x22\x3a\x20\x33\x7d",
     "\x7b\x0d\x0a\x20\x20\x22\x6f\x6e\x65\x22\x3a\x20\x31\x2e\x30\x2c\x0d\x0a\x20\x20\x22\x62\x69\x67\x22\x3a\x20\x31"
     "\x65\x2b\x31\x36\x2c\x0d\x0a\x20\x20\x22\x73\x6d\x61\x6c\x6c\x22\x3a\x20\x31\x2e\x35\x65\x2d\x30\x37\x2c\x0d\x0a"
     "\x20\x20\x22\x68\x61\x6c\x66\x22\x3a\x20\x30\x2e\x35\x2c\x0d\x0a\x20\x20\x22\x6e\x65\x67\x22\x3a\x20\x2d\x32\x2e"
     "\x32\x35\x2c\x0d\x0a\x20\x20\x22\x69\x6e\x74\x22\x3a\x20\x33\x0d\x0a\x7d",
     "\x7b\x22\x6f\x6e\x65\x22\x3a\x20\x31\x2e\x30\x2c\x20\x22\x62\x69\x67\x22\x3a\x20\x31\x65\x2b\x31\x36\x2c\x20\x22"
     "\x73\x6d\x61\x6c\x6c\x22\x3a\x20\x31\x2e\x35\x65\x2d\x30\x37\x2c\x20\x22\x68\x61\x6c\x66\x22\x3a\x20\x30\x2e\x35"
     "\x2c\x20\x22\x6e\x65\x67\x22\x3a\x20\x2d\x32\x2e\x32\x35\x2c\x20\x22\x69\x6e\x74\x22\x3a\x20\x33\x7d",
     "\x7b\x22\x6f\x6e\x65\x22\x3a\x20\x31\x2e\x30\x2c\x20\x22\x62\x69\x67\x22\x3a\x20\x31\x65\x2b\x31\x36\x2c\x20\x22"
     "\x73\x6d\x61\x6c\x6c\x22\x3a\x20\x31\x2e\x35\x65\x2d\x30\x37\x2c\x20\x22\x68\x61\x6c\x66\x22\x3a\x20\x30\x2e\x35"
     "\x2c\x20\x22\x6e\x65\x67\x22\x3a\x20\x2d\x32\x2e\x32\x35\x2c\x20\x22\x69\x6e\x74\x22\x3a\x20\x33\x7d"},
    {"chinese",
     "\x7b\x22\xe5\x90\x8d\xe7\xa7\xb0\x22\x3a\x20\x22\xe5\x85\x83\xe6\x97\xa6\x20\xe4\xbc\x91\xe6\x81\xaf\x22\x2c\x20"
     "\x22\x65\x6d\x6f\x6a\x69\x22\x3a\x20\x22\xf0\x9f\x98\x80\x22\x7d",
     "\x7b\x0d\x0a\x20\x20\x22\xe5\x90\x8d\xe7\xa7\xb0\x22\x3a\x20\x22\xe5\x85\x83\xe6\x97\xa6\x20\xe4\xbc\x91\xe6\x81"
     "\xaf\x22\x2c\x0d\x0a\x20\x20\x22\x65\x6d\x6f\x6a\x69\x22\x3a\x20\x22\xf0\x9f\x98\x80\x22\x0d\x0a\x7d",
     "\x7b\x22\xe5\x90\x8d\xe7\xa7\xb0\x22\x3a\x20\x22\xe5\x85\x83\xe6\x97\xa6\x20\xe4\xbc\x91\xe6\x81\xaf\x22\x2c\x20"
     "\x22\x65\x6d\x6f\x6a\x69\x22\x3a\x20\x22\xf0\x9f\x98\x80\x22\x7d",
     "\x7b\x22\x5c\x75\x35\x34\x30\x64\x5c\x75\x37\x39\x66\x30\x22\x3a\x20\x22\x5c\x75\x35\x31\x34\x33\x5c\x75\x36\x35"
     "\x65\x36\x20\x5c\x75\x34\x66\x31\x31\x5c\x75\x36\x30\x36\x66\x22\x2c\x20\x22\x65\x6d\x6f\x6a\x69\x22\x3a\x20\x22"
     "\x5c\x75\x64\x38\x33\x64\x5c\x75\x64\x65\x30\x30\x22\x7d"},
    {"controls",
     "\x7b\x22\x63\x22\x3a\x20\x22\x5c\x75\x30\x30\x30\x31\x5c\x75\x30\x30\x31\x66\x5c\x74\x5c\x6e\x5c\x72\x5c\x22\x5c"
     "\x5c\x2f\x7f\x22\x7d",
     "\x7b\x0d\x0a\x20\x20\x22\x63\x22\x3a\x20\x22\x5c\x75\x30\x30\x30\x31\x5c\x75\x30\x30\x31\x66\x5c\x74\x5c\x6e\x5c"
     "\x72\x5c\x22\x5c\x5c\x2f\x7f\x22\x0d\x0a\x7d",
     "\x7b\x22\x63\x22\x3a\x20\x22\x5c\x75\x30\x30\x30\x31\x5c\x75\x30\x30\x31\x66\x5c\x74\x5c\x6e\x5c\x72\x5c\x22\x5c"
     "\x5c\x2f\x7f\x22\x7d",
     "\x7b\x22\x63\x22\x3a\x20\x22\x5c\x75\x30\x30\x30\x31\x5c\x75\x30\x30\x31\x66\x5c\x74\x5c\x6e\x5c\x72\x5c\x22\x5c"
     "\x5c\x2f\x5c\x75\x30\x30\x37\x66\x22\x7d"},
    {"scalars",
     "\x5b\x74\x72\x75\x65\x2c\x20\x66\x61\x6c\x73\x65\x2c\x20\x6e\x75\x6c\x6c\x2c\x20\x22\x73\x22\x2c\x20\x30\x5d",
     "\x5b\x0d\x0a\x20\x20\x74\x72\x75\x65\x2c\x0d\x0a\x20\x20\x66\x61\x6c\x73\x65\x2c\x0d\x0a\x20\x20\x6e\x75\x6c\x6c"
     "\x2c\x0d\x0a\x20\x20\x22\x73\x22\x2c\x0d\x0a\x20\x20\x30\x0d\x0a\x5d",
     "\x5b\x74\x72\x75\x65\x2c\x20\x66\x61\x6c\x73\x65\x2c\x20\x6e\x75\x6c\x6c\x2c\x20\x22\x73\x22\x2c\x20\x30\x5d",
     "\x5b\x74\x72\x75\x65\x2c\x20\x66\x61\x6c\x73\x65\x2c\x20\x6e\x75\x6c\x6c\x2c\x20\x22\x73\x22\x2c\x20\x30\x5d"},
    {"order",
     "\x7b\x22\x7a\x22\x3a\x20\x31\x2c\x20\x22\x61\x22\x3a\x20\x32\x2c\x20\x22\x6d\x22\x3a\x20\x7b\x22\x62\x22\x3a\x20"
     "\x31\x2c\x20\x22\x61\x22\x3a\x20\x32\x7d\x7d",
     "\x7b\x0d\x0a\x20\x20\x22\x7a\x22\x3a\x20\x31\x2c\x0d\x0a\x20\x20\x22\x61\x22\x3a\x20\x32\x2c\x0d\x0a\x20\x20\x22"
     "\x6d\x22\x3a\x20\x7b\x0d\x0a\x20\x20\x20\x20\x22\x62\x22\x3a\x20\x31\x2c\x0d\x0a\x20\x20\x20\x20\x22\x61\x22\x3a"
     "\x20\x32\x0d\x0a\x20\x20\x7d\x0d\x0a\x7d",
     "\x7b\x22\x7a\x22\x3a\x20\x31\x2c\x20\x22\x61\x22\x3a\x20\x32\x2c\x20\x22\x6d\x22\x3a\x20\x7b\x22\x62\x22\x3a\x20"
     "\x31\x2c\x20\x22\x61\x22\x3a\x20\x32\x7d\x7d",
     "\x7b\x22\x7a\x22\x3a\x20\x31\x2c\x20\x22\x61\x22\x3a\x20\x32\x2c\x20\x22\x6d\x22\x3a\x20\x7b\x22\x62\x22\x3a\x20"
     "\x31\x2c\x20\x22\x61\x22\x3a\x20\x32\x7d\x7d"},
};

} // namespace

TEST(JsonWriter, MatchesGoldenBytes)
{
    for (const auto& c : kGolden) {
        SCOPED_TRACE(c.name);
        const Json value = Json::parse(c.source);
        EXPECT_EQ(dump_json(value), c.file_form);
        EXPECT_EQ(dump_json(value, JsonFormat::compact()), c.compact_form);
        EXPECT_EQ(dump_json(value, JsonFormat::compact(true)), c.ascii_form);
    }
}

TEST(JsonWriter, SaveWritesFileFormAndReadsBack)
{
    TempDataDir dir;
    const QString path = dir.file("tasks.json");
    save_json(path, Json::array());
    EXPECT_EQ(test::read_bytes(path), QByteArray("[]"));

    save_json(path, Json{{"a", 1}});
    EXPECT_EQ(test::read_bytes(path), QByteArray("{\r\n  \"a\": 1\r\n}"));

    const Json chinese = {{"name", "春节"}};
    save_json(path, chinese);
    EXPECT_TRUE(test::read_bytes(path).contains("春节"));
    EXPECT_EQ(load_json(path), chinese);
}

TEST(JsonWriter, SaveIntoRemovedFolderFailsWithoutRecreatingIt)
{
    TempDataDir dir;
    const QString sub = dir.file("gone");
    QDir().mkpath(sub);
    QDir(sub).removeRecursively();
    EXPECT_THROW(save_json(sub + "/tasks.json", Json::array()), std::runtime_error);
    EXPECT_FALSE(QDir(sub).exists());
}

TEST(JsonWriter, TextThatIsNotUtf8HasNoJsonForm)
{
    TempDataDir dir;
    EXPECT_THROW(save_json(dir.file("x.json"), Json(std::string("\xff\xfe"))), std::runtime_error);
}

TEST(JsonLoader, DefaultsFollowThePathSuffix)
{
    TempDataDir dir;
    EXPECT_EQ(load_json(dir.file("window_config.json")), Json::object());
    EXPECT_EQ(load_json(dir.file("cloud_config.json")), Json::object());
    EXPECT_EQ(load_json(dir.file("tasks.json")), Json::array());
    EXPECT_EQ(load_json(dir.file("Config.JSON")), Json::array());
}

TEST(JsonLoader, StoredTypeWinsOverDefaultType)
{
    TempDataDir dir;
    test::write_bytes(dir.file("config.json"), "[1, 2]");
    EXPECT_EQ(load_json(dir.file("config.json"), Json::object()), Json::parse("[1,2]"));
}

TEST(JsonLoader, UnreadableFilesYieldTheDefault)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated", "[{\"id\": 1, \"name\": \"a"},
        {"bom", "\xEF\xBB\xBF[1]"},
        {"gbk", "[\"\xB4\xBA\xBD\xDA\"]"}, // 春节 in GBK
        {"two values", "[1] [2]"},
    };
    TempDataDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file("tasks.json");
        test::write_bytes(path, c.bytes);
        const auto result = load_json_ex(path, Json::array());
        EXPECT_EQ(result.status, JsonLoadStatus::Unreadable);
        EXPECT_EQ(result.value, Json::array());
        EXPECT_EQ(test::read_bytes(path), c.bytes) << "the file stays unchanged";
    }
}

TEST(JsonLoader, AcceptsLfAndCrLf)
{
    TempDataDir dir;
    test::write_bytes(dir.file("a.json"), "{\n  \"k\": [1]\n}\n");
    test::write_bytes(dir.file("b.json"), "{\r\n  \"k\": [1]\r\n}");
    EXPECT_EQ(load_json(dir.file("a.json")), load_json(dir.file("b.json")));
    EXPECT_EQ(load_json_ex(dir.file("a.json"), Json()).status, JsonLoadStatus::Ok);
    EXPECT_EQ(load_json_ex(dir.file("none.json"), Json()).status, JsonLoadStatus::Missing);
}

TEST(JsonDepth, OutsideTextDeeperThanTheLimitIsRefusedAndTheWriterStopsToo)
{
    const auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    EXPECT_TRUE(parse_json_bytes(nested(kMaxJsonDepth)).has_value());
    EXPECT_FALSE(parse_json_bytes(nested(kMaxJsonDepth + 1)).has_value());
    EXPECT_FALSE(parse_json_bytes(nested(100000)).has_value());
    EXPECT_TRUE(parse_json_text(nested(100000)).is_discarded());
    // Brackets inside texts are not nesting.
    const std::string in_text = "[\"" + std::string(1000, '[') + "\\\"{\"]";
    EXPECT_FALSE(json_nesting_too_deep(in_text));
    EXPECT_TRUE(parse_json_bytes(in_text).has_value());

    Json deep = Json::array();
    for (int i = 0; i < kMaxJsonDepth; ++i)
        deep = Json::array({deep});
    EXPECT_THROW(dump_json(deep), std::runtime_error);
    EXPECT_NO_THROW(dump_json(deep[0]));
}

class AtomicWriteStepFails : public ::testing::TestWithParam<AtomicWriteStep> {
protected:
    void TearDown() override { _set_atomic_write_fault({}); }
};

TEST_P(AtomicWriteStepFails, TargetKeepsItsBytesAndNoTemporaryFileStays)
{
    TempDataDir dir;
    const QString path = dir.file("tasks.json");
    brindle::test::write_bytes(path, "old bytes");
    const AtomicWriteStep failing = GetParam();
    _set_atomic_write_fault([failing](AtomicWriteStep step) { return step == failing ? EIO : 0; });
    EXPECT_THROW(write_file_atomic(path, "new bytes"), std::runtime_error);
    EXPECT_EQ(brindle::test::read_bytes(path), "old bytes");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tasks.json"});

    _set_atomic_write_fault({});
    write_file_atomic(path, "new bytes");
    EXPECT_EQ(brindle::test::read_bytes(path), "new bytes");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tasks.json"});
}

TEST_P(AtomicWriteStepFails, TheUnflushedReplacementSkipsOnlyTheFlush)
{
    TempDataDir dir;
    const QString path = dir.file("startup.log");
    brindle::test::write_bytes(path, "old bytes");
    const AtomicWriteStep failing = GetParam();
    _set_atomic_write_fault([failing](AtomicWriteStep step) { return step == failing ? EIO : 0; });
    if (failing == AtomicWriteStep::sync) {
        replace_file_unflushed(path, "new bytes"); // never flushes, so never fails there
        EXPECT_EQ(brindle::test::read_bytes(path), "new bytes");
    } else {
        EXPECT_THROW(replace_file_unflushed(path, "new bytes"), std::runtime_error);
        EXPECT_EQ(brindle::test::read_bytes(path), "old bytes");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"startup.log"});
}

INSTANTIATE_TEST_SUITE_P(EachStep, AtomicWriteStepFails,
                         ::testing::Values(AtomicWriteStep::create, AtomicWriteStep::write, AtomicWriteStep::sync,
                                           AtomicWriteStep::close, AtomicWriteStep::rename));

TEST(AtomicWrite, StaleTemporaryFilesOfOurNamingAreRemoved)
{
    TempDataDir dir;
    // A file's time is the kernel's clock as of its last tick, which on an
    // older kernel can lie a few milliseconds before the precise time read
    // just before the file was written: the process began a moment earlier.
    const QDateTime start = QDateTime::currentDateTime().addMSecs(-500);
    const QStringList stale = {"tasks.json.tmp.4242.1a2b3c4d", "config.json.tmp.7.0"};
    const QStringList kept = {"tasks.json", "notes.tmp", "x.json.tmp.12.zz", "x.json.tmp.12.", "tmp.1.2"};
    for (const QString& name : stale + kept) {
        brindle::test::write_bytes(dir.file(name), "x");
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(start.addSecs(-60), QFileDevice::FileModificationTime));
    }
    // A save of this run in progress is younger than the process.
    brindle::test::write_bytes(dir.file("reminders.json.tmp.99.ff"), "x");

    EXPECT_EQ(remove_stale_temp_files(dir.path(), start), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    QStringList expected = kept + QStringList{"reminders.json.tmp.99.ff"};
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
}
