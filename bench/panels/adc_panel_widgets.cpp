/*
 * Two small Qt label widgets. ClickableLabel turns a left-button press and a release inside an
 * enabled label into one clicked() signal. StatePanel builds on it as a framed, centred caption
 * whose Window and WindowText colours are taken from the application palette for each PanelState.
 */
#include "bench/panels/adc_panel_widgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

namespace qm::bench {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    // Accepting the left press makes Qt send the release to this label; other buttons keep
    // QLabel's handling.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label, after the pointer was dragged off, or on a disabled label,
    // emits nothing.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        emit clicked();
}

StatePanel::StatePanel(const QString& caption, QWidget* parent) : ClickableLabel(caption, parent)
{
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setMinimumSize(56, 22);
    // The constructor paints the Off colours explicitly, because the default state_ alone changes
    // no palette.
    setState(PanelState::Off);
}

void StatePanel::setState(PanelState state)
{
    state_ = state;
    // The colours come from the application palette, not the widget's own, so earlier setPalette
    // calls on this panel do not carry into the next state.
    const QPalette system = QApplication::palette();
    QPalette p = palette();
    switch (state) {
    case PanelState::On:
        p.setColor(QPalette::Window, system.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::WindowText, system.color(QPalette::Active, QPalette::Window));
        break;
    case PanelState::Off:
        p.setColor(QPalette::Window, system.color(QPalette::Active, QPalette::Window));
        p.setColor(QPalette::WindowText, Qt::black);
        break;
    case PanelState::Face:
        p.setColor(QPalette::Window, system.color(QPalette::Active, QPalette::Button));
        p.setColor(QPalette::WindowText, Qt::black);
        break;
    }
    setPalette(p);
}

} // namespace qm::bench
