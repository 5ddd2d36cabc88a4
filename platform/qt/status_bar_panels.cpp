/*
 * Builds the strip once in the constructor: a vertical column holding the gauge above a row of
 * sunken labels. The label pointers and their widths sit in parallel arrays indexed by panel
 * number. Later calls only change a label's text or width, or the gauge's visibility.
 */
#include "platform/qt/status_bar_panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qm::platform {

StatusBarPanels::StatusBarPanels(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    // Hidden at start, so the column holds only the panel row until setGaugeVisible(true).
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setTextVisible(true);
    gauge_->hide();
    column->addWidget(gauge_);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < kPanelCount; ++i) {
        auto* label = new QLabel(bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Plain text, so a status message is never read as rich-text markup.
        label->setTextFormat(Qt::PlainText);
        panels_[static_cast<std::size_t>(i)] = label;
        const bool last = i == kPanelCount - 1;
        if (last)
            label->setMinimumWidth(widths_[static_cast<std::size_t>(i)]);
        else
            label->setFixedWidth(widths_[static_cast<std::size_t>(i)]);
        // Stretch 1 on the last label only. With the default widths the first two labels stay at
        // 300 and 50, and the third grows from its minimum of 50 to fill the row.
        row->addWidget(label, last ? 1 : 0);
    }
    column->addWidget(bar);
}

void StatusBarPanels::setPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < kPanelCount)
        panels_[static_cast<std::size_t>(panel)]->setText(text);
}

QString StatusBarPanels::panelText(int panel) const
{
    return panel >= 0 && panel < kPanelCount ? panels_[static_cast<std::size_t>(panel)]->text() : QString();
}

void StatusBarPanels::setPanelWidth(int panel, int width)
{
    // Negative widths are ignored. widths_ keeps the asked value, so panelWidth reports that
    // value, not the width the layout gives the label.
    if (panel < 0 || panel >= kPanelCount || width < 0)
        return;
    const auto i = static_cast<std::size_t>(panel);
    widths_[i] = width;
    if (panel == kPanelCount - 1)
        panels_[i]->setMinimumWidth(width);
    else
        panels_[i]->setFixedWidth(width);
}

int StatusBarPanels::panelWidth(int panel) const
{
    return panel >= 0 && panel < kPanelCount ? widths_[static_cast<std::size_t>(panel)] : 0;
}

void StatusBarPanels::setGaugeVisible(bool visible)
{
    gauge_->setVisible(visible);
}

bool StatusBarPanels::gaugeVisible() const
{
    // Uses isHidden rather than isVisible, so the answer follows setGaugeVisible even while the
    // window itself is not shown.
    return !gauge_->isHidden();
}

} // namespace qm::platform
