#pragma once
// What a temperature run asks of the rest of the program, as two narrow
// interfaces: the chip link (adapter, reset, register writes) and the
// analysis form (trigger, wait, capture and what the capture left). The form
// wires them to TQm_UP and TAnxADC; tests put scripted ones in their place.
#include <cstdint>
#include <string>
#include <vector>

namespace qm::bench {

class TemperatureRunLink {
public:
    virtual ~TemperatureRunLink() = default;
    // The USB adapter itself is open (the target reset goes through it).
    virtual bool UsbAdapterOpen() const = 0;
    // The chip can be reached on the link in use: through the adapter, or
    // on the serial link through its port.
    virtual bool ChipReachable() const = 0;
    virtual int LinkKind() const = 0;
    virtual void CloseUsb() = 0;
    virtual void CheckUsb() = 0;
    virtual void ResetTarget() = 0;
    virtual bool ReadBytes(std::uint16_t address, std::uint16_t count) = 0;
    virtual bool WriteByte(int address, std::uint8_t value) = 0;
};

class TemperatureRunAnalysis {
public:
    virtual ~TemperatureRunAnalysis() = default;
    virtual void ClrTMP() = 0;
    virtual bool TMPTRIGER(int device) = 0;
    virtual void WaitTRIGER(int seconds) = 0;
    virtual bool CatchACDCOM(const std::string& refVoltText) = 0;
    virtual bool CatchACDCOMSH(const std::string& refVoltText) = 0;
    virtual int KeptCount() const = 0;
    virtual int SpikeThreshold() const = 0;
    virtual std::string GridCellText(int index) const = 0;
    // The reference-voltage edit and the capture button of the analysis form.
    virtual void SetRefVoltText(const std::string& text) = 0;
    virtual void SetCaptureButtonEnabled(bool enabled) = 0;
    // The two channels of the last alternating capture.
    virtual std::vector<double> AdcChannelSamples() const = 0;
    virtual std::vector<double> TempChannelSamples() const = 0;
};

} // namespace qm::bench
