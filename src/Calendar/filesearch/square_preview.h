#pragma once
// The side bar's preview box: square, at least 200 px a side. Height for
// width alone does not hold in a stretch layout, so each resize pins the
// height to the width.
#include <QTextEdit>

namespace brindle {

class SquarePreview : public QTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SquarePreview)
public:
    static constexpr int _MIN = 200;

    explicit SquarePreview(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    void _sync_square();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool square_syncing_ = false;
};

} // namespace brindle
