/*
 * Builds the curve page and wires it together: buttons, a slider, hidden channel boxes and one
 * CDataShow per channel. RelayoutPlots stacks the visible plots and places the button column from
 * kButtons. Live samples go into the recorder first, then only the accepted ones reach the plots.
 * A loaded file is handed to CThreadCurve, which calls AddPlaybackPoint and OnPlaybackSample back
 * from its own thread. That thread is started last in the constructor and stopped first in the
 * destructor.
 */
#include "viewer/dialogs/dlg_curve_display.h"

#include "platform/qt/dialog_service.h"
#include "viewer/curve/curve_rate_class.h"
#include "viewer/plot/data_show.h"
#include "viewer/dialogs/button_ex.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSlider>

#include <bit>

namespace qm::viewer {

// Every file "Save" writes can be loaded again, and nothing larger is read.
static_assert(CurveRecorder::kCapacity == kMaxCurveRecords);

namespace {

// Plot object names are this base plus the channel number.
constexpr int kPlotIdBase = 12345;

// The zoom cursor: a magnifying glass.
QCursor ZoomCursor()
{
    // The white wide strokes under the black narrow ones keep the glass visible on dark and light
    // plots alike.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRect(3, 3, 16, 16));
    p.drawLine(17, 17, 27, 27);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QRect(3, 3, 16, 16));
    p.drawLine(17, 17, 27, 27);
    p.drawLine(7, 11, 15, 11);
    p.drawLine(11, 7, 11, 15);
    // The hotspot is the lens centre, where the plus sign crosses.
    return QCursor(pixmap, 11, 11);
}

} // namespace

