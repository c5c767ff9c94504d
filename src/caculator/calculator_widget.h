#pragma once
// The scientific calculator: a read-only display line over a keypad of
// 7 rows x 4 equal columns (8 scientific keys, 20 main keys), 432 px wide,
// pixel sizes not scaled by DPI. The input logic and the evaluator live in
// CalculatorSession; this widget forwards keys and clicks to it and shows
// its display text, fitting the display font between 14 and 8 pt; a value
// too wide even at 8 pt shows its beginning and an ellipsis.
#include "caculator/calculator_session.h"

#include <QWidget>

class QPixmap;
class QPushButton;

namespace brindle {

class CalcDisplay;

class CalculatorWidget : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalculatorWidget)
public:
    struct KeyDef {
        const char* label;
        const char* kind;
        const char* arg;
    };
    static const KeyDef _SCI_DEFS[8];
    static const KeyDef _NORM_DEFS[20];

    explicit CalculatorWidget(QWidget* parent = nullptr);

    static QPixmap _make_root_pixmap();

    CalculatorSession& session() { return session_; }

    // The display and the point size its text is drawn at now, for onlookers.
    struct State {
        CalcDisplay* display = nullptr;
        int display_pt = 14;
    };
    State state() const { return {.display = display_, .display_pt = display_pt_}; }

protected:
    void keyPressEvent(QKeyEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

private:
    static QPushButton* _mkbtn(const QString& label, const QString& kind = QString());
    void _refresh();
    void _fit_display_font(const QString& text);
    void _build_ui();
    void connect_key(QPushButton* b, const QString& kind, const QString& arg);

    CalculatorSession session_;
    CalcDisplay* display_ = nullptr;
    int display_pt_ = 14;
};

} // namespace brindle
