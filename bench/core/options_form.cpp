#include "bench/core/options_form.h"

#include "platform/qt/quiet_setters.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHideEvent>

namespace qm::bench {

TOption::TOption(BenchContext& context, BenchForms& forms, QWidget* parent)
    : BenchForm(context, forms, parent)
{
    setObjectName(QStringLiteral("Option"));
    setWindowTitle(QStringLiteral("選項"));
    auto* layout = new QFormLayout(this);
    CbSeluP = new QComboBox(this);
    CbSeluP->setObjectName(QStringLiteral("CbSeluP"));
    layout->addRow(QStringLiteral("Select Chip "), CbSeluP);
    SelLPT = new QComboBox(this);
    SelLPT->setObjectName(QStringLiteral("SelLPT"));
    SelLPT->addItems({QStringLiteral("RS232"), QStringLiteral("SPI"), QStringLiteral("Special"),
                      QStringLiteral("Parallel"), QStringLiteral("UART"), QStringLiteral("QM7200")});
    SelLPT->setCurrentIndex(kLinkQm7200);
    SelLPT->setEnabled(false);
    layout->addRow(QStringLiteral("Interfafce"), SelLPT);
    resize(420, 360);
}

void TOption::FormCreate() {}

bool TOption::GetSELUP()
{
    return false;
}

bool TOption::ChennalComChange()
{
    const STND& chip = context_.state.ChipState;
    platform::setCurrentIndexQuietly(CbSeluP, chip.ChipIndex);
    platform::setCurrentIndexQuietly(SelLPT, chip.InterfaceKind);
    SelLPTChange();
    return GetSELUP();
}

void TOption::SelLPTChange()
{
    context_.state.ChipState.InterfaceKind = kLinkQm7200;
    platform::setCurrentIndexQuietly(SelLPT, kLinkQm7200);
}

QString TOption::ChipText(int index) const
{
    return index >= 0 && index < CbSeluP->count() ? CbSeluP->itemText(index) : QString();
}

void TOption::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TOption::hidden, &loop, &QEventLoop::quit);
    show();
    if (isVisible())
        loop.exec();
    setWindowModality(Qt::NonModal);
}

void TOption::hideEvent(QHideEvent* event)
{
    BenchForm::hideEvent(event);
    if (!event->spontaneous())
        emit hidden();
}

} // namespace qm::bench
