#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/window_config.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

void store(const char* json_text)
{
    write_bytes(window_config_file(), QByteArray(json_text));
}

Json on_disk()
{
    return load_json(window_config_file());
}

} // namespace

TEST(WindowConfig, NoFileGivesEachGettersDefault)
{
    TempDataDir dir;
    WindowConfig wc;
    EXPECT_FALSE(wc.has_reminder_column_widths());
    EXPECT_EQ(wc.get_right_panel_width(), 400);
    EXPECT_EQ(wc.get_reminder_column_widths(), Json::array({120, 230, 200}));
    EXPECT_FALSE(wc.get_geometry().isValid());
    EXPECT_FALSE(wc.get_splitter_state().isValid());
    EXPECT_TRUE(wc.get_file_search_column_widths().is_null());
    EXPECT_FALSE(wc.get_file_search_manual_cols().has_value());
    EXPECT_TRUE(wc.get_file_search_sidebar_width().is_null());
    EXPECT_TRUE(wc.get_file_management_column_widths().is_null());
    EXPECT_FALSE(QFileInfo::exists(window_config_file()));
}

TEST(WindowConfig, GeometryAndSplitterStoreBase64)
{
    TempDataDir dir;
    WindowConfig wc;
    const QByteArray blob("\x01\xd9\xd0\xcb\x00\x03\xff", 7);

    wc.set_geometry(blob);
    EXPECT_EQ(on_disk()["geometry"], blob.toBase64().toStdString());
    EXPECT_EQ(wc.get_geometry().toByteArray(), blob);
    wc.set_geometry(QByteArray());
    EXPECT_TRUE(on_disk()["geometry"].is_null());
    EXPECT_FALSE(wc.get_geometry().isValid());

    wc.set_splitter_state(blob);
    EXPECT_EQ(WindowConfig().get_splitter_state().toByteArray(), blob);
    wc.set_splitter_state(QByteArray());
    EXPECT_EQ(on_disk()["splitter_state"], "");
    EXPECT_FALSE(wc.get_splitter_state().isValid());
    wc.set_splitter_state(std::nullopt);
    EXPECT_TRUE(on_disk()["splitter_state"].is_null());
}

TEST(WindowConfig, StoredValuesThatAreNotBase64Texts)
{
    TempDataDir dir;
    store(R"({"geometry": 5, "splitter_state": 5})");
    WindowConfig wc;
    EXPECT_EQ(wc.get_geometry(), QVariant::fromValue(qulonglong(5)));
    EXPECT_FALSE(wc.get_splitter_state().isValid());

    store(R"({"geometry": "", "splitter_state": ""})");
    wc.reload();
    EXPECT_EQ(wc.get_geometry(), QVariant(QString()));
    EXPECT_FALSE(wc.get_splitter_state().isValid());

    // Damaged Base64 restores nothing rather than garbage bytes.
    store(R"({"geometry": "@@not base64@@", "splitter_state": "###"})");
    wc.reload();
    EXPECT_FALSE(wc.get_geometry().isValid());
    EXPECT_FALSE(wc.get_splitter_state().isValid());
}

TEST(WindowConfig, UncheckedSettersStoreAsGiven)
{
    TempDataDir dir;
    store(R"({"unknown_member": {"x": [1]}})");
    WindowConfig wc;
    wc.set_right_panel_width(-7);
    wc.set_reminder_column_widths(Json::array({10, "a"}));
    EXPECT_EQ(wc.get_right_panel_width(), -7);
    EXPECT_EQ(wc.get_reminder_column_widths(), Json::array({10, "a"}));
    EXPECT_TRUE(wc.has_reminder_column_widths());
    const Json disk = on_disk();
    EXPECT_EQ(disk["unknown_member"], Json::parse(R"({"x": [1]})"));
    EXPECT_EQ(disk["right_panel_width"], -7);

    store(R"({"right_panel_width": null})");
    wc.reload();
    EXPECT_TRUE(wc.get_right_panel_width().is_null()); // a stored null is handed out
}

TEST(WindowConfig, SettersThatChangeNothingWriteNothing)
{
    TempDataDir dir;
    const QByteArray original = R"({"geometry": "AQI=", "splitter_state": "AwQ=", "right_panel_width": 380,
        "reminder_column_widths": [90, 150, 100], "file_search_column_widths": [100, 200, 300, 400],
        "file_search_manual_cols": [1], "file_search_sidebar_width": 210,
        "file_management_column_widths": [50, 60]})";
    store(original.constData());
    WindowConfig wc;
    wc.set_geometry(QByteArray("\x01\x02"));
    wc.set_splitter_state(QByteArray("\x03\x04"));
    wc.set_right_panel_width(380);
    wc.set_reminder_column_widths(Json::array({90, 150, 100}));
    wc.set_file_search_column_widths(Json::array({100, 200, 300, 400}), Json::array({1}));
    wc.set_file_search_sidebar_width(210);
    wc.set_file_management_column_widths(Json::array({50, 60}));
    EXPECT_EQ(read_bytes(window_config_file()), original);

    wc.set_reminder_column_widths(Json::array({90, 150, 101}));
    EXPECT_EQ(on_disk()["reminder_column_widths"], Json::array({90, 150, 101}));
}

