#pragma once
// The bench program block: owns the program state, the services and the
// thirteen forms, creates the forms in their fixed order (each creation
// handler runs as its form is created), then runs the main window's start-up.
// Forms live until the application object goes; FormDestroy runs once before.
#include "bench/core/bench_context.h"
#include "bench/forms/bench_forms.h"
#include "bench/core/link_aware_dialogs.h"
#include "platform/close_request.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qm::platform {
class Clock;
class DialogService;
class EventPump;
} // namespace qm::platform

namespace qm::bench {

class AdapterControl;
class MeasurementForms;

// Makes each form; tests replace single forms with instrumented ones.
class BenchFormFactory {
public:
    virtual ~BenchFormFactory() = default;
    virtual std::unique_ptr<TMainPanel> MainPanel(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TQm_BASE> QmBase(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TQm_UP> QmUp(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TOption> Option(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TQm_RAM> QmRam(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TQm_Reg2> QmReg2(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TADCForm> ADCForm(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TQmPopSelHex> QmPopSelHex(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TAnxADC> AnxADC(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TWeightCAL> WeightCAL(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TFLUKE> FLUKE(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TFPower> FPower(BenchContext& context, BenchForms& forms);
    virtual std::unique_ptr<TTMP> TMP(BenchContext& context, BenchForms& forms);
};

struct BenchServices {
    platform::Clock& clock;
    platform::EventPump& pump;
    platform::DialogService& dialogs;
    std::string programFolder; // empty: the executable's folder
    // Marked when the program is asked to end (a termination signal, the
    // main window's close); every wait gives up then. The application keeps
    // one of its own when none is given.
    platform::CloseRequest* closeRequest = nullptr;
};

class BenchApplication {
public:
    explicit BenchApplication(BenchServices services, std::unique_ptr<BenchFormFactory> factory = nullptr);
    ~BenchApplication();
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;

    // Creates the forms in order, each creation handler right after its form.
    void CreateForms();
    // CreateForms, then the main window's start-up.
    void Start();
    // The main window's destruction handler; runs once, also from the destructor.
    void Shutdown();

    BenchContext& context() { return context_; }
    BenchForms& forms() { return forms_; }
    TMainPanel& mainPanel() { return *forms_.MainPanel; }
    // Replaces what the main window drives as the chip link (tests record it).
    void setAdapterControl(AdapterControl* adapter);

private:
    template <class Form>
    Form* keep(std::unique_ptr<Form> form);

    NullStatusSink startupStatus_;
    platform::CloseRequest ownCloseRequest_;
    BenchContext context_;
    std::unique_ptr<LinkAwareDialogs> dialogs_;
    BenchForms forms_;
    std::string programFolder_;
    std::unique_ptr<BenchFormFactory> factory_;
    std::unique_ptr<AdapterControl> qmUpControl_;
    std::unique_ptr<MeasurementForms> measurementForms_;
    std::vector<std::unique_ptr<QWidget>> owned_; // in creation order
    bool shutDown_ = false;
};

} // namespace qm::bench
