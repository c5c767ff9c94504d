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
    void check(QWidget* w, std::vector<ContrastFinding>& out) const;

    // A ground's pixels counted by colour, 5 bits a channel, with their sums;
    // kept between reads so that a read clears only what it counted.
    struct GroundBucket {
        int n = 0;
        qint64 r = 0, g = 0, b = 0;
    };

    QWidget* top_;
    QImage over_[2]; // over black, over white
    mutable std::vector<GroundBucket> buckets_;
    mutable std::vector<int> counted_; // the buckets the read under way filled
};

} // namespace brindle::test
