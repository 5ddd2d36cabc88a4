#pragma once
// What the chip link reads from the chip definition and hands to the panels
// and the analysis form, each behind a small interface the application wires
// to the real objects (tests use the plain implementations below).
#include <array>
#include <cstdint>
#include <string>

namespace qm::bench {

// The register bit fields the link itself uses.
enum class LinkField : std::uint8_t { CH, SDOH, ADCOH, ADCOM, ADCOL };
constexpr std::size_t kLinkFieldCount = 5;

struct LinkFieldDescriptor {
    std::uint16_t Address = 0;
    std::uint8_t Width = 0;
    std::uint8_t Shift = 0;
    std::uint8_t Value = 0;
    std::uint8_t Defined = 0;
};

class ChipLinkDefinitions {
public:
    virtual ~ChipLinkDefinitions() = default;
    virtual std::string productName() const = 0;
    virtual LinkFieldDescriptor field(LinkField which) const = 0;
    virtual void setFieldValue(LinkField which, std::uint8_t value) = 0;
};

class OwnedChipLinkDefinitions final : public ChipLinkDefinitions {
public:
    std::string productName() const override { return ProductName; }
    LinkFieldDescriptor field(LinkField which) const override { return fields[index(which)]; }
    void setFieldValue(LinkField which, std::uint8_t value) override { fields[index(which)].Value = value; }
    void define(LinkField which, std::uint16_t address, std::uint8_t width, std::uint8_t shift)
    {
        auto& f = fields[index(which)];
        f.Address = address;
        f.Width = width;
        f.Shift = shift;
        f.Defined = 1;
    }

    std::string ProductName;
    std::array<LinkFieldDescriptor, kLinkFieldCount> fields{};

private:
    static std::size_t index(LinkField which) { return static_cast<std::size_t>(which); }
};

// The ADC panel's result display and refresh.
class AdcResultSink {
public:
    virtual ~AdcResultSink() = default;
    // The result label TXADC.
    virtual void showAdcResult(const std::string& text) = 0;
    // Redraw the ADC panel from the image.
    virtual void refreshAdcPanel() = 0;
};

// The analysis form as the chip link sees it.
class AnalysisChartHook {
public:
    virtual ~AnalysisChartHook() = default;
    // Item of the ComFun choice: 0 "Scale", 1 "DMM", anything else neither.
    virtual int comFunChoice() const = 0;
    // Samples the form holds now.
    virtual int sampleCount() const = 0;
    virtual void ChartFun(int sampleCount) = 0;
};

} // namespace qm::bench
