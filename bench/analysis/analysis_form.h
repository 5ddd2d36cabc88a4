#pragma once
// TAnxADC, the ADC noise analysis form "Analyse ADC": the user picks the
// sample count, the resolution, the reference voltage, the averaging and the
// channel, starts a capture, reads six figures, views the samples as a grid
// of 16 a row or as a time-domain chart, and exports them to a CSV file. The
// temperature test runs the same captures without showing the form.
#include "bench/forms/bench_form.h"
#include "bench/link/chip_link_services.h"
#include "bench/capture/adc_capture.h"
#include "bench/capture/noise_figures.h"

#include <cstdint>
#include <memory>
#include <span>

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::bench {

struct QmSettings;
class SampleGrid;
class TimeChart;

inline constexpr char kChartTitle[] = "Time Domain";
inline constexpr char kChartBottomTitle[] = "Time  ms";
inline constexpr char kChartLeftTitle[] = "Degree";
inline constexpr char kShowChartCaption[] = "Chang to Chart";
inline constexpr char kShowValuesCaption[] = "Chang to vaule";

class TAnxADC : public BenchForm, private AdcCaptureView, public AnalysisChartHook {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 714;
    static constexpr int kMinHeight = 277;

    TAnxADC(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TAnxADC() override;

    void FormCreate() override;
    void FormClose() override;
    void FormResize();

    // Handlers of the controls.
    void NPointIndexChange();
    void TXScaleChange();
    // "Sample Point" shows the item of the sample count in use (start-up
    // keeps the count between 256 and 65536 whatever the settings held).
    void ShowSampleCountInUse();
    void CatchADCClick();
    void BADCClick();
    void ShowChartClick();
    void SaveDataClick();
    void CMAVRChange();

    // Draws the first n raw codes against time.
    void ChartFun(int n) override;

    // The captures with statistics; the figures land in the panels and the
    // result slots. Always true (a failed capture still gets its figures).
    bool CatchACDCOM(const QString& refVoltText);
    bool CatchACDCOMSH(const QString& refVoltText);
    // Block averaging of the last capture with the "Avr. Times" factor.
    void ReCalADC();
    // The analog gain in front of the converter.
    double GetGain();

    // The export.
    void SaveOut();
    // Writes the export file; false (and a message box) when it cannot.
    bool SAVECOM(const QString& fileName);

    // Services the temperature test runs the form with, without showing it.
    // Empties grid cells 0 to N - 1 and zeroes the raw codes.
    void ClrTMP();
    // Sets bit 2 of register 240 (read, OR 0x04, write); true when written.
    bool TMPTRIGER(int device);
    // Pumps events for more than the given seconds, showing the elapsed
    // seconds in status panel 2.
    void WaitTRIGER(int seconds);

    // State of the last capture the temperature test reads.
    std::int32_t KeptCount() const;
    std::int32_t SpikeThreshold() const;
    // Text of grid cell `index` (16 cells a row, row-major), "" when empty.
    QString GridCellText(int index) const;

    // The settings file's groups 4, 5, 7, 9, 11, 12 and 14.
    void ApplySettings(const QmSettings& settings);
    void CollectSettings(QmSettings& settings) const;

    // AnalysisChartHook (the chip link's register writes and 100 ms tick).
    int comFunChoice() const override;
    int sampleCount() const override;

    bool Stopped() const { return capture_.Stopped; }
    AdcCapture& Capture() { return capture_; }
    // The two channels of the last pair capture, KeptCount values each.
    std::vector<double> AdcChannelSamples() const { return pairChannel(capture_.AdcCodes); }
    std::vector<double> TempChannelSamples() const { return pairChannel(capture_.TempCodes); }
    std::int32_t ShownCount() const { return capture_.ShownCount; }
    bool ChartShown() const;
    int CalReference = 500000; // group 7: calibration reference value
    int CalReading = 50000;    // and calibration reading

    // Visible controls.
    QComboBox* NPointIndex = nullptr;
    QComboBox* TXScale = nullptr;
    QPushButton* CatchADC = nullptr;
    // "ADC-Temp", disabled by the temperature test while it triggers.
    QPushButton* BADC = nullptr;
    QPushButton* SaveData = nullptr;
    QPushButton* ShowChart = nullptr;
    // Reference voltage in volts, read and set by the temperature test.
    QLineEdit* EREFV = nullptr;
    QComboBox* CMAVR = nullptr;
    QCheckBox* ChTemper = nullptr;
    QCheckBox* FastRead = nullptr;
    QLabel* TXENOB = nullptr;
    QLabel* TXVRMS = nullptr;
    QLabel* TXNFREE = nullptr;
    QLabel* TXOffset = nullptr;
    QLabel* TXVPP = nullptr;
    QLabel* TXNrms = nullptr;
    QWidget* MainPanel = nullptr;
    SampleGrid* MemoryF = nullptr;
    TimeChart* Chart1 = nullptr;
    // Hidden controls that carry state.
    QLineEdit* EGv = nullptr;
    QComboBox* CFunADC = nullptr;
    QComboBox* ComFun = nullptr;

protected:
    void BuildShownParts() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FormCaptureLink;

    // AdcCaptureView
    void clearCell(int index) override;
    void setCell(int index, const std::string& text) override;
    void setRowHeader(int row, const std::string& text) override;
    void setReadButtonCaption(const std::string& text) override;
    void setGauge(int percent) override;
    void setGaugeVisible(bool visible) override;
    bool photoChecked() const override;
    void setPhotoChecked(bool checked) override;

    void buildControls();
    void prepareGrid(int rows);
    void clearPanels();
    void showFigures(const NoiseFigures& figures);
    // The scale of the figures; the gain read from the chip unless `askChip` is false.
    NoiseScale scaleFor(const QString& refVoltText, bool askChip = true);
    void startCapture(bool pair);
    void setRunControlsEnabled(bool enabled);
    void restoreIdle();
    void report(const QString& text);
    void setStatus(int panel, const std::string& text);

    std::unique_ptr<FormCaptureLink> link_;
    std::vector<double> pairChannel(std::span<const double> codes) const;

    AdcCapture capture_;
    bool lastWasPair_ = false;
};

} // namespace qm::bench
