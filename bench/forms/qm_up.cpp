/*
 * Builds the chip-link objects behind the hidden uP Center form and drives them from a 100 ms
 * QTimer. The two constructors differ only in the USB backend given to BackendSlot. build() then
 * creates DefinitionsSlot, UsbTransport, ChipLink, Qm7200Commands and ChipLinkTimer, each from the
 * ones before it. The members are declared in that order, so they are destroyed in reverse and
 * every object outlives those built from it. The setters pass the host, ADC sink and analysis hook
 * on to the link and the ticker. FormCreate starts the timer, and each timeout runs one ticker
 * tick with the timer paused.
 */
#include "bench/forms/qm_up.h"

#include "bench/core/bench_state.h"
#include "bench/link/chip_link_definitions.h"

namespace qm::bench {

// The system backend is made on the first scan, so that a run that never
// looks for the adapter never starts the USB libraries.
class TQm_UP::BackendSlot final : public platform::UsbBackend {
public:
    explicit BackendSlot(platform::UsbBackend* given) : given_(given) {}
    std::shared_ptr<platform::UsbDevice> openBulk(int number) override { return target().openBulk(number); }
    std::shared_ptr<platform::UsbDevice> openHid(int index) override { return target().openHid(index); }

private:
    platform::UsbBackend& target()
    {
        // A backend passed to the constructor takes precedence. Otherwise the system backend is
        // created on the first open and kept in system_ for every later open.
        if (given_ != nullptr)
            return *given_;
        if (!system_)
            system_ = platform::makeSystemUsbBackend();
        return *system_;
    }
    platform::UsbBackend* given_;
    std::unique_ptr<platform::UsbBackend> system_;
};

// The loaded chip definition unless another view of it is set.
class TQm_UP::DefinitionsSlot final : public ChipLinkDefinitions {
public:
    explicit DefinitionsSlot(ChipDefinition& definition) : own_(definition) {}
    std::string productName() const override { return target().productName(); }
    LinkFieldDescriptor field(LinkField which) const override { return target().field(which); }
    void setFieldValue(LinkField which, std::uint8_t value) override { target().setFieldValue(which, value); }
    void use(ChipLinkDefinitions* definitions) { given_ = definitions; }

private:
    // A view set through use() takes precedence; a null one falls back to the fields built from
    // the bench state's chip definition.
    ChipLinkDefinitions& target() const { return given_ != nullptr ? *given_ : own_; }
    ChipLinkDefinitions* given_ = nullptr;
    mutable ChipDefinitionLinkFields own_;
};

TQm_UP::TQm_UP(BenchContext& context, QWidget* parent)
    : QWidget(parent), context_(context), backend_(std::make_unique<BackendSlot>(nullptr))
{
    build();
}

TQm_UP::TQm_UP(BenchContext& context, platform::UsbBackend& backend, QWidget* parent)
    : QWidget(parent), context_(context), backend_(std::make_unique<BackendSlot>(&backend))
{
    build();
}

TQm_UP::~TQm_UP() = default;

void TQm_UP::build()
{
    setWindowTitle(QStringLiteral("uP Center"));
    // Definitions and transport come first because link, commands and ticker are constructed from
    // them.
    definitions_ = std::make_unique<DefinitionsSlot>(context_.state.Definition);
    transport_ = std::make_unique<UsbTransport>(context_.state, *backend_);
    link_ = std::make_unique<ChipLink>(context_, *transport_, *definitions_);
    commands_ = std::make_unique<Qm7200Commands>(context_, *transport_, *definitions_);
    ticker_ = std::make_unique<ChipLinkTimer>(context_, *link_, *commands_, *definitions_);
    timer1_.setInterval(kTimerIntervalMs);
    connect(&timer1_, &QTimer::timeout, this, &TQm_UP::Timer1Timer);
}

void TQm_UP::setHost(ChipLinkHost* host)
{
    host_ = host;
    link_->setHost(host);
}

void TQm_UP::setDefinitions(ChipLinkDefinitions* definitions) { definitions_->use(definitions); }

void TQm_UP::setAdcSink(AdcResultSink* sink)
{
    adcSink_ = sink;
    ticker_->setAdcSink(sink);
}

void TQm_UP::setAnalysis(AnalysisChartHook* analysis)
{
    link_->setAnalysis(analysis);
    ticker_->setAnalysis(analysis);
}

void TQm_UP::FormCreate() { timer1_.start(); }

void TQm_UP::ResetCheckTicks() { ticker_->ResetCheckTicks(); }

void TQm_UP::USBConnect() { link_->USBConnect(); }

void TQm_UP::ShutdownAdapter() { commands_->CloseUsb(); }

void TQm_UP::Timer1Timer()
{
    // Off while the tick runs (its waits pump events, which must not start
    // another tick), on again afterwards whatever happened.
    const bool wasActive = timer1_.isActive();
    timer1_.stop();
    // Restart's destructor runs even when tick() throws, and it restarts the timer only if it was
    // running when the tick began, so a stopped timer stays stopped.
    struct Restart {
        QTimer& timer;
        bool active;
        ~Restart()
        {
            if (active)
                timer.start();
        }
    } restart{timer1_, wasActive};
    ticker_->tick();
}

} // namespace qm::bench