CDlgCurveDisplay::CDlgCurveDisplay(CurveDisplayOwner& owner, platform::DialogService& dialogs, QWidget* parent)
    : QWidget(parent), owner_(owner), dialogs_(dialogs)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);

    // The controls as the page's template lays them out; the layout below
    // places them at once.
    for (int i = 0; i < kButtonCount; ++i) {
        auto* b = new CButtonEx(QString::fromLatin1(kButtons[i].caption), this);
        b->setObjectName(QString::fromLatin1(kButtons[i].id));
        // A provisional stack 35 px apart; RelayoutPlots later moves every button to its kButtons
        // place.
        b->setGeometry(10, 10 + 35 * i, 100, 30);
        b->setFocusPolicy(Qt::TabFocus);
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    for (int c = 0; c < kChannels; ++c) {
        auto* box = new QCheckBox(QStringLiteral("Channel %1").arg(c), this);
        box->setObjectName(QString::number(1122 + c));
        box->setGeometry(10, 400 + 22 * c, 100, 20);
        box->hide(); // nothing shows them: only channel 0 is plotted
        checks_[static_cast<std::size_t>(c)] = box;
    }
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("1001"));
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setGeometry(10, 520, 100, 20);

    // The right-hand controls follow the right edge.
    controlPos_.SetParent(this);
    // Each id is looked up among the page's direct children by object name; an id that matches
    // none is not registered.
    for (const char* id : {"1121", "1122", "1123", "1124", "1125", "1126", "1129", "1130", "1128"})
        controlPos_.AddControl(QString::fromLatin1(id), CControlPos::kMoveRight);

    // The page starts at the screen's size; the main view then fits it
    // under its tab strip.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(0, 0, screen->size().width(), screen->size().height() - 30);
    // Moves the registered controls by the growth from the size recorded at SetParent to the
    // screen-sized geometry.
    controlPos_.Reposition();

    // One flag object shared by all five plots.
    auto captureFlag = std::make_shared<std::atomic<bool>>(false);
    for (int c = 0; c < kChannels; ++c) {
        auto* plot = new CDataShow(this);
        plot->setObjectName(QString::number(kPlotIdBase + c));
        plot->setGeometry(0, 0, 50, 50);
        plot->SetCaptureFlag(captureFlag);
        plot->SetClickHandler([this] { owner_.SendClickMessage(); });
        plot->SetRange(0, 50.0, "y");
        plot->SetRange(0, XSpanForClass(rateClass_), "x");
        plot->SetAxisLabel(QStringLiteral("Unint:100uS"), "x");
        plot->show();
        plots_[static_cast<std::size_t>(c)] = plot;
    }

    checks_[0]->setChecked(true);
    // Only bit 0 set, so RelayoutPlots shows plot 0 alone.
    visibleMask_ = 1;
    RelayoutPlots();

    for (const ButtonSpec& spec : kButtons)
        if (spec.faced)
            buttons_[spec.button]->SetFaceColour(kButtonFace);

    slider_->setRange(1, 50);
    slider_->setValue(25);

    connect(buttons_[kClear], &QPushButton::clicked, this, [this] { ClearCurves(); });
    connect(buttons_[kSave], &QPushButton::clicked, this, [this] { SaveCurves(); });
    connect(buttons_[kLoadPlay], &QPushButton::clicked, this, [this] { LoadCurves(true); });
    connect(buttons_[kLoad], &QPushButton::clicked, this, [this] { LoadCurves(false); });
    connect(buttons_[kArea], &QPushButton::clicked, this, [this] {
        SetPlotCursor(Qt::CrossCursor);
        plots_[0]->SetAreaMode();
    });
    connect(buttons_[kZoom], &QPushButton::clicked, this, [this] {
        SetPlotCursor(ZoomCursor());
        plots_[0]->SetZoomMode();
    });
    connect(buttons_[kHand], &QPushButton::clicked, this, [this] {
        SetPlotCursor(Qt::OpenHandCursor);
        plots_[0]->SetHandMode();
    });
    connect(buttons_[kUndo], &QPushButton::clicked, this, [this] {
        plots_[0]->UndoZoom();
        plots_[0]->update();
    });
    connect(buttons_[kUndoAll], &QPushButton::clicked, this, [this] {
        // Repeats until UndoZoom returns 0, then repaints once.
        while (plots_[0]->UndoZoom() != 0) {
        }
        plots_[0]->update();
    });
    connect(buttons_[kAutosize], &QPushButton::clicked, this, [this] { plots_[0]->AutoSize(); });
    connect(buttons_[kExcel], &QPushButton::clicked, this, [this] { owner_.ExportGrid(); });
    // Only the user's moves of the slider: a position set by the program
    // leaves the span alone.
    connect(slider_, &QSlider::actionTriggered, this, [this](int) { OnSliderMoved(); });
    connect(slider_, &QSlider::sliderMoved, this, [this](int) { OnSliderMoved(); });

    // The page is passed as the sink for the thread's callbacks. The thread starts only after
    // every plot and control exists, because those callbacks reach them.
    playback_ = std::make_unique<CThreadCurve>(static_cast<CurvePlaybackSink&>(*this));
    playback_->Start();
}

CDlgCurveDisplay::~CDlgCurveDisplay()
{
    // Nothing may reach the plots or the grid once they start going away.
    playback_->Stop(true, std::chrono::milliseconds(1000));
    playback_.reset();
}

void CDlgCurveDisplay::SetPlotCursor(const QCursor& cursor)
{
    for (CDataShow* plot : plots_)
        plot->setCursor(cursor);
}

