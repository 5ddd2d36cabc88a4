/*
 * Builds the bench program from a form factory and runs its life cycle. The constructor wires the
 * context to the dialog wrapper and a close request. CreateForms makes each form in a fixed order
 * and runs its creation handler at once, Start adds the main window's activation, and Shutdown
 * runs the main window's destruction handler once. Each form is owned by owned_ in creation order
 * while forms_ keeps raw pointers to it, so those pointers stay valid until the destructor
 * releases the forms from last to first.
 */
#include "bench/app/bench_application.h"

#include "bench/app/bench_measurement_forms.h"
#include "bench/core/bench_state.h"
#include "bench/main_window/adapter_control.h"
#include "bench/panels/adc_panel.h"
#include "bench/forms/hex_keypad.h"
#include "bench/main_window/main_panel.h"
#include "bench/main_window/options_form.h"
#include "bench/forms/qm_base.h"
#include "bench/forms/qm_up.h"
#include "bench/panels/ram_panel.h"
#include "bench/panels/register_panel.h"
#include "bench/analysis/analysis_form.h"
#include "bench/step_tables/fluke_table_form.h"
#include "bench/step_tables/power_table_form.h"
#include "bench/step_tables/switch_channel_form.h"
#include "bench/temperature/temperature_test_form.h"
#include "platform/linked_file_rewrite.h"
#include "platform/text_file.h"

#include <filesystem>

