#include "bench/step_tables/power_table_form.h"

#include <QStyle>

namespace qm::bench {

TFPower::TFPower(BenchContext& context, BenchForms& forms, QWidget* parent)
    : InstrumentStepForm(context, forms, QStringLiteral("PowerGd"), parent)
{
    setObjectName(QStringLiteral("FPower"));
    setWindowTitle(QStringLiteral("Power Supply"));
    PowerGd = grid_;
    // The calibrator's table opens at the top left; this one cascades below
    // and right of it, so that the calibrator's title bar stays in view.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight)
        + 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    move(step, step);
}

} // namespace qm::bench