TEST(WindowConfig, FileSearchColumnWidths)
{
    struct Case {
        const char* name;
        Json widths;
        Json manual;
        bool stored;
        Json manual_after; // file_search_manual_cols afterwards
    };
    const Json old_manual = Json::array({0});
    const Case cases[] = {
        {"valid with manual", {100, 200, 80, 120}, {2, 3}, true, {2, 3}},
        {"valid, manual not given", {100, 200, 80, 120}, nullptr, true, old_manual},
        {"manual converted", {100, 200, 80, 120}, {1.7, "3"}, true, {1, 3}},
        {"manual with a non-number", {100, 200, 80, 120}, {1, "abc"}, true, old_manual},
        {"manual not a list", {100, 200, 80, 120}, 4, true, old_manual},
        {"three widths", {100, 200, 80}, {2, 3}, false, old_manual},
        {"five widths", {100, 200, 80, 120, 5}, {2, 3}, false, old_manual},
        {"zero width", {100, 0, 80, 120}, {2, 3}, false, old_manual},
        {"negative width", {100, -5, 80, 120}, {2, 3}, false, old_manual},
        {"fractional width", {100, 200.5, 80, 120}, {2, 3}, false, old_manual},
        {"text width", {100, "200", 80, 120}, {2, 3}, false, old_manual},
        {"not a list", "100,200,80,120", {2, 3}, false, old_manual},
    };
    for (const Case& c : cases) {
        TempDataDir dir;
        store(R"({"file_search_manual_cols": [0]})");
        const QByteArray before = read_bytes(window_config_file());
        WindowConfig wc;
        wc.set_file_search_column_widths(c.widths, c.manual);
        if (c.stored) {
            EXPECT_EQ(on_disk()["file_search_column_widths"], c.widths) << c.name;
            EXPECT_EQ(wc.get_file_search_column_widths(), c.widths) << c.name;
        } else {
            EXPECT_EQ(read_bytes(window_config_file()), before) << c.name;
            EXPECT_TRUE(wc.get_file_search_column_widths().is_null()) << c.name;
        }
        EXPECT_EQ(on_disk()["file_search_manual_cols"], c.manual_after) << c.name;
        EXPECT_EQ(wc.get_file_search_manual_cols(), c.manual_after.get<std::vector<long long>>()) << c.name;
    }
}

