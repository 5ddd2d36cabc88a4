/*
 * Creates the RAM panel window with its object name, title and size; DataUpdate ignores its
 * argument and changes nothing.
 */
#include "bench/core/ram_panel.h"

namespace qm::bench {

TQm_RAM::TQm_RAM(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("Qm_RAM"));
    setWindowTitle(QStringLiteral("記憶體"));
    resize(440, 420);
}

void TQm_RAM::DataUpdate(bool) {}

} // namespace qm::bench
