#pragma once
// TWeightCAL, "Switch ADC Channel Test": holds the switched-channel step
// settings and keeps them in the step file; never shown.
#include "bench/core/bench_form.h"

#include <string>

namespace qm::bench {

class TWeightCAL : public BenchForm {
    Q_OBJECT
public:
    TWeightCAL(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);

    // Seam: reads the step file into the settings.
    virtual void LoadConfig(const std::string& fileName);
    // Seam: writes the settings to the step file.
    virtual void SaveConfig(const std::string& fileName);
};

} // namespace qm::bench
