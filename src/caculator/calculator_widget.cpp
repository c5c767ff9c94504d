#include "caculator/calculator_widget.h"

#include "Calendar/core/widgets/widget_style_sheet.h"
#include "caculator/calc_display.h"
#include "caculator/calc_display_fit.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brindle {

namespace calculator_widget_detail {

const QString kFontFamily = QStringLiteral("Microsoft YaHei");
// The display's style-sheet border, and the margin a line edit keeps on
// either side of its text.
constexpr int kDisplayBorderPx = 1;
constexpr int kLineEditInnerMarginPx = 2;

// The accent blue #409eff (2.8:1 under white, 2.5:1 on the light keys) and
// its hover #66b1ff, each a shade deeper, just enough to read at 3:1.
const QString kEqSheet =
    QStringLiteral("QPushButton{border:1px solid #3d97f4;border-radius:8px;background:#3d97f4;color:#fff;}"
                   "QPushButton:hover{background:#5898db;}");
const QString kOpSheet =
    QStringLiteral("QPushButton{border:1px solid #dcdfe6;border-radius:8px;background:#f4f4f5;color:#3788db;}"
                   "QPushButton:hover{background:#e9e9eb;}");
const QString kPlainSheet =
    QStringLiteral("QPushButton{border:1px solid #dcdfe6;border-radius:8px;background:#fff;color:#303133;}"
                   "QPushButton:hover{background:#f0f2f5;}");

// Halves go to the even neighbour.
int round_half_even(double v)
{
    return int(std::nearbyint(v));
}

} // namespace calculator_widget_detail

using namespace calculator_widget_detail;

// clang-format off
const CalculatorWidget::KeyDef CalculatorWidget::_SCI_DEFS[8] = {
    {"sin", "mono", "sin"},      {"cos", "mono", "cos"},      {"tan", "mono", "tan"}, {"π", "const", "pi"},
    {"logᵧX", "binary", "log"}, {"ʸ√X", "binary", "root"},  {"x^y", "binary", "pow"}, {"e", "const", "e"},
};
// clang-format on

// clang-format off
const CalculatorWidget::KeyDef CalculatorWidget::_NORM_DEFS[20] = {
    {"7", "dig", "7"},  {"8", "dig", "8"},  {"9", "dig", "9"}, {"÷", "op", "÷"},
    {"4", "dig", "4"},  {"5", "dig", "5"},  {"6", "dig", "6"}, {"×", "op", "×"},
    {"1", "dig", "1"},  {"2", "dig", "2"},  {"3", "dig", "3"}, {"-", "op", "-"},
    {"0", "dig", "0"},  {".", "dig", "."},  {"C", "clr", ""},  {"+", "op", "+"},
    {"(", "open", "("}, {")", "open", ")"}, {"⌫", "bsp", ""}, {"=", "eq", ""},
};
// clang-format on

CalculatorWidget::CalculatorWidget(QWidget* parent)
    : QWidget(parent), session_(
                           [this](const QString& text) {
                               if (display_)
                                   _fit_display_font(text);
                           },
                           [this](const QString& text) {
                               if (display_)
                                   display_->show_value(text, text);
                           })
{
    setFixedWidth(432);
    _build_ui();
}

QPushButton* CalculatorWidget::_mkbtn(const QString& label, const QString& kind)
{
    auto* b = new QPushButton(label);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(47);
    if (kind == QLatin1String("eq"))
        set_widget_style_sheet(b, kEqSheet);
    else if (kind == QLatin1String("op"))
        set_widget_style_sheet(b, kOpSheet);
    else
        set_widget_style_sheet(b, kPlainSheet);
    b->setFont(QFont(kFontFamily, 15));
    return b;
}

QPixmap CalculatorWidget::_make_root_pixmap()
{
    const QFont f_main(kFontFamily, 15);
    const QFontMetricsF fm_main(f_main);
    const double x_w = fm_main.horizontalAdvance(QStringLiteral("X"));
    const double x_h = fm_main.height();
    const QFont f_sup(kFontFamily, 10);
    const QFontMetricsF fm_sup(f_sup);
    const double y_w = fm_sup.horizontalAdvance(QStringLiteral("y"));

    const int h = round_half_even(x_h * 1.15);
    const double r_left = y_w + 2.0;
    const double top_y = h * 0.14;
    const double mid_y = h * 0.58;
    const double bot_y = h * 0.8;
    const double peak_x = r_left + 2.2 + 0.3 * h;
    const double x_left = peak_x + 3.0;
    const int w = round_half_even(x_left + x_w + 5.0);

    QPixmap pm(std::max(8, w), std::max(8, h));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(QStringLiteral("#303133")));
    pen.setWidthF(1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(QPointF(r_left, mid_y), QPointF(r_left + 2.2, bot_y));
    p.drawLine(QPointF(r_left + 2.2, bot_y), QPointF(peak_x, top_y));
    p.drawLine(QPointF(peak_x, top_y), QPointF(w - 2.0, top_y));
    p.setFont(f_main);
    p.drawText(QPointF(x_left, h - 2), QStringLiteral("X"));
    p.setFont(f_sup);
    p.drawText(QPointF(0, fm_sup.ascent()), QStringLiteral("y"));
    p.end();
    return pm;
}

