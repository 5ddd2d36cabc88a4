#pragma once
// TAnxADC, the ADC noise analysis form "Analyse ADC".
#include <cstdint>

#include <QString>

#include "bench/core/forms/bench_form.h"

class QLineEdit;
class QPushButton;

namespace qm::bench {

class TAnxADC : public BenchForm {
    Q_OBJECT
public:
    TAnxADC(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Services the temperature test runs the form with, without showing it.
    // Empties grid cells 0 to N - 1 and zeroes the raw codes.
    void ClrTMP();
    // Sets bit 2 of register 240 (read, OR 0x04, write); true when written.
    bool TMPTRIGER(int device);
    // Pumps events for more than the given seconds, showing the elapsed
    // seconds in status panel 2.
    void WaitTRIGER(int seconds);
    // The captures with statistics; the figures land in the result slots.
    bool CatchACDCOM(const QString& refVoltText);
    bool CatchACDCOMSH(const QString& refVoltText);

    // State of the last capture the temperature test reads.
    std::int32_t KeptCount() const;
    std::int32_t SpikeThreshold() const;
    // Text of grid cell `index` (16 cells a row, row-major), "" when empty.
    QString GridCellText(int index) const;

    // Reference voltage in volts, read and set by the temperature test.
    QLineEdit* EREFV = nullptr;
    // "ADC-Temp", disabled by the temperature test while it triggers.
    QPushButton* BADC = nullptr;
};

} // namespace qm::bench