void CDlgCurveDisplay::RelayoutPlots()
{
    // Returns until all five plots exist, since the constructor sizes the page before creating
    // them.
    for (CDataShow* plot : plots_)
        if (!plot)
            return;
    // Only the five channel bits count; with none set there is nothing to place.
    const std::uint8_t mask = visibleMask_ & 0x1F;
    if (mask == 0)
        return;
    const int n = std::popcount(mask);
    const int plotWidth = width() - 150;
    // For example, height 726 and two plots give d = 350. The first plot spans 3..353; the second
    // starts at 354 and, being last, gets 20 extra pixels for a height of 370.
    const int d = (height() - 26) / n;
    // The highest set bit. For mask 0b00101, countl_zero is 29, so lastVisible is 2.
    const int lastVisible = 31 - std::countl_zero(static_cast<std::uint32_t>(mask));
    // Plots that stay shown are not hidden first: where they stay as they
    // were, hiding and showing them again would only repaint them at once,
    // and the refresh repaints them within 10 ms anyway.
    for (int c = 0; c < kChannels; ++c)
        if ((mask & (1u << c)) == 0)
            plots_[static_cast<std::size_t>(c)]->hide();
    int top = 3;
    int bottom = 3 + d;
    for (int c = 0; c < kChannels; ++c) {
        if ((mask & (1u << c)) == 0)
            continue;
        CDataShow* plot = plots_[static_cast<std::size_t>(c)];
        const bool last = c == lastVisible;
        // Only the lowest visible plot carries the time strip, and its extra height.
        plot->SetTimeStrip(last);
        if (last)
            bottom += 20;
        plot->show();
        plot->setGeometry(0, top, plotWidth, bottom - top);
        plot->StartRefresh();
        top = bottom + 1;
        bottom = top + d;
    }

    // The check boxes and slider sit 120 px left of the right edge, where CControlPos alone would
    // not keep them.
    const int x = width() - 120;
    checks_[0]->setGeometry(x, 8, 100, 20);
    checks_[1]->setGeometry(x, 33, 100, 20);
    slider_->setGeometry(x, 38, 100, 20);
    // For example, at width 1000 "<" sits at x 880 and ends at 927, and "<<" starts at 933.
    for (const ButtonSpec& spec : kButtons)
        buttons_[spec.button]->setGeometry(width() - spec.fromRight, spec.top, spec.width, kButtonHeight);
}

void CDlgCurveDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RelayoutPlots();
}

// taken is how many samples the store accepted. Both passes below stop after that many, so the
// plots never show unrecorded samples.
void CDlgCurveDisplay::AppendLive(const LiveFlushes& flushes)
{
    // A full store stops the plots with it, until it is saved or cleared:
    // only the samples it took are plotted.
    const std::size_t taken = live_.Append(flushes);
    if (taken == 0)
        return;
    unsigned channels = 0;
    // First pass: a bitmask of the channels that got samples, ignoring out-of-range channels. Runs
    // on channels 0, 0 and 2 give 0b101.
    flushes.ForEachRun(
        [&](int channel, std::span<const LiveSample>) {
            if (channel >= 0 && channel < kChannels)
                channels |= 1u << channel;
        },
        taken);
    for (int c = 0; c < kChannels; ++c) {
        if ((channels & (1u << c)) == 0)
            continue;
        // Second pass: each plot gets one AddRuns call, fed only its own channel's runs.
        plots_[static_cast<std::size_t>(c)]->AddRuns([&](auto&& add) {
            flushes.ForEachRun(
                [&](int channel, std::span<const LiveSample> samples) {
                    if (channel == c)
                        add(samples);
                },
                taken);
        });
    }
}

void CDlgCurveDisplay::AppendLive(std::int32_t value, std::int32_t time, int channel)
{
    const LiveSample sample {value, time};
    const LiveRun run {channel, 1};
    // A single sample becomes a one-sample run on its channel.
    AppendLive(LiveFlushes {std::span(&sample, 1), std::span(&run, 1)});
}

void CDlgCurveDisplay::ClearCurves()
{
    // Playback stops first so that it cannot add points after the plots and grid are emptied.
    playback_->StopPlaying();
    live_.Clear();
    for (CDataShow* plot : plots_)
        plot->ClearData();
    owner_.ClearGridValues();
    plots_[0]->SetRange(0, XSpanForClass(rateClass_), "x");
    plots_[0]->SetRange(0, 50.0, "y");
    slider_->setValue(25);
}

