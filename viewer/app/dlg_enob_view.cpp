/*
 * Builds the main view: two child pages that share the area below a hand-drawn tab strip, a queued
 * sink attached to the application's main view, and a timer that polls whether the producer has
 * gone. Live stream calls fan out to the grid page and the curve page. OnRunStart, OnRunEnd and
 * ClearGridValues do their work on the window's thread through OnUiThread. The figures are guarded
 * by a mutex, and the live counters are atomic. Closing detaches from the link before the pages
 * are deleted, the curve page first.
 */
#include "viewer/app/dlg_enob_view.h"

#include "platform/clock.h"
#include "platform/qt/dialog_service.h"
#include "viewer/dialogs/dlg_enob_grid.h"
#include "viewer/dialogs/tab_images.h"
#include "viewer/link/enob_app.h"
#include "viewer/app/queued_view_sink.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

namespace qm::viewer {

namespace {

constexpr int kTabLeft = 5;
constexpr int kTabPitch = 97;
constexpr int kTabTop = 3;
// Rectangles as (left, top)-(right, bottom) with the right and bottom edges outside.
const QRect kStrip(5, 3, 296 - 5, 39 - 3);

QRect TabRect(int index)
{
    // Tab 0 starts at x 5 and tab 1 at 5 + 97 = 102.
    return QRect(kTabLeft + kTabPitch * index, kTabTop, kTabWidth, kTabHeight);
}

// Runs fn on the window's thread: at once when called there, else queued.
template <typename Fn>
void OnUiThread(QObject* context, Fn&& fn)
{
    // On the window's thread fn has run before this returns. From another thread it runs later,
    // after the events already queued, so the caller must not rely on it being done.
    if (QThread::currentThread() == context->thread())
        fn();
    else
        QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

} // namespace

// ownDialogs_ and ownClock_ are declared before the references, so they are built first and
// dialogs_ and clock_ bind to live objects.
CDlgENOBView::CDlgENOBView(CENOBApp* app, QWidget* parent)
    : QDialog(parent), app_(app), ownDialogs_(std::make_unique<platform::QtDialogService>()),
      ownClock_(std::make_unique<platform::SystemClock>()), dialogs_(*ownDialogs_), clock_(*ownClock_)
{
    Init();
}

// Nothing is owned here, so the caller's services must outlive the view.
CDlgENOBView::CDlgENOBView(CENOBApp* app, platform::DialogService& dialogs, platform::Clock& clock, QWidget* parent)
    : QDialog(parent), app_(app), dialogs_(dialogs), clock_(clock)
{
    Init();
}

void CDlgENOBView::Init()
{
    setWindowTitle(QStringLiteral("ENOB View"));
    resize(1017, 530);
    // Never so low that the curve page's buttons are cut off.
    setMinimumSize(320, kStripHeight + CDlgCurveDisplay::kMinimumHeight);
    const QRect area = PageArea();
    // The curve page gets this view as its CurveDisplayOwner, through which it calls back for grid
    // clearing, export, status and playback values.
    curve_ = new CDlgCurveDisplay(*this, dialogs_, this);
    curve_->setGeometry(area);
    curve_->show();
    // The grid page starts hidden, matching tabSelected_ {1, 0}.
    grid_ = new CDlgENOBGrid(dialogs_, clock_, this);
    grid_->setGeometry(area);
    grid_->hide();

    sink_ = std::make_unique<QueuedViewSink>(this);
    // The sink is attached only when there is an app; DetachFromLink has the same guard.
    if (app_)
        app_->mainView().Attach(sink_.get());
    connect(&producerCheck_, &QTimer::timeout, this, &CDlgENOBView::CheckProducer);
    producerCheck_.start(kProducerCheckMs);
}

CDlgENOBView::~CDlgENOBView()
{
    // The timer is stopped first so that CheckProducer cannot fire during teardown.
    producerCheck_.stop();
    DetachFromLink();
    // The curve page first: it stops its playback thread, which still hands
    // values to this view and the grid page.
    delete curve_;
    curve_ = nullptr;
    delete grid_;
    grid_ = nullptr;
}

void CDlgENOBView::DetachFromLink()
{
    if (!app_)
        return;
    // The link is closed before the sink is detached, so no link thread is still delivering to it.
    app_->CloseLink();
    app_->mainView().Detach(sink_.get());
}

void CDlgENOBView::done(int result)
{
    DetachFromLink();
    QDialog::done(result);
}

QRect CDlgENOBView::PageArea() const
{
    return rect().adjusted(0, kStripHeight, 0, 0);
}

// ---- entry points ----

void CDlgENOBView::OnLiveFlushes(const LiveFlushes& flushes)
{
    // This check also makes samples.back() below valid.
    if (flushes.samples.empty())
        return;
    liveSamples_.fetch_add(static_cast<std::int64_t>(flushes.samples.size()));
    // Whole flushes, some thousands of samples at a time, go to the grid and
    // the curve page in turn: a hand-over can be far larger than the
    // processor's cache, and this way each part is read from memory once for
    // all of them. Each takes its lock once a part.
    constexpr std::size_t kPart = 8192;
    // Parts end only at run boundaries, so a part can exceed kPart. With runs of 5000, 5000 and
    // 100 samples, the first part holds runs 0 and 1 (10000 samples), and the final call below
    // hands over run 2 alone.
    std::size_t runsFrom = 0, samplesFrom = 0, inPart = 0;
    const auto handOver = [&](std::size_t runsTo) {
        const LiveFlushes part {flushes.samples.subspan(samplesFrom, inPart),
            flushes.runs.subspan(runsFrom, runsTo - runsFrom)};
        if (grid_)
            grid_->AppendValues(part.samples);
        if (curve_)
            curve_->AppendLive(part);
        runsFrom = runsTo;
        samplesFrom += inPart;
        inPart = 0;
    };
    for (std::size_t r = 0; r < flushes.runs.size(); ++r) {
        inPart += flushes.runs[r].count;
        if (inPart >= kPart)
            handOver(r + 1);
    }
    // Runs that did not reach kPart since the last hand-over still go out as one last part.
    if (runsFrom < flushes.runs.size())
        handOver(flushes.runs.size());
    lastLiveTime_.store(flushes.samples.back().time);
}

void CDlgENOBView::OnLiveSample(std::int32_t value, std::int32_t time, int channel)
{
    const LiveSample sample {value, time};
    const LiveRun run {channel, 1};
    // The single sample becomes one run of one sample, so it takes the same path as a hand-over.
    OnLiveFlushes(LiveFlushes {std::span(&sample, 1), std::span(&run, 1)});
}

void CDlgENOBView::OnPlaybackSample(std::int32_t value, int channel)
{
    // This is called on the playback thread and goes straight to the grid page, which takes its
    // own lock.
    if (grid_)
        grid_->AppendValue(value, channel);
}

void CDlgENOBView::ClearGridValues()
{
    OnUiThread(this, [this] {
        if (grid_)
            grid_->ClearValues();
    });
}

void CDlgENOBView::OnRunStart(std::uint8_t speedClass)
{
    OnUiThread(this, [this, speedClass] {
        // runActive_ and rateClass_ are only written inside these lambdas, on the window's thread.
        runActive_ = true;
        rateClass_ = speedClass;
        if (grid_)
            grid_->ClearValues();
        if (curve_)
            curve_->StartRun(speedClass);
    });
}

void CDlgENOBView::OnRunEnd()
{
    OnUiThread(this, [this] {
        runActive_ = false;
        if (curve_)
            curve_->EndRun();
        // lastLiveTime_ goes back to 0 so that a new run's times are not compared with the old
        // one.
        lastLiveTime_.store(0);
    });
}

void CDlgENOBView::SetFigures(const EnobFigures& figures)
{
    std::lock_guard lock(figuresMutex_);
    figures_ = figures;
    hasFigures_ = true;
}

EnobFigures CDlgENOBView::figures() const
{
    std::lock_guard lock(figuresMutex_);
    return figures_;
}

bool CDlgENOBView::hasFigures() const
{
    std::lock_guard lock(figuresMutex_);
    return hasFigures_;
}

void CDlgENOBView::ExportGrid()
{
    if (!grid_)
        return;
    if (const auto outcome = grid_->ExportValues(figures()))
        ShowFileStatus(*outcome);
}

void CDlgENOBView::SendClickMessage()
{
    if (app_)
        app_->SendClickMessage();
}

void CDlgENOBView::CheckProducer()
{
    // producerGone_ latches, so the run end and the status message happen once.
    if (producerGone_ || !app_ || !app_->ProducerGone())
        return;
    producerGone_ = true;
    producerCheck_.stop();
    // A producer that died in a run never sends its run end: end the run
    // here, so that what was recorded can be saved.
    const bool endedHere = runActive_;
    // CheckProducer runs from the timer on the window's thread, so OnRunEnd acts at once here.
    if (endedHere)
        OnRunEnd();
    status_ = endedHere ? QStringLiteral("The producer has gone; its run was ended here. Save the curves, then "
                                         "restart ENOB once the producer runs.")
                        : QStringLiteral("The producer has gone. Close ENOB and start it again once the "
                                         "producer runs.");
    // Only the status area to the right of the tab strip is repainted.
    update(QRect(kStrip.right() + 1, 0, width(), kStripHeight));
}

void CDlgENOBView::ShowFileStatus(const QString& text)
{
    // An unchanged text causes no repaint.
    if (text == fileStatus_)
        return;
    fileStatus_ = text;
    update(QRect(kStrip.right() + 1, 0, width(), kStripHeight));
}

QString CDlgENOBView::statusText() const
{
    // The em dash is added only when both parts are present; otherwise the one non-empty part (or
    // nothing) is shown.
    if (fileStatus_.isEmpty() || status_.isEmpty())
        return fileStatus_ + status_;
    return fileStatus_ + QStringLiteral("  \u2014  ") + status_;
}

// ---- tab strip ----

void CDlgENOBView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    // The tab images are made once and shared by every view.
    static const QImage selected = MakeTabImage(TabLook::Selected);
    static const QImage unselected = MakeTabImage(TabLook::Unselected);
    static const QImage disabled = MakeTabImage(TabLook::Disabled);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < 2; ++i) {
        const int x = kTabLeft + kTabPitch * i;
        // A disabled tab shows as disabled even if it is selected.
        const QImage& image = !tabEnabled_[static_cast<std::size_t>(i)] ? disabled
            : tabSelected_[static_cast<std::size_t>(i)]                 ? selected
                                                                         : unselected;
        p.drawImage(QPoint(x, kTabTop), image, QRect(0, 0, kTabWidth, kTabHeight));
        p.drawText(QPoint(x + 10, 12 + p.fontMetrics().ascent()), tabCaptions_[static_cast<std::size_t>(i)]);
    }
    const QString status = statusText();
    if (!status.isEmpty()) {
        p.setPen(Qt::white);
        const QRect line(kStrip.right() + 12, 0, width() - kStrip.right() - 16, kStripHeight);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(status, Qt::ElideRight, line.width()));
    }
}

