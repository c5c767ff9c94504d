#include "brindle_cloud/cloud_fixture.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/fake_cloud_service.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/tutorial_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <optional>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::wait_for_cloud_workers;

namespace {

class TutorialDialogTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        cloud_.emplace();
    }
    void TearDown() override
    {
        if (dialog_)
            wait_for_cloud_workers(dialog_.get());
        dialog_.reset();
        cloud_.reset();
        CloudFixture::TearDown();
    }
    void open()
    {
        dialog_ = std::make_unique<TutorialDialog>();
        wait_for_cloud_workers(dialog_.get());
        QCoreApplication::sendPostedEvents();
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < dialog_->widgets().list->count(); ++i)
            out << dialog_->widgets().list->item(i)->text();
        return out;
    }
    QString shown() const { return dialog_->widgets().content->toPlainText(); }

    std::optional<test::FakeCloudService> cloud_;
    std::unique_ptr<TutorialDialog> dialog_;
};

TEST_F(TutorialDialogTest, BuiltInsFirstThenThePublishedOnes)
{
    cloud_->set_tutorials(Json::array({
        Json{{"title", "快速上手"}, {"content", "remote body"}},
        Json{{"content", "first untitled"}},
        Json{{"content", "second untitled"}},
        "not a tutorial",
        Json{{"title", "Remote Guide"}, {"content", "Hello World"}},
    }));
    open();
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("使用教程"));
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("快速上手"), QStringLiteral("数据备份与同步"), QStringLiteral("云服务中心"),
                           QStringLiteral("账号与密码（重要）"), QStringLiteral("检查更新与版本升级"),
                           QStringLiteral("快速上手"), QStringLiteral("教程"), QStringLiteral("教程"),
                           QStringLiteral("Remote Guide")}));
    EXPECT_EQ(dialog_->widgets().count_label->text(), QStringLiteral("共 9 条"));
    EXPECT_EQ(dialog_->widgets().list->currentRow(), 0);
    EXPECT_EQ(shown(), default_tutorials()[0].text);

    // Bodies are found by title: both "快速上手" rows show the built-in body,
    // both "教程" rows the first untitled one.
    dialog_->widgets().list->setCurrentRow(5);
    EXPECT_EQ(shown(), default_tutorials()[0].text);
    dialog_->widgets().list->setCurrentRow(7);
    EXPECT_EQ(shown(), QStringLiteral("first untitled"));
    dialog_->widgets().list->setCurrentRow(8);
    EXPECT_EQ(shown(), QStringLiteral("Hello World"));
}

TEST_F(TutorialDialogTest, SearchMatchesTitlesAndBodiesAndKeepsTheSelection)
{
    cloud_->set_tutorials(Json::array({Json{{"title", "Remote Guide"}, {"content", "Hello World"}}}));
    open();
    struct Case {
        QString text;
        int count;
    };
    const Case cases[] = {
        {QStringLiteral("   "), 6},          {QStringLiteral("WORLD"), 1},   {QStringLiteral("o w"), 1},
        {QStringLiteral("hello  world"), 0}, {QStringLiteral(" guide "), 1}, {QStringLiteral("云端"), 3},
    };
    for (const Case& c : cases) {
        dialog_->widgets().search->setText(c.text);
        EXPECT_EQ(dialog_->widgets().list->count(), c.count) << c.text.toStdString();
        EXPECT_EQ(dialog_->widgets().count_label->text(), QStringLiteral("共 %1 条").arg(c.count));
    }
    dialog_->widgets().search->setText(QStringLiteral(" 无此 内容 "));
    EXPECT_EQ(dialog_->widgets().list->count(), 0);
    EXPECT_EQ(dialog_->widgets().count_label->text(), QStringLiteral("共 0 条"));
    EXPECT_EQ(shown(), QStringLiteral("没有匹配「 无此 内容 」的教程。"));

    dialog_->widgets().search->clear();
    dialog_->widgets().list->setCurrentRow(1);
    dialog_->widgets().search->setText(QStringLiteral("备份"));
    ASSERT_NE(dialog_->widgets().list->currentItem(), nullptr);
    EXPECT_EQ(dialog_->widgets().list->currentItem()->text(), QStringLiteral("数据备份与同步"))
        << "still matches: kept";
    EXPECT_EQ(shown(), default_tutorials()[1].text);
    dialog_->widgets().search->setText(QStringLiteral("guide"));
    EXPECT_EQ(dialog_->widgets().list->currentRow(), 0);
    EXPECT_EQ(shown(), QStringLiteral("Hello World")) << "the first listed entry is shown";
}

TEST_F(TutorialDialogTest, WithoutTheServiceOnlyTheBuiltInsAreListed)
{
    cloud_->fail_action("tut_list", "backend_error", 500);
    open();
    EXPECT_EQ(dialog_->widgets().list->count(), 5);
    dialog_.reset();

    set_component_presence(false, true, true);
    const auto requests = cloud_->actions().size();
    open();
    EXPECT_EQ(dialog_->widgets().list->count(), 5);
    EXPECT_EQ(dialog_->widgets().count_label->text(), QStringLiteral("共 5 条"));
    EXPECT_EQ(cloud_->actions().size(), requests);
}

} // namespace
