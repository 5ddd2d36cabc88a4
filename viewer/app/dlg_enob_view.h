#pragma once
// The viewer's main dialog, "ENOB View": a hand-drawn strip of two tabs,
// "View" and "Grid", over the two pages of which one is shown at a time, the
// curve page and the grid page. It is also the one entry point through which
// the decoded stream and the playback reach the pages. The stream's calls
// arrive on the user-interface thread (the link queues them here in order);
// played-back values arrive on the playback thread and go only to data that
// takes its own lock.
#include "viewer/dialogs/dlg_curve_display.h"
#include "viewer/link/link_sink.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace qm::platform {
class Clock;
class DialogService;
} // namespace qm::platform

namespace qm::viewer {

class CDlgENOBGrid;
class CENOBApp;
class QueuedViewSink;

class CDlgENOBView : public QDialog, private CurveDisplayOwner {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 28; // the pages start this far down
    static inline const QColor kBackground {128, 128, 255};
    // How often the window looks whether the producer is still there: a
    // producer that dies is noticed within this time.
    static constexpr int kProducerCheckMs = 1000;

    // Attaches itself to the application's main-view slot for its lifetime.
    // Without services of its own it uses the real dialogs and clock.
    explicit CDlgENOBView(CENOBApp* app, QWidget* parent = nullptr);
    CDlgENOBView(CENOBApp* app, platform::DialogService& dialogs, platform::Clock& clock, QWidget* parent = nullptr);
    ~CDlgENOBView() override;

    // The stream's entry points. Live samples come as whole hand-overs, each
    // of them taken by the grid and the curve page at once.
    virtual void OnLiveFlushes(const LiveFlushes& flushes);
    // One live sample on its own.
    void OnLiveSample(std::int32_t value, std::int32_t time, int channel);
    virtual void OnRunStart(std::uint8_t speedClass);
    virtual void OnRunEnd();
    virtual void SetFigures(const EnobFigures& figures);
    // Playback thread.
    void OnPlaybackSample(std::int32_t value, int channel) override;
    // Curve page's "Clear", "Load" and "Load&&Play".
    void ClearGridValues() override;

    std::int32_t lastLiveTime() const { return lastLiveTime_.load(); }
    EnobFigures figures() const;
    bool hasFigures() const;
    std::uint8_t rateClass() const { return rateClass_; }
    std::int64_t liveSampleCount() const { return liveSamples_.load(); }

    CDlgCurveDisplay* curveDialog() const { return curve_; }
    CDlgENOBGrid* gridDialog() const { return grid_; }
    bool tabSelected(int tab) const { return tabSelected_[static_cast<std::size_t>(tab)] != 0; }
    // The status line beside the tabs; empty while all is well. It tells
    // why the last file the user named was refused, and whether the
    // producer has gone.
    QString statusText() const;
    // Why a file was refused, naming it; empty once one was written or loaded.
    void ShowFileStatus(const QString& text) override;
    // Looks once whether the producer is still there (a timer does it every
    // second). Once it has gone: a run it left open is ended as its run end
    // would, and the status line says so.
    void CheckProducer();
    bool runActive() const { return runActive_; }

public slots:
    // Closing stops the link threads first, so none calls into a window
    // that is going away.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Escape never closes the view (a dialog's default): closing ends the
    // program, and with it a live run or samples not yet saved, without a
    // question. The window's close, SIGTERM and SIGINT still close it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Init();
    void DetachFromLink();
    void LayoutPages();
    void ShowPagesByTab();
    QRect PageArea() const;
    void ExportGrid() override;
    void SendClickMessage() override;

    CENOBApp* app_;
    std::unique_ptr<platform::DialogService> ownDialogs_;
    std::unique_ptr<platform::Clock> ownClock_;
    platform::DialogService& dialogs_;
    platform::Clock& clock_;
    std::unique_ptr<QueuedViewSink> sink_;

    CDlgCurveDisplay* curve_ = nullptr;
    CDlgENOBGrid* grid_ = nullptr;
    std::array<QString, 2> tabCaptions_ {QStringLiteral("View"), QStringLiteral("Grid")};
    std::array<int, 2> tabSelected_ {1, 0};
    std::array<int, 2> tabEnabled_ {1, 1};
    std::atomic<std::int32_t> lastLiveTime_ {0};
    mutable std::mutex figuresMutex_;
    EnobFigures figures_ {};
    bool hasFigures_ = false;
    std::uint8_t rateClass_ = 0;
    bool runActive_ = false;
    bool producerGone_ = false;
    std::atomic<std::int64_t> liveSamples_ {0};
    QString status_;
    QString fileStatus_;
    QTimer producerCheck_;
};

} // namespace qm::viewer
