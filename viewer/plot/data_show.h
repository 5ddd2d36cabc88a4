#pragma once
// The curve window of one viewer channel. Samples arrive from worker threads
// (live stream, playback) while the user-interface thread paints and handles
// the mouse; one mutex serialises every access to the plot's state.
#include "viewer/plot/plot_canvas.h"
#include "viewer/plot/plot_renderer.h"
#include "viewer/plot/plot_view.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace qm::viewer {

class CDataShow : public QWidget {
    Q_OBJECT
public:
    explicit CDataShow(QWidget* parent = nullptr);
    ~CDataShow() override;

    // Any thread.
    void AddPoint(std::uint32_t time, float value);
    // Many points under one lock: `runs(add)` calls add(samples) with a
    // span of each run of them in order, samples as PlotView::AddSamples
    // takes them, read where they lie.
    template <typename Runs>
    void AddRuns(Runs&& runs)
    {
        std::lock_guard lock(mutex_);
        runs([this](auto samples) { view_->AddSamples(samples); });
    }

    // User-interface thread.
    void ClearData();
    void SetRange(double low, double high, std::string_view axis);
    void SetAxisLabel(const QString& text, std::string_view axis);
    void SetAreaMode();
    void SetZoomMode();
    void SetHandMode();
    int UndoZoom();
    void AutoSize();
    void SetTimeStrip(bool on);
    // Repaints every 10 ms from now on.
    void StartRefresh();
    bool refreshing() const { return refreshTimer_ != 0; }

    // Called on every left button press, whatever the mode (the owner
    // notifies the producer).
    void SetClickHandler(std::function<void()> handler) { onClick_ = std::move(handler); }
    // The flag all plots of the program share: set when the pointer has left
    // a plot, so the next plot it enters takes the mouse.
    void SetCaptureFlag(std::shared_ptr<std::atomic<bool>> flag) { captureFlag_ = std::move(flag); }

    // Runs `fn` with the plot state held; for the owner's queries and tests.
    template <typename Fn>
    auto WithView(Fn&& fn) const
    {
        std::lock_guard lock(mutex_);
        return fn(static_cast<const PlotView&>(*view_));
    }

    // Builds one frame as the window paints it.
    QImage RenderFrame();
    const PlotCanvas& canvas() const { return canvas_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void TakeFrame(int width, int height);

    mutable std::mutex mutex_;
    std::unique_ptr<PlotView> view_;
    PlotRenderer renderer_;
    CurveReduction reduction_; // under the lock
    PlotFrame frame_; // user-interface thread only
    PlotCanvas canvas_; // user-interface thread only
    QImage image_;      // the last frame built; user-interface thread only
    QString xTitle_;
    QString yTitle_;
    int refreshTimer_ = 0;
    std::function<void()> onClick_;
    std::shared_ptr<std::atomic<bool>> captureFlag_;
};

} // namespace qm::viewer