void CDlgCurveDisplay::StartRun(std::uint8_t rateClass)
{
    // Clearing comes before the rate class is stored. The ranges below read the new class.
    ClearCurves();
    // This disables every button except Autosize, the only row with runDisabled false.
    EnableRunButtons(false);
    rateClass_ = rateClass;
    RelayoutPlots();
    for (CDataShow* plot : plots_)
        plot->SetRange(0, XSpanForClass(rateClass_), "x");
    for (CDataShow* plot : plots_)
        plot->SetRange(0, 50.0, "y");
    const int max = SliderMaxForClass(rateClass_);
    slider_->setRange(0, max);
    // The slider starts at the middle of its new range; a max of 40 gives 20.
    slider_->setValue(max / 2);
}

void CDlgCurveDisplay::EndRun()
{
    EnableRunButtons(true);
}

void CDlgCurveDisplay::EnableRunButtons(bool enabled)
{
    for (const ButtonSpec& spec : kButtons)
        if (spec.runDisabled)
            buttons_[spec.button]->setEnabled(enabled);
}

void CDlgCurveDisplay::SaveCurves()
{
    platform::FileRequest request;
    request.filter = QStringLiteral("Curve File(*.ccf);;All Files(*.*)");
    request.extension = QStringLiteral("ccf");
    const auto name = dialogs_.saveFileName(this, request);
    if (!name)
        return;
    // A file that cannot be created or written keeps the records for another try.
    std::string reason;
    // On failure the reason is shown and nothing is cleared, so the same records can be saved
    // again.
    if (live_.SaveTo(name->toStdString(), &reason) != CurveFileStatus::Ok) {
        owner_.ShowFileStatus(QString::fromStdString(reason));
        return;
    }
    // The empty text clears any earlier file status.
    owner_.ShowFileStatus(QString());
    buttons_[kSave]->setText(QStringLiteral("Save Curve"));
    buttons_[kClear]->setEnabled(true);
    buttons_[kLoadPlay]->setEnabled(true);
    platform::MessageRequest box;
    box.title = QStringLiteral("ENOB");
    box.text = QStringLiteral("OK!");
    dialogs_.message(this, box);
}

void CDlgCurveDisplay::LoadCurves(bool realTime)
{
    platform::FileRequest request;
    request.filter = QStringLiteral("Curve File(*.ccf);;All Files(*.*)");
    request.extension = QStringLiteral("ccf");
    const auto name = dialogs_.openFileName(this, request);
    if (!name)
        return;
    // The page is cleared before reading, so a refused file leaves it empty.
    ClearCurves();
    std::vector<CurveRecord> records;
    std::string reason;
    if (ReadCurveFile(name->toStdString(), records, &reason) != CurveFileStatus::Ok) {
        owner_.ShowFileStatus(QString::fromStdString(reason));
        return;
    }
    owner_.ShowFileStatus(QString());
    ClearCurves();
    for (CDataShow* plot : plots_)
        plot->ClearData();
    owner_.ClearGridValues();
    // The rate class is taken from the records themselves, and the x span and slider range follow
    // from it.
    rateClass_ = EstimateRateClass(records);
    plots_[0]->SetRange(0, XSpanForClass(rateClass_), "x");
    const int max = SliderMaxForClass(rateClass_);
    slider_->setRange(0, max);
    slider_->setValue(max / 2);
    // The records move to the playback thread; realTime chooses between the recorded pace and
    // replay at once.
    playback_->Play(std::move(records), realTime);
}

void CDlgCurveDisplay::OnSliderMoved()
{
    // sliderPosition rather than value: when actionTriggered fires, the position already reflects
    // the action but the value does not yet.
    plots_[0]->SetRange(0, XSpanForSlider(rateClass_, slider_->sliderPosition()), "x");
}

void CDlgCurveDisplay::AddPlaybackPoint(int channel, std::int32_t time, std::int32_t value)
{
    // Runs on the playback thread and converts to the plot's unsigned time and float value.
    plots_[static_cast<std::size_t>(channel)]->AddPoint(static_cast<std::uint32_t>(time), static_cast<float>(value));
}

void CDlgCurveDisplay::OnPlaybackSample(std::int32_t value, std::uint8_t channel)
{
    // Runs on the playback thread; the channel is widened to the owner's int parameter.
    owner_.OnPlaybackSample(value, channel);
}

} // namespace qm::viewer
