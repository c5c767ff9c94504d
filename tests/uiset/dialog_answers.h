#pragma once
// Scripted answers for every modal dialog the style settings open: colour
// dialogs take the next queued colour (an invalid one cancels), message boxes
// are recorded and answered with a button text, other dialogs go to a handler.
#include "Calendar/core/widgets/dialog_exec.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QMessageBox>
#include <QStringList>

#include <functional>

namespace brindle::test {

struct DialogAnswers {
    QList<QColor> colours_;
    QStringList boxes_; // "title|text" of each message box
    QString press_ = QStringLiteral("确定");
    std::function<void(QDialog&)> other_;

    DialogAnswers()
    {
        set_dialog_answer_hook([this](QDialog& d) {
            if (auto* cd = qobject_cast<QColorDialog*>(&d)) {
                const QColor c = colours_.isEmpty() ? QColor() : colours_.takeFirst();
                if (c.isValid()) {
                    cd->setCurrentColor(c);
                    cd->accept();
                } else {
                    cd->reject();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                boxes_ << box->windowTitle() + QLatin1Char('|') + box->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == press_) {
                        b->click();
                        return;
                    }
                box->buttons().first()->click();
            } else if (other_) {
                other_(d);
            } else {
                d.reject();
            }
        });
    }
    ~DialogAnswers() { set_dialog_answer_hook({}); }
};

} // namespace brindle::test
