#include "Calendar/core/widgets/dialog_enter_keys.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

using namespace brindle;

namespace {

// A shown dialog laid out as the program's are: a list, a form field, a
// button that removes something placed first (so Qt would make it the
// automatic default), a harmless "关闭" and the form's own button.
struct EnterDialog {
    QDialog dialog;
    QListWidget* list = new QListWidget;
    QLineEdit* field = new QLineEdit;
    QPushButton* remove = new QPushButton(QStringLiteral("删除"));
    QPushButton* close = new QPushButton(QStringLiteral("关闭"));
    QStringList effects;

    EnterDialog()
    {
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(field), static_cast<QWidget*>(remove),
                           static_cast<QWidget*>(close)})
            layout->addWidget(w);
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        list->setCurrentRow(1);
        QObject::connect(remove, &QPushButton::clicked, [this] { effects << QStringLiteral("删除"); });
        QObject::connect(close, &QPushButton::clicked, [this] { effects << QStringLiteral("关闭"); });
        QObject::connect(&dialog, &QDialog::finished, [this] { effects << QStringLiteral("closed"); });
        keep_enter_off({remove});
        enter_runs({list}, [this] { effects << QStringLiteral("list:") + list->currentItem()->text(); });
        enter_runs({field}, [this] { effects << QStringLiteral("form"); });
        dialog.show();
    }
};

TEST(DialogEnterKeys, EnterDoesTheFocusedWidgetsOwnActionAndNeverPressesARemovingButton)
{
    struct Case {
        const char* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList effects;
    };
    const Case cases[] = {
        {"list", Qt::Key_Return, {}, {QStringLiteral("list:b")}},
        {"list", Qt::Key_Enter, Qt::KeypadModifier, {QStringLiteral("list:b")}},
        {"field", Qt::Key_Return, {}, {QStringLiteral("form")}},
        {"remove", Qt::Key_Return, {}, {}},
        {"remove", Qt::Key_Enter, Qt::KeypadModifier, {}},
        {"remove", Qt::Key_Space, {}, {QStringLiteral("删除")}}, // the space bar still presses it
        {"close", Qt::Key_Return, {}, {QStringLiteral("关闭")}}, // a harmless button keeps its Enter
    };
    for (const Case& c : cases) {
        EnterDialog d;
        const std::map<QString, QWidget*> widgets = {
            {"list", d.list}, {"field", d.field}, {"remove", d.remove}, {"close", d.close}};
        QWidget* focus = widgets.at(QString::fromLatin1(c.focus));
        focus->setFocus();
        QTest::keyClick(focus, c.key, c.modifiers);
        EXPECT_EQ(d.effects, c.effects) << c.focus << " " << c.key;
        EXPECT_FALSE(d.remove->isDefault());
    }
}

} // namespace
