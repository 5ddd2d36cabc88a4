/*
 * Owns the temperature test's one-second Timer1, which calls Timer1Timer on each tick while it
 * runs, and the register-step table, sized at construction to the default 48 steps.
 */
#include "bench/measure/temperature_test_form.h"

#include <QTimer>

namespace qm::bench {

TTMP::TTMP(BenchContext& context, BenchForms& forms, QWidget* parent) : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("TMP"));
    setWindowTitle(QStringLiteral("Temperature Test"));
    resize(800, 560);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TTMP::Timer1Timer);
    RegSteps.Steps.resize(kDefaultRegisterSteps);
}

void TTMP::FormCreate()
{
    // The timer stays stopped after creation and after closing; only SetTimerEnabled(true) starts
    // it.
    SetTimerEnabled(false);
}

void TTMP::FormClose()
{
    SetTimerEnabled(false);
}

void TTMP::SetTimerEnabled(bool enabled)
{
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

bool TTMP::TimerEnabled() const
{
    // Reports whether the timer is running, not any stored flag.
    return Timer1->isActive();
}

void TTMP::Timer1Timer() {}

} // namespace qm::bench
