/*
 * Builds the hex keypad form as a tool window that stays above the other windows, named
 * QmPopSelHex and set in Times New Roman.
 */
#include "bench/core/hex_keypad.h"

namespace qm::bench {

TQmPopSelHex::TQmPopSelHex(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("QmPopSelHex"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setFont(QFont(QStringLiteral("Times New Roman")));
}

} // namespace qm::bench
