#pragma once
// Reads a window the way a user sees it: grabs it, lays its see-through
// parts over a black and over a white desktop, and for every visible widget
// that shows text or an icon compares the colour it draws in with the pixels
// actually behind it.
#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

class QWidget;

namespace brindle::test {

struct ContrastFinding {
    QString widget; // object name, else class and text
    double ratio = 0;
    double needed = 0;
};

class ContrastProbe {
public:
    // Grabs `top` (a top-level window) once; see-through pixels are
    // composed over both desktops.
    explicit ContrastProbe(QWidget* top);

    // Every visible text or icon widget under `root` whose worst ratio is
    // below 3:1.
    std::vector<ContrastFinding> findings_under(QWidget* root) const;

private:
    // The ground behind `rect` (window coordinates) over the desktop of
    // image `which`: the most common colour there.
    QColor ground(int which, const QRect& rect) const;
    // The worst ratio of `ink` against the ground of `rect` on both desktops.
    double worst(const QColor& ink, const QRect& rect) const;
    // The colour the text in `local` (w's coordinates) is drawn in, read
    // from its pixels: for texts whose colour no palette reports.
    static QColor drawn_ink(QWidget* w, const QRect& local);
    // The same, read from `big`, the widget drawn at four times its size.
    static QColor ink_in(const QImage& big, const QRect& local);
    void check(QWidget* w, std::vector<ContrastFinding>& out) const;

    QWidget* top_;
    QImage over_[2]; // over black, over white
};

} // namespace brindle::test
