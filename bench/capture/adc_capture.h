#pragma once
// Collects a block of consecutive ADC conversion results for the noise
// analysis: single-channel captures over the RS232, Special or QM7200 link,
// and ADC-plus-temperature pairs over the QM7200 link. The analysis form
// calls it from its start handlers; the chip link and the form's controls are
// reached through two small interfaces so tests run it in virtual time.
#include "bench/core/bench_context.h"
#include "bench/core/bench_limits.h"
#include "bench/core/chip_definition.h"
#include "platform/zero_pages.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::bench {

// The chip-link operations a capture uses.
class AdcCaptureLink {
public:
    virtual ~AdcCaptureLink() = default;
    virtual bool ReadBytes(std::uint16_t address, std::uint16_t count) = 0;
    virtual bool WriteBytes(std::uint16_t address, std::uint16_t count) = 0;
    virtual std::uint8_t GetImage(int address) = 0;
    virtual void SetImage(int address, std::uint8_t value) = 0;
    virtual bool WriteByte(int address, std::uint8_t value) = 0;
    virtual bool EnterCmdMode() = 0;
    virtual bool LeaveCmdMode() = 0;
    virtual bool SendModeCommand(std::uint8_t mode) = 0;
    virtual std::uint8_t ReadAdcStream() = 0;
    virtual std::uint8_t WaitAdcReady(std::int32_t ms) = 0;
    virtual std::uint8_t ReadAdcData(std::uint8_t code, std::uint8_t value) = 0;
    virtual bool UsbWrite(int length) = 0;
    virtual bool UsbRead(int length) = 0;
    // The ADC panel's refresh from the image.
    virtual void DataUpdate() = 0;
    // False once a failed transfer has closed the adapter.
    virtual bool AdapterOpen() { return true; }
};

// The analysis form's controls as a capture touches them. Defaults do nothing.
class AdcCaptureView {
public:
    virtual ~AdcCaptureView() = default;
    virtual void clearCell(int /*index*/) {}
    virtual void setCell(int /*index*/, const std::string& /*text*/) {}
    virtual void setRowHeader(int /*row*/, const std::string& /*text*/) {}
    // The ADC panel's read button caption.
    virtual void setReadButtonCaption(const std::string& /*text*/) {}
    virtual void setGauge(int /*percent*/) {}
    virtual void setGaugeVisible(bool /*visible*/) {}
    virtual void ChartFun(int /*count*/) {}
    // The options form's optocoupler box.
    virtual bool photoChecked() const { return false; }
    virtual void setPhotoChecked(bool /*checked*/) {}
};

// Check boxes and the hidden threshold edit of the analysis form.
struct AdcCaptureOptions {
    bool FastRead = true;
    bool ChTemper = false;
    std::string SpikeText; // text of the threshold edit
};

inline constexpr char kReadButtonStop[] = "STOP";

class AdcCapture {
public:
    static constexpr int kKeptCapacity = kMaxSamples + 1;

    AdcCapture(BenchContext& context, AdcCaptureLink& link, AdcCaptureView& view);

    AdcCaptureOptions options;

    // Capture fields (the analysis form reads them after a capture).
    platform::ZeroPagesVector<double> KeptCodes = platform::ZeroPagesVector<double>(kKeptCapacity);
    platform::ZeroPagesVector<double> AdcCodes = platform::ZeroPagesVector<double>(kMaxSamples);
    platform::ZeroPagesVector<double> TempCodes = platform::ZeroPagesVector<double>(kMaxSamples);
    std::int32_t KeptCount = 0;
    bool Stopped = true;
    // The last capture ended because the chip or the adapter stopped
    // answering: whatever needs the chip next would only wait for it.
    bool LinkLost = false;
    std::int32_t TargetCount = 0;
    double SampleMean = 0;
    long double SampleVrms = 0;
    double AdcMean = 0;
    double TempMean = 0;
    long double AdcVrms = 0;
    long double TempVrms = 0;
    double ElapsedMs = 0;
    std::int32_t ShownCount = 0;
    std::int32_t SpikeThreshold = 0;
    std::array<std::uint8_t, 260> StageBuf{};

    // Whether a capture (pairs: `pair`) can run on the selected link: a
    // serial port is open, the adapter is, pairs are asked on the QM7200
    // link. When not, the user is told why and nothing changes.
    bool LinkReady(bool pair);
    // N single-channel samples over the selected link. True when they were
    // kept; false when stopped, the link failed, was busy or not ready
    // (nothing is changed in the last two cases). The caller clears Stopped
    // and KeptCount first.
    bool ReadADCALL();
    // N pairs of ADC and temperature readings over the QM7200 link; on any
    // other link nothing is captured and the user is told.
    bool ReadADCSH();

    // Sets Stopped; the running capture ends after its round.
    void stop() { Stopped = true; }

    // 24-bit two's complement of three bytes.
    static std::int32_t signed24(std::uint8_t high, std::uint8_t mid, std::uint8_t low);
    // code / divisor, truncated toward zero; a divisor not yet chosen (0 or
    // below) leaves the code as it is.
    static std::int32_t shifted(std::int32_t code, std::int32_t divisor);

private:
    bool linkReady(const LinkTurn& turn, bool pair);
    void begin();
    void keep(std::int32_t code, bool temperatureScale);
    void decodeLsbFirst(int count);
    bool rs232Round(const LinkTurn& turn);
    bool specialRound();
    bool qm7200Capture();
    // Marks the capture as ended by the link; false.
    bool lost();
    bool finish(bool streamOff, bool pair);
    void streamBit(bool on);
    void gauge();
    void endQm7200Stream();
    void status(int panel, const std::string& text);
    void pump();
    std::uint8_t fieldValue(AdcField f) const;
    // A close request ends the capture like the stop button, as a failure.
    bool targetReached() const { return KeptCount >= TargetCount || Stopped || context_.waits.closeRequested(); }

    // Serial helpers for the RS232 link.
    int queued();
    int waitQueued(int count, std::int64_t ms);
    void flushSerial();
    int readQueued(std::uint8_t* into, int limit);
    void noteErrors(bool reportOthers);
    bool sendByte(const LinkTurn& turn, std::uint8_t b);
    bool helloAck(const LinkTurn& turn, std::int64_t ms);

    BenchContext& context_;
    BenchState& state_;
    AdcCaptureLink& link_;
    AdcCaptureView& view_;
    std::int64_t startMs_ = 0;
    std::int64_t recordIndex_ = 0;
    double sum_ = 0;
    long double sumSquares_ = 0;
    double tempSum_ = 0;
    long double tempSumSquares_ = 0;
};

} // namespace qm::bench
