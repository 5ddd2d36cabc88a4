/*
 * Creates the register panel window with its object name, title and size; DataUpdate ignores its
 * argument and changes nothing.
 */
#include "bench/core/register_panel.h"

namespace qm::bench {

TQm_Reg2::TQm_Reg2(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("Qm_Reg2"));
    setWindowTitle(QStringLiteral("暫存器"));
    resize(560, 460);
}

void TQm_Reg2::DataUpdate(bool) {}

} // namespace qm::bench