namespace qm::bench {

std::unique_ptr<TMainPanel> BenchFormFactory::MainPanel(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TMainPanel>(c, f);
}
std::unique_ptr<TQm_BASE> BenchFormFactory::QmBase(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TQm_BASE>(c, f);
}
// The forms record is not passed on: TQm_UP is built from the context alone and is given its host
// later, through setHost in CreateForms.
std::unique_ptr<TQm_UP> BenchFormFactory::QmUp(BenchContext& c, BenchForms&)
{
    return std::make_unique<TQm_UP>(c);
}
std::unique_ptr<TOption> BenchFormFactory::Option(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TOption>(c, f);
}
std::unique_ptr<TQm_RAM> BenchFormFactory::QmRam(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TQm_RAM>(c, f);
}
std::unique_ptr<TQm_Reg2> BenchFormFactory::QmReg2(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TQm_Reg2>(c, f);
}
std::unique_ptr<TADCForm> BenchFormFactory::ADCForm(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TADCForm>(c, f);
}
std::unique_ptr<TQmPopSelHex> BenchFormFactory::QmPopSelHex(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TQmPopSelHex>(c, f);
}
std::unique_ptr<TAnxADC> BenchFormFactory::AnxADC(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TAnxADC>(c, f);
}
std::unique_ptr<TWeightCAL> BenchFormFactory::WeightCAL(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TWeightCAL>(c, f);
}
std::unique_ptr<TFLUKE> BenchFormFactory::FLUKE(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TFLUKE>(c, f);
}
std::unique_ptr<TFPower> BenchFormFactory::FPower(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TFPower>(c, f);
}
std::unique_ptr<TTMP> BenchFormFactory::TMP(BenchContext& c, BenchForms& f)
{
    return std::make_unique<TTMP>(c, f);
}

// Members are initialised in declaration order, and startupStatus_ comes before context_, so the
// context is handed an object that already exists. A null factory falls back to the default
// BenchFormFactory.
BenchApplication::BenchApplication(BenchServices services, std::unique_ptr<BenchFormFactory> factory)
    : context_(services.clock, services.pump, startupStatus_),
      programFolder_(std::move(services.programFolder)),
      factory_(factory ? std::move(factory) : std::make_unique<BenchFormFactory>())
{
    dialogs_ = std::make_unique<LinkAwareDialogs>(services.dialogs, context_.state.Busy);
    // The context keeps only a raw pointer; the wrapper itself is owned by dialogs_.
    context_.dialogs = dialogs_.get();
    // ownCloseRequest_ is also declared before context_, so its address is valid when the waits
    // take it.
    context_.waits.setCloseRequest(services.closeRequest ? services.closeRequest : &ownCloseRequest_);
}

BenchApplication::~BenchApplication()
{
    // Does nothing when it already ran or when no forms were ever created.
    Shutdown();
    // Last created goes first, so the main window (and the chip link form
    // its destruction handler needs) outlive the others.
    while (!owned_.empty())
        owned_.pop_back();
}

// Moves ownership into owned_ as a QWidget and returns the typed pointer for the forms record; it
// stays valid for as long as owned_ holds the entry.
template <class Form>
Form* BenchApplication::keep(std::unique_ptr<Form> form)
{
    Form* raw = form.get();
    owned_.push_back(std::move(form));
    return raw;
}

void BenchApplication::CreateForms()
{
    // A set main panel pointer marks the forms as created, so a second call does nothing.
    if (forms_.MainPanel)
        return;
    forms_.MainPanel = keep(factory_->MainPanel(context_, forms_));
    forms_.MainPanel->SetProgramFolder(programFolder_);
    // The adapter reads forms_ at every call, so it can be handed to the main panel before the
    // other forms exist.
    measurementForms_ = std::make_unique<BenchMeasurementForms>(forms_);
    forms_.MainPanel->SetMeasurementForms(measurementForms_.get());
    forms_.MainPanel->FormCreate();
    // Temporary files of a run killed while it saved are of no use to anyone;
    // the copy a killed rewrite of a hard-linked file kept is put back before
    // anything reads the file, and the status bar says so.
    const std::filesystem::path folder = context_.programFolder.empty() ? "." : context_.programFolder;
    std::string restored;
    // Both folders are cleaned and restored, and the restore messages of both are joined: "a" and
    // "b" become "a | b".
    for (const auto& place : {folder, folder / "TEMP"}) { // TEMP: the sample files of the temperature test
        platform::removeStaleTemporaryFiles(place);
        for (const std::string& text : platform::restoreInterruptedSaves(place))
            restored += (restored.empty() ? "" : " | ") + text;
    }
    // The status bar is written only when something was restored.
    if (!restored.empty())
        context_.status->setStatusText(0, restored);

    forms_.QmBase = keep(factory_->QmBase(context_, forms_));
    forms_.QmBase->FormCreate();

    forms_.QmUp = keep(factory_->QmUp(context_, forms_));
    // The host is set before FormCreate. Its adapter control then becomes what the main panel
    // drives as the chip link.
    forms_.QmUp->setHost(forms_.MainPanel);
    forms_.QmUp->FormCreate();
    qmUpControl_ = std::make_unique<QmUpAdapterControl>(*forms_.QmUp);
    forms_.MainPanel->SetAdapterControl(qmUpControl_.get());

    forms_.Option = keep(factory_->Option(context_, forms_));
    forms_.Option->FormCreate();
    forms_.QmRam = keep(factory_->QmRam(context_, forms_));
    forms_.QmRam->FormCreate();
    forms_.QmReg2 = keep(factory_->QmReg2(context_, forms_));
    forms_.QmReg2->FormCreate();
    forms_.ADCForm = keep(factory_->ADCForm(context_, forms_));
    forms_.ADCForm->FormCreate();
    forms_.QmPopSelHex = keep(factory_->QmPopSelHex(context_, forms_));
    forms_.QmPopSelHex->FormCreate();
    forms_.AnxADC = keep(factory_->AnxADC(context_, forms_));
    forms_.AnxADC->FormCreate();
    forms_.WeightCAL = keep(factory_->WeightCAL(context_, forms_));
    forms_.WeightCAL->FormCreate();
    forms_.FLUKE = keep(factory_->FLUKE(context_, forms_));
    forms_.FLUKE->FormCreate();
    forms_.FPower = keep(factory_->FPower(context_, forms_));
    forms_.FPower->FormCreate();
    forms_.TMP = keep(factory_->TMP(context_, forms_));
    forms_.TMP->FormCreate();
}

void BenchApplication::Start()
{
    // CreateForms returns at once if the forms exist, so Start may follow an explicit CreateForms.
    CreateForms();
    forms_.MainPanel->FormActivate();
}

void BenchApplication::Shutdown()
{
    if (shutDown_ || !forms_.MainPanel)
        return;
    // The flag is set before the handler runs, so a call made during FormDestroy or from the
    // destructor returns at once.
    shutDown_ = true;
    forms_.MainPanel->FormDestroy();
}

void BenchApplication::setAdapterControl(AdapterControl* adapter)
{
    // Before CreateForms there is no main panel, and the adapter is dropped.
    if (forms_.MainPanel)
        forms_.MainPanel->SetAdapterControl(adapter);
}

} // namespace qm::bench
