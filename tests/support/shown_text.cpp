#include "support/shown_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace brindle::test {
namespace {

QString shown_as(const QString& text, Qt::TextFormat format)
{
    const bool markup = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!markup)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace

QString shown_text(const QLabel& label)
{
    return shown_as(label.text(), label.textFormat());
}

QString shown_text(const QMessageBox& box)
{
    return shown_as(box.text(), box.textFormat());
}

} // namespace brindle::test
