// The page's pure rules: default roots, folder lists, own folders, the
// query grammar, the settings file and the status lines.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "Calendar/filesearch/own_folders.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/filesearch/search_query.h"
#include "Calendar/filesearch/search_settings.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "Calendar/search_support/path_policy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {
namespace {

// Windows path rules over a made-up set of existing folders.
class WindowsForm : public ::testing::Test {
protected:
    void use_folders(QStringList folders)
    {
        for (QString& f : folders)
            f = f.toLower();
        PathPolicy::set_current(std::make_shared<PathPolicy>(PathForm::Windows, [folders](const QString& p) {
            QString k = p.toLower();
            k.replace(QLatin1Char('/'), QLatin1Char('\\'));
            return folders.contains(k);
        }));
    }
    void SetUp() override { use_folders({"c:\\", "d:\\", "c:\\work", "c:\\work\\keep"}); }
    void TearDown() override { PathPolicy::set_current(nullptr); }
};

TEST_F(WindowsForm, DefaultRootsFollowTheExclusionTable)
{
    struct Case {
        QStringList roots, excluded, includes, expected;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}, {"C:\\", "D:\\"}},
        {{}, {"C:\\"}, {"C:\\Work\\Keep"}, {"C:\\Work\\Keep", "D:\\"}},
        {{}, {"C:\\"}, {"C:\\Work\\Keep", "c:\\work\\keep\\"}, {"C:\\Work\\Keep", "D:\\"}},
        {{"C:\\", "C:\\Keep"}, {"C:\\"}, {"C:\\Keep"}, {"C:\\Keep"}},
        {{"D:\\Data"}, {"D:\\Data"}, {"D:\\Data\\Keep"}, {}},
        {{"C:\\Work\\Keep\\Sub"}, {"C:\\Work"}, {"C:\\Work\\Keep"}, {"C:\\Work\\Keep\\Sub"}},
        {{"D:\\"}, {"D:"}, {}, {}},
        {{" D: ", "C:\\Work\\", "c:/work"}, {}, {}, {"D:\\", "C:\\Work"}},
        {{"D:\\"}, {"D:\\Temp"}, {}, {"D:\\"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_default_search_roots(c.roots, c.excluded, c.includes), c.expected)
            << c.roots.join('|').toStdString();
}

TEST_F(WindowsForm, FolderListsNormaliseAndDropRepeats)
{
    EXPECT_EQ(_normalize_dir_list({"  ", "C:", "c:\\", "C:\\a\\.\\b\\..\\c\\", "c:/A/C", "\\\\srv\\share\\x\\"}),
              QStringList({"C:\\", "C:\\a\\c", "\\\\srv\\share\\x"}));
    EXPECT_TRUE(_within("c:\\work\\a", "c:\\work"));
    EXPECT_TRUE(_within("c:\\work\\a", "c:\\"));
    EXPECT_TRUE(_within("c:\\work\\a", "c:"));
    EXPECT_FALSE(_within("c:\\workshop", "c:\\work"));
}

TEST_F(WindowsForm, QueryWordsBecomeRootsOnlyForExistingAbsoluteFolders)
{
    const auto defaults = [] { return QStringList{"C:\\", "D:\\"}; };
    struct Case {
        QString text;
        QStringList roots, keywords;
    };
    const std::vector<Case> cases = {
        {"   ", {"C:\\", "D:\\"}, {}},
        {" C: ", {"C:\\"}, {}},
        {"C: report", {"C:\\"}, {"report"}},
        {"C: c:\\", {"C:\\"}, {}},
        {"C:\\Work c:/work", {"C:\\Work"}, {}},
        {"D:\\NoSuchFolder . .. dist report.docx",
         {"C:\\", "D:\\"},
         {"D:\\NoSuchFolder", ".", "..", "dist", "report.docx"}},
        {QStringLiteral("报告\u3000季度\t年度 报告"),
         {"C:\\", "D:\\"},
         {QStringLiteral("报告"), QStringLiteral("季度"), QStringLiteral("年度"), QStringLiteral("报告")}},
    };
    for (const Case& c : cases) {
        const ParsedQuery q = _parse_search_text(c.text, defaults);
        EXPECT_EQ(q.roots, c.roots) << c.text.toStdString();
        EXPECT_EQ(q.keywords, c.keywords) << c.text.toStdString();
    }
}

TEST_F(WindowsForm, DriveKeys)
{
    EXPECT_EQ(_fs_drive_of("d:\\data"), "D:");
    EXPECT_EQ(_fs_drive_of("c:"), "C:");
    EXPECT_EQ(_fs_drive_of("relative"), "C:");
    EXPECT_EQ(_fs_drive_of("\\"), "C:");
    EXPECT_EQ(_fs_drive_of("\\\\server\\share\\x"), "\\:");
}

TEST(HostForm, QueryRootsAreExistingAbsoluteFoldersComparedExactly)
{
    PathPolicy::set_current(nullptr);
    QTemporaryDir tree;
    ASSERT_TRUE(QDir(tree.path()).mkpath("Case/sub"));
    ASSERT_TRUE(QDir(tree.path()).mkpath("case"));
    const QString upper = tree.path() + "/Case";
    const QString lower = tree.path() + "/case";
    const ParsedQuery q = _parse_search_text(upper + "//sub/.. " + lower + " " + upper + "/ foo relative/dir",
                                             [] { return QStringList{"/"}; });
    // Two names that differ in case are two folders on this host.
    EXPECT_EQ(q.roots, QStringList({upper, lower}));
    EXPECT_EQ(q.keywords, QStringList({"foo", "relative/dir"}));
    EXPECT_EQ(_parse_search_text("/no/such/folder", [] { return QStringList{"/"}; }).roots, QStringList({"/"}));
}

class OwnFolders : public ::testing::Test {
protected:
    void SetUp() override { set_data_dir_override(data_.path()); }
    void TearDown() override { set_data_dir_override(QString()); }
    QTemporaryDir data_;
};

TEST_F(OwnFolders, DataAndIndexFoldersAreOwnAndAlwaysExcluded)
{
    const QString data = QDir(data_.path()).absolutePath();
    EXPECT_EQ(_fs_self_dirs(), QStringList({data, data + "/fsidx"}));
    EXPECT_TRUE(_fs_is_self_path(data));
    EXPECT_TRUE(_fs_is_self_path(data + "//fsidx/./fs_x.db"));
    EXPECT_FALSE(_fs_is_self_path(data + "2"));
    EXPECT_FALSE(_fs_is_self_path(""));
    // Case counts on this host: another spelling is another folder.
    EXPECT_FALSE(_fs_is_self_path(data.toUpper() + "/FSIDX"));
    EXPECT_EQ(_fs_excluded_all({}), QStringList({data, data + "/fsidx"}));
    EXPECT_EQ(_fs_excluded_all({"/tmp/x", data + "/fsidx/"}), QStringList({"/tmp/x", data + "/fsidx", data}));
}

TEST_F(OwnFolders, SettingsFileConversionsAndDefaults)
{
    const QString file = data_.path() + "/file_search_settings.json";
    SearchSettings none = _load_search_settings(file);
    EXPECT_TRUE(none.root_dirs.isEmpty());
    EXPECT_TRUE(none.show_all_files);
    EXPECT_EQ(none.type_filter, 0);
    EXPECT_EQ(none.max_display_rows, 1000);

    struct Case {
        const char* type_filter;
        int type;
        const char* rows;
        int max_rows;
    };
    const std::vector<Case> cases = {
        {"7", 0, "3000", 1000},     {"-1", 0, "\"2000\"", 2000}, {"\"3\"", 3, "5000.0", 5000}, {"2.9", 2, "null", 1000},
        {"true", 1, "\"x\"", 1000}, {"null", 0, "2000", 2000},   {"[1]", 0, "false", 1000}};
    for (const Case& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("{\"type_filter\": %1, \"max_display_rows\": %2, \"show_all_files\": 0, "
                               "\"root_dirs\": [\"/a/b/\", null, \"  \", \"/a/b\"], \"include_dirs\": 5}")
                    .arg(c.type_filter, c.rows)
                    .toUtf8());
        f.close();
        const SearchSettings s = _load_search_settings(file);
        EXPECT_EQ(s.type_filter, c.type) << c.type_filter;
        EXPECT_EQ(s.max_display_rows, c.max_rows) << c.rows;
        EXPECT_FALSE(s.show_all_files);
        EXPECT_EQ(s.root_dirs, QStringList({"/a/b"}));
        EXPECT_TRUE(s.include_dirs.isEmpty());
    }