void CalculatorWidget::connect_key(QPushButton* b, const QString& kind, const QString& arg)
{
    CalculatorSession* s = &session_;
    if (kind == QLatin1String("const"))
        connect(b, &QPushButton::clicked, this, [s, arg] { s->_push_const(arg); });
    else if (kind == QLatin1String("mono"))
        connect(b, &QPushButton::clicked, this, [s, arg] { s->_apply_mono(arg); });
    else if (kind == QLatin1String("binary"))
        connect(b, &QPushButton::clicked, this, [s, arg] { s->_apply_binary(arg); });
    else if (kind == QLatin1String("dig") || kind == QLatin1String("op"))
        connect(b, &QPushButton::clicked, this, [s, arg, kind] { s->_push(arg, kind); });
    else if (kind == QLatin1String("open"))
        connect(b, &QPushButton::clicked, this, [s, arg] { s->_op_open(arg); });
    else if (kind == QLatin1String("clr"))
        connect(b, &QPushButton::clicked, this, [s] { s->_clear(); });
    else if (kind == QLatin1String("bsp"))
        connect(b, &QPushButton::clicked, this, [s] { s->_backspace(); });
    else if (kind == QLatin1String("eq"))
        connect(b, &QPushButton::clicked, this, [s] { s->_equals(); });
}

void CalculatorWidget::_build_ui()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(12);

    display_ = new CalcDisplay;
    display_->setAlignment(Qt::AlignRight);
    display_->show_value(QStringLiteral("0"), QStringLiteral("0"));
    display_->setMinimumHeight(52);
    display_->setMaximumHeight(52);
    set_widget_style_sheet(display_,
                           QStringLiteral("QLineEdit{padding:6px 14px;border:1px solid #c0c4cc;"
                                          "border-radius:8px;background:#fafafa;color:#222;}"));
    display_->setFont(QFont(kFontFamily, kCalcDisplayBasePt));
    root->addWidget(display_);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int i = 0; i < 8; ++i) {
        const KeyDef& d = _SCI_DEFS[i];
        QPushButton* b = _mkbtn(QString::fromUtf8(d.label));
        if (QLatin1String(d.arg) == QLatin1String("root")) {
            b->setText(QString());
            const QPixmap pm = _make_root_pixmap();
            b->setIcon(QIcon(pm));
            b->setIconSize(pm.size());
        }
        connect_key(b, QString::fromUtf8(d.kind), QString::fromUtf8(d.arg));
        grid->addWidget(b, i / 4, i % 4);
    }
    for (int i = 0; i < 20; ++i) {
        const KeyDef& d = _NORM_DEFS[i];
        const QString kind = QString::fromUtf8(d.kind);
        QString style;
        if (kind == QLatin1String("op"))
            style = QStringLiteral("op");
        else if (kind == QLatin1String("eq") || kind == QLatin1String("clr") || kind == QLatin1String("bsp"))
            style = QStringLiteral("eq");
        QPushButton* b = _mkbtn(QString::fromUtf8(d.label), style);
        connect_key(b, kind, QString::fromUtf8(d.arg));
        grid->addWidget(b, i / 4 + 2, i % 4);
    }
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    root->addLayout(grid);
    setFocusPolicy(Qt::StrongFocus);
}

void CalculatorWidget::_refresh()
{
    session_._refresh();
}

void CalculatorWidget::_fit_display_font(const QString& text)
{
    if (!display_)
        return;
    const int available = display_->width() - 28;
    // Widths do not scale exactly with the point size: shrink until it fits
    // or the smallest size is reached.
    for (int step = 0; step < kCalcDisplayBasePt - kCalcDisplayMinPt + 1; ++step) {
        const int text_w = display_->fontMetrics().horizontalAdvance(text);
        const int need = calc_display_point_size(display_pt_, available, text_w);
        if (need == display_pt_)
            break;
        display_pt_ = need;
        QFont font = display_->font();
        font.setPointSize(need);
        display_->setFont(font);
    }
    // The line's text area is narrower than the font rule's width by its
    // border and the line edit's own inner margins.
    const int text_area = available - 2 * kDisplayBorderPx - 2 * kLineEditInnerMarginPx - 1;
    const QFontMetrics metrics = display_->fontMetrics();
    display_->show_value(
        text, metrics.horizontalAdvance(text) > text_area ? metrics.elidedText(text, Qt::ElideRight, text_area) : text);
}

void CalculatorWidget::keyPressEvent(QKeyEvent* ev)
{
    if (!session_.press_key(ev->text(), ev->key()))
        QWidget::keyPressEvent(ev);
}

void CalculatorWidget::showEvent(QShowEvent* ev)
{
    QWidget::showEvent(ev);
    _refresh();
}

} // namespace brindle

#include "moc_calculator_widget.cpp"
