#pragma once
// The failure of a workbook read or write; what() is the Chinese text for the
// user (UTF-8).
#include <QString>

#include <stdexcept>

namespace brindle {

class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) { }
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace brindle