    SearchSettings s;
    s.excluded_dirs = {"/x"};
    s.root_dirs = {QStringLiteral("/数据")};
    s.show_all_files = false;
    s.type_filter = 2;
    s.max_display_rows = 5000;
    _save_search_settings(file, s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("{\r\n  \"excluded_dirs\": [\r\n    \"/x\"\r\n  ],\r\n  \"include_dirs\": [],\r\n"
                             "  \"root_dirs\": [\r\n    \"/数据\"\r\n  ],\r\n  \"show_all_files\": false,\r\n"
                             "  \"type_filter\": 2,\r\n  \"max_display_rows\": 5000\r\n}"));
    const SearchSettings back = _load_search_settings(file);
    EXPECT_EQ(back.root_dirs, s.root_dirs);
    EXPECT_EQ(back.type_filter, 2);
}

TEST_F(WindowsForm, BareDriveInSettingsLoadsAsTheDriveRoot)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/s.json";
    save_json(file, Json::parse(R"({"root_dirs": ["C:"], "excluded_dirs": ["d:/temp/"]})"));
    const SearchSettings s = _load_search_settings(file);
    EXPECT_EQ(s.root_dirs, QStringList({"C:\\"}));
    EXPECT_EQ(s.excluded_dirs, QStringList({"d:\\temp"}));
}

