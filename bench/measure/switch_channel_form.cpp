/*
 * Keeps the switched-channel step settings in settings_ and moves them to and from the step file.
 * A failed save is shown in a critical message box. The two lists offer scales 8 to 24 and shifts
 * 0 to 16 as their item texts.
 */
#include "bench/measure/switch_channel_form.h"

#include <QComboBox>

#include "platform/qt/dialog_service.h"

namespace qm::bench {

TWeightCAL::TWeightCAL(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("WeightCAL"));
    setWindowTitle(QStringLiteral("Switch ADC Channel Test"));
    TXScale = new QComboBox(this);
    // Seventeen items, "8" to "24", so item index k stands for k + 8 bits.
    for (int bits = 8; bits <= 24; ++bits)
        TXScale->addItem(QString::number(bits));
    ADShift = new QComboBox(this);
    for (int shift = 0; shift <= 16; ++shift)
        ADShift->addItem(QString::number(shift));
}

void TWeightCAL::FormCreate()
{
    // Starts again from default settings, whose channel counts are then derived from them.
    settings_ = StepAdcSettings{};
    settings_.deriveChannelCounts();
}

std::string TWeightCAL::LoadConfig(const std::string& fileName)
{
    const StepAdcFileResult result = LoadStepAdcFile(fileName, settings_);
    // The file's problems come back as one line for the caller to show.
    return ProblemLine(result, result.content.problems);
}

void TWeightCAL::SaveConfig(const std::string& fileName)
{
    std::string problem;
    if (!SaveStepAdcFile(fileName, settings_, &problem))
        report(problem.empty() ? "cannot write " + fileName : problem);
}

void TWeightCAL::report(const std::string& problem)
{
    // Without a dialog service the problem is dropped silently.
    if (!context_.dialogs)
        return;
    platform::MessageRequest request;
    request.title = windowTitle();
    request.text = QString::fromStdString(problem);
    request.icon = platform::MessageIcon::Critical;
    request.buttons = platform::kButtonOk;
    context_.dialogs->message(this, request);
}

} // namespace qm::bench
