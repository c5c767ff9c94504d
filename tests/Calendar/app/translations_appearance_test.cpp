// Qt's Chinese translations and the application's look.
#include "Calendar/app/app_appearance.h"
#include "Calendar/app/chinese_system_dates.h"
#include "Calendar/app/qt_translations.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

namespace brindle {
namespace {

const QString SYSTEM_DIR = QStringLiteral("/usr/share/qt6/translations");

// Installed translators are removed again, so other tests see Qt's defaults.
struct TranslatorsGuard {
    QList<QTranslator*> list_;
    ~TranslatorsGuard()
    {
        for (QTranslator* t : list_) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

// Sets the three variables for one case and puts the test process's own back.
class LocaleEnvGuard {
public:
    LocaleEnvGuard()
    {
        for (const char* name : NAMES)
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~LocaleEnvGuard()
    {
        for (const Saved& s : saved_)
            s.set ? qputenv(s.name, s.value) : qunsetenv(s.name);
    }
    static void set(const char* name, const char* value) { value ? qputenv(name, value) : qunsetenv(name); }
    static constexpr const char* NAMES[] = {"LC_ALL", "LC_TIME", "LANG"};

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

TEST(ChineseSystemDates, TimeCategoryPointsAtChineseAndOtherCategoriesKeepTheSession)
{
    struct Case {
        const char* all;
        const char* time;
        const char* lang;
        const char* want_all;
        const char* want_time;
        const char* want_lang;
    } const cases[] = {
        {nullptr, nullptr, "C.UTF-8", nullptr, "zh_CN.UTF-8", "C.UTF-8"},
        {nullptr, nullptr, nullptr, nullptr, "zh_CN.UTF-8", nullptr},
        {nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", nullptr, "zh_CN.UTF-8", "zh_CN.UTF-8"},
        {"en_US.UTF-8", nullptr, "de_DE.UTF-8", nullptr, "zh_CN.UTF-8", "en_US.UTF-8"},
        // Already Chinese: nothing is touched.
        {"zh_TW.UTF-8", nullptr, "C", "zh_TW.UTF-8", nullptr, "C"},
        {nullptr, nullptr, "zh_CN.GB18030", nullptr, nullptr, "zh_CN.GB18030"},
        {nullptr, "zh_HK.UTF-8", "C", nullptr, "zh_HK.UTF-8", "C"},
    };
    for (const Case& c : cases) {
        LocaleEnvGuard guard;
        LocaleEnvGuard::set("LC_ALL", c.all);
        LocaleEnvGuard::set("LC_TIME", c.time);
        LocaleEnvGuard::set("LANG", c.lang);
        prefer_chinese_system_dates();
        const auto value = [](const char* name) {
            return qEnvironmentVariableIsSet(name) ? qgetenv(name).toStdString() : std::string("<unset>");
        };
        const auto want = [](const char* v) { return v ? std::string(v) : std::string("<unset>"); };
        const std::string label = std::string("LC_ALL=") + want(c.all) + " LC_TIME=" + want(c.time);
        EXPECT_EQ(value("LC_ALL"), want(c.want_all)) << label;
        EXPECT_EQ(value("LC_TIME"), want(c.want_time)) << label;
        EXPECT_EQ(value("LANG"), want(c.want_lang)) << label;
    }
}

TEST(QtTranslations, CandidateFoldersHaveNoBlanksOrRepeats)
{
    const QStringList dirs = _qt_translation_dirs();
    ASSERT_FALSE(dirs.isEmpty());
    EXPECT_EQ(dirs.first(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    EXPECT_EQ(dirs.size(), QSet<QString>(dirs.begin(), dirs.end()).size());
    EXPECT_FALSE(dirs.contains(QString()));
    EXPECT_TRUE(dirs.contains(QCoreApplication::applicationDirPath() + "/Qt6/translations"));
}

TEST(QtTranslations, StandardButtonsAndContextMenusBecomeChinese)
{
    ASSERT_TRUE(QFile::exists(SYSTEM_DIR + "/qtbase_zh_CN.qm")) << "qt6-translations-l10n is missing";
    TranslatorsGuard g;
    g.list_ = _install_qt_translations(qApp, _qt_translation_dirs());
    ASSERT_EQ(g.list_.size(), 2);

    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_TRUE(texts.join("|").contains(QStringLiteral("复制"))) << texts.join("|").toStdString();
}

TEST(QtTranslations, DamagedHigherFolderFallsBackToTheNextAndOnlyPresentFilesLoad)
{
    QTemporaryDir bad, only_base;
    test::write_bytes(bad.filePath("qt_zh_CN.qm"), "not a translation file");
    QFile::copy(SYSTEM_DIR + "/qtbase_zh_CN.qm", only_base.filePath("qtbase_zh_CN.qm"));
    {
        TranslatorsGuard g;
        g.list_ = _install_qt_translations(qApp, {bad.path(), SYSTEM_DIR});
        ASSERT_EQ(g.list_.size(), 2);
        EXPECT_EQ(g.list_[0]->filePath(), SYSTEM_DIR + "/qt_zh_CN.qm");
        EXPECT_EQ(g.list_[1]->filePath(), SYSTEM_DIR + "/qtbase_zh_CN.qm");
    }
    {
        TranslatorsGuard g;
        g.list_ = _install_qt_translations(qApp, {only_base.path()});
        ASSERT_EQ(g.list_.size(), 1);
        EXPECT_EQ(g.list_[0]->filePath(), only_base.filePath("qtbase_zh_CN.qm"));
    }
}

TEST(QtTranslations, TraceLineFormat)
{
    TranslatorsGuard g;
    g.list_ = _install_qt_translations(qApp, {SYSTEM_DIR});
    EXPECT_EQ(_i18n_trace_line(g.list_, {"/a", "/b"}),
              QStringLiteral("[i18n] 已装载翻译: ['qm', 'qm']；搜索目录: ['/a', '/b']"));
    EXPECT_EQ(_i18n_trace_line({}, {}), QStringLiteral("[i18n] 已装载翻译: []；搜索目录: []"));
}

// Runs the set-up afresh for one config.json and returns the application
// font; the application's look is restored afterwards.
QFont font_after_setup(const QByteArray& config_json)
{
    test::TempDataDir data;
    if (!config_json.isEmpty())
        test::write_bytes(data.file("config.json"), config_json);
    const QFont saved_font = QApplication::font();
    const QString saved_sheet = qApp->styleSheet();
    const QList<QTranslator*> before = qApp->findChildren<QTranslator*>();
    QApplication::setFont(QFont("Sans", 7));
    qApp->setProperty("_tip_patched", false);
    _setup_app_appearance(qApp);
    const QFont result = QApplication::font();
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        if (!before.contains(t)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    QApplication::setFont(saved_font);
    qApp->setStyleSheet(saved_sheet);
    return result;
}

TEST(AppAppearance, FontFromConfigWithItsFallbacks)
{
    struct Row {
        const char* config;
        const char* family;
        int size;
    };
    const std::vector<Row> rows = {
        {"", "Microsoft YaHei", 10},
        {R"({"status_font_family": "幼圆", "status_font_size": 12})", "幼圆", 12},
        {R"({"status_font_family": "", "status_font_size": 0})", "Microsoft YaHei", 10},
        {R"({"status_font_size": 11.8})", "Microsoft YaHei", 11},
        {R"({"status_font_size": "12"})", "Microsoft YaHei", 12},
        {R"({"status_font_size": "abc"})", "Sans", 7}, // unusable: the font stays
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.config);
        const QFont f = font_after_setup(r.config);
        EXPECT_EQ(f.family(), QString::fromUtf8(r.family));
        EXPECT_EQ(f.pointSize(), r.size);
    }
}

TEST(AppAppearance, RunsOncePerApplicationAndSetsTooltipAndMenuLook)
{
    test::TempDataDir data;
    const QString saved_sheet = qApp->styleSheet();
    qApp->setProperty("_tip_patched", false);
    _setup_app_appearance(qApp);
    const QString sheet = qApp->styleSheet();
    EXPECT_TRUE(sheet.contains("QToolTip{background-color:#ffffff;color:#000000;"));
    EXPECT_TRUE(sheet.endsWith(_MENU_CSS));
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipBase), QColor("#ffffff"));
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipText), QColor("#000000"));

    _setup_app_appearance(qApp); // second call: nothing changes
    EXPECT_EQ(qApp->styleSheet(), sheet);
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    qApp->setStyleSheet(saved_sheet);
}

} // namespace
} // namespace brindle