TEST(StatusTexts, LinesOfTheSearchFlow)
{
    EXPECT_EQ(_build_progress_text(1234567, 12.34),
              QStringLiteral("正在构建索引… 已扫描 1,234,567 个文件，已用 12.3 秒"));
    EXPECT_EQ(_build_progress_text(999, 0.04), QStringLiteral("正在构建索引… 已扫描 999 个文件，已用 0.0 秒"));
    EXPECT_EQ(_interim_status_text(0), QStringLiteral("正在构建索引…已显示 0 条匹配结果（构建完成后自动补齐）"));
    EXPECT_EQ(_final_status_text(1500, 1000, _type_filter_hint(2), 3.456),
              QStringLiteral("搜索完成，共 1500 条结果（类型：图片）（索引构建耗时 3.46 秒）"
                             "（为保护内存仅显示前 1000 条，请用更精确的关键字缩小范围）"));
    EXPECT_EQ(_final_status_text(12, 12, _type_filter_hint(0), 0.0), QStringLiteral("搜索完成，共 12 条结果"));
    EXPECT_EQ(_refresh_done_text(1500, 1000, _type_filter_hint(2)),
              QStringLiteral("搜索完成(已更新)，共 1500 条结果（类型：图片）（仅显示前 1000 条）"));
    EXPECT_EQ(_refresh_done_text(0, 0, QString()), QStringLiteral("搜索完成(已更新)，共 0 条结果"));
    EXPECT_EQ(_type_filter_hint(6), QStringLiteral("（类型：PDF）"));
    EXPECT_EQ(_type_filter_hint(-1), QString());
    EXPECT_EQ(_type_filter_hint(7), QString());
}

} // namespace
} // namespace brindle
