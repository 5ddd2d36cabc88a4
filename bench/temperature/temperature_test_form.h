#pragma once
// TTMP, the "Temperature Test" form: the plan of chamber temperatures, the
// register-step grid, the run buttons and the per-temperature result grid.
// The run itself is a TemperatureRun; this form gives it the plan and step
// tables, shows what it reports, and keeps the controls of the plan, the
// steps and the stability time disabled while one is in progress; the run
// choices (power delay, what is measured, the three boxes) stay open, and
// the run reads them afresh at every step. Its one-second timer repaints the result
// grid from the moment the main menu shows the form until the form closes.
#include "bench/files/settings_file.h"
#include "bench/files/step_table_records.h"
#include "bench/forms/bench_form.h"
#include "bench/forms/handler_guard.h"
#include "bench/temperature/temperature_run.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qm::platform {
class StringGrid;
} // namespace qm::platform

namespace qm::bench {

class TTMP : public BenchForm, public TemperatureRunView {
    Q_OBJECT
public:
    TTMP(BenchContext& context, BenchForms& forms, QWidget* parent = nullptr);
    ~TTMP() override;

    void FormCreate() override;
    // Stops the repaint timer.
    void FormClose() override;

    void SetTimerEnabled(bool enabled);
    bool TimerEnabled() const;
    // Repaints the result grid.
    virtual void Timer1Timer();

    // "SET": the plan from the count, the first temperature and the step.
    void TMPCNTSETClick();
    // The step-row count of EModenum; sizes the register-step grid and both
    // instrument step grids to it. Returns the count.
    int Modenum();
    // Enter in EModenum: Modenum, then the calibrator grid renumbered.
    void EModenumEnter();
    void TBgClick();
    void TTestClick();
    // "RUN" and "Stop" for the chamber; "Stop" also ends a run.
    void Button1Click();
    void Button2Click();
    void FlukeSTBYClick();
    void LK330mVClick();
    void LK3VClick();
    void LKENTERClick();
    void ENSaveClick();
    void TMPDataClick();

    // The register-step grid as the File menu saves and loads it, and the
    // result grid sized to its rows in use after a load.
    RegisterStepTable RegisterSteps() const;
    void ShowRegisterSteps(const RegisterStepTable& table);
    void SizeResultsToRegisterSteps();

    // Settings file group 13: the full-file box.
    void ApplySettings(const QmSettings& settings);
    void CollectSettings(QmSettings& settings) const;

    // The chip link and analysis services of the runs; tests script them.
    void UseRunServices(std::unique_ptr<TemperatureRunLink> link, std::unique_ptr<TemperatureRunAnalysis> analysis);
    TemperatureRun& Run() { return *run_; }
    // The run's definition as the controls hold it now.
    TemperatureRunSetup SetupFromControls();

    static constexpr int kDefaultRegisterSteps = 48;

    QTimer* Timer1 = nullptr;
    platform::StringGrid* TMPGrid = nullptr;
    QLineEdit* ETempCount = nullptr;
    QLineEdit* ETMPBG = nullptr;
    QLineEdit* ETMPScale = nullptr;
    QPushButton* TMPCNTSET = nullptr;
    QLineEdit* EModenum = nullptr;
    platform::StringGrid* RegChg = nullptr;
    platform::StringGrid* TMPData = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* PDlyT = nullptr;
    QComboBox* CADCBRY = nullptr;
    QCheckBox* CHFULL = nullptr;
    QCheckBox* FkNOINT = nullptr;
    QCheckBox* ChADCTemp = nullptr;
    QCheckBox* LK330mV = nullptr;
    QCheckBox* LK3V = nullptr;
    QPushButton* LKENTER = nullptr;
    QPushButton* TBg = nullptr;
    QPushButton* TTest = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* ENSave = nullptr;

    // TemperatureRunView
    void PrepareResults(int planRows, int steps) override;
    void ShowResult(int step, int planRow, const std::string& text) override;
    void RunStateChanged(bool running) override;
    TemperatureRunOptions Options() const override;
    void ShowMessage(const std::string& text, bool runError) override;

private:
    // A click handler whose error is reported instead of ending the program.
    template <class Handler>
    auto guarded(Handler handler)
    {
        return [this, handler] { GuardHandler(context_, this, [this, handler] { (this->*handler)(); }); };
    }

    void buildControls();
    void layoutRegisterGrid(int rows);
    void titleResultColumns(int steps);
    // Checks the plan from the controls, then runs it one way or the other.
    void startRunWith(void (TemperatureRun::*run)(const TemperatureRunSetup&));

    std::unique_ptr<TemperatureRunLink> link_;
    std::unique_ptr<TemperatureRunAnalysis> analysis_;
    std::unique_ptr<TemperatureRun> run_;
};

} // namespace qm::bench