void CDlgENOBView::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first; only left clicks inside the strip change tabs.
    QDialog::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !kStrip.contains(at))
        return;
    int before = -1;
    bool hit = false;
    for (int i = 0; i < 2; ++i) {
        if (!tabEnabled_[static_cast<std::size_t>(i)])
            continue;
        if (tabSelected_[static_cast<std::size_t>(i)])
            before = i;
        const bool inside = TabRect(i).contains(at);
        tabSelected_[static_cast<std::size_t>(i)] = inside ? 1 : 0;
        hit = hit || inside;
    }
    // A click in the strip that hits no enabled tab restores the tab that was selected, so one
    // page stays shown.
    if (!hit && before >= 0)
        tabSelected_[static_cast<std::size_t>(before)] = 1;
    update(kStrip);
    ShowPagesByTab();
}

void CDlgENOBView::ShowPagesByTab()
{
    if (curve_)
        curve_->setVisible(tabSelected_[0] != 0);
    if (grid_)
        grid_->setVisible(tabSelected_[1] != 0);
}

void CDlgENOBView::keyPressEvent(QKeyEvent* event)
{
    // Escape and the platform's cancel key are consumed here and never reach QDialog.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgENOBView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutPages();
}

void CDlgENOBView::LayoutPages()
{
    // Resizes can arrive before Init has made both pages; then there is nothing to lay out.
    if (!curve_ || !grid_)
        return;
    const QRect area = PageArea();
    curve_->setGeometry(area);
    grid_->setGeometry(area);
    curve_->update();
    grid_->update();
    ShowPagesByTab();
}

} // namespace qm::viewer
