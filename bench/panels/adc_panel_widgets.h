#pragma once
// The small controls the ADC panel is drawn with: a clickable state panel
// that shows a field's on/off state in the system colours, and a clickable
// label. Clicks come only from the user's mouse, never from code.
#include <QLabel>

namespace qm::bench {

enum class PanelState {
    On,   // active-caption background, window-coloured text
    Off,  // window background, black text
    Face, // button-face background, black text
};

// A label that reports a left click.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    // The press is taken so that the release comes back to this label.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A framed panel with a caption whose colours show a state.
class StatePanel : public ClickableLabel {
    Q_OBJECT
public:
    explicit StatePanel(const QString& caption, QWidget* parent = nullptr);

    void setState(PanelState state);
    PanelState state() const { return state_; }
    bool isOn() const { return state_ == PanelState::On; }

private:
    PanelState state_ = PanelState::Off;
};

} // namespace qm::bench
