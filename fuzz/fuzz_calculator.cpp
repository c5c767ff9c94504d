// The calculator: with an even first byte the rest is an expression as typed
// (display symbols included); with an odd one each byte is a key press or a
// button of the scientific panel on one session. An evaluation may fail only
// with CalcError, and never runs long (the run's time-out catches that).
#include "caculator/calc_error.h"
#include "caculator/calc_evaluate.h"
#include "caculator/calculator_session.h"

#include <Qt>

namespace {

void press(brindle::CalculatorSession& session, unsigned char b)
{
    switch (b) {
    case 's':
        session._apply_mono("sin");
        return;
    case 'c':
        session._apply_mono("cos");
        return;
    case 't':
        session._apply_mono("tan");
        return;
    case 'l':
        session._apply_binary("log");
        return;
    case 'r':
        session._apply_binary("root");
        return;
    case 'w':
        session._apply_binary("pow");
        return;
    case 'p':
        session._push_const("pi");
        return;
    case 'e':
        session._push_const("e");
        return;
    case '^':
        session._push("^", "op");
        return;
    case '%':
        session._push("%", "op");
        return;
    case '\n':
        session.press_key("\r", Qt::Key_Return);
        return;
    case '\b':
        session.press_key("\b", Qt::Key_Backspace);
        return;
    case 0x1b:
        session.press_key("\x1b", Qt::Key_Escape);
        return;
    default:
        session.press_key(QString(QChar(b)), 0);
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0) {
        try {
            brindle::calc_evaluate(
                QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
        } catch (const brindle::CalcError&) {
            // "错误" or "非法输入: …" on the display.
        }
        return 0;
    }
    brindle::CalculatorSession session;
    for (std::size_t i = 1; i < size; ++i)
        press(session, data[i]);
    return 0;
}
