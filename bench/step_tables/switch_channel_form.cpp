/*
 * Builds the lists and channel boxes of the Switch ADC Channel Test form and keeps its
 * StepAdcSettings in step with the step file. The settings member is the source of truth:
 * FormCreate and LoadConfig change it and then call ShowSettings to copy it into the widgets.
 * LoadConfig records in leftUnread_ how far the file was read. SaveConfig passes that flag to
 * WriteAtClose and clears it once its own write succeeds.
 */
#include "bench/step_tables/switch_channel_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

#include "platform/qt/quiet_setters.h"

namespace qm::bench {

TWeightCAL::TWeightCAL(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("WeightCAL"));
    setWindowTitle(QStringLiteral("Switch ADC Channel Test"));
    TXScale = new QComboBox(this);
    // There are 17 items, 8 to 24, and the item at index i shows 8 + i.
    for (int bits = 8; bits <= 24; ++bits)
        TXScale->addItem(QString::number(bits));
    ADShift = new QComboBox(this);
    for (int shift = 0; shift <= 16; ++shift)
        ADShift->addItem(QString::number(shift));
    EvStepLen = new QComboBox(this);
    EvStepLen->setObjectName(QStringLiteral("EvStepLen"));
    // The items are powers of two: item i shows 1 << i, so index 3 shows 8.
    for (int i = 0; i < kEvStepLenItems; ++i)
        EvStepLen->addItem(QString::number(1 << i));
    LoopStep = new QComboBox(this);
    LoopStep->setObjectName(QStringLiteral("LoopStep"));
    for (int i = 0; i < kLoopStepItems; ++i)
        LoopStep->addItem(QString::number(1 << i));
    auto* column = new QVBoxLayout(this);
    // The order of addition sets the order from top to bottom: the four lists first, then the
    // channel boxes.
    for (QWidget* list : std::initializer_list<QWidget*>{TXScale, ADShift, EvStepLen, LoopStep})
        column->addWidget(list);
    for (int c = 0; c < kStepChannelCount; ++c) {
        // Boxes are titled and named from 1, while the array counts from 0: SwitCh[0] is "Channel
        // 1" and is named SwitCh1.
        SwitCh[static_cast<std::size_t>(c)] = new QCheckBox(QStringLiteral("Channel %1").arg(c + 1), this);
        SwitCh[static_cast<std::size_t>(c)]->setObjectName(QStringLiteral("SwitCh%1").arg(c + 1));
        column->addWidget(SwitCh[static_cast<std::size_t>(c)]);
    }
}

void TWeightCAL::ShowSettings()
{
    // Only these two lists and the channel boxes follow the settings; TXScale and ADShift keep
    // whatever they show.
    platform::setCurrentIndexQuietly(EvStepLen, settings_.EvStepLenIndex);
    platform::setCurrentIndexQuietly(LoopStep, settings_.LoopStepIndex);
    for (int c = 0; c < kStepChannelCount; ++c)
        platform::setCheckedQuietly(SwitCh[static_cast<std::size_t>(c)], settings_.ChannelEnabled[static_cast<std::size_t>(c)]);
}

void TWeightCAL::FormCreate()
{
    // Starting from a default-constructed value drops anything an earlier load left, before
    // deriveChannelCounts runs on it.
    settings_ = StepAdcSettings{};
    settings_.deriveChannelCounts();
    ShowSettings();
}

std::string TWeightCAL::LoadConfig(const std::string& fileName)
{
    const StepAdcFileResult result = LoadStepAdcFile(fileName, settings_);
    // The flag is recomputed on every load, so the next SaveConfig acts on how this load went.
    leftUnread_ = result.leftUnread(result.content.problems.empty());
    ShowSettings();
    return ProblemLine(result, result.content.problems);
}

ClosingWrite TWeightCAL::SaveConfig(const std::string& fileName)
{
    const ClosingWrite written = WriteAtClose(fileName, leftUnread_,
        [&](std::string* problem) { return SaveStepAdcFile(fileName, settings_, problem); });
    if (written.problem.empty())
        leftUnread_ = false; // the file is the program's own now
    return written;
}

} // namespace qm::bench