TEST(WindowConfig, ManualColumnsAreReadAsIntegers)
{
    struct Case {
        const char* stored;
        std::optional<std::vector<long long>> expected;
    };
    const Case cases[] = {
        {R"([1.7, 3])", std::vector<long long>{1, 3}},
        {R"([-1.7, " 12 ", "+4", true])", std::vector<long long>{-1, 12, 4, 1}},
        {R"([])", std::vector<long long>{}},
        {R"([2, "x"])", std::nullopt},
        {R"([2, "1.5"])", std::nullopt},
        {R"([null])", std::nullopt},
        {R"([[1]])", std::nullopt},
        {R"(5)", std::nullopt},
        {R"("23")", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        TempDataDir dir;
        store((std::string(R"({"file_search_manual_cols": )") + c.stored + "}").c_str());
        EXPECT_EQ(WindowConfig().get_file_search_manual_cols(), c.expected) << c.stored;
    }
}

TEST(WindowConfig, ValidatedWidthSetters)
{
    TempDataDir dir;
    WindowConfig wc;
    for (const Json& refused : {Json(0), Json(-3), Json(1.5), Json("240"), Json(true), Json()})
        wc.set_file_search_sidebar_width(refused);
    for (const Json& refused :
         {Json::array({80}), Json::array({80, 0}), Json::array({80, 120.5}), Json::array(), Json(80), Json("80,120")})
        wc.set_file_management_column_widths(refused);
    EXPECT_FALSE(QFileInfo::exists(window_config_file()));
    EXPECT_TRUE(wc.get_file_search_sidebar_width().is_null());
    EXPECT_TRUE(wc.get_file_management_column_widths().is_null());

    wc.set_file_search_sidebar_width(240);
    wc.set_file_management_column_widths(Json::array({80, 120}));
    const Json disk = on_disk();
    EXPECT_EQ(disk["file_search_sidebar_width"], 240);
    EXPECT_EQ(disk["file_management_column_widths"], Json::array({80, 120}));
    EXPECT_EQ(wc.get_file_search_sidebar_width(), 240);
    EXPECT_EQ(wc.get_file_management_column_widths(), Json::array({80, 120}));
}

TEST(WindowConfig, UnreadableFileIsKeptAsideBeforeFirstOverwrite)
{
    for (const QByteArray& original : {QByteArray("{\"right_panel_width\": 3"), QByteArray("[300]")}) {
        TempDataDir dir;
        write_bytes(window_config_file(), original);
        WindowConfig wc;
        EXPECT_EQ(wc.get_right_panel_width(), 400);
        wc.set_right_panel_width(420);
        const QStringList copies =
            QDir(dir.path()).entryList({QStringLiteral("window_config.json.corrupt-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(read_bytes(dir.file(copies.first())), original);
        EXPECT_EQ(on_disk(), Json({{"right_panel_width", 420}}));
    }
}

// A drag's write goes to the line of writes: one that fails there (a folder
// gone) leaves the caller and the value for this run alone.
TEST(WindowConfig, AFailedWriteLeavesTheValueForThisRun)
{
    TempDataDir dir;
    WindowConfig wc;
    set_data_dir_override(dir.path() + QStringLiteral("/gone"));
    EXPECT_NO_THROW(wc.set_right_panel_width(500));
    EXPECT_EQ(wc.get_right_panel_width(), 500);
    EXPECT_TRUE(wait_for_all_queued_writes(30000));
    EXPECT_FALSE(QFileInfo::exists(window_config_file()));
}

// The close stores several members in one write: while saves are held
// nothing reaches the file, their release writes every change at once, and a
// release with nothing changed writes nothing.
TEST(WindowConfig, HeldSavesAreWrittenTogetherOnRelease)
{
    TempDataDir dir;
    WindowConfig wc;
    wc.hold_saves();
    wc.set_geometry(QByteArray("geo"));
    wc.set_reminder_column_widths(Json::array({100, 200, 300}));
    wc.set_file_search_column_widths(Json::array({1, 2, 3, 4}));
    EXPECT_FALSE(QFileInfo::exists(window_config_file()));
    wc.release_saves();
    const Json saved = on_disk();
    EXPECT_EQ(saved["geometry"], QByteArray("geo").toBase64().toStdString());
    EXPECT_EQ(saved["reminder_column_widths"], Json::array({100, 200, 300}));
    EXPECT_EQ(saved["file_search_column_widths"], Json::array({1, 2, 3, 4}));

    QFile::remove(window_config_file());
    wc.hold_saves();
    wc.set_geometry(QByteArray("geo")); // the value it already holds
    wc.release_saves();
    EXPECT_FALSE(QFileInfo::exists(window_config_file()));
    wc.set_geometry(QByteArray("moved")); // no longer held: written at once
    EXPECT_EQ(on_disk()["geometry"], QByteArray("moved").toBase64().toStdString());
}
