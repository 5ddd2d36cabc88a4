#include "bench/measure/switch_channel_form.h"

#include <QComboBox>

#include "platform/text_file.h"
#include "platform/qt/dialog_service.h"

namespace qm::bench {

TWeightCAL::TWeightCAL(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("WeightCAL"));
    setWindowTitle(QStringLiteral("Switch ADC Channel Test"));
    TXScale = new QComboBox(this);
    for (int bits = 8; bits <= 24; ++bits)
        TXScale->addItem(QString::number(bits));
    ADShift = new QComboBox(this);
    for (int shift = 0; shift <= 16; ++shift)
        ADShift->addItem(QString::number(shift));
}

void TWeightCAL::FormCreate()
{
    settings_ = StepAdcSettings{};
    settings_.deriveChannelCounts();
}

void TWeightCAL::LoadConfig(const std::string& fileName)
{
    const StepAdcFileResult result = LoadStepAdcFile(fileName, settings_);
    // One box for everything that went wrong with the file.
    std::string problems = result.problem;
    for (const std::string& problem : result.content.problems)
        problems += (problems.empty() ? "" : "\n") + problem;
    if (!problems.empty())
        report(problems);
}

void TWeightCAL::SaveConfig(const std::string& fileName)
{
    std::string problem;
    if (SaveStepAdcFile(fileName, settings_, &problem))
        return;
    // A file the user made read-only is meant to stay: a note, not a box.
    if (platform::isReadOnlyRefusal(problem) && context_.status)
        context_.status->setStatusText(0, problem);
    else
        report(problem.empty() ? "cannot write " + fileName : problem);
}

void TWeightCAL::report(const std::string& problem)
{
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
