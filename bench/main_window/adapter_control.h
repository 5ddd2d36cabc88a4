#pragma once
// What the main window asks of the chip link form: connect the USB adapter,
// reset the periodic adapter check, and shut the adapter down at exit. The
// application hands the main window the chip link form through this narrow
// interface; tests hand it a recorder.
#include "bench/forms/qm_up.h"

namespace qm::bench {

class AdapterControl {
public:
    virtual ~AdapterControl() = default;
    virtual void USBConnect() = 0;
    virtual void ResetCheckTicks() = 0;
    virtual void ShutdownAdapter() = 0;
};

class QmUpAdapterControl final : public AdapterControl {
public:
    explicit QmUpAdapterControl(TQm_UP& up) : up_(up) {}
    void USBConnect() override { up_.USBConnect(); }
    void ResetCheckTicks() override { up_.ResetCheckTicks(); }
    void ShutdownAdapter() override { up_.ShutdownAdapter(); }

private:
    TQm_UP& up_;
};

} // namespace qm::bench
