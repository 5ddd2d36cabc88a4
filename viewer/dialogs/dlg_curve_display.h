#pragma once
// The "View" page of the main view: one plot per channel (only channel 0
// shown), a column of buttons for clearing, saving and loading curve files,
// zooming and export, and a slider that stretches the time axis. Every live
// sample is also recorded, up to 131072 records, for "Save"; a loaded curve
// file is replayed by the playback thread, at its recorded pace or at once.
#include "viewer/curve/curve_file.h"
#include "viewer/curve/curve_playback.h"
#include "viewer/curve/curve_recorder.h"
#include "viewer/dialogs/control_pos.h"
#include "viewer/link/link_sink.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>

class QCheckBox;
class QSlider;

namespace qm::platform {
class DialogService;
}

namespace qm::viewer {

class CButtonEx;
class CDataShow;

// What the curve page asks of the main view.
class CurveDisplayOwner {
public:
    virtual ~CurveDisplayOwner() = default;
    virtual void ClearGridValues() = 0;
    // Playback thread: a replayed value for the grid.
    virtual void OnPlaybackSample(std::int32_t value, int channel) = 0;
    // "Excel": the grid's export with the figures the view keeps.
    virtual void ExportGrid() = 0;
    // A left press in a plot, for the producer.
    virtual void SendClickMessage() = 0;
    // "Save", "Load" and "Load&&Play": why a file was refused, or empty once
    // one was written or loaded.
    virtual void ShowFileStatus(const QString& text) = 0;
};

class CDlgCurveDisplay : public QWidget, private CurvePlaybackSink {
    Q_OBJECT
public:
    static constexpr int kChannels = 5;
    static inline const QColor kBackground {234, 222, 0};
    static inline const QColor kButtonFace {192, 206, 221};
    // The buttons in their control order.
    enum Button {
        kClear,
        kSave,
        kLoadPlay,
        kLoad,
        kHand,
        kZoom,
        kArea,
        kUndo,
        kExcel,
        kUndoAll,
        kAutosize,
        kButtonCount
    };

    // One row per button, in the order of Button: everything else about the
    // column (its layout, the buttons a run disables, the page's least
    // height) is taken from here.
    struct ButtonSpec {
        Button button;
        const char* caption;
        const char* id;  // the control's number, as its object name
        int fromRight;   // left edge, this far left of the page's right edge
        int top;
        int width;
        bool faced;      // drawn on a face of kButtonFace
        bool runDisabled; // disabled from a run's start to its end
    };
    static constexpr int kButtonHeight = 30;
    static constexpr ButtonSpec kButtons[] = {
        {kClear, "Clear", "1128", 120, 263, 100, true, true},
        {kSave, "Save", "1129", 120, 298, 100, true, true},
        {kLoadPlay, "Load&&Play", "1130", 120, 333, 100, true, true},
        {kLoad, "Load", "1135", 120, 368, 100, true, true},
        {kHand, "Hand", "1133", 120, 178, 100, false, true},
        {kZoom, "Zoom", "1132", 120, 143, 100, false, true},
        {kArea, "Area", "1131", 120, 108, 100, false, true},
        {kUndo, "<", "1134", 120, 213, 47, false, true},
        {kExcel, "Excel", "1136", 120, 403, 100, true, true},
        {kUndoAll, "<<", "1138", 67, 213, 47, false, true},
        {kAutosize, "Autosize", "1137", 120, 73, 100, false, false},
    };
    static_assert(std::size(kButtons) == kButtonCount, "one row of kButtons per Button");
    static_assert(std::ranges::all_of(kButtons, [](const ButtonSpec& b) { return &b - kButtons == b.button; }),
        "the rows of kButtons in the order of Button");

    // Height the page needs to show its whole column of buttons, with a
    // small margin under the lowest.
    static constexpr int kMinimumHeight = [] {
        int lowest = 0;
        for (const ButtonSpec& b : kButtons)
            lowest = std::max(lowest, b.top + kButtonHeight);
        return lowest + 8;
    }();

    CDlgCurveDisplay(CurveDisplayOwner& owner, platform::DialogService& dialogs, QWidget* parent = nullptr);
    ~CDlgCurveDisplay() override;

    // From the main view, on the user-interface thread: a whole hand-over of
    // live samples, recorded and plotted with one lock on the store and one
    // on each plot that gets points.
    void AppendLive(const LiveFlushes& flushes);
    void AppendLive(std::int32_t value, std::int32_t time, int channel);
    void StartRun(std::uint8_t rateClass);
    void EndRun();

    // The buttons' handlers.
    void ClearCurves();
    void SaveCurves();
    void LoadCurves(bool realTime);
    void OnSliderMoved();

    CButtonEx* button(Button b) const { return buttons_[b]; }
    CDataShow* plot(int channel) const { return plots_[static_cast<std::size_t>(channel)]; }
    QSlider* slider() const { return slider_; }
    QCheckBox* channelBox(int channel) const { return checks_[static_cast<std::size_t>(channel)]; }
    std::uint8_t rateClass() const { return rateClass_; }
    const CurveRecorder& liveStore() const { return live_; }
    CThreadCurve& playback() { return *playback_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RelayoutPlots();
    void EnableRunButtons(bool enabled);
    void SetPlotCursor(const QCursor& cursor);
    // Playback thread.
    void AddPlaybackPoint(int channel, std::int32_t time, std::int32_t value) override;
    void OnPlaybackSample(std::int32_t value, std::uint8_t channel) override;

    CurveDisplayOwner& owner_;
    platform::DialogService& dialogs_;
    std::array<CButtonEx*, kButtonCount> buttons_ {};
    std::array<QCheckBox*, kChannels> checks_ {};
    QSlider* slider_ = nullptr;
    std::array<CDataShow*, kChannels> plots_ {};
    CControlPos controlPos_;
    std::uint8_t visibleMask_ = 1;
    CurveRecorder live_;
    std::uint8_t rateClass_ = 0;
    std::unique_ptr<CThreadCurve> playback_;
};

} // namespace qm::viewer
