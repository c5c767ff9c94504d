// Settings files are read through one memo with a size bound.
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/settings_file_read.h"
#include "Calendar/core/window_config.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

QStringList set_aside_copies(const TempDataDir& dir, const QString& name)
{
    return QDir(dir.path()).entryList({name + QStringLiteral(".corrupt-*")}, QDir::Files | QDir::System);
}

// Valid JSON just past the bound: an object with one long text.
QByteArray oversized_settings()
{
    QByteArray bytes("{\"window_alpha\": 3, \"pad\": \"");
    bytes.append(QByteArray(kSettingsFileMaxBytes, 'a'));
    bytes.append("\"}");
    return bytes;
}

} // namespace

// A settings file larger than any the program writes is not parsed: it counts
// as unreadable, so the stores start from their defaults and keep it aside
// before their first write.
TEST(SettingsFileRead, FilePastTheBoundIsKeptAsideLikeAnUnreadableOne)
{
    TempDataDir dir;
    const QByteArray big = oversized_settings();
    write_bytes(CONFIG_FILE(), big);
    write_bytes(WINDOW_CONFIG_FILE(), big);
    EXPECT_EQ(load_settings_json(CONFIG_FILE()).status, JsonLoadStatus::Unreadable);

    Config config;
    EXPECT_EQ(config.data, Config::default_table());
    config.set("window_alpha", 99);
    ASSERT_EQ(set_aside_copies(dir, "config.json").size(), 1);
    EXPECT_EQ(QFileInfo(dir.file(set_aside_copies(dir, "config.json").first())).size(), big.size());
    EXPECT_EQ(load_json(CONFIG_FILE())["window_alpha"], 99);

    WindowConfig window;
    EXPECT_EQ(window.data, Json::object());
    window.set_geometry(QByteArray("abc"));
    EXPECT_EQ(set_aside_copies(dir, "window_config.json").size(), 1);

    // Exactly at the bound is still read.
    QByteArray at_bound = big;
    at_bound.remove(40, big.size() - kSettingsFileMaxBytes);
    write_bytes(CONFIG_FILE(), at_bound);
    EXPECT_EQ(load_settings_json(CONFIG_FILE()).status, JsonLoadStatus::Ok);
}

// A file read while settled is answered from memory, but every change of it,
// in place and of the same length or by a rename, is seen by the next read.
TEST(SettingsFileRead, EveryChangeIsSeenAfterASettledRead)
{
    TempDataDir dir;
    const QString path = CONFIG_FILE();
    write_bytes(path, "{\"n\": 1}");
    QThread::msleep(2100);
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 1})"));
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 1})"));

    write_bytes(path, "{\"n\": 2}");
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 2})"));

    save_json(path, Json::parse(R"({"n": 3})"));
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 3})"));

    QFile::remove(path);
    EXPECT_EQ(load_settings_json(path).status, JsonLoadStatus::Missing);
}

// A settings file that is a link to a file outside the data folder is kept
// aside as the link itself; the linked file is neither copied nor written.
TEST(SettingsFileRead, UnreadableLinkIsKeptAsideAsTheLink)
{
    TempDataDir dir;
    QTemporaryDir outside;
    const QString foreign = outside.filePath("passwd");
    const QByteArray foreign_bytes("root:x:0:0:root:/root:/bin/bash\n");
    write_bytes(foreign, foreign_bytes);
    ASSERT_TRUE(QFile::link(foreign, CONFIG_FILE()));

    Config config;
    config.set("window_alpha", 99);
    const QStringList copies = set_aside_copies(dir, "config.json");
    ASSERT_EQ(copies.size(), 1);
    const QFileInfo copy(dir.file(copies.first()));
    EXPECT_TRUE(copy.isSymLink());
    EXPECT_EQ(copy.symLinkTarget(), foreign);
    EXPECT_EQ(read_bytes(foreign), foreign_bytes);
    EXPECT_FALSE(QFileInfo(CONFIG_FILE()).isSymLink());
    EXPECT_EQ(load_json(CONFIG_FILE())["window_alpha"], 99);
}
