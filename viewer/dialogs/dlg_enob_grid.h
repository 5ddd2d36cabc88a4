#pragma once
// The "Grid" page of the main view: every sample value received, live or
// played back, shown twenty to a row in the virtual grid, which asks this
// page for each visible cell's text while it paints. A 50 ms refresh keeps
// the last row in view while values arrive; the page also writes the
// tab-separated export of all values and the seven figures.
#include "viewer/dialogs/sample_value_list.h"
#include "viewer/grid/virtual_grid_ctrl.h"
#include "viewer/link/link_sink.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace qm::platform {
class Clock;
class DialogService;
} // namespace qm::platform

namespace qm::viewer {

class CDlgENOBGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kValuesPerRow = 20;
    static constexpr int kRefreshMs = 50;
    static constexpr int kRefreshEvery = 10;     // ticks between refreshes
    static constexpr std::int64_t kIdleMs = 2000; // no refresh after this long without a value
    static inline const QColor kBackground {234, 222, 0};
    static constexpr int kFontPoints = 7;
    static constexpr int kTextIndent = 2; // pixels between a cell's lines and its text
    // The widest texts a cell shows: a signed 24-bit sample and a six-digit row.
    static inline const QString kWidestValue = QStringLiteral("-8388608");
    static inline const QString kWidestRowNumber = QStringLiteral("999999");

    // The page's 7-point face, or its condensed face.
    static QFont PageFont(bool condensed);

    CDlgENOBGrid(platform::DialogService& dialogs, platform::Clock& clock, QWidget* parent = nullptr);
    ~CDlgENOBGrid() override;

    // Any thread: live values arrive on the user-interface thread, played
    // back ones on the playback thread. The channel is not used: values of
    // all channels follow each other in arrival order.
    void AppendValue(std::int32_t value, int channel);
    // The values of a whole hand-over of live samples, in order: one lock,
    // one clock reading and one row count for all of them.
    void AppendValues(std::span<const LiveSample> samples);
    // User-interface thread.
    void ClearValues();
    // Asks for a file name and writes the export. Nothing when the user
    // cancelled, else what the status line says: why the file was not
    // written, or nothing (empty) once it was.
    std::optional<QString> ExportValues(const EnobFigures& figures);
    // One tick of the 50 ms refresh (the timer calls it).
    void OnRefreshTick();

    CVirtualGridCtrl& grid() { return *grid_; }
    const SampleValueList& values() const { return values_; }
    bool refreshRunning() const { return timer_.isActive(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpGrid();
    void FitColumns();
    // The regular face when the widest texts fit the columns, else the condensed one.
    void FitFont();
    bool WidestTextsFit(const QFont& font) const;
    void AnswerCellData(GridNotify* record);
    void ShowCount(std::size_t count);

    platform::DialogService& dialogs_;
    platform::Clock& clock_;
    CVirtualGridCtrl* grid_;
    QTimer timer_;
    int ticks_ = 0;
    static constexpr std::int64_t kNoValueYet = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> lastAddMs_ {kNoValueYet};
    SampleValueList values_;
};

} // namespace qm::viewer
