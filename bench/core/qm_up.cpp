/*
 * Constructs the uP Center window; its creation, tick reset, USB connect and adapter shutdown
 * handlers here do nothing.
 */
#include "bench/core/qm_up.h"

namespace qm::bench {

TQm_UP::TQm_UP(BenchContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    setWindowTitle(QStringLiteral("uP Center"));
}

void TQm_UP::FormCreate() {}
void TQm_UP::ResetCheckTicks() {}
void TQm_UP::USBConnect() {}
void TQm_UP::ShutdownAdapter() {}

} // namespace qm::bench
