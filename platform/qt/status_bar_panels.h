#pragma once
// The main window's bottom strip: a progress gauge (hidden until a long run
// shows it) above a status bar of three text panels. Panels 0 and 1 have a
// set width; the last panel takes the rest of the bar.
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QProgressBar;

namespace qm::platform {

class StatusBarPanels : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelCount = 3;

    explicit StatusBarPanels(QWidget* parent = nullptr);

    // Panels outside 0..2 are ignored (empty text, width 0).
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    void setPanelWidth(int panel, int width);
    int panelWidth(int panel) const;

    QProgressBar* gauge() const { return gauge_; }
    void setGaugeVisible(bool visible);
    bool gaugeVisible() const;

private:
    std::array<QLabel*, kPanelCount> panels_{};
    std::array<int, kPanelCount> widths_{300, 50, 50};
    QProgressBar* gauge_ = nullptr;
};

} // namespace qm::platform
